/*
 * Tests the player's three scene effects (rotball, reflection, blobb) on small render targets. The
 * loading tests open a 32 x 32 render device and write a temporary tree with
 * WriteEmptyEffectScenes. They enter that tree because the Init functions find their scenes under
 * effects/ relative to the working directory, and they return to the saved folder afterwards. The
 * drawing tests render into a CEffectWindow and read back its pixels. The local helpers import a
 * scene file as the effects do, then take its node hierarchy apart before releasing it.
 */
#include "PlayerSceneEffects.h"

#include "CImportLws.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CScene.h"
#include "EffectFixtures.h"
#include "PlayerFixtures.h"
#include "TestSupport.h"

#include <d3dx8.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdio.h>
#include <unistd.h>

using namespace EffectFixtures;

TEST(PlayerSceneEffects, EachSceneMustLoad)
{
    Quendral::Kernal::CRenderDevice device;
    Quendral::Kernal::CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    // The device is opened before any Init call and closed only after ExitSceneEffects, so the
    // scenes are built and released while it is open.
    ASSERT_EQ(device.Open(&mode, "scenes", nullptr), 0);
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    std::string dir = TestSupport::TempDir();
    PlayerFixtures::WriteEmptyEffectScenes(dir);
    // With blobb's scene gone, only InitBlobbEffect has nothing to load, while rotball and
    // reflection still load their empty scenes.
    ASSERT_EQ(remove((dir + "/effects/blobb/blobb.lws").c_str()), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_TRUE(InitRotballEffect());
    EXPECT_TRUE(InitReflectionEffect());
    EXPECT_FALSE(InitBlobbEffect());
    // Loading again replaces the scenes.
    EXPECT_TRUE(InitRotballEffect());
    ExitSceneEffects();
    EXPECT_EQ(chdir(previous), 0);
    device.Close();
}

TEST(PlayerSceneEffects, WideAndDeepScenesComeApartWhenReleased)
{
    // Null objects all parented to and aimed at the last of them, then a chain as deep as the
    // import allows: releasing the scene undoes every link, and the leak check at exit sees
    // every node go.
    const int wide = 3000;
    const int deep = Quendral::Sylvarin::CImportLws::MaxDepth;
    std::string text = "LWSC\r\n3\r\n\r\n";
    char item[16];
    // With wide = 3000, nodes N0 to N2998 are each parented to and targeted at N2999. N2999 and
    // N3000 have no parent, and each later node is parented to the one before it, so N3000 onward
    // forms a chain of deep nodes.
    for (int i = 0; i < wide + deep; ++i)
    {
        text += "AddNullObject N" + std::to_string(i) + "\r\n\r\n";
        if (i + 1 < wide)
        {
            // The id is "1" followed by seven hex digits, so 2999 becomes "10000BB7". These eight
            // characters and the terminator fit in item[16].
            snprintf(item, sizeof(item), "1%07X", wide - 1);
            text += std::string("ParentItem ") + item + "\r\nTargetItem " + item + "\r\n\r\n";
        }
        else if (i > wide)
        {
            snprintf(item, sizeof(item), "1%07X", i - 1);
            text += std::string("ParentItem ") + item + "\r\n\r\n";
        }
    }
    Quendral::Kernal::CRenderDevice device;
    Quendral::Kernal::CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    ASSERT_EQ(device.Open(&mode, "scenes", nullptr), 0);
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    std::string dir = TestSupport::TempDir();
    PlayerFixtures::WriteEmptyEffectScenes(dir);
    ASSERT_TRUE(TestSupport::WriteFile(dir + "/effects/rotball/rotball.lws", text.data(), text.size()));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_TRUE(InitRotballEffect());
    // The loaded scene is drawn once, so the release on reload and exit also follows a render.
    RenderRotballEffect(1.0f, 0.02f);
    // Loading again releases the first scene.
    EXPECT_TRUE(InitRotballEffect());
    ExitSceneEffects();
    EXPECT_EQ(chdir(previous), 0);
    device.Close();
}

TEST(PlayerSceneEffects, ReflectionFlashesWhiteEverySecondFromThreeSeconds)
{
    CEffectWindow window(64, 48);
    ASSERT_TRUE(window.IsOpen());
    const struct
    {
        float effectTime;
        int low, high;
    } cases[] = {{2.99f, 0, 0}, {3.0f, 255, 255}, {3.5f, 120, 136}, {3.98f, 0, 10}, {4.0f, 255, 255}, {4.99f, 0, 6}};
    for (const auto& c : cases)
    {
        window.Clear(0xFF000000u);
        // Scene time and delta stay zero, so only the effect time, the third argument, differs
        // between cases.
        RenderReflectionEffect(0.0f, 0.0f, c.effectTime);
        // The top left corner stays clear of the scene's objects.
        std::vector<uint32_t> pixels = window.Pixels();
        ASSERT_FALSE(pixels.empty());
        // This is the red byte of the ARGB word, and it alone tracks the white flash over the
        // black clear.
        int red = static_cast<int>((pixels[0] >> 16) & 0xFF);
        EXPECT_GE(red, c.low) << c.effectTime;
        EXPECT_LE(red, c.high) << c.effectTime;
    }
}

TEST(PlayerSceneEffects, EachSceneDrawsItsObjects)
{
    CEffectWindow window(160, 120);
    ASSERT_TRUE(window.IsOpen());
    const struct
    {
        const char* name;
        void (*render)(float);
    } effects[] = {{"rotball", [](float t) { RenderRotballEffect(t, 0.02f); }},
                   {"reflection", [](float t) { RenderReflectionEffect(t, 0.02f, 1.0f); }},
                   {"blobb", [](float t) { RenderBlobbEffect(t, 0.02f); }}};
    for (const auto& e : effects)
        for (float t : {0.0f, 2.5f})
        {
            window.Clear(0xFF000000u);
            e.render(t);
            int lit = window.LitPixels(40);
            // A twentieth of the window at least: the objects, not a stray pixel.
            EXPECT_GT(lit, 160 * 120 / 20) << e.name << " at " << t;
        }
}

TEST(PlayerSceneEffects, OnlyTheBlobsClearWhatWasDrawnBefore)
{
    CEffectWindow window(64, 48);
    ASSERT_TRUE(window.IsOpen());
    window.Clear(0xFFFFFFFFu);
    RenderRotballEffect(0.0f, 0.0f);
    // Rotball draws over the white clear and leaves the corner white.
    EXPECT_EQ(window.Pixels()[0] & 0xFFFFFF, 0xFFFFFFu);
    window.Clear(0xFFFFFFFFu);
    RenderBlobbEffect(0.0f, 0.0f);
    // Blobb turns the same white corner black, so it cleared the target before drawing.
    EXPECT_EQ(window.Pixels()[0] & 0xFFFFFF, 0u);
}

namespace
{
// Parent and child hold each other: the hierarchy comes apart before the scene is released.
void Detach(Quendral::Sylvarin::CNode* node)
{
    // The target link is dropped first, so no node keeps the one it is aimed at referenced.
    node->SetTarget(nullptr);
    while (node->GetChildCount())
    {
        Quendral::Sylvarin::CNode* child = node->GetChild(0);
        // The extra reference keeps the child alive after RemoveChild gives up the parent's
        // reference, until its own children are detached.
        child->AddRef();
        node->RemoveChild(0u);
        Detach(child);
        child->Release();
    }
}

// The scene file imported as the effects import it; null when it does not load.
Quendral::Sylvarin::CScene* LoadScene(const char* path)
{
    Quendral::Sylvarin::CImportLws* importer = new Quendral::Sylvarin::CImportLws;
    Quendral::Sylvarin::CScene* scene = nullptr;
    // Convert runs only after a successful import, so a failed import leaves scene null, which is
    // what the caller checks.
    if (importer->Import(path) == 0)
        importer->Convert(&scene, D3DX_DEFAULT, 7, D3DX_DEFAULT, false);
    importer->Release();
    return scene;
}

void ReleaseScene(Quendral::Sylvarin::CScene* scene)
{
    // Every root's subtree is detached before the scene's own Release.
    for (unsigned i = 0; i < scene->GetRootNodeCount(); ++i)
        Detach(scene->GetRootNode(i));
    scene->Release();
}
}

TEST(PlayerSceneEffects, ScenesRunOnTheMainTimeScaledByTheirFactors)
{
    CEffectWindow window(160, 120);
    ASSERT_TRUE(window.IsOpen());
    const struct
    {
        const char* file;
        void (*render)(float);
        float factor;
        bool lighting;
        bool clears;
    } effects[] = {
        {"effects/rotball/rotball.lws", [](float t) { RenderRotballEffect(t, 0.0f); }, 1.5f, false, false},
        {"effects/reflection/reflection.lws", [](float t) { RenderReflectionEffect(t, 0.0f, 0.0f); }, 2.0f, true, false},
        {"effects/blobb/blobb.lws", [](float t) { RenderBlobbEffect(t, 0.0f); }, 0.9f, false, true}};
    for (const auto& e : effects)
    {
        SCOPED_TRACE(e.file);
        Quendral::Sylvarin::CScene* scene = LoadScene(e.file);
        ASSERT_NE(scene, nullptr);
        // The reflection effect draws with lighting, so the reference scene turns lighting on to
        // match.
        if (e.lighting)
            scene->Property(Quendral::Sylvarin::SceneLighting, 1);
        auto frame = [&](const std::function<void()>& draw) {
            window.Clear(0xFF000000u);
            draw();
            std::vector<uint32_t> pixels = window.Pixels();
            // The alpha byte is masked off so the frames are compared on colour alone.
            for (uint32_t& p : pixels)
                p &= 0xFFFFFF;
            return pixels;
        };
        // At main time 10 s the effect shows its scene at 10 s times the factor.
        std::vector<uint32_t> shown = frame([&]() { e.render(10.0f); });
        // The blobs clear the frame themselves; the reference does the same.
        auto clearLikeTheBlobs = [&]() {
            if (e.clears)
                Quendral::Kernal::CRenderDevice::GetDirect3DDevice()->Clear(
                    0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        };
        std::vector<uint32_t> scaled = frame([&]() {
            clearLikeTheBlobs();
            // At main time 10 s the reference renders rotball at 15 s, reflection at 20 s and
            // blobb at 9 s.
            scene->Render(10.0f * e.factor, 0.0f);
        });
        std::vector<uint32_t> unscaled = frame([&]() {
            clearLikeTheBlobs();
            scene->Render(10.0f, 0.0f);
        });
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown == scaled);
        // If the scene looked the same at both times, the equality above would prove nothing about
        // the factor.
        ASSERT_FALSE(scaled == unscaled) << "the scene must move between the two times";
        ReleaseScene(scene);
    }
}
