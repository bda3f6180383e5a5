/*
 * Drives the shader script parser through CLevelProbe::LoadShaderFile on scripts written to a
 * temporary directory, then checks the shader and stage render states, surface flags, sort values
 * and texture modifier lists it builds. The line helpers GetShaderToken, FindShaderKeyword and
 * GetBlendFactor are then tested on their own. Waves, texture modifiers, the composed stage
 * matrix, the environment sphere map and frame animation are driven by time directly, with no
 * device. A last test renders a small level through a real device and reads pixels back, checking
 * environment reflection end to end. The fixture shares one temporary directory and a recording
 * fake device across its helpers; TextureStates clears the recording before enabling a stage, so
 * it sees only that stage's calls.
 */
#include "CQuake3Shader.h"

#include "../../engine/device/DeviceTestSupport.h"
#include "CQuake3ShaderScript.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CTexture.h"
#include "CVector.h"
#include "Quake3TestLevel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CString;
using Quendral::Kernal::CTexture;
using Quendral::Sylvarin::CQuake3Shader;
using Quendral::Sylvarin::CQuake3ShaderStage;
using Quendral::Sylvarin::CQuake3TexMod;
using Quendral::Sylvarin::CQuake3Wave;
using Quake3TestLevel::CLevelProbe;

namespace
{
// Parses shaders from script text written to a file; a recording device shows the stage
// texture states.
class CQuake3ShaderScriptTest : public testing::Test
{
protected:
    // Runs before each fixture test, so every test gets its own temporary directory and a fake
    // device attached afresh; nothing written or recorded in one test is seen by another.
    void SetUp() override
    {
        m_Dir = TestSupport::TempDir();
        // The render device is bound to the recording fake, which is where TextureStates later
        // reads the stage's SetTextureStageState calls from.
        m_Device.Attach(&m_Fake);
    }
    // Closes the device SetUp attached; m_Fake is declared before m_Device, so it is still alive
    // while the device closes.
    void TearDown() override { m_Device.Close(); }

    // With the default name, each call overwrites the same a.shader file; the loops below load
    // each script before writing the next, so a file never mixes two cases.
    std::string WriteScript(const std::string& text, const char* name = "a.shader")
    {
        std::string path = m_Dir + "/" + name;
        TestSupport::WriteFile(path, text.data(), text.size());
        return path;
    }

public:
    // The stage-0 texture states the stage sets, as (state, value) pairs.
    std::vector<std::pair<DWORD, DWORD>> TextureStates(CQuake3ShaderStage* stage)
    {
        // Cleared first so the list holds only what this Enable(0) sets, not calls made while the
        // level loaded or earlier stages were enabled.
        m_Fake.m_Calls.clear();
        stage->m_TextureState.Enable(0);
        std::vector<std::pair<DWORD, DWORD>> states;
        // Only SetTextureStageState calls are kept, and each pair is taken from the call's b and c
        // fields.
        for (const FakeCall& call : m_Fake.Calls("SetTextureStageState"))
            states.push_back({call.b, call.c});
        return states;
    }

    std::string m_Dir;
    FakeDirect3DDevice m_Fake;
    CFakeRenderDevice m_Device;
};

// Reads one state from a render-state block, so the checks can compare shader and stage states as
// plain DWORDs.
DWORD RenderState(Quendral::Kernal::CRenderState& block, D3DRENDERSTATETYPE state)
{
    return block.Get(state);
}

// Only the first pair with the state counts: if it holds another value the answer is false, even
// when a later pair for that state holds the wanted one. A state never set also gives false.
bool HasState(const std::vector<std::pair<DWORD, DWORD>>& states, DWORD state, DWORD value)
{
    for (const auto& s : states)
        if (s.first == state)
            return s.second == value;
    return false;
}
}

