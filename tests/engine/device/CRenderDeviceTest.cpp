/*
 * Tests CRenderDevice in two ways: against a recording FakeDirect3DDevice, and against a really
 * opened device. The fake-backed tests attach the fake and read back its recorded calls in order,
 * covering the default render and stage states, the capped state-block stack and argument
 * failures. The real-device tests call Open and compare what Direct3D, Win32 or the written files
 * report afterwards. They cover window creation, adoption and pumping, per-device fog shaders,
 * screenshots, the texture cache and image loading. The texture fixture opens a 32 x 32 device in
 * SetUp and writes small TGA and JPEG files to a temporary folder, and TearDown closes it, so each
 * of its tests starts with an empty cache. Several tests measure operator new bytes, shared image
 * buffers or kept blocks around each load, so the order of loads, releases and pumps inside them
 * is itself part of what is checked.
 */
#include "CRenderDevice.h"

#include "AllocationCounter.h"
#include "CCubeTexture.h"
#include "CDepthSurface.h"
#include "CTexture.h"
#include "CTextureState.h"
#include "DeviceTestSupport.h"
#include "ImageFixtures.h"
#include "TestSupport.h"
#include "TextureImage.h"

#include <d3d8_blocks.h>
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CTexture;

namespace
{
// One expected state and its value; the tables below are walked by position, so each entry's index
// must match the index of the device's call.
struct StateValue
{
    DWORD state;
    DWORD value;
};

// The 19 render states ApplyDefaultStates is expected to set, in exactly this order and no others;
// DefaultStatesAreSetInOrder checks the calls and OpenAppliesAndPushesTheDefaults reads each value
// back from a real device.
const StateValue DefaultRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_ZENABLE, D3DZB_TRUE},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_DITHERENABLE, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_SPECULARENABLE, FALSE},
};

// The 11 stage states expected on each of the 8 stages in call order: the first five come before
// the stage's SetTransform call and the last six, from D3DTSS_COLOROP on, come after it.
const StateValue DefaultStageStates[] = {
    {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},   {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    {D3DTSS_MIPFILTER, D3DTEXF_LINEAR},   {D3DTSS_TEXCOORDINDEX, 0},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}, {D3DTSS_COLOROP, D3DTOP_DISABLE},
    {D3DTSS_COLORARG1, D3DTA_TEXTURE},    {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},    {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

// Counts the messages of its own window and answers WM_USER + 8 with 42.
class CRecordingDevice : public CRenderDevice
{
public:
    // Records only messages at or above WM_USER, so the window's creation and system traffic never
    // enters m_Messages; the return value becomes the window procedure's result, which
    // OwnWindowMessagesReachTheHandler reads through SendMessageA.
    long MessageHandler(HWND window, unsigned message, unsigned wParam, long lParam) override
    {
        if (message >= WM_USER)
            m_Messages.push_back({message, wParam, lParam});
        return message == WM_USER + 8 ? 42 : 0;
    }

    struct Message
    {
        unsigned message;
        unsigned wParam;
        long lParam;
    };
    // Filled by MessageHandler in arrival order; OwnWindowMessagesReachTheHandler clears it after
    // Open before posting its own messages.
    std::vector<Message> m_Messages;
};

// Takes one queued message of that number, if there is one.
bool Pending(HWND window, UINT message)
{
    MSG m;
    // Using the one number as both filter bounds with PM_REMOVE both reports whether such a
    // message is queued and takes it off the queue, without dispatching it.
    return PeekMessageA(&m, window, message, message, PM_REMOVE) != FALSE;
}
}

TEST(CRenderDevice, DefaultStatesAreSetInOrder)
{
    FakeDirect3DDevice fake;
    CFakeRenderDevice device;
    device.Attach(&fake);
    device.ApplyDefaultStates();

    // Calls filters by name, so the render states are compared in their own order however they
    // interleave with stage calls; the size check ties their count to the table's 19 entries.
    std::vector<FakeCall> render = fake.Calls("SetRenderState");
    ASSERT_EQ(render.size(), sizeof(DefaultRenderStates) / sizeof(DefaultRenderStates[0]));
    for (size_t i = 0; i < render.size(); ++i)
    {
        EXPECT_EQ(render[i].b, DefaultRenderStates[i].state) << i;
        EXPECT_EQ(render[i].c, DefaultRenderStates[i].value) << i;
    }
    // Per stage: no texture, the filters, coordinates and transform flags, the identity
    // texture transform, then the operations and arguments.
    std::vector<FakeCall> stage;
    // Every call not named SetRenderState is taken as stage setup, so any extra call of another
    // name shifts the blocks and fails the size check.
    for (const FakeCall& call : fake.m_Calls)
        if (call.name != "SetRenderState")
            stage.push_back(call);
    // 1 SetTexture, 11 SetTextureStageState from DefaultStageStates and 1 SetTransform make 13, so
    // 8 stages give 104 calls and stage s starts at index 13 * s, e.g. stage 2 at 26.
    const size_t perStage = 13;
    ASSERT_EQ(stage.size(), 8 * perStage);
    for (DWORD s = 0; s < 8; ++s)
    {
        SCOPED_TRACE(s);
        const FakeCall* calls = &stage[s * perStage];
        EXPECT_EQ(calls[0].name, "SetTexture");
        EXPECT_EQ(calls[0].a, s);
        EXPECT_EQ(calls[0].b, 0u);
        EXPECT_EQ(calls[6].name, "SetTransform");
        EXPECT_EQ(calls[6].a, static_cast<DWORD>(D3DTS_TEXTURE0) + s);
        // i walks DefaultStageStates while k walks the stage's calls, skipping k == 6, so entries
        // 0 to 4 match calls 1 to 5 and entries 5 to 10 match calls 7 to 12.
        for (size_t i = 0, k = 1; k < perStage; ++k)
        {
            if (k == 6)
                continue;
            EXPECT_EQ(calls[k].name, "SetTextureStageState");
            EXPECT_EQ(calls[k].a, s);
            EXPECT_EQ(calls[k].b, DefaultStageStates[i].state);
            EXPECT_EQ(calls[k].c, DefaultStageStates[i].value);
            ++i;
        }
    }
    device.Close();
}

TEST(CRenderDevice, StateStackStopsAtItsLastBlock)
{
    FakeDirect3DDevice fake;
    CFakeRenderDevice device;
    device.Attach(&fake);
    // Block handles are expected to be handed out from 101 upward in capture order.
    const DWORD first = 101;
    // The first push captures block 101 and gives depth 1; the next 30 reach the cap of 31, and
    // the 10 pushes beyond that still capture but leave the depth at 31.
    device.PushStates();
    EXPECT_EQ(device.GetStateDepth(), 1);
    for (int i = 0; i < 40; ++i)
        device.PushStates();
    EXPECT_EQ(device.GetStateDepth(), 31);
    std::vector<FakeCall> captures = fake.Calls("CaptureStateBlock");
    ASSERT_EQ(captures.size(), 41u);
    // Pushes 0 to 30 capture blocks 101 to 131; each push past the cap, i from 31 to 40, captures
    // block 132, the one past the stack's own blocks.
    for (size_t i = 0; i < captures.size(); ++i)
        EXPECT_EQ(captures[i].a, first + (i < 31 ? i : 31)) << i;

    // Four more pops than held blocks: only the 31 held blocks are applied, newest first from 131
    // down to 101, and pops at depth 0 apply nothing.
    for (int i = 0; i < 35; ++i)
        device.PopStates();
    EXPECT_EQ(device.GetStateDepth(), 0);
    std::vector<FakeCall> applies = fake.Calls("ApplyStateBlock");
    ASSERT_EQ(applies.size(), 31u);
    for (size_t i = 0; i < applies.size(); ++i)
        EXPECT_EQ(applies[i].a, first + 30 - i) << i;

    device.Close();
    // Close deletes the 31 stack blocks and block 132, 32 in all.
    EXPECT_EQ(fake.Calls("DeleteStateBlock").size(), 32u);
    EXPECT_EQ(fake.m_Count, 1u);
}

TEST(CRenderDevice, CloseOfAnotherDeviceLeavesTheCurrentOne)
{
    FakeDirect3DDevice fake;
    CFakeRenderDevice current;
    current.Attach(&fake);
    CRenderMode* noMode = nullptr;
    // A null mode fails with 1, yet current remains the render device with the fake as its
    // Direct3D device, which the checks after the inner block rely on.
    EXPECT_EQ(current.Open(noMode, "t", nullptr), 1);
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), &current);
    EXPECT_EQ(CRenderDevice::GetDirect3DDevice(), &fake);

    // Closed, and destroyed without ever opening.
    {
        // other never opens; neither its Close nor its destructor may change the process-wide
        // current device or Direct3D device.
        CRenderDevice other;
        other.Close();
    }
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), &current);
    EXPECT_EQ(CRenderDevice::GetDirect3DDevice(), &fake);
    // Closing the device that is current clears the process-wide pointer.
    current.Close();
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
}

