/*
 * Runs the effect runtime end to end against a real plug-in module and start-up module copied into
 * a temporary folder. The Runtime fixture copies both modules, takes its own handle on the
 * start-up module so it can reset and read that module's hook log, and creates a render based in
 * the folder. Each test opens the render from a parsed script or with no script, drives Update and
 * Render, and checks counts, the window, the clock and pixels in the render target. TearDown calls
 * Shutdown before Release and expects exactly one reference left, so a test must not leave any
 * other holder of the render. Two small subclasses provide a bare resource with a chosen id and a
 * set-up dialog that reports cancel.
 */
#include "CEffectRender.h"

#include "CColor.h"
#include "CEffectResource.h"
#include "CLayer.h"
#include "CProperty.h"
#include "CSoundDevice.h"
#include "CXmlDocument.h"
#include "EffectTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <unistd.h>
#include <windows.h>

using namespace Quendral::Kernal;
using EffectTest::RecordingEffect;

namespace
{
// These match TestStartupLog and TestStartupReset as exported by the start-up module, and are
// fetched by name with GetProcAddress.
typedef const char* (*LogProc)();
typedef void (*ResetProc)();

std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    // Yields an empty string when getcwd fails, for example when the path does not fit in PATH_MAX
    // bytes.
    return getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

// A resource with no importer and no data, used only to fill the render's resource list with
// chosen ids.
class PlainResource : public CEffectResource
{
public:
    explicit PlainResource(unsigned id) : CEffectResource(nullptr) { SetResourceId(id); }
    void* GetData() override { return nullptr; }
    unsigned GetSize() override { return 0; }
};

// Pixels brighter than dark grey in columns x1..x2 and rows y1..y2 of the render target.
int LitPixels(IDirect3DDevice8* device, int x1, int y1, int x2, int y2)
{
    IDirect3DSurface8* target = nullptr;
    // Returning -1 when there is no render target lets a caller tell a missing target apart from a
    // dark one.
    if (device->GetRenderTarget(&target) != D3D_OK)
        return -1;
    int count = 0;
    D3DLOCKED_RECT locked;
    // If the lock fails the count stays 0, but the surface reference from GetRenderTarget is still
    // released below.
    if (target->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK)
    {
        for (int y = y1; y < y2; ++y)
        {
            // Pitch is a byte stride that can be wider than the visible row, so each row start is
            // found from the byte pointer before casting to 32-bit pixels. The ends x2 and y2 are
            // exclusive.
            const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            for (int x = x1; x < x2; ++x)
                count += (row[x] & 0xffffff) > 0x404040 ? 1 : 0;
        }
        target->UnlockRect();
    }
    target->Release();
    return count;
}

// Returning 1 from SetupDlg is what the tests expect Open to treat as a cancelled set-up.
class CancelledSetup : public CEffectRender
{
public:
    long SetupDlg() override { return 1; }
};

// A runtime over a folder with the test plug-in and the start-up module, whose call log the
// test reads through its own handle on the module.
class Runtime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current directory is saved first because loading plug-ins makes the base folder
        // current, and TearDown must restore it.
        saved = CurrentDirectory();
        dir = TestSupport::TempDir();
        // Only this one .fx module is in the folder, which is why a default Open finds exactly one
        // plug-in factory.
        ASSERT_TRUE(EffectTest::CopyModule("Plugin_full.fx", dir, "test.fx"));
        ASSERT_TRUE(EffectTest::CopyModule("Startup.so", dir, "Startup.so"));
        startup = LoadLibraryA((dir + "/Startup.so").c_str());
        ASSERT_NE(startup, nullptr);
        startupLog = reinterpret_cast<LogProc>(GetProcAddress(startup, "TestStartupLog"));
        // The start-up module keeps its log and remembered render in globals for as long as it
        // stays loaded, so both are cleared before each test.
        reinterpret_cast<ResetProc>(GetProcAddress(startup, "TestStartupReset"))();
        render = new CEffectRender;
        render->SetBaseDir(dir.c_str());
    }
    void TearDown() override
    {
        render->Shutdown();
        // Effects created with the render take render references, so a count of 1 shows every such
        // effect was freed by Shutdown.
        EXPECT_EQ(render->GetRefCount(), 1u);
        render->Release();
        if (startup)
            FreeLibrary(startup);
        // Restores the directory that plug-in loading changed, so later tests resolve relative
        // paths as before.
        ASSERT_EQ(chdir(saved.c_str()), 0);
    }
    // The helper drops its own document reference whatever Open returns. A script that does not
    // parse records a failure and still calls Open with null, which opens with defaults.
    long Open(CEffectRender* r, const std::string& script)
    {
        CXmlDocument* document = EffectTest::ParseScript(script);
        EXPECT_NE(document, nullptr);
        long result = r->Open(document, nullptr);
        if (document)
            document->Release();
        return result;
    }

    std::string saved;
    std::string dir;
    HMODULE startup = nullptr;
    LogProc startupLog = nullptr;
    CEffectRender* render = nullptr;
    // Shared with every RecordingEffect made in a test, so calls across effects land in one
    // ordered list.
    std::vector<std::string> log;
};
}

