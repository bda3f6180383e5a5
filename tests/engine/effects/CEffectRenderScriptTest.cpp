/*
 * Tests how the effect runtime reads scripts, writes them back and plays them. Each test gets
 * runtimes that load the plug-in module copied into a fresh temporary folder, and Load feeds a
 * parsed document through the settings, resource and layer readers in that order. Saved output is
 * compared byte for byte against fixed strings, then read back to check that saving twice gives
 * the same text. Other tests feed broken or hostile scripts, null documents and a timed playback
 * whose expected values are worked out frame by frame. TearDown shuts down and releases every
 * runtime a test made and restores the working directory.
 */
#include "CEffectRender.h"

#include "CEffect.h"
#include "CEffectResource.h"
#include "CEnvelope.h"
#include "CExpression.h"
#include "CLayer.h"
#include "CProperty.h"
#include "CXmlDocument.h"
#include "EffectTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits.h>
#include <unistd.h>

using namespace Quendral::Kernal;

namespace
{
// The exact text Save writes for a runtime that has read no script: every setting at its default,
// in a fixed order, with four-space indents and CRLF line ends, and empty Resources and Layers
// sections. Any change to a default value, the setting order or the layout changes this string.
const char* const FreshScript =
    "<Quendral Verson='1.4' Author='Quendral-Builder Generated Script' LastModified='0000-00-00 00:00'>\r\n"
    "    <Settings>\r\n"
    "        <Property name='title' value='Untitled'/>\r\n"
    "        <Property name='adapterIndex' value='0'/>\r\n"
    "        <Property name='width' value='640'/>\r\n"
    "        <Property name='height' value='480'/>\r\n"
    "        <Property name='setupdlg' value='0'/>\r\n"
    "        <Property name='consolefont' value=''/>\r\n"
    "        <Property name='sound' value='1'/>\r\n"
    "        <Property name='soundfile' value=''/>\r\n"
    "        <Property name='minRenderTargetBits' value='32'/>\r\n"
    "        <Property name='minZBufferBits' value='24'/>\r\n"
    "        <Property name='minStencilBufferBits' value='8'/>\r\n"
    "        <Property name='fullscreen' value='0'/>\r\n"
    "        <Property name='verticalSync' value='0'/>\r\n"
    "        <Property name='startupfx' value=''/>\r\n"
    "    </Settings>\r\n"
    "    <Resources>\r\n"
    "    </Resources>\r\n"
    "    <Layers>\r\n"
    "    </Layers>\r\n"
    "</Quendral>\r\n";

// Covers escaped entities in a setting, resources with and without properties, keys out of time
// order, an expression, a nested effect, an unknown effect with a child, effect names in other
// letter cases, and a layer with no times.
const char* const FullScript = R"(<Quendral>
  <Settings>
    <Property name='title' value='Tom &apos;n&apos; Jerry &amp; co &lt;3'/>
    <Property name='width' value='800'/>
  </Settings>
  <Resources>
    <Resource import='FileImport' rid='5'>
      <Property name='filename' value='data/a.jpg'/>
    </Resource>
    <Resource import='NullImport' rid='2'/>
  </Resources>
  <Layers>
    <Layer name='Intro' start='1.5' end='30'>
      <Effect import='blur' start='0.25' end='10'>
        <Property name='color' value='0.1,0.2,0.3'>
          <Keyframe channel='1' pre='1' post='3'>
            <Key time='2' interpolation='3' tcb='0.5,-0.25,0.125' value='4'/>
            <Key time='1' interpolation='0' tcb='0,0,0' value='2'/>
          </Keyframe>
        </Property>
        <Property name='count' value='9'>
          <Expression channel='0' value='TIME*2'/>
        </Property>
        <Property name='label' value='x &lt; y'/>
        <Effect import='Glow' start='1' end='2'/>
      </Effect>
      <Effect import='Nope' start='0' end='1'><Effect import='Glow'/></Effect>
      <Effect import='GLOW' start='3' end='4'/>
    </Layer>
    <Layer name='Empty'/>
  </Layers>
</Quendral>)";