TEST(CRenderDevice, LookupsAndArgumentFailures)
{
    FakeDirect3DDevice fake;
    CFakeRenderDevice device;
    device.Attach(&fake);
    EXPECT_EQ(device.GetTextureCount(), 0u);
    EXPECT_EQ(device.GetTexture("a.jpg"), nullptr);
    EXPECT_EQ(device.GetTexture(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(device.GetVertexShader(static_cast<CRenderDevice::EVertexShaderType>(1)), 0u);

    // A non-null placeholder, never dereferenced here, lets the checks below see that a failed
    // load writes nullptr back.
    CTexture* texture = reinterpret_cast<CTexture*>(&fake);
    // A null out-pointer fails with 1; a null file name, or a missing colour file with a missing
    // alpha file, also fails and clears the out-pointer.
    EXPECT_EQ(device.LoadTexture(nullptr, "a.jpg", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 1, 0), 1);
    EXPECT_EQ(device.LoadTexture(&texture, nullptr, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 1, 0), 1);
    EXPECT_EQ(texture, nullptr);
    texture = reinterpret_cast<CTexture*>(&fake);
    EXPECT_EQ(device.LoadTexture(&texture, "missing.tga", "missing_alpha.tga", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0,
                                 1, 0),
              1);
    EXPECT_EQ(texture, nullptr);

    IDirect3DSurface8* surface = reinterpret_cast<IDirect3DSurface8*>(&fake);
    // The same rules hold for surfaces, and none of these failures may create an image surface or
    // add a cache entry.
    EXPECT_EQ(device.LoadTextureToSurface(nullptr, "a.jpg", nullptr), 1);
    EXPECT_EQ(device.LoadTextureToSurface(&surface, nullptr, nullptr), 1);
    EXPECT_EQ(device.LoadTextureToSurface(&surface, "missing.jpg", nullptr), 1);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(device.GetTextureCount(), 0u);
    EXPECT_TRUE(fake.Calls("CreateImageSurface").empty());

    // A null path fails with 1; after Close even a path inside the writable temporary folder
    // fails.
    EXPECT_EQ(device.Screenshot(nullptr, 90), 1);
    device.Close();
    EXPECT_EQ(device.Screenshot((TestSupport::TempDir() + "/none.jpg").c_str(), 90), 1);
}

TEST(CRenderDevice, OwnWindowIsCentredAndGoesAtClose)
{
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Expected window position: left = (screen width - width) / 2 and top likewise. For the second
    // case, width sw + 1 gives -1 / 2, which must come out as -1 (rounded down, not the 0 of C++
    // division), and height sh + 4 gives -2.
    struct Case
    {
        unsigned width, height;
        int left, top;
    } cases[] = {
        {64, 48, (screenWidth - 64) / 2, (screenHeight - 48) / 2},
        // Larger than the screen: negative, rounded down.
        {static_cast<unsigned>(screenWidth + 1), static_cast<unsigned>(screenHeight + 4), -1, -2},
    };
    // One device opens and closes for every case, so the loop also checks that a closed device
    // opens again.
    CRenderDevice device;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        CRenderMode mode;
        mode.width = c.width;
        mode.height = c.height;
        // A null host window makes Open create the device's own window, whose class name is
        // checked below.
        ASSERT_EQ(device.Open(&mode, "Quendral", nullptr), 0);
        EXPECT_EQ(CRenderDevice::GetRenderDevice(), &device);
        HWND window = device.GetWindowHandle();
        ASSERT_TRUE(IsWindow(window));
        char className[64] = {0};
        GetClassNameA(window, className, sizeof(className));
        EXPECT_STREQ(className, "QUENDRAL.ENGINE");
        RECT rect;
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        // The outer width must equal the mode width while the client area, not the outer frame,
        // must equal the mode height.
        EXPECT_EQ(rect.right - rect.left, static_cast<LONG>(c.width));
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.bottom, static_cast<LONG>(c.height));
        // Open pushes one state block after applying the defaults, so depth starts at 1.
        EXPECT_EQ(device.GetStateDepth(), 1);
        EXPECT_NE(device.GetDefaultRenderTarget(), nullptr);
        EXPECT_NE(device.GetDefaultDepthSurface(), nullptr);
        device.Close();
        // Close destroys the window it created and clears both the current device and the stored
        // handle.
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
        EXPECT_EQ(device.GetWindowHandle(), nullptr);
    }
}

TEST(CRenderDevice, OpenAppliesAndPushesTheDefaults)
{
    CRenderDevice device;
    CRenderMode mode;
    mode.width = 64;
    mode.height = 64;
    ASSERT_EQ(device.Open(&mode, "defaults", nullptr), 0);
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    // A window gets stencil bits when the adapter offers them, as full screen does.
    D3DSURFACE_DESC depth;
    // The default depth surface is expected in D24S8 at the mode's width.
    ASSERT_EQ(device.GetDefaultDepthSurface()->GetDesc(&depth), D3D_OK);
    EXPECT_EQ(depth.Format, D3DFMT_D24S8);
    EXPECT_EQ(depth.Width, 64u);
    for (const StateValue& s : DefaultRenderStates)
    {
        DWORD value = 0xDEADBEEF;
        d3d->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &value);
        EXPECT_EQ(value, s.value) << "render state " << s.state;
    }
    // Only stages 0 and 7, the first and last of the 8 that ApplyDefaultStates sets.
    for (DWORD stage : {0u, 7u})
        for (const StateValue& s : DefaultStageStates)
        {
            DWORD value = 0xDEADBEEF;
            d3d->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), &value);
            EXPECT_EQ(value, s.value) << "stage " << stage << " state " << s.state;
        }

    // One push and one pop restore what was set before the push; the last pop the defaults.
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The culling set just before this push is what the matching pop must restore.
    device.PushStates();
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    DWORD cull = 0;
    // The first pop applies the block just captured, bringing D3DCULL_NONE back.
    device.PopStates();
    d3d->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
    // The second pop applies the block Open pushed after the defaults, so culling returns to the
    // default D3DCULL_CCW.
    device.PopStates();
    d3d->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
    // The third pop empties the stack that Open started at depth 1.
    device.PopStates();
    EXPECT_EQ(device.GetStateDepth(), 0);

    EXPECT_NE(device.GetVertexShader(CRenderDevice::VertexShaderTypeFog), 0u);
    // Only the fog type has a shader: type 1 yields 0 even on an open device, and after Close the
    // fog type yields 0 too.
    EXPECT_EQ(device.GetVertexShader(static_cast<CRenderDevice::EVertexShaderType>(1)), 0u);
    device.Close();
    EXPECT_EQ(device.GetVertexShader(CRenderDevice::VertexShaderTypeFog), 0u);
}

namespace
{
// Reads its own Direct3D device, current or not.
class CDirectDevice : public CRenderDevice
{
public:
    // Exposes the device's own m_Device, so a test can reach a device that is not current, which
    // the static GetDirect3DDevice cannot.
    IDirect3DDevice8* Direct3D() const { return m_Device; }
};

// True when the device holds that handle as the fog shader.
bool HoldsFogShader(const CDirectDevice& device, DWORD handle)
{
    // Room for 64 tokens, with size given in bytes; a returned size above 4 bytes means more than
    // a single token came back.
    DWORD function[64] = {0};
    DWORD size = sizeof(function);
    // A handle counts as the fog shader only when the device has a Direct3D device, the function
    // can be read under that handle, and its first token matches FogVertexShaderFunction.
    return device.Direct3D() != nullptr &&
           SUCCEEDED(device.Direct3D()->GetVertexShaderFunction(handle, function, &size)) && size > 4 &&
           function[0] == CRenderDevice::FogVertexShaderFunction[0];
}
}