// Every case is loaded by asking for "TEXTURES/A", while the scripts name "textures/a", so the
// lookup must ignore case; the stored name keeps the script's own case.
TEST_F(CQuake3ShaderScriptTest, ScriptsSetShaderAndStageStates)
{
    using Check = std::function<void(CQuake3Shader*, CQuake3ShaderScriptTest*)>;
    // The check receives the fixture as well as the shader, so a case can call TextureStates on
    // one of its stages.
    struct Case
    {
        const char* name;
        const char* script;
        Check check;
    } cases[] = {
        {"a name line with a comment after the name names the shader",
         "// made by hand\ntextures/a // old\n{\n\tcull none\n}\ntextures/a\n{\n\tcull back\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             // Only the first "textures/a" block is loaded; the second block's "cull back" would
             // give D3DCULL_CW.
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
         }},
        {"a brace with a comment opens its block; a line of only a comment is skipped",
         "textures/a\n{\n\t{ // stage\n\t\t// }\n\t\tmap $lightmap\n\t}\n\tcull none // both sides\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             EXPECT_EQ(s->m_Stages.size(), 1u);
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
         }},
        {"words separated by tabs, names and lines with blanks around them",
         " \ttextures/a \t\r\n{\r\n\tsurfaceparm\ttrans\r\n\tcull\t \tnone\t\r\n\tskyParms\t-\t512 -\r\n"
         "\t{\r\n\t\tblendFunc\tGL_ONE\tGL_ONE // add\r\n\t\ttcMod\tscroll\t0.5\t2\r\n"
         "\t\trgbGen\twave\tsin 0\t1\t0 1 // style 2\r\n\t}\r\n}\r\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             // trans gives 0x800000, and skyParms adds the no-draw flag, the same flag the sky
             // case below expects as 0x800.
             EXPECT_EQ(s->m_SurfaceFlags, 0x800000 | CQuake3Shader::SurfaceNoDraw);
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
             // The only stage blends, with GL_ONE GL_ONE, so the shader takes the blended sort.
             EXPECT_EQ(s->m_Sort, CQuake3Shader::BlendSort);
             ASSERT_EQ(s->m_Stages.size(), 1u);
             CQuake3ShaderStage* stage = s->m_Stages[0];
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_SRCBLEND), (DWORD)D3DBLEND_ONE);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_DESTBLEND), (DWORD)D3DBLEND_ONE);
             ASSERT_EQ(stage->m_TexMods.size(), 1u);
             EXPECT_EQ(stage->m_TexMods[0]->m_Type, CQuake3TexMod::TexModScroll);
             EXPECT_EQ(stage->m_TexMods[0]->m_ScrollS, 0.5f);
             EXPECT_EQ(stage->m_TexMods[0]->m_ScrollT, 2.0f);
             ASSERT_NE(stage->m_Wave, nullptr);
             // "wave sin 0 1 0 1" reads as base 0, amplitude 1, phase 0 and frequency 1; the
             // trailing comment is not read as a value.
             EXPECT_EQ(stage->m_Wave->m_Type, CQuake3Wave::WaveSin);
             EXPECT_EQ(stage->m_Wave->m_Amplitude, 1.0f);
             EXPECT_EQ(stage->m_Wave->m_Frequency, 1.0f);
         }},
        {"surface parameters",
         "textures/a\n{\n\tsurfaceparm trans\n\tsurfaceparm nolightmap\n\tsurfaceparm bogus\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) { EXPECT_EQ(s->m_SurfaceFlags, 0x800000 | 0x8000); }},
        {"nodraw", "textures/a\r\n{\r\n\tsurfaceparm nodraw\r\n}\r\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) { EXPECT_EQ(s->m_SurfaceFlags, 0x800); }},
        {"sky and sun are not drawn", "textures/a\n{\n\tskyParms - 512 -\n\tq3map_sun 1 1 1 100 0 90\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) { EXPECT_EQ(s->m_SurfaceFlags, 0x800); }},
        {"cull disable", "textures/a\n{\n\tcull disable\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
         }},
        {"keywords and values in capitals", "textures/a\n{\n\tCULL BACK\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_CW);
         }},
        {"unknown cull value keeps the default", "textures/a\n{\n\tcull twosided\n\tcull front\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             // "twosided" is not a cull value and leaves the state alone, and "front" also gives
             // D3DCULL_CCW, the value a shader keeps when no cull keyword sets it.
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_CCW);
         }},
        {"blending in the first stage sorts late and keeps the culling",
         "textures/a\n{\n\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_ONE gl_one\n\t}\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             ASSERT_EQ(s->m_Stages.size(), 1u);
             CQuake3ShaderStage* stage = s->m_Stages[0];
             // Blending in the first stage moves the sort to 9; the later-stage case below keeps
             // the sort at 3.
             EXPECT_EQ(s->m_Sort, 9);
             // The blended first stage does not turn culling off; with no cull keyword the default
             // CCW stays.
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_CCW);
             // A blending stage turns alpha blending on and depth writes off in its own block, not
             // in the shader's.
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_ALPHABLENDENABLE), (DWORD)TRUE);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_ZWRITEENABLE), (DWORD)FALSE);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_SRCBLEND), (DWORD)D3DBLEND_ONE);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_DESTBLEND), (DWORD)D3DBLEND_ONE);
             // The $lightmap map names no texture file, so the stage has no texture.
             EXPECT_EQ(stage->m_Texture, nullptr);
         }},
        {"blending after a cull keyword keeps that culling",
         "textures/a\n{\n\tcull back\n\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tblendFunc add\n\t}\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             // "cull back" gives D3DCULL_CW, and the blend in the second stage does not override
             // it.
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_CW);
         }},
        {"blending in a later stage keeps the sort",
         "textures/a\n{\n\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tblendfunc gl_dst_alpha GL_ZERO\n\t\tdepthwrite\n\t}\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             ASSERT_EQ(s->m_Stages.size(), 2u);
             CQuake3ShaderStage* stage = s->m_Stages[1];
             // Only the second stage blends, so the sort stays at 3, unlike the 9 a blended first
             // stage gives.
             EXPECT_EQ(s->m_Sort, 3);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_SRCBLEND), (DWORD)D3DBLEND_DESTALPHA);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_DESTBLEND), (DWORD)D3DBLEND_ZERO);
             // "depthwrite" turns depth writes back on in a stage whose blend would otherwise
             // leave them off.
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_ZWRITEENABLE), (DWORD)TRUE);
         }},
        {"named blends", "textures/a\n{\n\t{\n\t\tblendFunc filter\n\t}\n\t{\n\t\tblendFunc blend\n\t}\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             ASSERT_EQ(s->m_Stages.size(), 2u);
             // "filter" multiplies the frame by the texture: source ZERO and destination SRCCOLOR.
             EXPECT_EQ(RenderState(s->m_Stages[0]->m_RenderState, D3DRS_SRCBLEND), (DWORD)D3DBLEND_ZERO);
             EXPECT_EQ(RenderState(s->m_Stages[0]->m_RenderState, D3DRS_DESTBLEND), (DWORD)D3DBLEND_SRCCOLOR);
             // "blend" is ordinary alpha blending: SRCALPHA over INVSRCALPHA.
             EXPECT_EQ(RenderState(s->m_Stages[1]->m_RenderState, D3DRS_SRCBLEND), (DWORD)D3DBLEND_SRCALPHA);
             EXPECT_EQ(RenderState(s->m_Stages[1]->m_RenderState, D3DRS_DESTBLEND), (DWORD)D3DBLEND_INVSRCALPHA);
         }},
        {"alpha tests", "textures/a\n{\n\t{\n\t\talphaFunc GE128\n\t}\n\t{\n\t\talphafunc GT1\n\t}\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             ASSERT_EQ(s->m_Stages.size(), 2u);
             // "GE128" gives a greater-or-equal test against a reference of 128.
             EXPECT_EQ(RenderState(s->m_Stages[0]->m_RenderState, D3DRS_ALPHAFUNC), (DWORD)D3DCMP_GREATEREQUAL);
             EXPECT_EQ(RenderState(s->m_Stages[0]->m_RenderState, D3DRS_ALPHAREF), 128u);
             // "GT1" turns the alpha test on but leaves its function at ALWAYS, which passes every
             // pixel.
             EXPECT_EQ(RenderState(s->m_Stages[1]->m_RenderState, D3DRS_ALPHATESTENABLE), (DWORD)TRUE);
             EXPECT_EQ(RenderState(s->m_Stages[1]->m_RenderState, D3DRS_ALPHAFUNC), (DWORD)D3DCMP_ALWAYS);
         }},
        {"coordinates, depth, clamping and colour wave",
         "textures/a\n{\n\t{\n\t\tclampmap textures/none\n\t\ttcgen environment\n\t\tdepthfunc equal\n"
         "\t\ttcmod scroll 0.5 0\n\t\ttcmod bogus 1\n\t\trgbgen wave square 0.5 0.5 0 1\n\t}\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest* test) {
             ASSERT_EQ(s->m_Stages.size(), 1u);
             CQuake3ShaderStage* stage = s->m_Stages[0];
             // "tcgen environment" switches the coordinate source and turns on normal
             // renormalization in the stage's render states.
             EXPECT_EQ(stage->m_TexCoordSource, CQuake3ShaderStage::TexCoordEnvironment);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_NORMALIZENORMALS), (DWORD)TRUE);
             EXPECT_EQ(RenderState(stage->m_RenderState, D3DRS_ZFUNC), (DWORD)D3DCMP_EQUAL);
             // "tcmod bogus 1" adds nothing, so only the scroll is listed.
             ASSERT_EQ(stage->m_TexMods.size(), 1u);
             EXPECT_EQ(stage->m_TexMods[0]->m_Type, CQuake3TexMod::TexModScroll);
             EXPECT_EQ(stage->m_TexMods[0]->m_ScrollS, 0.5f);
             ASSERT_NE(stage->m_Wave, nullptr);
             EXPECT_EQ(stage->m_Wave->m_Type, CQuake3Wave::WaveSquare);
             EXPECT_EQ(stage->m_Wave->m_Frequency, 1.0f);
             // The remaining effects are texture-stage states: clampmap sets clamp addressing on U
             // and V, and the colour wave brings in the texture factor as the second colour
             // argument, modulated with the texture.
             auto states = test->TextureStates(stage);
             EXPECT_TRUE(HasState(states, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP));
             EXPECT_TRUE(HasState(states, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP));
             EXPECT_TRUE(HasState(states, D3DTSS_COLORARG2, D3DTA_TFACTOR));
             EXPECT_TRUE(HasState(states, D3DTSS_COLOROP, D3DTOP_MODULATE));
         }},
        {"the first of two shaders of one name, up to its closing brace",
         "textures/a\n{\n\tcull none\n}\ntextures/a\n{\n\tsurfaceparm nodraw\n}\n",
         [](CQuake3Shader* s, CQuake3ShaderScriptTest*) {
             // The second block of the same name sets nodraw; flags of 0 show that loading stopped
             // at the first block's closing brace.
             EXPECT_EQ(s->m_SurfaceFlags, 0);
             EXPECT_EQ(RenderState(s->m_RenderState, D3DRS_CULLMODE), (DWORD)D3DCULL_NONE);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLevelProbe level;
        std::string path = WriteScript(c.script);
        // The false argument selects loading mode; the name picks which shader of the file is
        // built.
        ASSERT_TRUE(level.LoadShaderFile(path.c_str(), false, "TEXTURES/A"));
        ASSERT_EQ(level.m_ShaderList.size(), 1u);
        EXPECT_EQ(std::string(level.m_ShaderList[0]->m_Name), "textures/a");
        // The check runs only after exactly one shader was built, so it can index m_ShaderList[0]
        // without testing it.
        c.check(level.m_ShaderList[0], this);
    }

    // Malformed scripts: closing braces first push the depth below 0 and hide the shader;
    // an opened block never closed leaves the shader as far as it got.
    struct Malformed
    {
        // A script and the number of shaders expected from it.
        const char* script;
        size_t shaders;
    } malformed[] = {
        {"}\n}\ntextures/a\n{\n\tcull none\n}\n", 0},
        {"textures/a\n{\n\t{\n\t\tmap $lightmap\n", 1},
        {"", 0},
        {"{\n{\n{\n{\n\t\tblendFunc\n\t\ttcmod\n\t\tanimmap\n\t\trgbgen wave\n", 0},
    };
    for (const Malformed& m : malformed)
    {
        CLevelProbe level;
        std::string path = WriteScript(m.script);
        // Malformed and even empty scripts still make LoadShaderFile return true; only the shader
        // count shows what was built.
        EXPECT_TRUE(level.LoadShaderFile(path.c_str(), false, "textures/a"));
        EXPECT_EQ(level.m_ShaderList.size(), m.shaders) << m.script;
    }
    // Every stage keyword with its values missing.
    CLevelProbe level;
    // Every stage keyword with its values left out must be read without stopping the load, so the
    // shader and its one stage are still built.
    std::string path = WriteScript("textures/a\n{\n\t{\n\t\tblendFunc\n\t\talphaFunc\n\t\ttcgen\n"
                                   "\t\ttcmod stretch\n\t\ttcmod\n\t\tdepthfunc\n\t\tclampmap\n\t\trgbgen wave\n"
                                   "\t\tanimmap\n\t\tmap\n\t}\n}\n");
    ASSERT_TRUE(level.LoadShaderFile(path.c_str(), false, "textures/a"));
    ASSERT_EQ(level.m_ShaderList.size(), 1u);
    CQuake3ShaderStage* stage = level.m_ShaderList[0]->m_Stages.at(0);
    // animmap with no frames leaves the stage with no frames.
    EXPECT_EQ(stage->m_FrameCount, 0);
    ASSERT_EQ(stage->m_TexMods.size(), 1u);
    // Of the two tcmod lines only one adds a modifier, and its type reads 0.
    EXPECT_EQ(stage->m_TexMods[0]->m_Type, 0);
    // Updating a shader built from these defaults is exercised too; the test only needs the call
    // to return.
    level.m_ShaderList[0]->Update(1.0f, 0);
}