// What Save writes after reading FullScript: missing settings take defaults, times and floats gain
// six decimals, effect names take the importer's spelling ('blur' becomes 'BLUR', 'GLOW' becomes
// 'Glow'), the unknown effect is gone, Glow effects list their default properties, and the empty
// layer gets zero times.
const char* const FullScriptSaved =
    "<Quendral Verson='1.4' Author='Quendral-Builder Generated Script' LastModified='0000-00-00 00:00'>\r\n"
    "    <Settings>\r\n"
    "        <Property name='title' value='Tom &apos;n&apos; Jerry &amp; co &lt;3'/>\r\n"
    "        <Property name='adapterIndex' value='0'/>\r\n"
    "        <Property name='width' value='800'/>\r\n"
    "        <Property name='height' value='480'/>\r\n"
    "        <Property name='setupdlg' value='0'/>\r\n"
    "        <Property name='consolefont' value=''/>\r\n"
    "        <Property name='sound' value='1'/>\r\n"
    "        <Property name='soundfile' value=''/>\r\n"
    "        <Property name='minRenderTargetBits' value='32'/>\r\n"
    "        <Property name='minZBufferBits' value='24'/>\r\n"
    "        <Property name='minStencilBufferBits' value='8'/>\r\n"
    "        <Property name='fullscreen' value='0'/>\r\n"
    "        <Property name='verticalSync' value='0'/>\r\n"
    "        <Property name='startupfx' value=''/>\r\n"
    "    </Settings>\r\n"
    "    <Resources>\r\n"
    "        <Resource import='FileImport' rid='5'>\r\n"
    "            <Property name='filename' value='data/a.jpg'/>\r\n"
    "        </Resource>\r\n"
    "        <Resource import='NullImport' rid='2'/>\r\n"
    "    </Resources>\r\n"
    "    <Layers>\r\n"
    "        <Layer name='Intro' start='1.500000' end='30.000000'>\r\n"
    "            <Effect import='BLUR' start='0.250000' end='10.000000'>\r\n"
    "                <Property name='color' value='0.100000,0.200000,0.300000'>\r\n"
    "                    <Keyframe channel='1' pre='1' post='3'>\r\n"
    "                        <Key time='2.000000' interpolation='3' tcb='0.500000,-0.250000,0.125000' "
    "value='4.000000'/>\r\n"
    "                        <Key time='1.000000' interpolation='0' tcb='0.000000,0.000000,0.000000' "
    "value='2.000000'/>\r\n"
    "                    </Keyframe>\r\n"
    "                </Property>\r\n"
    "                <Property name='count' value='9'>\r\n"
    "                    <Expression channel='0' value='TIME*2'/>\r\n"
    "                </Property>\r\n"
    "                <Property name='label' value='x &lt; y'/>\r\n"
    "                <Effect import='Glow' start='1.000000' end='2.000000'>\r\n"
    "                    <Property name='color' value='1.000000,0.500000,0.250000'/>\r\n"
    "                    <Property name='count' value='3'/>\r\n"
    "                    <Property name='label' value='none'/>\r\n"
    "                </Effect>\r\n"
    "            </Effect>\r\n"
    "            <Effect import='Glow' start='3.000000' end='4.000000'>\r\n"
    "                <Property name='color' value='1.000000,0.500000,0.250000'/>\r\n"
    "                <Property name='count' value='3'/>\r\n"
    "                <Property name='label' value='none'/>\r\n"
    "            </Effect>\r\n"
    "        </Layer>\r\n"
    "        <Layer name='Empty' start='0.000000' end='0.000000'>\r\n"
    "        </Layer>\r\n"
    "    </Layers>\r\n"
    "</Quendral>\r\n";

// Gives an empty string when getcwd fails, so TearDown's chdir to it would then fail its
// assertion.
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// A marker text on a failed read makes the comparison fail with a visible value instead of
// matching an empty expected string.
std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> data;
    if (!TestSupport::ReadFile(path, data))
        return "<unreadable>";
    return std::string(data.begin(), data.end());
}