TEST(CRenderDevice, EachDeviceKeepsItsOwnFogShader)
{
    CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    // Closing either device, the current one or the other, leaves the second one's shader.
    for (bool closeCurrent : {false, true})
    {
        SCOPED_TRACE(closeCurrent);
        CDirectDevice first;
        CDirectDevice second;
        ASSERT_EQ(first.Open(&mode, "first", nullptr), 0);
        ASSERT_EQ(second.Open(&mode, "second", nullptr), 0);
        // Each device is expected to create its shader on its own Direct3D device, while the
        // static FogVertexShaderHandle follows the device opened last, here second.
        const DWORD firstShader = first.GetVertexShader(CRenderDevice::VertexShaderTypeFog);
        const DWORD secondShader = second.GetVertexShader(CRenderDevice::VertexShaderTypeFog);
        EXPECT_TRUE(HoldsFogShader(first, firstShader));
        EXPECT_TRUE(HoldsFogShader(second, secondShader));
        EXPECT_EQ(CRenderDevice::FogVertexShaderHandle, secondShader);

        // closeCurrent false closes first, which is not current, and keeps second; true closes
        // second, the current one, and keeps first.
        CDirectDevice& closed = closeCurrent ? second : first;
        CDirectDevice& kept = closeCurrent ? first : second;
        const DWORD keptShader = closeCurrent ? firstShader : secondShader;
        // Whichever is closed, its own handle then reads 0 while the other's still names a
        // readable fog shader on the other's device.
        closed.Close();
        EXPECT_EQ(closed.GetVertexShader(CRenderDevice::VertexShaderTypeFog), 0u);
        EXPECT_EQ(kept.GetVertexShader(CRenderDevice::VertexShaderTypeFog), keptShader);
        EXPECT_TRUE(HoldsFogShader(kept, keptShader));
        // Closing the current device leaves none current and no process-wide handle; closing
        // the other one leaves the current device and its handle.
        EXPECT_EQ(CRenderDevice::GetRenderDevice(), closeCurrent ? nullptr : &second);
        EXPECT_EQ(CRenderDevice::FogVertexShaderHandle, closeCurrent ? 0u : secondShader);
        // Closing the remaining device leaves neither a current device nor a process-wide handle,
        // whichever order was used.
        kept.Close();
        EXPECT_EQ(kept.GetVertexShader(CRenderDevice::VertexShaderTypeFog), 0u);
        EXPECT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
        EXPECT_EQ(CRenderDevice::FogVertexShaderHandle, 0u);
    }
}

TEST(CRenderDevice, SecondOpenReplacesAndNullModeKeeps)
{
    CRenderDevice device;
    CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    ASSERT_EQ(device.Open(&mode, "first", nullptr), 0);
    HWND first = device.GetWindowHandle();
    // A null mode fails with 1 and leaves the first window and the current device in place.
    EXPECT_EQ(device.Open(nullptr, "none", nullptr), 1);
    EXPECT_EQ(device.GetWindowHandle(), first);
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), &device);
    // A second Open with a mode destroys the first window and creates a new one, keeping the
    // device current.
    ASSERT_EQ(device.Open(&mode, "second", nullptr), 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(device.GetWindowHandle()));
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), &device);
    device.Close();
}

TEST(CRenderDevice, OwnWindowMessagesReachTheHandler)
{
    CRecordingDevice device;
    CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    ASSERT_EQ(device.Open(&mode, "messages", nullptr), 0);
    HWND window = device.GetWindowHandle();
    // Drops anything at or above WM_USER recorded while Open created the window.
    device.m_Messages.clear();
    // Posted to the device's window with lParam -4, so the sign must survive the trip to
    // MessageHandler.
    PostMessageA(window, WM_USER + 7, 3, -4);
    // A thread message with no window, which UpdateMsg is expected to leave queued.
    PostMessageA(nullptr, WM_USER + 9, 0, 0);
    // UpdateMsg must dispatch the window's queued message to MessageHandler.
    device.UpdateMsg();
    ASSERT_EQ(device.m_Messages.size(), 1u);
    EXPECT_EQ(device.m_Messages[0].message, static_cast<unsigned>(WM_USER + 7));
    EXPECT_EQ(device.m_Messages[0].wParam, 3u);
    EXPECT_EQ(device.m_Messages[0].lParam, -4);
    // A nonzero answer is the window procedure's result; thread messages are left queued.
    EXPECT_EQ(SendMessageA(window, WM_USER + 8, 0, 0), 42);
    // Pending also takes the thread message off the queue, so it does not reach later tests on
    // this thread.
    EXPECT_TRUE(Pending(nullptr, WM_USER + 9));
    device.Close();
}

TEST(CRenderDevice, AdoptedWindowIsNeitherPumpedNorDestroyed)
{
    WNDCLASSA hostClass;
    memset(&hostClass, 0, sizeof(hostClass));
    hostClass.lpfnWndProc = DefWindowProcA;
    hostClass.lpszClassName = "DEVICE.TEST.HOST";
    // The zeroed fields leave no instance, icon or cursor; the result is not checked, and
    // CreateWindowExA below only needs the class to exist.
    RegisterClassA(&hostClass);
    HWND host = CreateWindowExA(0, "DEVICE.TEST.HOST", "host", WS_POPUP | WS_VISIBLE, 0, 0, 48, 48, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);

    CRecordingDevice device;
    CRenderMode mode;
    mode.width = 48;
    mode.height = 48;
    // With a host window the title is ignored and Open uses host instead of creating a window.
    ASSERT_EQ(device.Open(&mode, "ignored", host), 0);
    EXPECT_EQ(device.GetWindowHandle(), host);
    // The message posted to host must stay queued through UpdateMsg and never reach
    // MessageHandler.
    PostMessageA(host, WM_USER + 7, 1, 2);
    device.UpdateMsg();
    EXPECT_TRUE(device.m_Messages.empty());
    EXPECT_TRUE(Pending(host, WM_USER + 7));
    // Pending removed the message without dispatching it, so the handler still saw nothing.
    EXPECT_TRUE(device.m_Messages.empty());
    device.Close();
    // Close leaves an adopted window alive; the test destroys it itself.
    EXPECT_TRUE(IsWindow(host));
    DestroyWindow(host);
}

TEST(CRenderDevice, ScreenshotIsABaselineJpegOfTheDisplay)
{
    CRenderDevice device;
    CRenderMode mode;
    mode.width = 64;
    mode.height = 48;
    ASSERT_EQ(device.Open(&mode, "shot", nullptr), 0);
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    // Clears to R 0x33, G 0x66, B 0xCC and presents, so the display shows that colour inside the
    // window.
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF3366CCu, 1.0f, 0);
    d3d->Present(nullptr, nullptr, nullptr, nullptr);

    std::string path = TestSupport::TempDir() + "/shot.jpg";
    // Quality 90; success returns 0 and writes the file.
    ASSERT_EQ(device.Screenshot(path.c_str(), 90), 0);
    ImageFixtures::JpegInfo info;
    ASSERT_TRUE(ImageFixtures::ReadJpeg(path, info));
    // A baseline JPEG with three components, sized like the whole display mode rather than the 64
    // x 48 window.
    EXPECT_TRUE(info.baseline);
    EXPECT_EQ(info.components, 3u);
    const D3DDISPLAYMODE* display = device.GetDisplayMode();
    EXPECT_EQ(info.width, display->Width);
    EXPECT_EQ(info.height, display->Height);

    RECT rect;
    GetWindowRect(device.GetWindowHandle(), &rect);
    // The screenshot covers the display, so the window's centre is found in display coordinates:
    // window left + 32 and top + 24 for the 64 x 48 mode.
    unsigned x = static_cast<unsigned>(rect.left + 32);
    unsigned y = static_cast<unsigned>(rect.top + 24);
    ASSERT_LT(x, info.width);
    ASSERT_LT(y, info.height);
    // Three bytes per pixel in R, G, B order, with rows of info.width pixels.
    const unsigned char* p = &info.rgb[(static_cast<size_t>(y) * info.width + x) * 3];
    // A tolerance of 10 per channel allows for JPEG loss at quality 90.
    EXPECT_NEAR(p[0], 0x33, 10);
    EXPECT_NEAR(p[1], 0x66, 10);
    EXPECT_NEAR(p[2], 0xCC, 10);

    std::string unwritable = TestSupport::TempDir() + "/missing/shot.jpg";
    // A folder that does not exist cannot take the file, so the call fails with 1.
    EXPECT_EQ(device.Screenshot(unwritable.c_str(), 90), 1);
    device.Close();
}