// The second stage gets four modifiers and then 20000 stretches; only the first four are kept, the
// blendFunc after them is still applied, and the third stage is still parsed.
TEST_F(CQuake3ShaderScriptTest, StagesKeepAtMostFourModifiers)
{
    // Modifiers past the fourth are read and left out; the stage's other keywords after them, and
    // the stages after it, still count.
    std::string script = "textures/a\n{\n\t{\n\t\ttcmod scale 2 2\n\t\ttcmod scroll 1 0\n\t\ttcmod rotate 30\n\t}\n"
                         "\t{\n\t\ttcmod scroll 0.5 0\n\t\ttcmod scale 2 3\n\t\ttcmod rotate 10\n"
                         "\t\ttcmod turb 0 0.1 0 1\n";
    // 20000 lines make the script large, so the stage parser must skip the extra modifiers line by
    // line without ending the stage early.
    for (int i = 0; i < 20000; ++i)
        script += "\t\ttcmod stretch sin 1 0.5 0 1\n";
    script += "\t\tblendFunc add\n\t}\n\t{\n\t\ttcmod scroll 0 1\n\t}\n}\n";
    CLevelProbe level;
    std::string path = WriteScript(script);
    ASSERT_TRUE(level.LoadShaderFile(path.c_str(), false, "textures/a"));
    ASSERT_EQ(level.m_ShaderList.size(), 1u);
    const std::vector<CQuake3ShaderStage*>& stages = level.m_ShaderList[0]->m_Stages;
    ASSERT_EQ(stages.size(), 3u);
    struct Case
    {
        size_t stage;
        std::vector<int> types;
    } cases[] = {
        {0, {CQuake3TexMod::TexModScale, CQuake3TexMod::TexModScroll, CQuake3TexMod::TexModRotate}},
        {1,
         {CQuake3TexMod::TexModScroll, CQuake3TexMod::TexModScale, CQuake3TexMod::TexModRotate,
          CQuake3TexMod::TexModTurb}},
        {2, {CQuake3TexMod::TexModScroll}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stage);
        std::vector<int> types;
        for (const CQuake3TexMod* mod : stages[c.stage]->m_TexMods)
            types.push_back(mod->m_Type);
        EXPECT_EQ(types, c.types);
    }
    // The "blendFunc add" after the skipped stretches still reached stage 1: add gives a source
    // factor of ONE.
    EXPECT_EQ(RenderState(stages[1]->m_RenderState, D3DRS_SRCBLEND), (DWORD)D3DBLEND_ONE);
    // The kept scale still holds its own values, so the skipped modifiers wrote over none of the
    // kept ones.
    EXPECT_EQ(stages[1]->m_TexMods[1]->m_ScaleT, 3.0f);
}