// A runtime with the test plug-in module loaded from a fresh folder.
class Script : public ::testing::Test
{
protected:
    // The working directory is saved before any runtime exists, so TearDown can return to it
    // whatever the runtime changes.
    void SetUp() override
    {
        saved = CurrentDirectory();
        dir = TestSupport::TempDir();
        // The module must be in the folder before NewRender, since LoadPlugins runs as soon as the
        // runtime is made; a failed copy ends the test here.
        ASSERT_TRUE(EffectTest::CopyModule("Plugin_full.fx", dir, "test.fx"));
        render = NewRender();
    }
    void TearDown() override
    {
        // Every runtime from NewRender is torn down here, including those made inside the tests.
        for (CEffectRender* r : renders)
        {
            r->Shutdown();
            // A count of one after Shutdown means nothing the runtime set up still holds a
            // reference to it.
            EXPECT_EQ(r->GetRefCount(), 1u);
            r->Release();
        }
        ASSERT_EQ(chdir(saved.c_str()), 0);
    }
    // The base folder is set before LoadPlugins runs, and the runtime is recorded so TearDown owns
    // its release.
    CEffectRender* NewRender()
    {
        CEffectRender* r = new CEffectRender;
        r->SetBaseDir(dir.c_str());
        r->LoadPlugins();
        renders.push_back(r);
        return r;
    }
    // Settings, resources and layers as Open reads them; false when the text does not parse.
    static bool Load(CEffectRender* r, const std::string& text)
    {
        // Returns false only when parsing fails; a reader returning nonzero is recorded as a
        // failed expectation but the other sections are still read.
        CXmlDocument* document = EffectTest::ParseScript(text);
        if (!document)
            return false;
        EXPECT_EQ(r->LoadSettings(document), 0);
        EXPECT_EQ(r->LoadResources(document), 0);
        EXPECT_EQ(r->LoadLayers(document), 0);
        document->Release();
        return true;
    }

    // The working directory at SetUp, restored in TearDown.
    std::string saved;
    std::string dir;
    // The first runtime, also held in renders.
    CEffectRender* render;
    std::vector<CEffectRender*> renders;
};
}

TEST_F(Script, AFreshRuntimeSavesItsDefaultSettings)
{
    // Save returns 0 on success and 1 when the target folder does not exist.
    ASSERT_EQ(render->Save((dir + "/fresh.xml").c_str()), 0);
    EXPECT_EQ(ReadText(dir + "/fresh.xml"), FreshScript);
    EXPECT_EQ(render->Save((dir + "/missing/fresh.xml").c_str()), 1);
}

TEST_F(Script, ReadsEveryItemTheScriptNames)
{
    ASSERT_TRUE(Load(render, FullScript));
    // Entities in attribute values are decoded when read and encoded again on save.
    EXPECT_STREQ(render->Property("title")->AsString(0), "Tom 'n' Jerry & co <3");
    EXPECT_EQ(render->Property("width")->AsInt(0), 800);

    ASSERT_EQ(render->GetResourceCount(), 2u);
    // Resources are found by their rid, not their position: rid 5 is the first resource in the
    // script.
    CEffectResource* file = render->FindResourceA(5);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->GetResourceImportUID(), "FileImport");
    EXPECT_STREQ(file->Property("filename")->AsString(0), "data/a.jpg");
    ASSERT_NE(render->FindResourceA(2), nullptr);
    EXPECT_EQ(render->FindResourceA(2)->GetPropertyCount(), 0u);

    ASSERT_EQ(render->GetLayerCount(), 2u);
    CLayer* layer = render->GetLayer(0);
    EXPECT_STREQ(layer->GetName(), "Intro");
    EXPECT_EQ(layer->GetStart(), 1.5f);
    EXPECT_EQ(layer->GetEnd(), 30.0f);
    // The effect of an unknown kind is dropped with its child.
    ASSERT_EQ(layer->GetEffectCount(), 2u);
    CEffect* blur = layer->GetEffect(0);
    EXPECT_STREQ(blur->GetUID(), "BLUR");
    EXPECT_EQ(blur->GetStart(), 0.25f);
    ASSERT_EQ(blur->GetEffectCount(), 1u);
    EXPECT_STREQ(blur->GetEffect(0)->GetUID(), "Glow");
    EXPECT_EQ(layer->GetEffect(1)->GetStart(), 3.0f);
    // The layer holds its own effect object, separate from the importer of the same name.
    EXPECT_NE(layer->GetEffect(0), render->FindEffectImporter("BLUR"));

    CProperty* color = blur->Property("color");
    EXPECT_EQ(color->GetChannelEnvelope(0), nullptr);
    CEnvelope* envelope = color->GetChannelEnvelope(1);
    ASSERT_NE(envelope, nullptr);
    // Codes from the script map to named behaviours: pre 1 is constant and post 3 is oscillate;
    // interpolation 3 is linear.
    EXPECT_EQ(envelope->GetPreBehavior(), CEnvelope::BehaviorConstant);
    EXPECT_EQ(envelope->GetPostBehavior(), CEnvelope::BehaviorOscillate);
    ASSERT_EQ(envelope->GetKeyCount(), 2u);
    // Keys stay in document order, not time order.
    CEnvelopeKey* key = envelope->GetKey(0);
    EXPECT_EQ(key->GetTime(), 2.0f);
    EXPECT_EQ(key->GetValue(), 4.0f);
    EXPECT_EQ(key->GetInterpolation(), CEnvelopeKey::InterpolationLinear);
    EXPECT_EQ(key->GetTension(), 0.5f);
    EXPECT_EQ(key->GetContinuity(), -0.25f);
    EXPECT_EQ(key->GetBias(), 0.125f);
    // The second key in document order has time 1, earlier than the first key's time 2.
    EXPECT_EQ(envelope->GetKey(1)->GetTime(), 1.0f);
    ASSERT_NE(blur->Property("count")->GetChannelExpression(0), nullptr);
    EXPECT_STREQ(blur->Property("count")->GetChannelExpression(0)->GetExpressionSyntax(), "TIME*2");
    EXPECT_STREQ(blur->Property("label")->AsString(0), "x < y");

    EXPECT_STREQ(render->GetLayer(1)->GetName(), "Empty");
    EXPECT_EQ(render->GetLayer(1)->GetEnd(), 0.0f);
}