namespace
{
// An open 32 x 32 device and a folder of images: a 2 x 2 TGA, its JPEG twin and alpha images.
class CRenderDeviceTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CRenderMode mode;
        mode.width = 32;
        mode.height = 32;
        // An Open failure aborts the test, since every texture test needs the current device.
        ASSERT_EQ(m_Device.Open(&mode, "textures", nullptr), 0);
        m_Dir = TestSupport::TempDir();
        // TGA pixels are B, G, R bytes and rows run from the bottom, so the bytes (255,0,0),
        // (255,255,255) form the file's first row and (0,0,255), (0,255,0) its second, giving
        // ColourPixels' order.
        ImageFixtures::TgaHeader header;
        header.width = 2;
        header.height = 2;
        // Top row red, green; bottom row blue, white.
        WriteBytes("colour.tga", ImageFixtures::Tga(header, {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}));
        // One-pixel images used as alpha sources: black yields alpha 0 and grey, each channel 100,
        // yields the alpha 102 that ImagesLoadIntoSurfaces expects.
        header.width = header.height = 1;
        WriteBytes("black.tga", ImageFixtures::Tga(header, {0, 0, 0}));
        WriteBytes("grey.tga", ImageFixtures::Tga(header, {100, 100, 100}));
        // A 4 x 4 three-component JPEG of one red colour.
        ASSERT_TRUE(ImageFixtures::WriteJpeg(Path("a.jpg"), 4, 4, 3, std::vector<uint32_t>(16, 0xFFFF0000u)));
    }
    void TearDown() override { m_Device.Close(); }

    // Plain concatenation, so names may carry their own separators, dots and case as
    // CacheKeysAreTheCanonicalPath needs.
    std::string Path(const char* name) { return m_Dir + "/" + name; }
    void WriteBytes(const char* name, const std::vector<unsigned char>& data)
    {
        ASSERT_TRUE(TestSupport::WriteFile(Path(name), data.data(), data.size()));
    }

    // Pixels of a lockable surface, rows from the top.
    static std::vector<DWORD> Pixels(IDirect3DSurface8* surface)
    {
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        std::vector<DWORD> pixels;
        // A surface that cannot be locked yields an empty vector, which then fails the caller's
        // comparison.
        if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            return pixels;
        for (UINT y = 0; y < desc.Height; ++y)
        {
            // Rows step by Pitch, which may exceed Width * 4, and Width DWORDs are copied per row,
            // so this reads 32-bit formats only.
            const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            pixels.insert(pixels.end(), row, row + desc.Width);
        }
        surface->UnlockRect();
        return pixels;
    }

    static std::vector<DWORD> Pixels(CTexture* texture)
    {
        IDirect3DSurface8* level = nullptr;
        // Level 0 is reached through the texture's conversion to IDirect3DTexture8*;
        // GetSurfaceLevel adds a reference, dropped after reading.
        static_cast<IDirect3DTexture8*>(*texture)->GetSurfaceLevel(0, &level);
        std::vector<DWORD> pixels = Pixels(level);
        level->Release();
        return pixels;
    }

    CRenderDevice m_Device;
    std::string m_Dir;
};

// The four pixels of colour.tga as A8R8G8B8, top row first: red, green, blue, white, all opaque.
const std::vector<DWORD> ColourPixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Replaces the top byte of each pixel, e.g. 0xFF00FF00 with alpha 0 becomes 0x0000FF00.
std::vector<DWORD> WithAlpha(std::vector<DWORD> pixels, DWORD alpha)
{
    for (DWORD& p : pixels)
        p = (p & 0xFFFFFFu) | (alpha << 24);
    return pixels;
}
}

TEST_F(CRenderDeviceTextureTest, CacheSharesTexturesByNameIgnoringCase)
{
    std::string colour = Path("colour.tga");
    std::string upper = m_Dir + "/COLOUR.TGA";
    CTexture* first = nullptr;
    ASSERT_EQ(m_Device.LoadTexture(&first, colour.c_str(), Path("black.tga").c_str(), D3DFMT_A8R8G8B8,
                                   D3DPOOL_MANAGED, D3DX_FILTER_POINT, 1, D3DX_DEFAULT),
              0);
    ASSERT_NE(first, nullptr);
    // One reference for the cache and one for the caller.
    EXPECT_EQ(first->GetRefCount(), 2u);
    EXPECT_STREQ(first->GetFileName(), colour.c_str());
    // black.tga supplies alpha 0 for every pixel, so the colours come back with their top byte
    // cleared.
    EXPECT_EQ(Pixels(first), WithAlpha(ColourPixels, 0));

    // Later loads of the name return the first texture, whatever alpha image they name.
    const char* names[] = {colour.c_str(), upper.c_str(), colour.c_str()};
    const char* alphas[] = {nullptr, Path("grey.tga").c_str(), "missing.tga"};
    // Each repeat must return the same texture with one more reference (3, 4, 5), despite another
    // format, pool, filter and mip count, an upper-case name, another alpha image or a missing
    // one.
    for (int i = 0; i < 3; ++i)
    {
        CTexture* again = nullptr;
        ASSERT_EQ(m_Device.LoadTexture(&again, names[i], alphas[i], D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                       D3DX_DEFAULT, 7, D3DX_DEFAULT),
                  0);
        EXPECT_EQ(again, first);
        EXPECT_EQ(first->GetRefCount(), 3u + i);
    }
    // The repeats changed nothing: the pixels still carry the first load's black alpha.
    EXPECT_EQ(Pixels(first), WithAlpha(ColourPixels, 0));

    CTexture* second = nullptr;
    // mipLevels 0 asks for a full chain; for the 4 x 4 image that is 4, 2 and 1, three levels.
    ASSERT_EQ(m_Device.LoadTexture(&second, Path("a.jpg").c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 0,
                                   D3DX_DEFAULT),
              0);
    EXPECT_NE(second, first);
    EXPECT_EQ(static_cast<IDirect3DTexture8*>(*second)->GetLevelCount(), 3u);
    EXPECT_EQ(m_Device.GetTextureCount(), 2u);
    // Indexed lookup returns entries in load order, and name lookup ignores case.
    EXPECT_EQ(m_Device.GetTexture(0u), first);
    EXPECT_EQ(m_Device.GetTexture(1u), second);
    EXPECT_EQ(m_Device.GetTexture(upper.c_str()), first);

    m_Device.ReleaseAllTextures();
    EXPECT_EQ(m_Device.GetTextureCount(), 0u);
    // ReleaseAllTextures drops only the cache's reference: first falls from 5 to 4, second from 2
    // to 1, and neither stays listed.
    EXPECT_EQ(first->GetRefCount(), 4u);
    EXPECT_EQ(second->GetRefCount(), 1u);
    second->Release();
    // first keeps one reference after this, so the next load cannot land at its address and the
    // EXPECT_NE below shows a new texture was made.
    for (int i = 0; i < 3; ++i)
        first->Release();

    // Close drops the cache's reference.
    CTexture* kept = nullptr;
    ASSERT_EQ(m_Device.LoadTexture(&kept, colour.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, 1,
                                   D3DX_DEFAULT),
              0);
    EXPECT_NE(kept, first);
    first->Release();
    // One reference for the cache and one for kept; after kept->Release only the cache's remains,
    // which Close then drops.
    EXPECT_EQ(kept->GetRefCount(), 2u);
    kept->Release();
    m_Device.Close();
    EXPECT_EQ(m_Device.GetTextureCount(), 0u);
}

