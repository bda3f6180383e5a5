/*
 * Test fixtures for the background effects, in two forms: a recording fake Direct3D device and a
 * real player window. CDrawRecorder records the world transform and vertex format in force at each
 * draw, and copies the vertices of user-pointer draws. CFakeEffectDevice makes that recorder the
 * render device inside the temporary folder. CEffectWindow opens a CPlayerApp of the given size,
 * moves into the source assets folder, runs InitEffects and reads the render target back for pixel
 * checks. Both fixtures save the working folder on construction and restore it after ExitEffects.
 */
#include "EffectFixtures.h"

#include "CPlayerApp.h"
#include "CProperty.h"
#include "PlayerEffects.h"
#include "PlayerSceneEffects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;

namespace EffectFixtures
{
namespace
{
std::string CurrentDir()
{
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) ? buffer : ".";
}

// Counts the vertices a draw consumes. A list of 2 triangles reads 6 vertices, and a strip or fan
// of 2 reads 4; any other type counts one per primitive.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type)
    {
    case D3DPT_TRIANGLELIST:
        return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return primitives + 2;
    default:
        return primitives;
    }
}
}

HRESULT CDrawRecorder::SetTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix)
{
    m_Transforms[state] = *matrix;
    return FakeDirect3DDevice::SetTransform(state, matrix);
}

// A transform that was never set reads back as the identity matrix, so a draw made before any
// SetTransform records identity as its world.
HRESULT CDrawRecorder::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    auto found = m_Transforms.find(state);
    if (found != m_Transforms.end())
        *matrix = found->second;
    else
    {
        memset(matrix, 0, sizeof(*matrix));
        matrix->_11 = matrix->_22 = matrix->_33 = matrix->_44 = 1.0f;
    }
    return D3D_OK;
}

HRESULT CDrawRecorder::SetVertexShader(DWORD handle)
{
    m_Format = handle;
    return D3D_OK;
}

HRESULT CDrawRecorder::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    D3DMATRIX world;
    GetTransform(D3DTS_WORLD, &world);
    m_Draws.push_back(CDraw{type, start, count, 0, m_Format, world, {}});
    return D3D_OK;
}

// Copies the caller's vertices during the call. For example, 2 list triangles at stride 28 keep 6
// * 28 = 168 bytes.
HRESULT CDrawRecorder::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, CONST void* data, UINT stride)
{
    D3DMATRIX world;
    GetTransform(D3DTS_WORLD, &world);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    m_Draws.push_back(CDraw{type, 0, count, stride, m_Format, world,
                            std::vector<BYTE>(bytes, bytes + VertexCount(type, count) * stride)});
    return D3D_OK;
}

CFakeEffectDevice::CFakeEffectDevice() : m_Previous(CurrentDir())
{
    m_Device.Attach(&m_Recorder);
    EXPECT_EQ(chdir(TestSupport::TempDir().c_str()), 0);
}

CFakeEffectDevice::~CFakeEffectDevice()
{
    // The effects are released while the recorder is still attached; then the device closes and
    // the working folder is restored.
    ExitEffects();
    m_Device.Close();
    EXPECT_EQ(chdir(m_Previous.c_str()), 0);
}

CEffectWindow::CEffectWindow(int width, int height) : m_App(new CPlayerApp), m_Open(false), m_Previous(CurrentDir())
{
    // The size goes into the app's properties before Open, because InitEffects reads the window
    // size from these settings.
    m_App->Property("width")->Set(0, width);
    m_App->Property("height")->Set(0, height);
    CRenderMode mode;
    mode.width = static_cast<uint32_t>(width);
    mode.height = static_cast<uint32_t>(height);
    m_Open = m_App->Open(&mode, "effects", nullptr) == 0;
    // The folder changes whether or not Open succeeded. InitEffects runs only on an open device
    // and only after the move, so it finds the asset images.
    EXPECT_EQ(chdir((TestSupport::SourceDir() + "/assets").c_str()), 0);
    if (m_Open)
    {
        EXPECT_TRUE(InitEffects());
    }
}

CEffectWindow::~CEffectWindow()
{
    ExitEffects();
    m_App->Release();
    EXPECT_EQ(chdir(m_Previous.c_str()), 0);
}

void CEffectWindow::Clear(uint32_t argb)
{
    CRenderDevice::GetDirect3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, argb, 1.0f, 0);
}

// Rows are stepped by the lock's Pitch, which can exceed Width * 4, and only Width pixels are kept
// from each row. A missing target or a failed lock gives an empty vector.
std::vector<uint32_t> CEffectWindow::Pixels()
{
    std::vector<uint32_t> pixels;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    IDirect3DSurface8* target = nullptr;
    if (FAILED(device->GetRenderTarget(&target)) || !target)
        return pixels;
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        for (UINT y = 0; y < desc.Height; ++y)
        {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            pixels.insert(pixels.end(), row, row + desc.Width);
        }
        target->UnlockRect();
    }
    target->Release();
    return pixels;
}

// Alpha is ignored. At threshold 24, 0x80101010 is unlit, but 0x00001900 (green 25) is lit.
int CEffectWindow::LitPixels(int threshold)
{
    int lit = 0;
    for (uint32_t p : Pixels())
        if (static_cast<int>((p >> 16) & 0xFF) > threshold || static_cast<int>((p >> 8) & 0xFF) > threshold ||
            static_cast<int>(p & 0xFF) > threshold)
            ++lit;
    return lit;
}
}