// Information mode, the true argument with no name, records a file and name for each shader and
// builds none; the trailing "x" without a block is not listed, so two entries appear.
TEST_F(CQuake3ShaderScriptTest, InformationModeListsNamesAndLineEndsDoNotMatter)
{
    const std::string lf = "textures/one\n{\n\t{\n\t\tmap $lightmap\n\t}\n}\n\ntextures/two\n{\n}\nx\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {lf, crlf})
    {
        CLevelProbe level;
        std::string path = WriteScript(text);
        ASSERT_TRUE(level.LoadShaderFile(path.c_str(), true, nullptr));
        ASSERT_EQ(level.m_ShaderInfo.size(), 2u);
        EXPECT_EQ(std::string(level.m_ShaderInfo[0]->File), path);
        EXPECT_EQ(std::string(level.m_ShaderInfo[0]->Name), "textures/one");
        EXPECT_EQ(std::string(level.m_ShaderInfo[1]->Name), "textures/two");
        EXPECT_TRUE(level.m_ShaderList.empty());
        // The file listed in information mode then loads in building mode, keeping m_ShaderList
        // separate from m_ShaderInfo.
        ASSERT_TRUE(level.LoadShaderFile(path.c_str(), false, "textures/one"));
        ASSERT_EQ(level.m_ShaderList.size(), 1u);
        EXPECT_EQ(level.m_ShaderList[0]->m_Stages.size(), 1u);
    }
    CLevelProbe level;
    // A null path or a file that does not exist makes LoadShaderFile return false, unlike the
    // empty file above.
    EXPECT_FALSE(level.LoadShaderFile(nullptr, true, nullptr));
    EXPECT_FALSE(level.LoadShaderFile((m_Dir + "/missing.shader").c_str(), true, nullptr));
}