// One file under several spellings of its path is one cache entry; other files stay apart.
TEST_F(CRenderDeviceTextureTest, CacheKeysAreTheCanonicalPath)
{
    // Both folders must not exist yet in the temporary folder, or the test aborts.
    ASSERT_EQ(mkdir(Path("textures").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Path("textures/sub").c_str(), 0755), 0);
    ImageFixtures::TgaHeader header;
    header.width = header.height = 1;
    WriteBytes("textures/big.tga", ImageFixtures::Tga(header, {10, 20, 30}));
    WriteBytes("textures/sub/big.tga", ImageFixtures::Tga(header, {40, 50, 60}));
    CTexture* first = nullptr;
    ASSERT_EQ(m_Device.LoadTexture(&first, Path("textures/big.tga").c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                   D3DX_FILTER_POINT, 1, D3DX_DEFAULT),
              0);
    // Each spelling, once ".", "..", doubled and back slashes and case are resolved, names
    // textures/big.tga.
    const char* same[] = {"textures/./big.tga", "textures/././big.tga", "textures//big.tga", "textures\\big.tga",
                          "./textures/big.tga", "textures/sub/../big.tga", "textures/sub/.././/./BIG.tga",
                          "TEXTURES/Big.TGA"};
    for (const char* name : same)
    {
        SCOPED_TRACE(name);
        CTexture* again = nullptr;
        // Load and lookup must both resolve to the first entry; Release drops the reference each
        // load adds.
        ASSERT_EQ(m_Device.LoadTexture(&again, Path(name).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       D3DX_FILTER_POINT, 1, D3DX_DEFAULT),
                  0);
        EXPECT_EQ(again, first);
        EXPECT_EQ(m_Device.GetTexture(Path(name).c_str()), first);
        again->Release();
    }
    // Eight spellings, still one cache entry.
    EXPECT_EQ(m_Device.GetTextureCount(), 1u);
    // The file in sub is a different file, so it gets its own entry, shared by both of its
    // spellings.
    const char* other[] = {"textures/sub/big.tga", "textures/sub/./big.tga"};
    CTexture* second = nullptr;
    for (const char* name : other)
    {
        SCOPED_TRACE(name);
        CTexture* texture = nullptr;
        ASSERT_EQ(m_Device.LoadTexture(&texture, Path(name).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       D3DX_FILTER_POINT, 1, D3DX_DEFAULT),
                  0);
        EXPECT_NE(texture, first);
        if (second == nullptr)
            second = texture;
        EXPECT_EQ(texture, second);
        texture->Release();
    }
    // The file's bytes 10, 20, 30 are B, G, R, so the pixel reads 0xFF1E140A with R 0x1E = 30;
    // sub's 40, 50, 60 give 0xFF3C3228.
    EXPECT_EQ(Pixels(first), std::vector<DWORD>{0xFF1E140Au});
    EXPECT_EQ(Pixels(second), std::vector<DWORD>{0xFF3C3228u});
    EXPECT_EQ(m_Device.GetTextureCount(), 2u);
    // A name that only looks alike is another file.
    EXPECT_EQ(m_Device.GetTexture(Path("textures/sub/big.tga/..").c_str()), nullptr);
    // Lookups never load: big.tga/.. must not collapse onto a cached texture, and bi.tga is not
    // matched as part of big.tga.
    EXPECT_EQ(m_Device.GetTexture(Path("textures/bi.tga").c_str()), nullptr);
    first->Release();
}

// The device's largest texture (4096 x 4096 here) bounds what LoadTexture decodes: an image, or an
// alpha image, of more pixels is refused before its pixels are allocated; one of as many pixels in
// another shape loads, scaled to the texture.
TEST_F(CRenderDeviceTextureTest, ImagesBeyondTheLargestTextureAreRefusedBeforeDecoding)
{
    // The numbers below hold only for a device whose largest texture is 4096 x 4096.
    D3DCAPS8 caps;
    ASSERT_EQ(CRenderDevice::GetDirect3DDevice()->GetDeviceCaps(&caps), D3D_OK);
    ASSERT_EQ(caps.MaxTextureWidth, 4096u);
    ASSERT_EQ(caps.MaxTextureHeight, 4096u);
    // Run-length files of one grey, 128 pixels a packet.
    auto grey = [](unsigned width, unsigned height) {
        ImageFixtures::TgaHeader header;
        header.imageType = 10;
        header.width = width;
        header.height = height;
        std::vector<unsigned char> packets;
        // Header 0xFF is a run packet of 128 pixels of B, G, R 100; both sizes used are multiples
        // of 128, e.g. 8192 x 2048 is 131072 full packets.
        for (uint64_t left = static_cast<uint64_t>(width) * height; left > 0; left -= left < 128 ? left : 128)
            packets.insert(packets.end(), {0xFF, 100, 100, 100});
        return ImageFixtures::Tga(header, packets);
    };
    // 4097 x 4096 is 4096 pixels more than the largest texture holds.
    WriteBytes("over.tga", grey(4097, 4096));
    // 8192 x 2048 equals 4096 x 4096 = 16,777,216 pixels, so it loads even though one side exceeds
    // 4096.
    WriteBytes("wide.tga", grey(8192, 2048));
    // over.tga alone fails; as an alpha image it is refused while the colour still loads opaque
    // (first pixel red, 0xFFFF0000), and wide.tga's grey 100 loads as 0xFF646464.
    struct Case
    {
        const char* colour;
        const char* alpha;
        bool loads;
        DWORD firstPixel;
    } cases[] = {
        {"over.tga", nullptr, false, 0},
        {"colour.tga", "over.tga", true, 0xFFFF0000u},
        {"wide.tga", nullptr, true, 0xFF646464u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colour);
        size_t before = AllocationCounter::Current();
        AllocationCounter::ResetPeak();
        CTexture* texture = nullptr;
        long result = m_Device.LoadTexture(&texture, Path(c.colour).c_str(), c.alpha ? Path(c.alpha).c_str() : nullptr,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, 1, D3DX_DEFAULT);
        EXPECT_EQ(result == 0, c.loads);
        // Measured whenever over.tga is read; wide.tga's load decodes its pixels and is not
        // measured.
        if (!c.loads || c.alpha != nullptr)
        {
            // The file's bytes, never its 64 MB of pixels.
            EXPECT_LT(AllocationCounter::Peak() - before, 2u << 20);
        }
        if (texture != nullptr)
        {
            EXPECT_EQ(Pixels(texture)[0], c.firstPixel);
            texture->Release();
        }
        // Empties the cache so every case starts without an entry.
        m_Device.ReleaseAllTextures();
    }
}

TEST_F(CRenderDeviceTextureTest, FailedUploadIsNeitherCachedNorReported)
{
    // The surface loader refuses an unknown filter, so level 0 cannot be filled.
    const unsigned unknownFilter = 9;
    // Filter 9 must fail the load with 1, clear texture and leave the cache empty, so the next
    // load of the same file is not served a texture that was never filled.
    CTexture* texture = nullptr;
    EXPECT_EQ(m_Device.LoadTexture(&texture, Path("colour.tga").c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                   unknownFilter, 1, D3DX_DEFAULT),
              1);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(m_Device.GetTextureCount(), 0u);
    // The same file with D3DX_FILTER_NONE then loads; with no alpha image the colours stay opaque.
    ASSERT_EQ(m_Device.LoadTexture(&texture, Path("colour.tga").c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                   D3DX_FILTER_NONE, 1, D3DX_DEFAULT),
              0);
    EXPECT_EQ(Pixels(texture), ColourPixels);
    texture->Release();
}