TEST_F(Runtime, OpensWithDefaultsWithoutAScript)
{
    ASSERT_EQ(render->Open(nullptr, nullptr), 0);
    // Open makes this render the current render device.
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), render);
    HWND window = render->GetWindowHandle();
    ASSERT_TRUE(IsWindow(window));
    char title[32] = {0};
    GetWindowTextA(window, title, sizeof(title));
    EXPECT_STREQ(title, "Untitled");
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // Without a script there are no layers and no console font; the one factory comes from test.fx
    // alone.
    EXPECT_EQ(render->GetLayerCount(), 0u);
    EXPECT_EQ(render->GetPluginFactoryCount(), 1u);
    EXPECT_EQ(render->GetFont(), nullptr);
    ASSERT_NE(render->GetSoundDevice(), nullptr);
    EXPECT_EQ(CSoundDevice::GetSoundDevice(), render->GetSoundDevice());
    EXPECT_EQ(render->GetSound(), nullptr);

    // Shutdown lets go of everything but the device.
    render->Shutdown();
    EXPECT_EQ(render->GetPluginFactoryCount(), 0u);
    EXPECT_EQ(CSoundDevice::GetSoundDevice(), nullptr);
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), render);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(Runtime, CallsTheStartupHooksAroundTheScript)
{
    // The sound setting 0 keeps the sound device closed. Of the three Resource entries, the
    // Unknown importer yields no resource, so two are kept.
    const char* script = "<q><Settings><Property name='startupfx' value='startup.so'/>"
                         "<Property name='sound' value='0'/><Property name='soundfile' value='x.mp3'/>"
                         "<Property name='setupdlg' value='1'/><Property name='width' value='64'/>"
                         "<Property name='height' value='48'/></Settings>"
                         "<Resources><Resource import='FileImport' rid='1'/><Resource import='Unknown'/>"
                         "<Resource import='NullImport' rid='4'/></Resources>"
                         "<Layers><Layer end='9'><Effect import='Blur' end='9'/></Layer></Layers></q>";
    ASSERT_EQ(Open(render, script), 0);
    // The init hook runs before any resource is read, hence init(0). Progress is reported for each
    // of the three Resource entries, including the one that produced nothing.
    EXPECT_STREQ(startupLog(), "init(0);progress(3,0);progress(3,1);progress(3,2);");
    EXPECT_EQ(render->GetResourceCount(), 2u);
    EXPECT_EQ(render->GetLayerCount(), 1u);
    EXPECT_EQ(render->GetSoundDevice(), nullptr);
    // Ids 1 and 4 are taken, so the lowest unused positive id is 2.
    EXPECT_EQ(render->GetFreeResourceId(), 2u);

    // The exit hook still sees every layer, resource and factory.
    render->Shutdown();
    // exit(1,2,1) is one layer, two resources and one factory, counted by the hook before Shutdown
    // empties the lists.
    EXPECT_STREQ(startupLog(), "init(0);progress(3,0);progress(3,1);progress(3,2);exit(1,2,1);");
    EXPECT_EQ(render->GetLayerCount(), 0u);
    EXPECT_EQ(render->GetResourceCount(), 0u);
}

TEST_F(Runtime, OpenFailsWhereItMust)
{
    // A failing init hook stops before resources and layers are read.
    ASSERT_EQ(Open(render,
                   "<q><Settings><Property name='startupfx' value='Startup.so'/><Property name='title' "
                   "value='fail'/><Property name='width' value='64'/></Settings>"
                   "<Layers><Layer/></Layers></q>"),
              1);
    // The failing hook leaves no progress calls in the log, so the script's resources and layers
    // were never read.
    EXPECT_STREQ(startupLog(), "init(0);");
    EXPECT_EQ(render->GetLayerCount(), 0u);
    // Factories are loaded before the init hook runs, so they outlive its failure until Shutdown
    // clears them.
    EXPECT_EQ(render->GetPluginFactoryCount(), 1u);
    render->Shutdown();

    // A layer that does not initialise.
    CLayer* layer = new CLayer;
    RecordingEffect* effect = new RecordingEffect(render, "E", &log);
    effect->SetInitResult(1);
    layer->AddEffect(effect);
    effect->Release();
    render->AddLayer(layer);
    layer->Release();
    // A layer added before Open is initialised by Open, and the effect's non-zero result makes
    // Open return 1.
    EXPECT_EQ(Open(render, "<q><Settings><Property name='title' value='ok'/></Settings></q>"), 1);
    EXPECT_EQ(log, std::vector<std::string>{"E.Initialize(0)"});
    render->Shutdown();

    // A cancelled set-up opens no device.
    render->Close();
    CancelledSetup* cancelled = new CancelledSetup;
    cancelled->SetBaseDir(dir.c_str());
    EXPECT_EQ(Open(cancelled, "<q><Settings><Property name='setupdlg' value='1'/></Settings></q>"), 1);
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
    cancelled->Shutdown();
    cancelled->Release();
}

