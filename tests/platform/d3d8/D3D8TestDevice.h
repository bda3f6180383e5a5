/*
 * Sets up a gtest fixture that opens a hidden 32 by 32 SDL window with a Direct3D 8 device on it,
 * and adds helpers that draw pretransformed rectangles, fill managed textures and read
 * render-target pixels back. SetUp creates the window, the Direct3D object and the device in that
 * order. TearDown releases them in reverse and expects the device's own reference count to reach
 * zero. Rect packs RhwVertex values in the RhwFvf layout, Pixel reads the current render target,
 * and ColorNear turns those read colours into a tolerant assertion.
 */
#ifndef D3D8_TEST_DEVICE_H
#define D3D8_TEST_DEVICE_H

// A small device on a hidden SDL window, with helpers to draw and read pixels back.
#include <d3d8.h>
#include <win32_window.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Field order matches RhwFvf: a pretransformed position with reciprocal w, one packed diffuse
// colour and one texture coordinate pair, 28 bytes in all, which is the stride Rect passes.
struct RhwVertex
{
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
const DWORD RhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Gives the raw bit pattern of a float as a DWORD, the form render states take for float values;
// memcpy copies the bits without converting, so 1.0f yields 0x3f800000.
inline DWORD FloatBits(float value)
{
    DWORD bits;
    memcpy(&bits, &value, 4);
    return bits;
}

class D3D8TestDevice : public ::testing::Test
{
protected:
    static constexpr int Width = 32;
    static constexpr int Height = 32;

    void SetUp() override
    {
        // The function-local static runs the video start-up once per process; every later SetUp
        // reuses that first result, so one failure fails each test that follows.
        static bool started = Win32Window_InitVideo() == 0;
        ASSERT_TRUE(started) << Win32Window_GetVideoError();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_Window = SDL_CreateWindow("d3d8", 0, 0, Width, Height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_Window, nullptr) << SDL_GetError();
        m_D3D = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_D3D, nullptr);
        D3DPRESENT_PARAMETERS pp;
        memset(&pp, 0, sizeof(pp));
        pp.BackBufferWidth = Width;
        pp.BackBufferHeight = Height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        // The SDL window pointer itself is cast to HWND and handed to the device, both here and as
        // the focus window in CreateDevice.
        pp.hDeviceWindow = reinterpret_cast<HWND>(m_Window);
        ASSERT_EQ(m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_Device),
            D3D_OK);
        // With lighting off, vertex diffuse colours reach the target unlit, and with no culling,
        // strips draw whatever their winding.
        m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    void TearDown() override
    {
        if (m_Device)
        {
            // Release returns the remaining count, so a nonzero value means something the test
            // created still holds the device.
            EXPECT_EQ(m_Device->Release(), 0u);
        }
        if (m_D3D)
        {
            m_D3D->Release();
        }
        if (m_Window)
        {
            SDL_DestroyWindow(m_Window);
        }
        // Video stays up for the whole run: the GL driver's own allocations are not leaks of ours.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The render target's pixel at (x, y), top row 0, as A8R8G8B8 with alpha forced opaque.
    DWORD Pixel(int x, int y)
    {
        IDirect3DSurface8* target = nullptr;
        EXPECT_EQ(m_Device->GetRenderTarget(&target), D3D_OK);
        D3DLOCKED_RECT locked;
        DWORD value = 0;
        if (target->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK)
        {
            // Rows are Pitch bytes apart, which can exceed Width * 4, so the row start is found in
            // bytes before indexing the x-th DWORD; with Pitch 128, pixel (3, 2) reads bytes 268
            // to 271.
            value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
            target->UnlockRect();
        }
        target->Release();
        // The X8R8G8B8 target's top byte carries no alpha, so it is overwritten to keep
        // comparisons with 0xff-prefixed colours stable.
        return value | 0xff000000u;
    }

    // A pretransformed rectangle with one colour, as a triangle strip.
    void Rect(float x1, float y1, float x2, float y2, D3DCOLOR color, float z = 0.5f)
    {
        // The order top-left, top-right, bottom-left, bottom-right makes the two strip triangles
        // cover the rectangle; rhw 1 and texture coordinates 0 to 1 span any bound texture once
        // across it.
        RhwVertex v[4] = {{x1, y1, z, 1.f, color, 0.f, 0.f}, {x2, y1, z, 1.f, color, 1.f, 0.f},
            {x1, y2, z, 1.f, color, 0.f, 1.f}, {x2, y2, z, 1.f, color, 1.f, 1.f}};
        // In Direct3D 8 an FVF code given to SetVertexShader selects fixed-function processing of
        // that vertex layout.
        m_Device->SetVertexShader(RhwFvf);
        EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
    }

    void FullRect(D3DCOLOR color, float z = 0.5f)
    {
        Rect(0.f, 0.f, (float)Width, (float)Height, color, z);
    }

    // A managed texture of one colour.
    IDirect3DTexture8* SolidTexture(D3DCOLOR color, D3DFORMAT format = D3DFMT_A8R8G8B8, UINT size = 4)
    {
        IDirect3DTexture8* texture = nullptr;
        // One level, no usage flags, managed pool; the caller owns the returned texture and must
        // Release it before TearDown.
        EXPECT_EQ(m_Device->CreateTexture(size, size, 1, 0, format, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < size; ++y)
        {
            // Each texel is written as one DWORD, so the fill covers the texture only for 32-bit
            // formats; rows start Pitch bytes apart.
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < size; ++x)
            {
                row[x] = color;
            }
        }
        texture->UnlockRect(0);
        return texture;
    }

    // Each is set by SetUp in turn; any left null after a failed step is skipped by TearDown.
    SDL_Window* m_Window = nullptr;
    IDirect3D8* m_D3D = nullptr;
    IDirect3DDevice8* m_Device = nullptr;
};

// Colours compare per channel within a tolerance of a few steps.
inline ::testing::AssertionResult ColorNear(DWORD actual, DWORD expected, int tolerance = 3)
{
    // Shifts 0, 8 and 16 visit blue, green and red, so alpha is not compared. With tolerance 3, a
    // channel of 0x80 against 0x7d passes and 0x80 against 0x7c fails.
    for (int shift = 0; shift < 24; shift += 8)
    {
        int a = (int)((actual >> shift) & 0xff);
        int e = (int)((expected >> shift) & 0xff);
        if (a - e > tolerance || e - a > tolerance)
        {
            char text[64];
            snprintf(text, sizeof(text), "got %06x, expected %06x", actual & 0xffffff, expected & 0xffffff);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

#endif