// Beyond the texture itself (its system copy and the driver's storage, which do not come from
// operator new), a load with a full mipmap chain holds only a small constant: nothing of the
// image's size once earlier loads have grown the loads' buffers, and nothing for a tiny JPEG
// that claims a huge size. A load much larger than usual keeps nothing of its size from operator
// new afterwards (its file's buffer is mapped apart and lasts the burst of loads).
TEST_F(CRenderDeviceTextureTest, LoadsHoldOnlyASmallConstantBeyondTheTexture)
{
    // 512 x 512, the size of the loads that grow the buffers and of those measured afterwards.
    const unsigned size = 512;
    std::vector<uint32_t> pixels(size * size);
    std::vector<unsigned char> bgr;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // Each pixel comes from its index by a multiply and shift, so neighbours differ and the
        // JPEG carries real detail; bgr holds the same colours as TGA B, G, R bytes.
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        bgr.insert(bgr.end(), {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i] >> 8),
                               static_cast<unsigned char>(pixels[i] >> 16)});
    }
    ImageFixtures::TgaHeader header;
    header.width = header.height = size;
    for (const char* name : {"first", "second"})
    {
        ASSERT_TRUE(ImageFixtures::WriteJpeg(Path(name) + ".jpg", size, size, 3, pixels, 90));
        WriteBytes((std::string(name) + ".tga").c_str(), ImageFixtures::Tga(header, bgr));
    }
    // A 16 x 16 JPEG claiming 8192 x 8192 and an 8 x 8 grey one claiming 305 x 65321; both claims
    // exceed 4096 x 4096 pixels (305 x 65321 = 19,922,905 > 16,777,216) and both loads must fail.
    WriteBytes("claims8192.jpg",
               ImageFixtures::WithClaimedSize(ImageFixtures::JpegBytes(16, 16, 3, std::vector<uint32_t>(256, 0xFF806040u), 75),
                                              8192, 8192));
    WriteBytes("claims305.jpg",
               ImageFixtures::WithClaimedSize(ImageFixtures::JpegBytes(8, 8, 1, std::vector<uint32_t>(64, 0xFF808080u), 50),
                                              305, 65321));
    // 2048 x 2048: 16 MB of image and 12 MB of file, much more than usual loads take.
    const unsigned large = 2048;
    header.width = header.height = large;
    WriteBytes("large.tga", ImageFixtures::Tga(header, std::vector<unsigned char>(large * large * 3, 0x5A)));
    // 64 KiB bounds both a measured load's peak and what a measured load leaves held.
    const size_t smallConstant = 64 * 1024;
    // Loads that grow the buffers are measured for neither; the large one only for what it keeps.
    struct Case
    {
        // peakMeasured bounds the new bytes at the load's peak; heldMeasured bounds what stays
        // allocated once texture and cache are released. After large.tga, the next second.tga is
        // not measured and second.jpg is measured again.
        const char* file;
        bool loads;
        bool peakMeasured;
        bool heldMeasured;
    } cases[] = {
        {"first.jpg", true, false, false},     {"first.tga", true, false, false},
        {"second.jpg", true, true, true},      {"second.tga", true, true, true},
        {"claims8192.jpg", false, true, true}, {"claims305.jpg", false, true, true},
        {"large.tga", true, false, true},      {"second.tga", true, false, false},
        {"second.jpg", true, true, true},
    };
    // Each round releases the caller's and the cache's references, so nothing of the texture
    // counts toward held.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        size_t before = AllocationCounter::Current();
        AllocationCounter::ResetPeak();
        CTexture* texture = nullptr;
        long result = m_Device.LoadTexture(&texture, Path(c.file).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, 0, D3DX_DEFAULT);
        // The peak was reset just before the load, so this is the load's highest allocation above
        // where it started.
        size_t peak = AllocationCounter::Peak() - before;
        EXPECT_EQ(result == 0, c.loads);
        if (c.peakMeasured)
        {
            EXPECT_LT(peak, smallConstant);
        }
        if (texture != nullptr)
            texture->Release();
        m_Device.ReleaseAllTextures();
        // What stays between loads: the usual buffers, never those of the large load.
        size_t held = AllocationCounter::Current();
        // Compared only when allocation grew; a release that shrinks below the start needs no
        // bound.
        if (c.heldMeasured && held > before)
        {
            EXPECT_LT(held - before, smallConstant);
        }
    }
}

// LoadTextureToSurface with no alpha image, black or grey alpha, or a grey.bmp that does not
// exist, whose colours stay opaque; no case may add a cache entry.
TEST_F(CRenderDeviceTextureTest, ImagesLoadIntoSurfaces)
{
    struct Case
    {
        const char* name;
        const char* alphaFile;
        std::vector<DWORD> pixels;
    } cases[] = {
        {"no alpha image", nullptr, ColourPixels},
        {"black alpha image", "black.tga", WithAlpha(ColourPixels, 0)},
        {"grey alpha image", "grey.tga", WithAlpha(ColourPixels, 102)},
        {"unloadable alpha image", "grey.bmp", ColourPixels},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IDirect3DSurface8* surface = nullptr;
        // Held in a string that outlives the call, since c_str of a temporary would dangle.
        std::string alpha = c.alphaFile != nullptr ? Path(c.alphaFile) : std::string();
        ASSERT_EQ(m_Device.LoadTextureToSurface(&surface, Path("colour.tga").c_str(),
                                                c.alphaFile != nullptr ? alpha.c_str() : nullptr),
                  0);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(Pixels(surface), c.pixels);
        surface->Release();
    }
    EXPECT_EQ(m_Device.GetTextureCount(), 0u);
}

namespace
{
// The bytes of every level of a texture, rows from the top.
std::vector<std::vector<BYTE>> LevelBytes(IDirect3DTexture8* texture)
{
    // Levels are copied whole, pitch padding included; a lock failure returns an empty list, which
    // fails the size check unless both sides fail alike.
    std::vector<std::vector<BYTE>> levels;
    for (DWORD i = 0; i < texture->GetLevelCount(); ++i)
    {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(i, &desc);
        D3DLOCKED_RECT locked;
        if (FAILED(texture->LockRect(i, &locked, nullptr, D3DLOCK_READONLY)))
            return {};
        const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
        levels.emplace_back(bits, bits + static_cast<size_t>(locked.Pitch) * desc.Height);
        texture->UnlockRect(i);
    }
    return levels;
}

// A TGA of run-length packets: a run of the first pixel's colour, then raw packets of the rest.
std::vector<unsigned char> RleTga(unsigned width, unsigned height, const std::vector<unsigned char>& bgr)
{
    // The 18-byte TGA header: image type 10 (run-length true colour), width and height
    // little-endian at offsets 12 to 15, 24 bits per pixel, and descriptor 0, so rows run bottom
    // up.
    std::vector<unsigned char> data = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(width),
        static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(height), static_cast<unsigned char>(height >> 8),
        24, 0};
    size_t pixels = static_cast<size_t>(width) * height;
    // 0x80 | 2 is a run packet of 3 pixels all of the first pixel's colour, so pixels 1 and 2 of
    // bgr are never written.
    data.insert(data.end(), {0x80 | 2, bgr[0], bgr[1], bgr[2]});
    // The rest go in raw packets of up to 128 pixels with header count - 1; e.g. 40 x 30 = 1200
    // pixels leaves 1197, nine packets of 128 and one of 45.
    for (size_t i = 3; i < pixels; i += 128)
    {
        size_t count = pixels - i < 128 ? pixels - i : 128;
        data.push_back(static_cast<unsigned char>(count - 1));
        data.insert(data.end(), bgr.begin() + i * 3, bgr.begin() + (i + count) * 3);
    }
    return data;
}
}