TEST_F(Script, SavedScriptsReadBackToTheSameText)
{
    ASSERT_TRUE(Load(render, FullScript));
    const std::string first = dir + "/first.xml";
    // The first save must already match the expected text, not only after a round trip.
    ASSERT_EQ(render->Save(first.c_str()), 0);
    EXPECT_EQ(ReadText(first), FullScriptSaved);

    CEffectRender* again = NewRender();
    // Reading the saved file into a second runtime and saving again must give the same text, so
    // the output is a fixed point of read and save.
    ASSERT_TRUE(Load(again, ReadText(first)));
    const std::string second = dir + "/second.xml";
    ASSERT_EQ(again->Save(second.c_str()), 0);
    EXPECT_EQ(ReadText(second), FullScriptSaved);
    EXPECT_STREQ(again->Property("title")->AsString(0), "Tom 'n' Jerry & co <3");
}

TEST_F(Script, HostileOrIncompleteScriptsReadWhatTheyCan)
{
    // Each case gets its own runtime from NewRender so one case's state cannot leak into the next;
    // SCOPED_TRACE names the failing case.
    const struct
    {
        const char* name;
        const char* text;
        std::function<void(CEffectRender*)> check;
    } cases[] = {
        {"no sections", "<Quendral/>",
         [](CEffectRender* r) {
             EXPECT_EQ(r->GetLayerCount(), 0u);
             EXPECT_EQ(r->GetResourceCount(), 0u);
             // With no Settings section the default width of 640 stays.
             EXPECT_EQ(r->Property("width")->AsInt(0), 640);
         }},
        {"declaration and comment before the root",
         "<?xml version='1.0' encoding='UTF-8'?>\n<!-- saved by an editor -->\n"
         "<Quendral><Settings><Property name='width' value='800'/></Settings>"
         "<Layers><Layer name='one'/></Layers></Quendral>",
         [](CEffectRender* r) {
             EXPECT_EQ(r->Property("width")->AsInt(0), 800);
             EXPECT_EQ(r->GetLayerCount(), 1u);
         }},
        {"names in any case, later settings win",
         "<q><SETTINGS><PROPERTY NAME='width' VALUE='800'/><Property name='nosuch' value='1'/></SETTINGS>"
         "<!-- note -->text<Settings><property name='WIDTH' value='1024'/><Property value='5'/></Settings></q>",
         [](CEffectRender* r) {
             // Setting and attribute names match in any letter case, and the second Settings
             // section overrides the first.
             EXPECT_EQ(r->Property("width")->AsInt(0), 1024);
             // The unknown name and the nameless property add no entries, so the count stays at
             // 14.
             EXPECT_EQ(r->GetPropertyCount(), 14u);
         }},
        {"unknown and unusable resources",
         "<q><Resources><Resource import='Unknown' rid='1'/><Resource rid='2'/>"
         "<Resource import='FileImport' rid='3'><Property name='filename' value='missing'/></Resource>"
         "<Resource import='fileimport'/><Other/></Resources></q>",
         [](CEffectRender* r) {
             // The one resource kept has id 0, so none of those with rids 1, 2 or 3 survives.
             ASSERT_EQ(r->GetResourceCount(), 1u);
             EXPECT_EQ(r->GetResource(0)->GetResourceId(), 0u);
         }},
        {"missing attributes",
         "<q><Layers><Layer><Effect import='BLUR'><Property name='color'><Keyframe><Key/></Keyframe>"
         "<Expression/></Property></Effect><Effect/></Layer></Layers></q>",
         [](CEffectRender* r) {
             ASSERT_EQ(r->GetLayerCount(), 1u);
             CLayer* layer = r->GetLayer(0);
             EXPECT_STREQ(layer->GetName(), "");
             ASSERT_EQ(layer->GetEffectCount(), 1u);
             CProperty* color = layer->GetEffect(0)->Property("color");
             // A property without a value keeps its default, whose second channel is 0.5.
             EXPECT_FLOAT_EQ(color->AsFloat(1), 0.5f);
             ASSERT_NE(color->GetChannelEnvelope(0), nullptr);
             // A key with no attributes still counts as one key in the envelope.
             EXPECT_EQ(color->GetChannelEnvelope(0)->GetKeyCount(), 1u);
             // An empty expression compiles to nothing and gives 0.
             ASSERT_NE(color->GetChannelExpression(0), nullptr);
             layer->Eval(0.0f, 0.0f);
             EXPECT_EQ(color->AsFloat(0), 0.0f);
         }},
        {"channels outside the property",
         "<q><Layers><Layer end='5'><Effect import='BLUR' end='5'><Property name='count' value='4'>"
         "<Keyframe channel='9'><Key value='1'/></Keyframe><Keyframe channel='-1'><Key value='1'/></Keyframe>"
         "<Expression channel='3' value='TIME'/><Expression channel='-2' value='TIME'/>"
         "<Expression channel='4294967295' value='TIME'/></Property></Effect></Layer></Layers></q>",
         [](CEffectRender* r) {
             ASSERT_EQ(r->GetLayerCount(), 1u);
             CLayer* layer = r->GetLayer(0);
             ASSERT_EQ(layer->GetEffectCount(), 1u);
             CProperty* count = layer->GetEffect(0)->Property("count");
             // Channels 9, -1, 3, -2 and 4294967295 all lie outside the one-channel property and
             // attach nothing.
             EXPECT_EQ(count->GetChannelEnvelope(0), nullptr);
             EXPECT_EQ(count->GetChannelExpression(0), nullptr);
             layer->Eval(2.0f, 0.0f);
             // Evaluating at time 2 inside the window leaves the script's value of 4, since no
             // expression or key was attached.
             EXPECT_EQ(count->AsInt(0), 4);
         }},
        {"unknown codes and numbers that are not numbers",
         "<q><Layers><Layer start='abc' end='9'><Effect import='BLUR' start='x' end='9'>"
         "<Property name='color' value='a,b,c'><Keyframe channel='0' pre='-7' post='99'>"
         "<Key time='1' interpolation='42' value='3'/><Key time='2' interpolation='-1' value='5'/>"
         "</Keyframe></Property></Effect></Layer></Layers></q>",
         [](CEffectRender* r) {
             ASSERT_EQ(r->GetLayerCount(), 1u);
             CLayer* layer = r->GetLayer(0);
             // A start that is not a number reads as 0.
             EXPECT_EQ(layer->GetStart(), 0.0f);
             for (float t : {0.0f, 1.5f, 3.0f, 8.0f})
                 layer->Eval(t, 0.0f);
             // Unknown interpolation codes and out-of-range behaviours must not crash evaluation;
             // the second channel of 'a,b,c' reads as 0 and stays there.
             EXPECT_EQ(layer->GetEffect(0)->Property("color")->AsFloat(1), 0.0f);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEffectRender* r = NewRender();
        ASSERT_TRUE(Load(r, c.text));
        c.check(r);
    }
}

TEST_F(Script, NullDocumentsReadNothing)
{
    // Null documents are accepted and read nothing, returning 0.
    EXPECT_EQ(render->LoadSettings(nullptr), 0);
    EXPECT_EQ(render->LoadResources(nullptr), 0);
    EXPECT_EQ(render->LoadLayers(nullptr), 0);
    EXPECT_EQ(render->GetLayerCount(), 0u);
}

TEST_F(Script, PlaysFrameByFrameWithAnimatedProperties)
{
    // A layer from 1 to 10 s; its effect from 0.5 to 8 s of layer time with a linear key pair
    // from 0 to 2 over four seconds and an expression; a child from 1 to 2 s of effect time.
    ASSERT_TRUE(Load(render, R"(<Quendral><Layers>
  <Layer name='L' start='1' end='10'>
    <Effect import='BLUR' start='0.5' end='8'>
      <Property name='color' value='0.1,0.2,0.3'>
        <Keyframe channel='1' pre='1' post='1'>
          <Key time='0' interpolation='3' tcb='0,0,0' value='0'/>
          <Key time='4' interpolation='3' tcb='0,0,0' value='2'/>
        </Keyframe>
      </Property>
      <Property name='count' value='7'><Expression channel='0' value='TIME*2'/></Property>
      <Effect import='Glow' start='1' end='2'>
        <Property name='count' value='-1'><Expression channel='0' value='TIME*10'/></Property>
      </Effect>
    </Effect>
  </Layer>
</Layers></Quendral>)"));
    ASSERT_EQ(render->GetLayerCount(), 1u);
    ASSERT_EQ(render->GetLayer(0)->GetEffectCount(), 1u);
    CEffect* blur = render->GetLayer(0)->GetEffect(0);
    ASSERT_EQ(blur->GetEffectCount(), 1u);
    CEffect* glow = blur->GetEffect(0);

    // Values outside a window stay as the last frame inside it left them.
    float color = 0.2f;
    int count = 7;
    int glowCount = -1;
    // The timer is started before the loop so each Update measures a real frame delta.
    render->StartTimer();
    for (float start : {0.5f, 2.0f, 3.0f, 3.4f, 6.0f, 9.8f, 10.5f})
    {
        render->SetTime(start);
        render->Update();
        render->Render();
        // Update adds the frame's delta to the time set.
        const float time = render->GetTime();
        ASSERT_GE(time, start);
        ASSERT_LT(time, start + 0.1f);
        const float layerTime = time - 1.0f;
        // The test keeps its own expected values: a frame counts only when the time is within the
        // layer's end at 10 and the layer time is within the effect's 0.5 to 8 s window.
        if (time <= 10.0f && layerTime >= 0.5f && layerTime <= 8.0f)
        {
            const float effectTime = layerTime - 0.5f;
            // The linear keys rise from 0 to 2 over four seconds, a slope of 0.5; from 4 s on the
            // constant post behaviour holds 2. At a set time of 3.0, layer time is 2.0, effect
            // time 1.5 and the colour 0.75.
            color = effectTime >= 4.0f ? 2.0f : effectTime * 0.5f;
            // The expression TIME*2 uses effect time and is truncated to an int: effect time 1.5
            // gives 3, and 4.5 at set time 6.0 gives 9.
            count = static_cast<int>(effectTime * 2.0f);
            // The child runs only from 1 to 2 s of effect time; at set time 3.4 the effect time is
            // about 1.9, giving (1.9 - 1) * 10 truncated to 9.
            if (effectTime >= 1.0f && effectTime <= 2.0f)
                glowCount = static_cast<int>((effectTime - 1.0f) * 10.0f);
        }
        // The trace shows the actual time, which is the set time plus a small frame delta.
        SCOPED_TRACE(time);
        EXPECT_NEAR(blur->Property("color")->AsFloat(1), color, 1e-5f);
        EXPECT_FLOAT_EQ(blur->Property("color")->AsFloat(0), 0.1f);
        EXPECT_EQ(blur->Property("count")->AsInt(0), count);
        EXPECT_EQ(glow->Property("count")->AsInt(0), glowCount);
    }
    // The frames reached every window, so each value moved from where the script put it.
    EXPECT_EQ(count, 9);
    EXPECT_EQ(glowCount, 9);
}