TEST(CQuake3ShaderLine, TokensKeywordsAndBlendFactors)
{
    CString token;
    // Tokens are counted from 0 across runs of spaces and tabs: in "map textures/a.tga x", index 1
    // is the path.
    Quendral::Sylvarin::GetShaderToken("\tmap   textures/a.tga  x", 1, token);
    EXPECT_EQ(std::string(token), "textures/a.tga");
    // Index 3 is past the third and last word, so the token comes back null.
    Quendral::Sylvarin::GetShaderToken("\tmap   textures/a.tga  x", 3, token);
    EXPECT_TRUE(token.IsNull());
    Quendral::Sylvarin::GetShaderToken("\tmap\t \ttextures/a.tga\tx", 0, token);
    EXPECT_EQ(std::string(token), "map");
    Quendral::Sylvarin::GetShaderToken("\tmap\t \ttextures/a.tga\tx", 2, token);
    EXPECT_EQ(std::string(token), "x");
    // The result is the position of the line's first word in the space-separated list, here 1 for
    // "blendFunc".
    EXPECT_EQ(Quendral::Sylvarin::FindShaderKeyword("\tblendFunc\tadd", "map blendFunc"), 1);
    const char* list = "map blendFunc alphaFunc";
    // Leading blanks, letter case and a trailing '\r' do not change the match.
    EXPECT_EQ(Quendral::Sylvarin::FindShaderKeyword(" \tBLENDFUNC add", list), 1);
    EXPECT_EQ(Quendral::Sylvarin::FindShaderKeyword("alphaFunc\r", list), 2);
    // "blend" is only the start of "blendFunc" and matches no word in full, and a blank line
    // matches nothing; both give -1.
    EXPECT_EQ(Quendral::Sylvarin::FindShaderKeyword("blend add", list), -1);
    EXPECT_EQ(Quendral::Sylvarin::FindShaderKeyword(" \t ", list), -1);
    // Blend factor names match in any case; an unknown name, such as the partial "gl_one_minus",
    // or an empty one gives ONE.
    const struct
    {
        const char* name;
        D3DBLEND factor;
    } factors[] = {
        {"gl_dst_color", D3DBLEND_DESTCOLOR},
        {"GL_ZERO", D3DBLEND_ZERO},
        {"gl_one", D3DBLEND_ONE},
        {"gl_src_color", D3DBLEND_SRCCOLOR},
        {"GL_SRC_ALPHA", D3DBLEND_SRCALPHA},
        {"gl_one_minus_src_alpha", D3DBLEND_INVSRCALPHA},
        {"GL_ONE_MINUS_DST_COLOR", D3DBLEND_INVDESTCOLOR},
        {"gl_dst_alpha", D3DBLEND_DESTALPHA},
        {"GL_ONE_MINUS_DST_ALPHA", D3DBLEND_INVDESTALPHA},
        {"gl_one_minus_src_color", D3DBLEND_INVSRCCOLOR},
        {"gl_one_minus", D3DBLEND_ONE},
        {"", D3DBLEND_ONE},
    };
    for (const auto& f : factors)
        EXPECT_EQ(Quendral::Sylvarin::GetBlendFactor(f.name), f.factor) << f.name;
}

TEST(CQuake3Shader, WavesAndModifiersFollowTime)
{
    CQuake3Wave square;
    square.m_Type = CQuake3Wave::WaveSquare;
    square.m_Base = 0.5f;
    square.m_Amplitude = 0.5f;
    square.m_Frequency = 1.0f;
    // With base 0.5, amplitude 0.5 and frequency 1, time 2.25 falls in the first half of a period
    // and gives 1, white with full alpha; time 2.75 falls in the second half and gives 0, black
    // with alpha still 0xFF.
    square.Update(2.25f, 0);
    EXPECT_EQ(square.m_Color, 0xFFFFFFFFu);
    square.Update(2.75f, 0);
    EXPECT_EQ(square.m_Color, 0xFF000000u);
    CQuake3Wave triangle = square;
    triangle.m_Type = CQuake3Wave::WaveTriangle;
    // The copy keeps base, amplitude and frequency: the triangle reads 0.5 a quarter period in and
    // 1.0 at the half.
    EXPECT_FLOAT_EQ(triangle.Evaluate(0.25f, 0), 0.5f);
    EXPECT_FLOAT_EQ(triangle.Evaluate(0.5f, 0), 1.0f);

    CQuake3TexMod scroll;
    scroll.m_Type = CQuake3TexMod::TexModScroll;
    scroll.m_ScrollS = 0.5f;
    // 0.5 per second for 3 seconds is 1.5, and only the fraction 0.5 stays in the offset; at time
    // 4 the offset is 2.0, which wraps to 0.
    scroll.Update(3.0f, 0);
    EXPECT_FLOAT_EQ(scroll.m_Matrix._31, 0.5f);
    EXPECT_FLOAT_EQ(scroll.m_Matrix._32, 0.0f);
    scroll.Update(4.0f, 0);
    EXPECT_FLOAT_EQ(scroll.m_Matrix._31, 0.0f);

    CQuake3TexMod rotate;
    rotate.m_Type = CQuake3TexMod::TexModRotate;
    rotate.m_RotateSpeed = 90.0f;
    // 90 degrees per second for 1 second is a quarter turn: cosine 0 in _11 and sine 1 in _12.
    rotate.Update(1.0f, 0);
    EXPECT_NEAR(rotate.m_Matrix._11, 0.0f, 1e-6f);
    EXPECT_NEAR(rotate.m_Matrix._12, 1.0f, 1e-6f);

    // Scaling about the texture centre keeps (0.5, 0.5) where it is.
    CQuake3TexMod scale;
    scale.m_Type = CQuake3TexMod::TexModScale;
    scale.m_ScaleS = 2.0f;
    scale.m_ScaleT = 4.0f;
    // For ScaleS 2 the matrix is 2s - 0.5, so s = 0.5 gives 1 - 0.5 = 0.5; for ScaleT 4, _32 is
    // 0.5 - 0.5 x 4 = -1.5.
    scale.Update(0, 0);
    EXPECT_FLOAT_EQ(0.5f * scale.m_Matrix._11 + scale.m_Matrix._31, 0.5f);
    EXPECT_FLOAT_EQ(0.5f * scale.m_Matrix._22 + scale.m_Matrix._32, 0.5f);
    EXPECT_FLOAT_EQ(scale.m_Matrix._22, 4.0f);

    // A stretch of 2 halves the coordinates about the centre; a zero stretch keeps the
    // last matrix.
    CQuake3TexMod stretch;
    stretch.m_Type = CQuake3TexMod::TexModStretchSin;
    stretch.m_WaveBase = 2.0f;
    // A stretch of 2 scales by 1/2 about the centre: _11 = 0.5 and _31 = 0.5 - 0.5 x 0.5 = 0.25.
    stretch.Update(0.3f, 0);
    EXPECT_FLOAT_EQ(stretch.m_Matrix._11, 0.5f);
    EXPECT_FLOAT_EQ(stretch.m_Matrix._31, 0.25f);
    stretch.m_WaveBase = 0.0f;
    // A stretch of 0 would scale by 1/0, so the matrix from the last update is kept.
    stretch.Update(0.3f, 0);
    EXPECT_FLOAT_EQ(stretch.m_Matrix._11, 0.5f);

    CQuake3TexMod turb;
    turb.m_Type = CQuake3TexMod::TexModTurb;
    turb.m_WaveBase = 0.2f;
    turb.m_WaveAmplitude = 1.0f;
    turb.m_WavePhase = 3.0f;
    turb.Update(2.0f, 0);
    // The expected offset is worked out in double from the same base, amplitude, phase and time,
    // then narrowed to float; S and T get the same value.
    float expected = static_cast<float>(sin(3.0 * 0.1 + 1.0 + 2.0) * 0.2 * 0.5);
    EXPECT_FLOAT_EQ(turb.m_Matrix._31, expected);
    EXPECT_FLOAT_EQ(turb.m_Matrix._32, expected);
}