// A load decodes into the texture's level 0 where it is a 32-bit ARGB level of the image's size,
// else it loads the image through the surface loader: either way every level holds what the
// image read on its own, loaded into level 0 and filtered by D3DX, holds. Sizes of odd sides and
// of one pixel go through the filter's resampling path.
TEST_F(CRenderDeviceTextureTest, EveryLevelIsTheImageLoadedAndFiltered)
{
    struct File
    {
        const char* name;
        // 0 colour JPEG, 1 grey JPEG, 2 TGA 24, 3 TGA 32, 4 run-length TGA, 5 TGA 32 top row first
        unsigned width, height, kind;
    } files[] = {
        {"j1x1.jpg", 1, 1, 0},      {"j3x5.jpg", 3, 5, 0},     {"j64.jpg", 64, 64, 0},  {"j100x37.jpg", 100, 37, 0},
        {"j256x128.jpg", 256, 128, 0}, {"g17x9.jpg", 17, 9, 1}, {"t7x1.tga", 7, 1, 2},  {"t1x9.tga", 1, 9, 2},
        {"t33x65.tga", 33, 65, 2},  {"a2x2.tga", 2, 2, 3},     {"a31x17.tga", 31, 17, 3}, {"r40x30.tga", 40, 30, 4},
        // Even sides: level 1 is made from the rows as they are read, in several bands of rows for
        // the wide ones (the last read a band at a time, not whole), and with a remainder to each
        // vector step.
        {"j98x38.jpg", 98, 38, 0},  {"t8x1.tga", 8, 1, 2},     {"t1x8.tga", 1, 8, 2},   {"w2054x40.tga", 2054, 40, 2},
        {"b1036x70.tga", 1036, 70, 5}, {"w2054x200.tga", 2054, 200, 2},
    };
    for (const File& f : files)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(f.width) * f.height);
        std::vector<unsigned char> bgr, bgra;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            // Colours come from index + 1 by a multiply; pixels keep full alpha for the JPEG
            // writer, while bgra carries v's own top byte so the 32-bit TGAs have varied alpha.
            uint32_t v = static_cast<uint32_t>((i + 1) * 2654435761u);
            pixels[i] = v | 0xFF000000u;
            bgr.insert(bgr.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                   static_cast<unsigned char>(v >> 16)});
            bgra.insert(bgra.end(), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                     static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)});
        }
        ImageFixtures::TgaHeader header;
        header.width = f.width;
        header.height = f.height;
        // Kinds 0 and 1 are colour or grey JPEGs at quality 90, kind 4 goes through RleTga and the
        // rest are plain TGAs.
        if (f.kind <= 1)
            ASSERT_TRUE(ImageFixtures::WriteJpeg(Path(f.name), f.width, f.height, f.kind == 0 ? 3 : 1, pixels, 90));
        else if (f.kind == 4)
            WriteBytes(f.name, RleTga(f.width, f.height, bgr));
        else
        {
            header.depth = f.kind >= 3 ? 32 : 24;
            // 0x20 in the descriptor puts the top row first in the file; kinds 3 and 5 are 32-bit.
            header.descriptor = f.kind == 5 ? 0x20 : 0;
            WriteBytes(f.name, ImageFixtures::Tga(header, f.kind >= 3 ? bgra : bgr));
        }
    }
    {
        ImageFixtures::TgaHeader header;
        header.width = header.height = 8;
        std::vector<unsigned char> alpha;
        // An 8 x 8 grey ramp, pixel i holding i * 4 in all three channels (0 to 252), used as an
        // alpha image.
        for (unsigned i = 0; i < 64; ++i)
            alpha.insert(alpha.end(), 3, static_cast<unsigned char>(i * 4));
        WriteBytes("alpha8.tga", ImageFixtures::Tga(header, alpha));
    }

    struct Case
    {
        const char* file;
        const char* alpha;
        D3DFORMAT format;
        unsigned filter, mipLevels, mipFilter;
    } cases[] = {
        {"j1x1.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"j3x5.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"j64.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"j64.jpg", "alpha8.tga", D3DFMT_A8R8G8B8, D3DX_FILTER_POINT, 0, D3DX_FILTER_TRIANGLE},
        {"j100x37.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"j256x128.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, 0, D3DX_FILTER_POINT},
        {"g17x9.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"t7x1.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"t1x9.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_FILTER_BOX},
        {"t33x65.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"t33x65.tga", "alpha8.tga", D3DFMT_A8R8G8B8, D3DX_DEFAULT, 3, D3DX_DEFAULT},
        {"a2x2.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"a31x17.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, 1, D3DX_DEFAULT},
        {"r40x30.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"j98x38.jpg", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"t8x1.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"t1x8.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_FILTER_TRIANGLE},
        {"w2054x40.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"w2054x40.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 2, D3DX_FILTER_BOX},
        {"w2054x40.tga", "alpha8.tga", D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"b1036x70.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"b1036x70.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_FILTER_POINT},
        {"w2054x200.tga", nullptr, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        // Other formats load through the surface loader.
        {"j64.jpg", nullptr, D3DFMT_X8R8G8B8, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"t33x65.tga", "alpha8.tga", D3DFMT_A4R4G4B4, D3DX_DEFAULT, 0, D3DX_DEFAULT},
        {"r40x30.tga", nullptr, D3DFMT_R5G6B5, D3DX_FILTER_POINT, 0, D3DX_FILTER_POINT},
    };
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.file << (c.alpha ? " with alpha" : "") << " format " << c.format);
        std::string file = Path(c.file);
        std::string alpha = c.alpha != nullptr ? Path(c.alpha) : std::string();
        const char* alphaFile = c.alpha != nullptr ? alpha.c_str() : nullptr;

        unsigned width = 0;
        unsigned height = 0;
        // The reference decode: width * height 32-bit pixels of colour and optional alpha, freed
        // below with operator delete.
        uint32_t* image = Quendral::Kernal::LoadColorAndAlpha(file.c_str(), alphaFile, &width, &height);
        ASSERT_NE(image, nullptr);
        IDirect3DTexture8* expected = nullptr;
        // mipLevels as the case gives: 0 a full chain, 1 level 0 only, 2 or 3 that many levels.
        ASSERT_EQ(D3DXCreateTexture(d3d, width, height, c.mipLevels, 0, c.format, D3DPOOL_MANAGED, &expected), D3D_OK);
        IDirect3DSurface8* level = nullptr;
        expected->GetSurfaceLevel(0, &level);
        RECT source = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        // Level 0 of the expected texture is filled from the reference pixels as A8R8G8B8, rows
        // width * 4 bytes apart, with the case's filter.
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, image, D3DFMT_A8R8G8B8, width * 4, nullptr,
                                            &source, c.filter, 0),
                  D3D_OK);
        level->Release();
        // The load below may be given this memory again: what it leaves unwritten must not match.
        memset(image, 0xA5, static_cast<size_t>(width) * height * 4);
        ::operator delete(image);
        // The other levels are filtered by D3DX from level 0 with the case's mip filter; a
        // one-level texture has nothing to filter.
        if (c.mipLevels != 1)
        {
            ASSERT_EQ(D3DXFilterTexture(expected, nullptr, D3DX_DEFAULT, c.mipFilter), D3D_OK);
        }

        // Straight into level 0, the shared buffers hold the file alone (an uncompressed TGA's
        // rows pass through a part of it); through the loader, the image too.
        Quendral::Kernal::ReleaseSharedImageBuffers();
        CTexture* texture = nullptr;
        ASSERT_EQ(m_Device.LoadTexture(&texture, file.c_str(), alphaFile, c.format, D3DPOOL_MANAGED, c.filter,
                                       c.mipLevels, c.mipFilter),
                  0);
        struct stat status;
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        // e.g. t33x65.tga as A4R4G4B4 subtracts 33 * 65 * 4 = 8580 bytes of image; A8R8G8B8 cases
        // subtract nothing.
        size_t imageBytes = c.format == D3DFMT_A8R8G8B8 ? 0 : static_cast<size_t>(width) * height * 4;
        size_t fileBytes = Quendral::Kernal::SharedImageBufferBytes() - imageBytes;
        if (strstr(c.file, ".jpg") != nullptr)
            EXPECT_EQ(fileBytes, static_cast<size_t>(status.st_size));
        else
        {
            EXPECT_GT(fileBytes, 0u);
            EXPECT_LE(fileBytes, static_cast<size_t>(status.st_size));
        }
        // Levels compared byte for byte after their count, so the load must match D3DX's own
        // filtering exactly.
        std::vector<std::vector<BYTE>> want = LevelBytes(expected);
        std::vector<std::vector<BYTE>> got = LevelBytes(*texture);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i], want[i]) << "level " << i;
        expected->Release();
        texture->Release();
        // Drops the cache's entry, which would otherwise be returned whatever settings the next
        // case names for the same file.
        m_Device.ReleaseAllTextures();
    }
}

