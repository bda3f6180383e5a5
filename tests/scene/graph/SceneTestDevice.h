/*
 * A 32 x 32 render device fixture for scene node tests; it keeps the Direct3D device in m_D3D
 * after SetUp opens it. Tests set transforms and states, fill textures with SolidTexture, draw,
 * and read back with Pixel, RenderState, StageState and Transform. ColorNear then compares colours
 * with a small tolerance, so small rounding differences in the drawn colour don't fail a check.
 */
#ifndef SYLVARIN_TESTS_SCENETESTDEVICE_H
#define SYLVARIN_TESTS_SCENETESTDEVICE_H

// An open render device of Size x Size pixels with helpers to read states and pixels back.
#include "CMatrix.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

class SceneTestDevice : public testing::Test
{
protected:
    static constexpr unsigned Size = 32;

    void SetUp() override
    {
        Quendral::Kernal::CRenderMode mode;
        mode.width = Size;
        mode.height = Size;
        ASSERT_EQ(m_Device.Open(&mode, "scene", nullptr), 0);
        // Fetched after Open, so it is the device just created; every helper below goes through
        // it.
        m_D3D = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
    }
    void TearDown() override { m_Device.Close(); }

    DWORD RenderState(D3DRENDERSTATETYPE type)
    {
        // Returned unchanged if the read fails.
        DWORD value = 0xDEADBEEF;
        m_D3D->GetRenderState(type, &value);
        return value;
    }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD value = 0xDEADBEEF;
        m_D3D->GetTextureStageState(stage, type, &value);
        return value;
    }
    D3DMATRIX Transform(D3DTRANSFORMSTATETYPE type)
    {
        D3DMATRIX m;
        // Zeroed, so a failed GetTransform returns an all-zero matrix.
        memset(&m, 0, sizeof(m));
        m_D3D->GetTransform(type, &m);
        return m;
    }
    void SetTransform(D3DTRANSFORMSTATETYPE type, const float* m)
    {
        // The pointer is read as the 16 floats of a D3DMATRIX, so the array must be laid out in
        // the same order.
        m_D3D->SetTransform(type, reinterpret_cast<const D3DMATRIX*>(m));
    }
    void Clear(D3DCOLOR color)
    {
        // Unlike MeshTestSupport's Clear, this leaves the stencil alone.
        m_D3D->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    }
    // A camera at the origin looking along +z with a 60 degree view, lighting and fog off.
    void LookAlongZ()
    {
        Quendral::Kernal::CMatrix m;
        m.Identity();
        SetTransform(D3DTS_VIEW, m);
        SetTransform(D3DTS_WORLD, m);
        // Aspect 1 matches the square target; near plane 0.1, far plane 100.
        m.PerspectiveFovLH(1.0471976f, 1.0f, 0.1f, 100.0f);
        SetTransform(D3DTS_PROJECTION, m);
        m_D3D->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_D3D->SetRenderState(D3DRS_FOGENABLE, FALSE);
    }
    // A managed 2 x 2 texture of one colour, with the caller's reference.
    Quendral::Kernal::CTexture* SolidTexture(D3DCOLOR color)
    {
        Quendral::Kernal::CTexture* texture = new Quendral::Kernal::CTexture;
        // A failed Create or lock still returns the texture, uncoloured, with the caller's
        // reference.
        EXPECT_EQ(texture->Create(2, 2, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false), 0);
        IDirect3DTexture8* d3d = *texture;
        D3DLOCKED_RECT locked;
        if (d3d && d3d->LockRect(0, &locked, nullptr, 0) == D3D_OK)
        {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = color;
            d3d->UnlockRect(0);
        }
        return texture;
    }
    // The render target's pixel at (x, y), top row 0, with alpha forced opaque.
    DWORD Pixel(unsigned x, unsigned y)
    {
        IDirect3DSurface8* target = nullptr;
        EXPECT_EQ(m_D3D->GetRenderTarget(&target), D3D_OK);
        DWORD value = 0;
        D3DLOCKED_RECT locked;
        if (target && target->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK)
        {
            value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
            target->UnlockRect();
        }
        if (target)
            target->Release();
        // Forcing alpha makes comparisons with opaque constants independent of the alpha the
        // target stores.
        return value | 0xFF000000u;
    }

    Quendral::Kernal::CRenderDevice m_Device;
    IDirect3DDevice8* m_D3D = nullptr;
};

inline DWORD FloatBits(float value)
{
    DWORD bits;
    // memcpy copies the bit pattern without reading a float through a DWORD pointer.
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Colours compare per channel within a few steps.
inline testing::AssertionResult ColorNear(DWORD actual, DWORD expected, int tolerance = 3)
{
    // Shifts 0, 8 and 16 cover the three colour bytes, so alpha is never compared. For example,
    // 0x00FE03 against 0x00FF00 differs by 1 and 3 and passes, while a difference of 4 in any
    // channel fails.
    for (int shift = 0; shift < 24; shift += 8)
    {
        int a = (int)((actual >> shift) & 0xFF);
        int e = (int)((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance)
        {
            char text[64];
            snprintf(text, sizeof(text), "got %06x, expected %06x", actual & 0xFFFFFF, expected & 0xFFFFFF);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

#endif