namespace
{
// The first two components of (x, y, z, w) x m, the pair a texture transform of two
// coordinates gives.
std::pair<float, float> Transform(const CMatrix& m, float x, float y, float z, float w)
{
    // The row vector (x, y, z, w) times the matrix, keeping only the first two columns, where a
    // 4x4 texture transform puts u and v.
    const float in[4] = {x, y, z, w};
    float out[2] = {};
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 4; ++row)
            out[column] += in[row] * m.m[row][column];
    return std::make_pair(out[0], out[1]);
}
}

TEST(CQuake3Shader, StageMatrixAppliesTheLastModifierFirst)
{
    // Base coordinates (u, v, 1, 0): a scroll then a scale in the list scale about the centre
    // first, then scroll.
    CQuake3ShaderStage stage;
    CQuake3TexMod* scroll = new CQuake3TexMod();
    scroll->m_Type = CQuake3TexMod::TexModScroll;
    scroll->m_ScrollS = 0.25f;
    stage.m_TexMods.push_back(scroll);
    CQuake3TexMod* scale = new CQuake3TexMod();
    scale->m_Type = CQuake3TexMod::TexModScale;
    scale->m_ScaleS = 2.0f;
    scale->m_ScaleT = 3.0f;
    stage.m_TexMods.push_back(scale);
    stage.Update(1.0f, 0);
    // With z = 1 the third row acts as the translation row; w = 0 leaves the fourth row out.
    std::pair<float, float> uv = Transform(stage.m_TextureMatrix, 0.75f, 0.25f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(uv.first, (0.75f - 0.5f) * 2.0f + 0.5f + 0.25f);
    EXPECT_FLOAT_EQ(uv.second, (0.25f - 0.5f) * 3.0f + 0.5f);
}

// Environment coordinates: the sphere map of the camera-space normal (x, y, z, 1) first,
// u = 0.5 + 0.5 x and v = 0.5 - 0.5 y, then the modifiers on that pair as on base coordinates,
// wherever the script lists the generation; the normal's z never moves them.
TEST(CQuake3Shader, ModifiersMoveTheSphereMapsCoordinates)
{
    // Each normal is a unit vector in camera space, named after how its surface faces the camera.
    const struct
    {
        const char* name;
        float normal[3];
    } normals[] = {{"toward the camera", {0, 0, -1}},       {"away", {0, 0, 1}},
                   {"edge-on, right", {1, 0, 0}},            {"edge-on, left", {-1, 0, 0}},
                   {"up", {0, 1, 0}},                        {"turned", {0.6f, 0, -0.8f}},
                   {"down and turned", {0.48f, -0.6f, -0.64f}}};
    // A scroll of (0.25, 0) at time 1 alone, then with a scale of (2, 3) after it in the list.
    for (bool scaled : {false, true})
    {
        CQuake3ShaderStage stage;
        stage.m_TexCoordSource = CQuake3ShaderStage::TexCoordEnvironment;
        CQuake3TexMod* scroll = new CQuake3TexMod();
        scroll->m_Type = CQuake3TexMod::TexModScroll;
        scroll->m_ScrollS = 0.25f;
        stage.m_TexMods.push_back(scroll);
        if (scaled)
        {
            CQuake3TexMod* scale = new CQuake3TexMod();
            scale->m_Type = CQuake3TexMod::TexModScale;
            scale->m_ScaleS = 2.0f;
            scale->m_ScaleT = 3.0f;
            stage.m_TexMods.push_back(scale);
        }
        stage.Update(1.0f, 0);
        for (const auto& n : normals)
        {
            SCOPED_TRACE(std::string(n.name) + (scaled ? ", scaled" : ""));
            // The expected pair is built in the stated order: sphere map, then scale about the
            // centre, then scroll. For the turned normal, u = 0.5 + 0.3 = 0.8, scaled to 1.1, then
            // scrolled to 1.35.
            float u = 0.5f + 0.5f * n.normal[0], v = 0.5f - 0.5f * n.normal[1];
            if (scaled)
                u = (u - 0.5f) * 2.0f + 0.5f, v = (v - 0.5f) * 3.0f + 0.5f;
            u += 0.25f;
            // The normal is passed with w = 1 and its real z; the expectation ignores z, so the
            // matrix's third row must add nothing to u or v.
            std::pair<float, float> uv = Transform(stage.m_TextureMatrix, n.normal[0], n.normal[1], n.normal[2], 1.0f);
            EXPECT_NEAR(uv.first, u, 1e-6f);
            EXPECT_NEAR(uv.second, v, 1e-6f);
        }
    }
    // The face toward the camera and an edge-on one, as the sphere map then the scroll give them.
    CQuake3ShaderStage stage;
    stage.m_TexCoordSource = CQuake3ShaderStage::TexCoordEnvironment;
    CQuake3TexMod* scroll = new CQuake3TexMod();
    scroll->m_Type = CQuake3TexMod::TexModScroll;
    scroll->m_ScrollS = 0.25f;
    stage.m_TexMods.push_back(scroll);
    stage.Update(1.0f, 0);
    // Facing the camera: u = 0.5 from the sphere map plus 0.25 from the scroll gives 0.75; the
    // edge-on normal (1, 0, 0) gives 1.0 + 0.25 = 1.25.
    EXPECT_FLOAT_EQ(Transform(stage.m_TextureMatrix, 0, 0, -1, 1).first, 0.75f);
    EXPECT_FLOAT_EQ(Transform(stage.m_TextureMatrix, 1, 0, 0, 1).first, 1.25f);
}

// A generated camera-space normal is (x, y, z, 1), taken as a row vector: the sphere map
// gives u = 0.5 + 0.5 x and v = 0.5 - 0.5 y whatever z is, so a reflection stays put as a
// surface turns away from the camera.
TEST(CQuake3Shader, EnvironmentStagesMapCameraSpaceNormalsOntoTheSphere)
{
    CQuake3ShaderStage stage;
    stage.m_TexCoordSource = CQuake3ShaderStage::TexCoordEnvironment;
    // With no modifiers the matrix holds only the sphere map, so all four output columns are
    // worked out.
    stage.Update(0.0f, 0);
    const CMatrix& m = stage.m_TextureMatrix;
    const float normals[][3] = {{0, 0, -1}, {0, 0, 1}, {0.6f, 0, -0.8f}, {-0.8f, 0, 0.6f},
                                {0, 1, 0},  {0, -0.6f, -0.8f}, {0.48f, 0.6f, -0.64f}};
    for (const auto& n : normals)
    {
        const float in[4] = {n[0], n[1], n[2], 1.0f};
        float out[4] = {};
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                out[column] += in[row] * m.m[row][column];
        // For (0.6, 0, -0.8), u is 0.8 and v is 0.5; for (0, 1, 0), v is 0.
        EXPECT_FLOAT_EQ(out[0], 0.5f + 0.5f * n[0]) << n[0] << " " << n[1] << " " << n[2];
        EXPECT_FLOAT_EQ(out[1], 0.5f - 0.5f * n[1]) << n[0] << " " << n[1] << " " << n[2];
    }
    // Other sources keep the identity.
    CQuake3ShaderStage base;
    // An off-identity value is planted first, so Update must rewrite the whole matrix rather than
    // leave it as it was.
    base.m_TextureMatrix._41 = 3.0f;
    base.Update(0.0f, 0);
    CMatrix identity;
    identity.Identity();
    // A byte compare demands an exact identity, not one within rounding.
    EXPECT_EQ(memcmp(&base.m_TextureMatrix, &identity, sizeof(CMatrix)), 0);
}

TEST(CQuake3Shader, AnimationFramesTakeTurnsAtTheirFrequency)
{
    CQuake3ShaderStage stage;
    stage.m_Animated = true;
    stage.m_Frequency = 4.0f;
    stage.m_FrameCount = 2;
    stage.m_Frames[0] = new CTexture();
    stage.m_Frames[1] = new CTexture();
    // Frame floor(time x frequency) mod count: each shows for a quarter second in turn.
    for (int quarter = 0; quarter < 40; ++quarter)
    {
        // Sampling mid-quarter keeps time x 4 away from whole numbers, so float rounding cannot
        // move the frame boundary: 0.375 x 4 = 1.5 gives frame 1.
        float time = 0.25f * quarter + 0.125f;
        stage.Update(time, 0);
        EXPECT_EQ(stage.m_CurrentFrame, stage.m_Frames[quarter % 2]) << "at " << time;
    }
    // Before time 0 the turns go on backwards.
    stage.Update(-0.1f, 0);
    EXPECT_EQ(stage.m_CurrentFrame, stage.m_Frames[1]);

    // Three frames, the second never loaded: it comes in its turn and shows no frame.
    stage.m_FrameCount = 3;
    // The texture is released before its slot is cleared, so the null slot stands for a frame that
    // never loaded.
    stage.m_Frames[1]->Release();
    stage.m_Frames[1] = nullptr;
    stage.m_Frames[2] = new CTexture();
    const struct
    {
        float time;
        int frame;
    } turns[] = {{0.1f, 0}, {0.3f, 1}, {0.6f, 2}, {0.8f, 0}, {1.1f, 1}, {1.6f, 0}};
    for (const auto& t : turns)
    {
        stage.Update(t.time, 0);
        EXPECT_EQ(stage.m_CurrentFrame, stage.m_Frames[t.frame]) << "at " << t.time;
    }

    // Without a frequency, or with a time or frequency out of range, the first frame stays.
    const float broken[][2] = {{0.0f, 1.6f}, {INFINITY, 1.6f}, {NAN, 1.6f}, {4.0f, INFINITY}, {4.0f, NAN}};
    for (const auto& b : broken)
    {
        stage.m_Frequency = b[0];
        stage.Update(b[1], 0);
        EXPECT_EQ(stage.m_CurrentFrame, stage.m_Frames[0]) << b[0] << " " << b[1];
    }
    // Long after the start: floor(1000.3 x 4) = 4001, and 4001 mod 3 = 2.
    stage.m_Frequency = 4.0f;
    stage.Update(1000.3f, 0);
    EXPECT_EQ(stage.m_CurrentFrame, stage.m_Frames[2]);
}

// Two walls turned away from the camera in opposite ways, each reflecting an image whose left
// half is red and right half blue: the normal (0.8, 0, -0.6) looks up u = 0.9 (blue), the
// normal (-0.8, 0, 0.6) u = 0.1 (red). An offset that took the normal's z would swap them. A
// scroll of half the image at time 1 moves the looked-up coordinates, so the walls swap.
TEST(CQuake3Shader, EnvironmentStagesReflectByTheNormalsSideOnScreen)
{
    // The colours are read as the pixel's low 24 bits: 0x0000FF is blue and 0xFF0000 red. Without
    // a modifier the left wall shows blue; the scroll takes u = 0.9 to 1.4, which wraps to 0.4 and
    // shows red, so the walls swap.
    const struct
    {
        const char* modifier;
        DWORD left, right;
    } cases[] = {{"", 0x0000FFu, 0xFF0000u}, {"\t\ttcMod scroll 0.5 0\n", 0xFF0000u, 0x0000FFu}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modifier);
        Quendral::Kernal::CRenderDevice device;
        Quendral::Kernal::CRenderMode mode;
        mode.width = 64;
        mode.height = 64;
        // Open returns 0 on success; a 64 x 64 target makes the probe pixels easy to place.
        ASSERT_EQ(device.Open(&mode, "environment", nullptr), 0);
        std::string dir = TestSupport::TempDir();
        mkdir((dir + "/textures").c_str(), 0755);
        mkdir((dir + "/textures/test").c_str(), 0755);
        mkdir((dir + "/scripts").c_str(), 0755);
        // 8 x 2, 24-bit: columns 0 to 3 red, 4 to 7 blue.
        std::vector<uint8_t> tga(18, 0);
        tga[2] = 2, tga[12] = 8, tga[14] = 2, tga[16] = 24;
        // TGA pixels are stored blue, green, red, so (0, 0, 255) is red for columns 0 to 3 and
        // (255, 0, 0) blue for 4 to 7, on both rows.
        for (int i = 0; i < 16; ++i)
            tga.insert(tga.end(),
                       {static_cast<uint8_t>(i % 8 < 4 ? 0 : 255), 0, static_cast<uint8_t>(i % 8 < 4 ? 255 : 0)});
        Quake3TestLevel::Write(dir + "/textures/test/halves.tga", tga);
        std::string script = std::string("textures/test/chrome\n{\n\t{\n\t\tmap textures/test/halves.tga\n") +
                             c.modifier + "\t\ttcGen environment\n\t}\n}\n";
        // The script points the stage at the image, with the optional scroll listed before tcGen,
        // the order the sphere-map test says does not matter.
        TestSupport::WriteFile(dir + "/scripts/chrome.shader", script.data(), script.size());

        Quake3LevelWriter::Level data;
        data.textures = {"textures/test/chrome"};
        // The first call adds the left wall's four vertices and the second the right wall's,
        // matching the i < 4 split in the normal loop and firstVertex 4 below.
        Quake3TestLevel::Quad(data, -0.9f, -0.9f, -0.1f, 0.9f, 0.5f);
        Quake3TestLevel::Quad(data, 0.1f, -0.9f, 0.9f, 0.9f, 0.5f);
        // Scene normals (X, Y, Z) are file normals (-X, -Z, Y).
        for (size_t i = 0; i < data.vertices.size(); ++i)
        {
            // File normal (-x, -z, 0) gives scene normal (x, 0, z): left wall (0.8, 0, -0.6),
            // right wall (-0.8, 0, 0.6). Under an identity view these are the camera-space normals
            // the sphere map reads, so u = 0.5 + 0.5 x gives 0.9 and 0.1.
            float x = i < 4 ? 0.8f : -0.8f, z = i < 4 ? -0.6f : 0.6f;
            data.vertices[i].normal[0] = -x, data.vertices[i].normal[1] = -z, data.vertices[i].normal[2] = 0;
        }
        // Both faces share these six indices, two triangles over a quad; each face's firstVertex
        // picks which four vertices they index.
        data.meshVertices = {0, 1, 2, 0, 2, 3};
        Quake3LevelWriter::Face face;
        face.type = 1, face.firstVertex = 0, face.vertexCount = 4, face.meshVertexCount = 6;
        data.faces.push_back(face);
        face.firstVertex = 4;
        data.faces.push_back(face);
        // One plane, one node and one leaf that lists faces 0 and 1, so both walls are in the leaf
        // the level draws.
        data.planes.push_back({{0, 0, 1}, 0});
        data.nodes.push_back({0, -1, -1});
        data.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, 2});
        data.leafFaces = {0, 1};
        Quake3TestLevel::Write(dir + "/level.bsp", data.Write());

        CLevelProbe* level = new CLevelProbe();
        level->SetBaseDir(dir.c_str());
        ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/chrome.shader", nullptr));
        // Identity world, view and projection make vertex positions clip-space coordinates and
        // scene normals camera-space ones, so pixel 16 of 64 lands on the left wall and 48 on the
        // right.
        IDirect3DDevice8* d3d = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
        D3DMATRIX identity = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        d3d->SetTransform(D3DTS_WORLD, &identity);
        d3d->SetTransform(D3DTS_VIEW, &identity);
        d3d->SetTransform(D3DTS_PROJECTION, &identity);
        // Clearing to black with full depth means a pixel that no wall covered cannot read as red
        // or blue.
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d3d->BeginScene();
        level->RenderLevel(Quendral::Kernal::CVector(0, 0, 0), 1.0f, 0.0f);
        d3d->EndScene();
        // The level is released once the scene has ended; the pixels stay in the render target.
        level->Release();

        IDirect3DSurface8* target = nullptr;
        d3d->GetRenderTarget(&target);
        ASSERT_NE(target, nullptr);
        D3DLOCKED_RECT locked;
        ASSERT_TRUE(SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)));
        // Rows are Pitch bytes apart, which can be more than width x 4, so the row start is
        // computed in bytes before indexing DWORDs; the alpha byte is masked off.
        auto pixel = [&locked](int x, int y) {
            return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
                   0xFFFFFFu;
        };
        // Row 32 is the middle of the screen; columns 16 and 48 are the centres of the left and
        // right halves.
        DWORD left = pixel(16, 32), right = pixel(48, 32);
        target->UnlockRect();
        target->Release();
        // The device is closed before the comparisons, so a failed EXPECT still leaves it closed
        // before the next case opens a new one.
        device.Close();
        EXPECT_EQ(left, c.left) << std::hex << left;
        EXPECT_EQ(right, c.right) << std::hex << right;
    }
}