// The loads of a burst reuse the buffers a large image grew and the large levels of the textures
// released; the host's next message pump ends the burst and they go back, down to what usual
// loads take.
TEST_F(CRenderDeviceTextureTest, LargeBuffersLastTheBurstOfLoads)
{
    // Run-length files, whose packets are read whole (uncompressed rows pass through a band).
    const unsigned large = 1280;
    // 4 MiB: the most the shared buffers may still hold after the pump ends a burst.
    const size_t usual = 4u << 20;
    // One value throughout, so RleTga's leading run of 3 matches the pixels it replaces.
    std::vector<unsigned char> large1 = RleTga(large, large, std::vector<unsigned char>(large * large * 3, 0x5A));
    // The bytes after the 18-byte header: the packets the first load must hold in its buffers.
    const size_t fileBytes = large1.size() - 18;
    WriteBytes("large1.tga", large1);
    WriteBytes("large2.tga", RleTga(large, large, std::vector<unsigned char>(large * large * 3, 0xA5)));
    auto load = [&](const char* name) {
        CTexture* texture = nullptr;
        ASSERT_EQ(m_Device.LoadTexture(&texture, Path(name).c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                       0, D3DX_DEFAULT),
                  0);
        texture->Release();
    };
    // The first large load grows the shared buffers; held records their grown size.
    load("large1.tga");
    size_t held = Quendral::Kernal::SharedImageBufferBytes();
    EXPECT_GE(held, fileBytes);
    // Loads of the burst, large and small, keep the grown buffers as they are.
    for (const char* name : {"large2.tga", "colour.tga", "a.jpg", "large1.tga"})
    {
        load(name);
        // large2, the small colour.tga and a.jpg, and large1 again all fit what large1 grew, so
        // the size stays exactly the same.
        EXPECT_EQ(Quendral::Kernal::SharedImageBufferBytes(), held) << name;
    }
    // The released textures' large levels are kept for the next loads of their size.
    const size_t levelBytes = static_cast<size_t>(large) * large * 4;
    // Releasing the cache frees both large textures, whose level 0 blocks of 1280 * 1280 * 4 =
    // 6,553,600 bytes each are kept, within D3D8GL_KeptBlockLimit.
    m_Device.ReleaseAllTextures();
    size_t kept = D3D8GL_KeptBlockBytes();
    EXPECT_GE(kept, 2 * levelBytes);
    EXPECT_LE(kept, D3D8GL_KeptBlockLimit);
    load("large2.tga");
    // Loading large2 again takes exactly one kept block of its level's size.
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), kept - levelBytes);
    EXPECT_EQ(Quendral::Kernal::SharedImageBufferBytes(), held);
    m_Device.ReleaseAllTextures();
    // Releasing it returns that block.
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), kept);
    // The pump ends the burst: the shared buffers shrink to at most usual and no kept block
    // remains.
    m_Device.UpdateMsg();
    EXPECT_LE(Quendral::Kernal::SharedImageBufferBytes(), usual);
    EXPECT_EQ(D3D8GL_KeptBlockBytes(), 0u);
    // Usual loads keep their buffers across the pump.
    load("colour.tga");
    // A small load's buffers must survive the next pump unchanged, and Close frees them all.
    held = Quendral::Kernal::SharedImageBufferBytes();
    EXPECT_GT(held, 0u);
    m_Device.UpdateMsg();
    EXPECT_EQ(Quendral::Kernal::SharedImageBufferBytes(), held);
    m_Device.Close();
    EXPECT_EQ(Quendral::Kernal::SharedImageBufferBytes(), 0u);
}

TEST_F(CRenderDeviceTextureTest, RenderTargetsAndDepthSurfaces)
{
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    // Created with new and freed by Release; the last argument true is checked below to make a
    // render target.
    CTexture* texture = new CTexture();
    ASSERT_EQ(texture->Create(16, 16, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true), 0);
    EXPECT_TRUE(texture->IsRenderTarget());
    ASSERT_NE(texture->GetRenderTarget(), nullptr);
    Quendral::Kernal::CDepthSurface* depth = new Quendral::Kernal::CDepthSurface();
    ASSERT_EQ(depth->Create(16, 16, D3DFMT_D24S8), 0);
    // The attached depth surface becomes the depth-stencil surface whenever SetAsRenderTarget is
    // called.
    texture->AttachDepthSurface(depth);
    // depth is used again below after this Release, so the test relies on the attachment holding
    // its own reference.
    depth->Release();

    texture->SetAsRenderTarget();
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* zbuffer = nullptr;
    // Both Get calls add a reference, released once compared.
    d3d->GetRenderTarget(&target);
    d3d->GetDepthStencilSurface(&zbuffer);
    EXPECT_EQ(target, texture->GetRenderTarget());
    EXPECT_EQ(zbuffer, depth->GetSurface());
    if (target != nullptr)
        target->Release();
    if (zbuffer != nullptr)
        zbuffer->Release();

    // Restores the device's own render target in place of the texture's.
    m_Device.SetDefaultRenderTarget();
    d3d->GetRenderTarget(&target);
    EXPECT_EQ(target, m_Device.GetDefaultRenderTarget());
    if (target != nullptr)
        target->Release();

    Quendral::Kernal::CCubeTexture* cube = new Quendral::Kernal::CCubeTexture();
    // 8-pixel faces, one level, as a render target; its target starts on the positive Z face.
    ASSERT_EQ(cube->Create(8, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true), 0);
    IDirect3DSurface8* face = nullptr;
    static_cast<IDirect3DCubeTexture8*>(*cube)->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &face);
    EXPECT_EQ(cube->GetRenderTarget(), face);
    face->Release();
    // Switching the face makes GetRenderTarget return that face's level-0 surface.
    cube->SetRenderTargetFace(D3DCUBEMAP_FACE_NEGATIVE_Y);
    static_cast<IDirect3DCubeTexture8*>(*cube)->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face);
    EXPECT_EQ(cube->GetRenderTarget(), face);
    face->Release();
    cube->Release();
    texture->Release();
}

TEST_F(CRenderDeviceTextureTest, LoadedTextureDrawsTopRowFirst)
{
    CTexture* texture = nullptr;
    // X8R8G8B8 goes through the surface loader rather than straight into level 0.
    ASSERT_EQ(m_Device.LoadTexture(&texture, Path("colour.tga").c_str(), D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                                   D3DX_FILTER_POINT, 1, D3DX_DEFAULT),
              0);
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    // Stage 0 outputs the texture colour alone with point filtering, so each texel shows
    // unblended.
    Quendral::Kernal::CTextureState stage;
    stage.Set(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    stage.Set(D3DTSS_MAGFILTER, D3DTEXF_POINT);
    stage.Set(D3DTSS_MINFILTER, D3DTEXF_POINT);
    stage.Enable(0);
    texture->Bind(0);
    // Pre-transformed vertices covering the whole 32 x 32 target with u and v from 0 to 1, so each
    // texel of the 2 x 2 texture fills one 16 x 16 quarter, v 0 at the top.
    struct Vertex
    {
        float x, y, z, rhw, u, v;
    } quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {32, 0, 0.5f, 1, 1, 0}, {0, 32, 0.5f, 1, 0, 1}, {32, 32, 0.5f, 1, 1, 1}};
    // Culling off, so the strip's winding cannot drop it.
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d3d->BeginScene();
    d3d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    d3d->EndScene();

    IDirect3DSurface8* target = nullptr;
    d3d->GetRenderTarget(&target);
    // The back buffer is read through Pixels, so it must lock and hold 32-bit pixels, 32 x 32 of
    // them.
    std::vector<DWORD> pixels = Pixels(target);
    target->Release();
    ASSERT_EQ(pixels.size(), 32u * 32u);
    const int points[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
    // The samples at (8, 8), (24, 8), (8, 24) and (24, 24) should be red, green, blue and white;
    // the top byte is masked since X8 leaves it unused.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixels[points[i][1] * 32 + points[i][0]] & 0xFFFFFFu, ColourPixels[i] & 0xFFFFFFu) << i;
    // Unbinds the texture before its last release.
    d3d->SetTexture(0, nullptr);
    texture->Release();
}