TEST_F(Runtime, UpdateAdvancesTheClockUnlessPaused)
{
    CLayer* layer = new CLayer;
    layer->SetEnd(1000.0f);
    RecordingEffect* effect = new RecordingEffect(render, "E", &log);
    effect->SetEnd(1000.0f);
    layer->AddEffect(effect);
    effect->Release();
    render->AddLayer(layer);
    layer->Release();

    render->StartTimer();
    usleep(20000);
    render->Update();
    float time = render->GetTime();
    float delta = render->GetDelta();
    EXPECT_GT(time, 0.0f);
    // The clock starts at 0, so the first Update's delta equals the whole elapsed time.
    EXPECT_FLOAT_EQ(delta, time);
    ASSERT_EQ(log.size(), 1u);

    render->TogglePause();
    EXPECT_TRUE(render->IsPaused());
    usleep(20000);
    render->Update();
    EXPECT_EQ(render->GetTime(), time);
    EXPECT_EQ(render->GetDelta(), delta);
    // While paused the effect is still evaluated each Update, with the frozen time, so its log
    // line repeats exactly.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], log[0]);

    // The timer's first delta after resuming may be 0, so two frames.
    render->TogglePause();
    EXPECT_FALSE(render->IsPaused());
    for (int frame = 0; frame < 2; ++frame)
    {
        usleep(20000);
        render->Update();
    }
    EXPECT_GT(render->GetTime(), time);

    log.clear();
    render->SetTime(-3.0f);
    // A negative time is clamped to 0.
    EXPECT_EQ(render->GetTime(), 0.0f);
    render->SetTime(2.5f);
    render->Render();
    // Render gives the set time to BeginFrame and EndFrame and logs no Eval, so Render does not
    // evaluate the effects itself.
    EXPECT_EQ(log, (std::vector<std::string>{"E.BeginFrame(2.5)", "E.EndFrame(2.5)"}));
}

TEST_F(Runtime, RenderPrintsTheConsoleLineOnlyWithAFaceName)
{
    const struct
    {
        const char* face;
        bool line;
    } cases[] = {{"", false}, {"Arial", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.face);
        std::string script = std::string("<q><Settings><Property name='consolefont' value='") + c.face + "'/></Settings></q>";
        ASSERT_EQ(Open(render, script), 0);
        EXPECT_EQ(render->GetFont() != nullptr, c.line);
        render->StartTimer();
        render->Update();
        IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
        // Clearing to opaque black means any pixel counted as lit afterwards was drawn by Render.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0), D3D_OK);
        device->BeginScene();
        render->Render();
        device->EndScene();

        // The line starts a hundredth of the display size in from the top left.
        const D3DDISPLAYMODE* mode = render->GetDisplayMode();
        // The margins come from the display mode, not the window size; a 1920x1080 mode gives top
        // 10 and left 19.
        int top = static_cast<int>(mode->Height * 0.01f);
        int left = static_cast<int>(mode->Width * 0.01f);
        // The band above the line across the whole width, and the strip left of it over the first
        // 60 rows, must both stay dark.
        EXPECT_EQ(LitPixels(device, 0, 0, 640, top) + LitPixels(device, 0, 0, left, 60), 0);
        // The line is looked for in a 40-row band that starts at the top margin.
        int lit = LitPixels(device, left, top, 640, top + 40);
        EXPECT_EQ(lit > 0, c.line) << lit;
        // Shutting down in each case lets the next Open start from an empty render.
        render->Shutdown();
    }

    // Without a console font Print draws nothing at all.
    CColor white(1.0f, 1.0f, 1.0f, 1.0f);
    // The Arial case's Shutdown released the font, so the render has none here.
    ASSERT_EQ(render->GetFont(), nullptr);
    // The device survives Shutdown, so it can still be drawn to.
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0), D3D_OK);
    device->BeginScene();
    render->Print(0.0f, 0.0f, &white, "%s", "no font");
    device->EndScene();
    EXPECT_EQ(LitPixels(device, 0, 0, 640, 480), 0);
}

TEST_F(Runtime, ResourceIdsAndLookups)
{
    const struct
    {
        std::vector<unsigned> ids;
        unsigned free;
    } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{3, 1, 2}, 4}, {{0, 1}, 2}};
    for (const auto& c : cases)
    {
        // Removing index 0 until the list is empty clears the previous case.
        while (render->GetResourceCount())
            render->RemoveResource(0);
        for (unsigned id : c.ids)
        {
            PlainResource* resource = new PlainResource(id);
            render->AddResource(resource);
            // The render keeps its own reference, so the test's reference can go at once.
            resource->Release();
        }
        EXPECT_EQ(render->GetFreeResourceId(), c.free) << c.ids.size();
        EXPECT_EQ(render->FindResourceA(7), nullptr);
    }
    // Adding null is ignored; the last case left ids 0 and 1 in the list, so the count stays 2.
    render->AddResource(nullptr);
    EXPECT_EQ(render->GetResourceCount(), 2u);
    // The resource with id 1 was added second, so it sits at index 1.
    EXPECT_EQ(render->FindResourceA(1), render->GetResource(1));
}
