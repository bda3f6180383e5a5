// Each state group drawn through the layer and compared with Direct3D 8's documented results.
#include "D3D8TestDevice.h"

#include <d3d8_counters.h>

#include <cmath>
#include <cstring>

namespace
{
using D3D8Draw = D3D8TestDevice;

// Packs channels from 0 to 255 into an opaque X8R8G8B8 value. A channel above 255 would spill into
// the next one.
DWORD Rgb(int r, int g, int b)
{
    return 0xff000000u | ((DWORD)r << 16) | ((DWORD)g << 8) | (DWORD)b;
}

// The layout matches LitFvf: position, normal, then diffuse, 28 bytes per vertex.
struct LitVertex
{
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
};
const DWORD LitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// Zero-initialising leaves every element off the diagonal at 0.
D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// A transformed quad at depth z covering the view (identity transforms give clip = position).
void LitQuad(IDirect3DDevice8* device, float z, float nx, float ny, float nz, D3DCOLOR color, float x1 = -1.f,
    float y1 = -1.f, float x2 = 1.f, float y2 = 1.f)
{
    // The strip runs top-left, top-right, bottom-left, bottom-right, with y growing upward before
    // the viewport flip. So the first triangle winds clockwise on screen, like the cull test's
    // transformed clockwise triangle.
    LitVertex v[4] = {{x1, y2, z, nx, ny, nz, color}, {x2, y2, z, nx, ny, nz, color},
        {x1, y1, z, nx, ny, nz, color}, {x2, y1, z, nx, ny, nz, color}};
    device->SetVertexShader(LitFvf);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex)), D3D_OK);
}

// Arg1 is the texture (64, 128, 64) with alpha 128, arg2 the diffuse (128, 64, 32), and arg0,
// where read, the factor (32, 32, 32) with alpha 64. For example, MODULATE gives 64×128/255 ≈ 32,
// 128×64/255 ≈ 32 and 64×32/255 ≈ 8. ADDSIGNED computes a + b − 128, so blue 64 + 32 − 128 clamps
// to 0.
TEST_F(D3D8Draw, TextureStageOperationsAndArguments)
{
    const D3DCOLOR diffuse = 0xff804020;                   // (128, 64, 32)
    IDirect3DTexture8* texture = SolidTexture(0x80408040); // (64, 128, 64), alpha 128
    m_Device->SetTexture(0, texture);
    m_Device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40202020);
    struct Case
    {
        DWORD op, arg1, arg2, arg0;
        DWORD expected;
    } cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(64, 128, 64)},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(128, 64, 32)},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(32, 32, 8)},
        {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(64, 64, 16)},
        {D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(128, 128, 32)},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(192, 192, 96)},
        {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(64, 64, 0)},
        {D3DTOP_ADDSIGNED2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(129, 129, 0)},
        {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(0, 64, 32)},
        {D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(160, 160, 88)},
        {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(96, 96, 48)},
        {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(64, 128, 64)},
        {D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(112, 80, 40)},
        {D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(128, 160, 80)},
        {D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(94, 94, 94)},
        {D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, Rgb(64, 64, 40)},
        {D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, Rgb(120, 72, 36)},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(191, 127, 191)},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(128, 128, 128)},
        {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(32, 32, 32)},
        {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTA_CURRENT, Rgb(128, 64, 32)},
    };
    // ADDSMOOTH computes a + b − ab: red 64 + 128 − 32 = 160. BLENDFACTORALPHA weights arg1 by
    // 64/255 ≈ 0.25: red 16 + 96 = 112. LERP weights arg1 by arg0: red 0.125×64 + 0.875×128 = 120.
    // DOTPRODUCT3 takes 4·Σ(a − 0.5)(b − 0.5) ≈ 0.37 and writes it as 94 in every channel.
    for (const Case& c : cases)
    {
        // All four inputs are set for every case, so nothing carries over from the case before.
        m_Device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        m_Device->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        FullRect(diffuse);
        // ColorNear compares with a tolerance, so combiner rounding need not match to the last
        // bit.
        EXPECT_TRUE(ColorNear(Pixel(4, 4), c.expected)) << "op " << c.op << " arg1 " << c.arg1;
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3D8Draw, SecondStageAndTempRegisterCombine)
{
    IDirect3DTexture8* texture = SolidTexture(0xff808080);
    m_Device->SetTexture(0, texture);
    m_Device->SetTexture(1, texture);
    m_Device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xff0000ff);
    // Stage 0 puts texture * diffuse in temp, stage 1 adds temp to tfactor.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_Device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
    m_Device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_Device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    // Diffuse red times the 128 grey puts (128, 0, 0) in temp. Stage 1 adds the factor's blue to
    // it, giving (128, 0, 255).
    FullRect(0xffff0000);
    EXPECT_TRUE(ColorNear(Pixel(3, 3), Rgb(128, 0, 255)));
    m_Device->SetTexture(0, nullptr);
    m_Device->SetTexture(1, nullptr);
    texture->Release();
}

TEST_F(D3D8Draw, LaterDoublingStageDoublesTheColourAPassWouldStore)
{
    // texture * diffuse, then twice that times a second texture: drawn as two stages and as two
    // passes (the second blending destination x source twice). Each channel's product falls
    // where doubling the finer value rounds 2 away from doubling the stored one.
    IDirect3DTexture8* first = SolidTexture(0xff2b2f31);  // (43, 47, 49)
    IDirect3DTexture8* second = SolidTexture(0xffb4b4dc); // (180, 180, 220)
    const D3DCOLOR diffuse = 0xff80a080;                  // (128, 160, 128)
    m_Device->SetTexture(0, first);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_Device->SetTexture(1, second);
    // MODULATE2X doubles texture times current: 2 × (180, 180, 220)/255 × stage 0's product.
    m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    m_Device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    FullRect(diffuse);
    DWORD stages = Pixel(4, 4);

    // Pass one: with stage 1 off, stage 0 still multiplies the first texture by the diffuse, and
    // the target stores that product in eight bits.
    m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    FullRect(diffuse);
    m_Device->SetTexture(0, second);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Pass two: the source is the second texture alone. DESTCOLOR on the source plus SRCCOLOR on
    // the destination adds src×dst twice, matching MODULATE2X.
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    FullRect(diffuse);
    DWORD passes = Pixel(4, 4);
    // Each channel may differ by 1 at most. Stage 0's product is fractional here, for example red
    // 43×128/255 ≈ 21.58, while a pass can store only a whole value.
    EXPECT_TRUE(ColorNear(stages, passes, 1)) << std::hex << stages << " " << passes;
    m_Device->SetTexture(0, nullptr);
    m_Device->SetTexture(1, nullptr);
    first->Release();
    second->Release();
}

TEST_F(D3D8Draw, LaterProductTakesTheColourAPassWouldStore)
{
    // A texture, then two products with more textures: drawn as three stages and as three passes
    // (the later two blending destination x source). Each channel's second product falls where
    // the finer first product rounds 1 away from the stored one, so only the eight-bit colour
    // gives the passes' pixel.
    IDirect3DTexture8* textures[3] = {SolidTexture(0xff3c74ba),  // (60, 116, 186)
                                      SolidTexture(0xff41c8dc),  // (65, 200, 220)
                                      SolidTexture(0xff5dea93)}; // (93, 234, 147)
    // Stage 0 selects its texture, and stages 1 and 2 each multiply their texture by CURRENT.
    for (DWORD stage = 0; stage < 3; ++stage)
    {
        m_Device->SetTexture(stage, textures[stage]);
        m_Device->SetTextureStageState(stage, D3DTSS_COLOROP, stage ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        m_Device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_Device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    }
    FullRect(0xffffffff);
    DWORD stages = Pixel(4, 4);

    // Pass one: with stage 1 off, the chain ends after stage 0's selection.
    m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    FullRect(0xffffffff);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    // DESTCOLOR with ZERO leaves src×dst, one eight-bit product per pass.
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    for (int pass = 1; pass < 3; ++pass)
    {
        m_Device->SetTexture(0, textures[pass]);
        FullRect(0xffffffff);
    }
    DWORD passes = Pixel(4, 4);
    // Alpha is masked off, and RGB must match exactly. Tracing red: 60×65/255 ≈ 15.29 is stored as
    // 15, and 15×93/255 ≈ 5.47 gives 5, where 15.29×93/255 ≈ 5.58 would give 6. Green gives
    // 91×234/255 ≈ 83.5, so 84, and blue gives 160×147/255 ≈ 92.2, so 92.
    EXPECT_EQ(stages & 0xffffff, passes & 0xffffff) << std::hex << stages << " " << passes;
    EXPECT_EQ(passes & 0xffffff, Rgb(5, 84, 92) & 0xffffff) << std::hex << passes;
    for (DWORD stage = 0; stage < 3; ++stage)
    {
        m_Device->SetTexture(stage, nullptr);
        textures[stage]->Release();
    }
    // Stage 2 was enabled by the setup loop, so it is turned off here, as stage 1 already is.
    m_Device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// The texture alpha is 64 and the diffuse alpha 128, with white colour. Blended over black by
// SRCALPHA/INVSRCALPHA, the grey level equals the stage's output alpha. SELECTARG1 gives 64,
// SELECTARG2 128, MODULATE 64×128/255 ≈ 32 and ADD 192. DISABLE on stage 0 is expected to give the
// diffuse alpha, 128.
TEST_F(D3D8Draw, AlphaOperationsThroughBlending)
{
    IDirect3DTexture8* texture = SolidTexture(0x40ffffff);
    m_Device->SetTexture(0, texture);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    struct Case
    {
        DWORD op;
        int gray;
    } cases[] = {{D3DTOP_SELECTARG1, 64}, {D3DTOP_SELECTARG2, 128}, {D3DTOP_MODULATE, 32}, {D3DTOP_ADD, 192},
        {D3DTOP_DISABLE, 128}};
    for (const Case& c : cases)
    {
        m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
        // Clearing to black each time makes the result exactly alpha times white.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        FullRect(0x80ffffff);
        EXPECT_TRUE(ColorNear(Pixel(2, 2), Rgb(c.gray, c.gray, c.gray))) << "alpha op " << c.op;
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

// The source 0x808040ff, (128, 64, 255) with alpha 128, is drawn over the destination (64, 128,
// 32). SRCALPHA/INVSRCALPHA gives red 0.5×128 + 0.5×64 = 96 and blue 0.5×255 + 0.5×32 ≈ 144.
// ONE/ONE saturates blue 287 to 255. DESTCOLOR gives red 128×64/255 ≈ 32. REVSUBTRACT takes
// destination minus source, so red 64 − 128 clamps to 0. MIN and MAX ignore the factors.
TEST_F(D3D8Draw, BlendFactorsAndOperations)
{
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    struct Case
    {
        DWORD src, dst, op;
        DWORD expected;
    } cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, Rgb(128, 64, 255)},
        {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD, Rgb(64, 128, 32)},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, Rgb(96, 96, 144)},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD, Rgb(96, 96, 144)},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD, Rgb(192, 192, 255)},
        {D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, Rgb(64, 16, 255)},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, Rgb(32, 32, 32)},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD, Rgb(96, 32, 223)},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD, Rgb(32, 96, 0)},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, Rgb(0, 64, 0)},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT, Rgb(64, 0, 223)},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN, Rgb(64, 64, 32)},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, Rgb(128, 128, 255)},
    };
    // BOTHSRCALPHA uses source alpha and its inverse and ignores DESTBLEND. So with ZERO set it
    // matches SRCALPHA/INVSRCALPHA.
    for (const Case& c : cases)
    {
        m_Device->SetRenderState(D3DRS_SRCBLEND, c.src);
        m_Device->SetRenderState(D3DRS_DESTBLEND, c.dst);
        m_Device->SetRenderState(D3DRS_BLENDOP, c.op);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff408020, 1.f, 0);
        FullRect(0x808040ff);
        EXPECT_TRUE(ColorNear(Pixel(5, 5), c.expected)) << c.src << " " << c.dst << " " << c.op;
    }
}

// A pixel of a locked 32- or 16-bit colour surface as X8R8G8B8, with 5- and 6-bit channels
// widened.
DWORD SurfacePixel(IDirect3DSurface8* surface, int x, int y)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
    {
        ADD_FAILURE() << "cannot lock the target";
        return 0;
    }
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
    DWORD value = 0;
    // Widening repeats the top bits in the low bits, so a full field becomes 255. For 5 bits, 31
    // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. For 6 bits, 63 becomes 252 | 3 = 255.
    auto widen = [](DWORD v, int bits) { return bits == 5 ? (v << 3 | v >> 2) : (v << 2 | v >> 4); };
    // The 32-bit formats are read as they are. Any other format is taken as 16-bit, where R5G6B5
    // and the 1-5-5-5 layouts split their bits differently.
    if (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8)
    {
        value = reinterpret_cast<const DWORD*>(row)[x];
    }
    else
    {
        DWORD p = reinterpret_cast<const WORD*>(row)[x];
        if (desc.Format == D3DFMT_R5G6B5)
        {
            value = widen(p >> 11, 5) << 16 | widen((p >> 5) & 0x3f, 6) << 8 | widen(p & 0x1f, 5);
        }
        else
        {
            // X1R5G5B5 and A1R5G5B5 both come here, and their top bit is dropped.
            value = widen((p >> 10) & 0x1f, 5) << 16 | widen((p >> 5) & 0x1f, 5) << 8 | widen(p & 0x1f, 5);
        }
    }
    surface->UnlockRect();
    // Alpha is forced to 255, so callers compare colour only.
    return value | 0xff000000u;
}

TEST_F(D3D8Draw, DestinationAlphaIsOneOnTargetsWithoutAlpha)
{
    // Each target is cleared to grey with alpha 0, then a red of alpha 0.5 is drawn with
    // factors that read destination alpha. A target without alpha bits reads it as 1.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(m_Device->GetRenderTarget(&backBuffer), D3D_OK);
    ASSERT_EQ(m_Device->GetDepthStencilSurface(&depth), D3D_OK);
    struct Target
    {
        D3DFORMAT format;
        bool alpha;
        bool backBuffer;
    } targets[] = {
        {D3DFMT_X8R8G8B8, false, true},
        {D3DFMT_X8R8G8B8, false, false},
        {D3DFMT_R5G6B5, false, false},
        {D3DFMT_X1R5G5B5, false, false},
        {D3DFMT_A8R8G8B8, true, false},
        {D3DFMT_A1R5G5B5, true, false},
    };
    struct Case
    {
        DWORD src, dst;
        DWORD withoutAlpha, withAlpha;
    } cases[] = {
        {D3DBLEND_DESTALPHA, D3DBLEND_ZERO, Rgb(255, 0, 0), Rgb(0, 0, 0)},
        {D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA, Rgb(0, 0, 0), Rgb(128, 128, 128)},
        {D3DBLEND_INVDESTALPHA, D3DBLEND_DESTALPHA, Rgb(128, 128, 128), Rgb(255, 0, 0)},
        // min(source alpha, 1 - destination alpha)
        {D3DBLEND_SRCALPHASAT, D3DBLEND_ONE, Rgb(128, 128, 128), Rgb(255, 128, 128)},
    };
    for (const Target& t : targets)
    {
        IDirect3DSurface8* target = backBuffer;
        if (!t.backBuffer)
        {
            target = nullptr;
            // The target is created lockable, so SurfacePixel can read it back. No depth buffer is
            // bound with it.
            ASSERT_EQ(m_Device->CreateRenderTarget(Width, Height, t.format, D3DMULTISAMPLE_NONE, TRUE, &target),
                D3D_OK);
            ASSERT_EQ(m_Device->SetRenderTarget(target, nullptr), D3D_OK);
        }
        for (const Case& c : cases)
        {
            m_Device->SetRenderState(D3DRS_SRCBLEND, c.src);
            m_Device->SetRenderState(D3DRS_DESTBLEND, c.dst);
            // The grey clear has alpha 0. Targets that store alpha read destination alpha 0, and
            // targets without alpha read 1.
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00808080, 1.f, 0);
            FullRect(0x80ff0000);
            // For SRCALPHASAT with ONE, a target without alpha gets factor min(0.5, 1 − 1) = 0,
            // which leaves grey 128. A target with alpha gets min(0.5, 1 − 0) = 0.5, which adds
            // half the red to the grey: red saturates, green and blue stay 128. A tolerance of 9
            // covers the 5-bit channels' steps of about 8.
            EXPECT_TRUE(ColorNear(SurfacePixel(target, 5, 5), t.alpha ? c.withAlpha : c.withoutAlpha, 9))
                << "format " << t.format << (t.backBuffer ? " back buffer" : "") << ", blend " << c.src << " "
                << c.dst;
        }
        if (!t.backBuffer)
        {
            // The back buffer and its depth are put back before the created target is released.
            ASSERT_EQ(m_Device->SetRenderTarget(backBuffer, depth), D3D_OK);
            target->Release();
        }
    }
    backBuffer->Release();
    depth->Release();
}

TEST_F(D3D8Draw, DepthTestFunctionsAndWrites)
{
    struct Case
    {
        DWORD zenable, func, write;
        float z;
        bool drawn;
        bool secondDrawn; // a later draw at z = 0.45 with LESSEQUAL
    } cases[] = {
        {D3DZB_TRUE, D3DCMP_LESSEQUAL, TRUE, 0.4f, true, false},
        {D3DZB_TRUE, D3DCMP_LESSEQUAL, TRUE, 0.5f, true, true},
        {D3DZB_TRUE, D3DCMP_LESS, TRUE, 0.5f, false, true},
        {D3DZB_TRUE, D3DCMP_GREATER, TRUE, 0.7f, true, true},
        {D3DZB_TRUE, D3DCMP_EQUAL, TRUE, 0.5f, true, true},
        {D3DZB_TRUE, D3DCMP_NEVER, TRUE, 0.1f, false, true},
        {D3DZB_TRUE, D3DCMP_ALWAYS, FALSE, 0.1f, true, true},
        {D3DZB_FALSE, D3DCMP_NEVER, TRUE, 0.9f, true, true},
    };
    for (const Case& c : cases)
    {
        // Depth is cleared to 0.5 for each case, so the first draw's z is compared against 0.5.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 0.5f, 0);
        m_Device->SetRenderState(D3DRS_ZENABLE, c.zenable);
        m_Device->SetRenderState(D3DRS_ZFUNC, c.func);
        m_Device->SetRenderState(D3DRS_ZWRITEENABLE, c.write);
        FullRect(0xffff0000, c.z);
        EXPECT_EQ(Pixel(6, 6), c.drawn ? 0xffff0000u : 0xff000000u) << "func " << c.func << " z " << c.z;
        m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        // The second draw reveals the depth the first one left. LESSEQUAL at 0.4 wrote 0.4, so
        // 0.45 fails. LESS at 0.5 drew nothing, and ALWAYS with writes off left 0.5, so 0.45
        // passes after both. With ZENABLE false, nothing is tested or written.
        FullRect(0xff00ff00, 0.45f);
        EXPECT_EQ(Pixel(6, 6) == 0xff00ff00u, c.secondDrawn) << "after func " << c.func << " z " << c.z;
    }
}

TEST_F(D3D8Draw, StencilOperationsWrapAndSaturate)
{
    struct Case
    {
        DWORD clear, op, ref, expected;
    } cases[] = {
        {255, D3DSTENCILOP_INCR, 0, 0},
        {0, D3DSTENCILOP_DECR, 0, 255},
        {255, D3DSTENCILOP_INCRSAT, 0, 255},
        {0, D3DSTENCILOP_DECRSAT, 0, 0},
        {4, D3DSTENCILOP_INCR, 0, 5},
        {2, D3DSTENCILOP_REPLACE, 7, 7},
        {0x0f, D3DSTENCILOP_INVERT, 0, 0xf0},
        {5, D3DSTENCILOP_ZERO, 0, 0},
        {5, D3DSTENCILOP_KEEP, 0, 5},
    };
    m_Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    for (const Case& c : cases)
    {
        // Stencil is cleared to each case's start value. The first draw always passes the stencil
        // test and applies the case's operation.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff000000, 1.f, c.clear);
        m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        m_Device->SetRenderState(D3DRS_STENCILPASS, c.op);
        m_Device->SetRenderState(D3DRS_STENCILREF, c.ref);
        FullRect(0xff0000ff);
        m_Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        m_Device->SetRenderState(D3DRS_STENCILREF, c.expected);
        // This draw passes only where stencil equals the expected value, so green proves the
        // result. INCR wraps 255 to 0, DECR wraps 0 to 255, the SAT forms clamp, and INVERT turns
        // 0x0f into 0xf0.
        FullRect(0xff00ff00);
        EXPECT_EQ(Pixel(7, 7), 0xff00ff00u) << "op " << c.op << " from " << c.clear;
    }
    // A failing depth test takes the z-fail operation.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff000000, 0.2f, 1);
    m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_Device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCR);
    // Depth 0.5 fails the default LESSEQUAL against the cleared 0.2, so ZFAIL INCR takes stencil
    // from 1 to 2. STENCILPASS is still KEEP from the loop.
    FullRect(0xff0000ff, 0.5f);
    m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    m_Device->SetRenderState(D3DRS_STENCILREF, 2);
    // ZFUNC ALWAYS lets the check draw past depth, so only the stencil comparison with 2 decides.
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    FullRect(0xff00ff00, 0.5f);
    EXPECT_EQ(Pixel(7, 7), 0xff00ff00u);
}

TEST_F(D3D8Draw, CullModesUseDirect3DWinding)
{
    // Clockwise on screen: top-left, top-right, bottom-left.
    RhwVertex cw[3] = {{0, 0, 0.5f, 1, 0xffffffff, 0, 0}, {32, 0, 0.5f, 1, 0xffffffff, 0, 0},
        {0, 32, 0.5f, 1, 0xffffffff, 0, 0}};
    RhwVertex ccw[3] = {cw[0], cw[2], cw[1]};
    // Clip-space y grows upward, so (−1, 1), (1, 1), (−1, −1) land top-left, top-right,
    // bottom-left on screen and wind clockwise, like cw.
    LitVertex tcw[3] = {{-1, 1, 0.5f, 0, 0, -1, 0xffffffff}, {1, 1, 0.5f, 0, 0, -1, 0xffffffff},
        {-1, -1, 0.5f, 0, 0, -1, 0xffffffff}};
    LitVertex tccw[3] = {tcw[0], tcw[2], tcw[1]};
    struct Case
    {
        DWORD cull;
        bool clockwise;
        bool transformed;
        bool drawn;
    } cases[] = {
        {D3DCULL_NONE, true, false, true}, {D3DCULL_NONE, false, false, true},
        {D3DCULL_CCW, true, false, true}, {D3DCULL_CCW, false, false, false},
        {D3DCULL_CW, true, false, false}, {D3DCULL_CW, false, false, true},
        {D3DCULL_CCW, true, true, true}, {D3DCULL_CCW, false, true, false},
        {D3DCULL_CW, true, true, false}, {D3DCULL_CW, false, true, true},
    };
    // CCW culls counter-clockwise triangles and CW culls clockwise ones, judged by screen winding
    // for both vertex kinds. Pixel (4, 4) lies inside every triangle drawn.
    for (const Case& c : cases)
    {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        m_Device->SetRenderState(D3DRS_CULLMODE, c.cull);
        if (c.transformed)
        {
            m_Device->SetVertexShader(LitFvf);
            m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.clockwise ? tcw : tccw, sizeof(LitVertex));
        }
        else
        {
            m_Device->SetVertexShader(RhwFvf);
            m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.clockwise ? cw : ccw, sizeof(RhwVertex));
        }
        EXPECT_EQ(Pixel(4, 4) == 0xffffffffu, c.drawn)
            << "cull " << c.cull << (c.clockwise ? " cw" : " ccw") << (c.transformed ? " transformed" : "");
    }
}

TEST_F(D3D8Draw, AlphaTestComparesWithTheReference)
{
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    struct Case
    {
        DWORD func, ref;
        bool drawn;
    } cases[] = {
        {D3DCMP_GREATER, 0x7f, true}, {D3DCMP_GREATER, 0x80, false}, {D3DCMP_GREATEREQUAL, 0x80, true},
        {D3DCMP_EQUAL, 0x80, true}, {D3DCMP_EQUAL, 0x81, false}, {D3DCMP_LESS, 0x80, false},
        {D3DCMP_LESSEQUAL, 0x80, true}, {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_NEVER, 0, false},
        {D3DCMP_ALWAYS, 0xff, true},
    };
    // The diffuse alpha is 0x80. So GREATER passes for reference 0x7f but not for 0x80, EQUAL
    // passes only at 0x80, and NOTEQUAL fails at 0x80.
    for (const Case& c : cases)
    {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        m_Device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        m_Device->SetRenderState(D3DRS_ALPHAREF, c.ref);
        FullRect(0x80ffffff);
        EXPECT_EQ(Pixel(3, 3) == 0xffffffffu, c.drawn) << "func " << c.func << " ref " << c.ref;
    }
}

TEST_F(D3D8Draw, FogModesBlendTowardsTheFogColour)
{
    m_Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_FOGCOLOR, 0xffff0000);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct Case
    {
        DWORD vertexMode, tableMode;
        BOOL range;
        float start, end, density, z, x;
        DWORD expected;
    } cases[] = {
        {D3DFOG_LINEAR, D3DFOG_NONE, FALSE, 0.f, 1.f, 1.f, 0.25f, 0.f, Rgb(64, 0, 191)},
        {D3DFOG_EXP, D3DFOG_NONE, FALSE, 0.f, 1.f, 2.f, 0.5f, 0.f, Rgb(161, 0, 94)},
        {D3DFOG_EXP2, D3DFOG_NONE, FALSE, 0.f, 1.f, 1.f, 0.5f, 0.f, Rgb(56, 0, 199)},
        {D3DFOG_NONE, D3DFOG_LINEAR, FALSE, 0.f, 1.f, 1.f, 0.25f, 0.f, Rgb(64, 0, 191)},
        {D3DFOG_NONE, D3DFOG_EXP, FALSE, 0.f, 1.f, 2.f, 0.5f, 0.f, Rgb(161, 0, 94)},
        {D3DFOG_LINEAR, D3DFOG_EXP, FALSE, 0.f, 1.f, 2.f, 0.5f, 0.f, Rgb(161, 0, 94)}, // table mode wins
        {D3DFOG_LINEAR, D3DFOG_NONE, TRUE, 0.f, 2.f, 1.f, 0.5f, 0.5f, Rgb(90, 0, 165)},
    };
    // Every transform is the identity, so eye depth equals z. LINEAR from 0 to 1 at z 0.25 gives
    // factor 0.75: blue ≈ 191, and red takes the fog's 0.25 ≈ 64. EXP with density 2 at z 0.5
    // gives e^−1 ≈ 0.37, so blue 94. EXP2 with density 1 gives e^−0.25 ≈ 0.78, so blue 199.
    for (const Case& c : cases)
    {
        m_Device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
        m_Device->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
        // Range fog uses distance, not depth. At eye x 0.5 and z 0.5 the distance is ≈ 0.707, so
        // with end 2 the factor is (2 − 0.707)/2 ≈ 0.65: blue 165 and red 90.
        m_Device->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
        m_Device->SetRenderState(D3DRS_FOGSTART, FloatBits(c.start));
        m_Device->SetRenderState(D3DRS_FOGEND, FloatBits(c.end));
        m_Device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(c.density));
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        LitQuad(m_Device, c.z, 0, 0, -1, 0xff0000ff, c.x - 0.1f, -0.1f, c.x + 0.1f, 0.1f);
        // Clip x maps to pixel column (x + 1)/2 × Width, which is the centre of the small quad;
        // the row is the middle one.
        int px = (int)((c.x + 1.f) * 0.5f * Width);
        EXPECT_TRUE(ColorNear(Pixel(px, Height / 2), c.expected, 6))
            << "vertex " << c.vertexMode << " table " << c.tableMode << " range " << c.range;
    }
    // Pretransformed vertices with no fog mode take the fog factor from the specular alpha.
    struct Spec
    {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    } v[4] = {{0, 0, 0.5f, 1, 0xff0000ff, 0x40000000}, {32, 0, 0.5f, 1, 0xff0000ff, 0x40000000},
        {0, 32, 0.5f, 1, 0xff0000ff, 0x40000000}, {32, 32, 0.5f, 1, 0xff0000ff, 0x40000000}};
    m_Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    m_Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    m_Device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Spec));
    // With no fog mode, the specular alpha 0x40 ≈ 0.25 is the fog factor. Blue becomes 0.25×255 ≈
    // 64, and red 191 comes from the fog colour.
    EXPECT_TRUE(ColorNear(Pixel(5, 5), Rgb(191, 0, 64)));
}

TEST_F(D3D8Draw, LightingOfDirectionalPointAndSpotLights)
{
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The diffuse comes from the white material, so the vertex green plays no part.
    m_Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct Case
    {
        D3DLIGHTTYPE type;
        D3DVECTOR position, direction;
        float range, att0, att1, theta, phi;
        D3DCOLORVALUE lightDiffuse;
        DWORD ambient;
        D3DCOLORVALUE emissive;
        DWORD expected;
    } cases[] = {
        {D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0, 1}, 0, 0, 0, 0, 0, {0.5f, 0.25f, 1, 1}, 0, {0, 0, 0, 0},
            Rgb(128, 64, 255)},
        {D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0.8660254f, 0.5f}, 0, 0, 0, 0, 0, {1, 1, 1, 1}, 0, {0, 0, 0, 0},
            Rgb(128, 128, 128)},
        {D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0, -1}, 0, 0, 0, 0, 0, {1, 1, 1, 1}, 0, {0, 0, 0, 0}, Rgb(0, 0, 0)},
        {D3DLIGHT_POINT, {0, 0, -1}, {0, 0, 0}, 10, 0, 1, 0, 0, {1, 1, 1, 1}, 0, {0, 0, 0, 0}, Rgb(170, 170, 170)},
        {D3DLIGHT_POINT, {0, 0, -1}, {0, 0, 0}, 1, 1, 0, 0, 0, {1, 1, 1, 1}, 0, {0, 0, 0, 0}, Rgb(0, 0, 0)},
        {D3DLIGHT_POINT, {0, 0, -1}, {0, 0, 0}, 3.4e38f, 1, 0, 0, 0, {1, 1, 1, 1}, 0, {0, 0, 0, 0},
            Rgb(255, 255, 255)},
        {D3DLIGHT_SPOT, {0, 0, -1}, {0, 0, 1}, 10, 1, 0, 0.2f, 0.4f, {1, 1, 1, 1}, 0, {0, 0, 0, 0},
            Rgb(255, 255, 255)},
        {D3DLIGHT_SPOT, {0, 0, -1}, {0, 1, 0}, 10, 1, 0, 0.2f, 0.4f, {1, 1, 1, 1}, 0, {0, 0, 0, 0}, Rgb(0, 0, 0)},
        {D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0, -1}, 0, 0, 0, 0, 0, {1, 1, 1, 1}, 0xff404040, {0.25f, 0, 0, 0},
            Rgb(128, 64, 64)},
    };
    // The normal faces the viewer along −z, and the vertex sits at z 0.5. A directional light
    // along +z meets it head on, giving its full diffuse (0.5, 0.25, 1) → (128, 64, 255). Tilted
    // by 60°, it gives cos 60° = 0.5 → 128, and pointing back it gives 0. The point light at z −1
    // is 1.5 away, so 1/(0 + 1×1.5) ≈ 0.67 → 170, and a range of 1 leaves the vertex unlit.
    for (const Case& c : cases)
    {
        D3DMATERIAL8 material = {};
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        material.Emissive = c.emissive;
        m_Device->SetMaterial(&material);
        // The last case gets light only from ambient 0x40 and emissive 0.25 red: red 64 + 64 =
        // 128, green and blue 64.
        m_Device->SetRenderState(D3DRS_AMBIENT, c.ambient);
        D3DLIGHT8 light = {};
        light.Type = c.type;
        light.Diffuse = c.lightDiffuse;
        light.Position = c.position;
        light.Direction = c.direction;
        light.Range = c.range;
        light.Attenuation0 = c.att0;
        light.Attenuation1 = c.att1;
        light.Theta = c.theta;
        // The spot on its own axis lights fully. Aimed along +y, the vertex lies 90° off the axis,
        // past Phi, so it is unlit.
        light.Phi = c.phi;
        light.Falloff = 1.f;
        // A refused light ends the test, since the later checks would be meaningless.
        ASSERT_EQ(m_Device->SetLight(0, &light), D3D_OK);
        m_Device->LightEnable(0, TRUE);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        // Lighting is per vertex: a small quad keeps its corners at the centre's values.
        LitQuad(m_Device, 0.5f, 0, 0, -1, 0xff00ff00, -0.05f, -0.05f, 0.05f, 0.05f);
        EXPECT_TRUE(ColorNear(Pixel(16, 16), c.expected, 4)) << "light type " << c.type;
    }
}

TEST_F(D3D8Draw, MaterialSourcesSpecularAndDisabledLights)
{
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    m_Device->SetLight(0, &light);
    m_Device->LightEnable(0, TRUE);
    D3DMATERIAL8 material = {};
    material.Diffuse = {1, 0, 0, 1};
    material.Specular = {0, 0, 1, 1};
    material.Power = 8.f;
    m_Device->SetMaterial(&material);
    struct Case
    {
        DWORD diffuseSource;
        BOOL colorVertex, specular, lightOn;
        DWORD expected;
    } cases[] = {
        {D3DMCS_COLOR1, TRUE, FALSE, TRUE, Rgb(0, 255, 0)},   // the vertex colour
        {D3DMCS_COLOR1, FALSE, FALSE, TRUE, Rgb(255, 0, 0)},  // colour vertex off: the material
        {D3DMCS_MATERIAL, TRUE, FALSE, TRUE, Rgb(255, 0, 0)},
        {D3DMCS_MATERIAL, TRUE, TRUE, TRUE, Rgb(255, 0, 255)}, // specular highlight added
        {D3DMCS_MATERIAL, TRUE, TRUE, FALSE, Rgb(0, 0, 0)},    // no light enabled
    };
    // With COLORVERTEX on and source COLOR1, the vertex green is the diffuse; with COLORVERTEX
    // off, the red material is used instead. With normal, light and view aligned, the blue
    // specular adds in full. With light 0 off, the result is black.
    for (const Case& c : cases)
    {
        m_Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
        m_Device->SetRenderState(D3DRS_COLORVERTEX, c.colorVertex);
        m_Device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        m_Device->LightEnable(0, c.lightOn);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        LitQuad(m_Device, 0.5f, 0, 0, -1, 0xff00ff00, -0.05f, -0.05f, 0.05f, 0.05f);
        EXPECT_TRUE(ColorNear(Pixel(16, 16), c.expected, 6)) << "source " << c.diffuseSource << " spec "
                                                              << c.specular;
    }
    // Unnormalised normals light brighter unless normalisation is on.
    m_Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    material.Diffuse = {0.25f, 0.25f, 0.25f, 1};
    m_Device->SetMaterial(&material);
    m_Device->LightEnable(0, TRUE);
    // A normal of length 2 doubles N·L, so 0.25 × 2 = 0.5 → 128. NORMALIZENORMALS brings it back
    // to 0.25 → 64.
    LitQuad(m_Device, 0.5f, 0, 0, -2, 0);
    EXPECT_TRUE(ColorNear(Pixel(16, 16), Rgb(128, 128, 128), 4));
    m_Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    LitQuad(m_Device, 0.5f, 0, 0, -2, 0);
    EXPECT_TRUE(ColorNear(Pixel(16, 16), Rgb(64, 64, 64), 4));
}

TEST_F(D3D8Draw, FlatShadingTakesTheFirstVertex)
{
    RhwVertex v[3] = {{0, 0, 0.5f, 1, 0xffff0000, 0, 0}, {32, 0, 0.5f, 1, 0xff00ff00, 0, 0},
        {0, 32, 0.5f, 1, 0xff0000ff, 0, 0}};
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetVertexShader(RhwFvf);
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex));
    // Flat shading gives every pixel the first vertex's red, even right next to the green and blue
    // vertices.
    EXPECT_EQ(Pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(Pixel(28, 1), 0xffff0000u);
    EXPECT_EQ(Pixel(1, 28), 0xffff0000u);
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex));
    // With Gouraud shading, the pixel near the green vertex has green above 0xc0, and the pixel
    // near the blue vertex has blue above 0xc0.
    EXPECT_GT(Pixel(28, 1) & 0xff00, 0xc000u);
    EXPECT_GT(Pixel(1, 28) & 0xff, 0xc0u);
}

TEST_F(D3D8Draw, ColourWriteMaskAndWireframe)
{
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
    FullRect(0xffffffff);
    // Only red and blue are written over black, so white leaves (255, 0, 255).
    EXPECT_EQ(Pixel(3, 3), 0xffff00ffu);
    m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // Wireframe draws only the edges. The interior pixel (10, 12) stays black, while column 4, the
    // left edge, is white.
    Rect(4.f, 4.f, 28.f, 28.f, 0xffffffff);
    EXPECT_EQ(Pixel(10, 12), 0xff000000u);
    EXPECT_EQ(Pixel(4, 12), 0xffffffffu);
}

// Position, normal and one 2D coordinate set, matching D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1.
struct TexVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Two texels, left red and right green, shown by stage 0 with clamped coordinates.
IDirect3DTexture8* SelectRedGreenTexture(IDirect3DDevice8* device)
{
    // On failure it returns null and leaves device state untouched. On success the caller owns the
    // reference and must unbind stage 0 before releasing it.
    IDirect3DTexture8* texture = nullptr;
    if (device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) != D3D_OK)
    {
        return nullptr;
    }
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Texel 0 is red and texel 1 green. With the default point filter, u below 0.5 samples red and
    // u above it samples green.
    static_cast<DWORD*>(locked.pBits)[0] = 0xffff0000;
    static_cast<DWORD*>(locked.pBits)[1] = 0xff00ff00;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Clamping keeps a coordinate of 1 or beyond on the green edge texel.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    return texture;
}

TEST_F(D3D8Draw, TextureCoordinateGenerationAndTransforms)
{
    IDirect3DTexture8* texture = SelectRedGreenTexture(m_Device);
    ASSERT_NE(texture, nullptr);
    D3DMATRIX shift = Identity(); // two-element coordinates: the translation sits in the third row
    shift._31 = 0.5f;
    D3DMATRIX half = Identity(); // generated three-element coordinates: the translation sits in the fourth row
    half._11 = 0.5f;
    half._41 = 0.5f;
    D3DMATRIX projected = Identity();
    projected._11 = 0.5f;
    projected._31 = 0.25f; // u' = (0.5u + 0.25) / w with w = 1 from the third element
    struct Case
    {
        DWORD index, flags;
        const D3DMATRIX* matrix;
        float u, nx;
        DWORD expected;
    } cases[] = {
        {0, D3DTTFF_DISABLE, nullptr, 0.25f, 0.f, 0xffff0000},
        {0, D3DTTFF_DISABLE, nullptr, 0.75f, 0.f, 0xff00ff00},
        {0, D3DTTFF_COUNT2, &shift, 0.25f, 0.f, 0xff00ff00},
        {D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2, &half, 0.f, 1.f, 0xff00ff00},
        {D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2, &half, 0.f, -1.f, 0xffff0000},
        {D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2, &half, 0.f, 0.f, 0xffff0000}, // x < 0 at the left
        {0, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, &projected, 0.75f, 0.f, 0xff00ff00},
        {0, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, &projected, 0.25f, 0.f, 0xffff0000},
    };
    // COUNT2 with shift takes (u, v, 1), so u' = 0.25 + 0.5 = 0.75, green. The normal (nx, ny, nz,
    // 1) through half gives u' = 0.5nx + 0.5: nx 1 → 1, green; nx −1 → 0, red. Position x ≈ −0.5
    // gives 0.25, red. The projected cases give (0.5u + 0.25)/1: 0.75 → 0.625, green; 0.25 →
    // 0.375, red.
    for (const Case& c : cases)
    {
        m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.index);
        m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        // With DISABLE the matrix goes unused. A case with no matrix still sets shift, so every
        // case calls SetTransform alike.
        m_Device->SetTransform(D3DTS_TEXTURE0, c.matrix ? c.matrix : &shift);
        // A small quad left of centre, so the camera-space x is negative.
        TexVertex v[4] = {{-0.6f, 0.2f, 0.5f, c.nx, 0, -1, c.u, 0.5f}, {-0.4f, 0.2f, 0.5f, c.nx, 0, -1, c.u, 0.5f},
            {-0.6f, -0.2f, 0.5f, c.nx, 0, -1, c.u, 0.5f}, {-0.4f, -0.2f, 0.5f, c.nx, 0, -1, c.u, 0.5f}};
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex));
        EXPECT_EQ(Pixel(8, 16), c.expected) << "index " << c.index << " flags " << c.flags << " u " << c.u;
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

// A program keeps the values it was given: an upload after a state change sends only the uniforms
// whose values differ, and a value set back is sent again.
TEST_F(D3D8Draw, UploadsSendOnlyTheValuesThatChanged)
{
    IDirect3DTexture8* texture = SelectRedGreenTexture(m_Device);
    ASSERT_NE(texture, nullptr);
    m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    D3DMATRIX identity = Identity();
    D3DMATRIX shift = Identity();
    shift._31 = 0.5f;
    D3DVIEWPORT8 viewport;
    m_Device->GetViewport(&viewport);
    // Sums the counted calls of every GL entry whose name starts with glUniform or
    // glProgramUniform. D3D8GL_GLEntryName returns null past the last entry, which ends the loop.
    auto uniformCalls = [] {
        unsigned long long calls = 0;
        for (int i = 0; const char* name = D3D8GL_GLEntryName(i); ++i)
        {
            if (!strncmp(name, "glUniform", 9) || !strncmp(name, "glProgramUniform", 16))
            {
                calls += D3D8GL_GLCalls(name);
            }
        }
        return calls;
    };
    struct Step
    {
        const char* what;
        const D3DMATRIX* texture; // null: the viewport set again instead
        DWORD expected;
        unsigned long long calls;
    } steps[] = {
        {"a shift", &shift, 0xff00ff00, ~0ull}, // the first upload sends whatever the program reads
        {"the same shift", &shift, 0xff00ff00, 0},
        {"the same viewport", nullptr, 0xff00ff00, 0},
        {"no shift", &identity, 0xffff0000, 1},
        {"the shift back", &shift, 0xff00ff00, 1},
    };
    // The first upload is not checked (~0ull). Setting the same matrix or the same viewport again
    // sends nothing. The identity sends one call for the changed matrix, and the shift again sends
    // one more, because the program last held the identity.
    for (const Step& step : steps)
    {
        if (step.texture)
        {
            m_Device->SetTransform(D3DTS_TEXTURE0, step.texture);
        }
        else
        {
            m_Device->SetViewport(&viewport);
        }
        TexVertex v[4] = {{-0.6f, 0.2f, 0.5f, 0, 0, -1, 0.25f, 0.5f}, {-0.4f, 0.2f, 0.5f, 0, 0, -1, 0.25f, 0.5f},
            {-0.6f, -0.2f, 0.5f, 0, 0, -1, 0.25f, 0.5f}, {-0.4f, -0.2f, 0.5f, 0, 0, -1, 0.25f, 0.5f}};
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        // Counting starts after the clear, so only the draw's uploads fall in the difference.
        unsigned long long calls = uniformCalls();
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex));
        EXPECT_EQ(Pixel(8, 16), step.expected) << step.what;
        // Counts are checked only in builds that count GL calls; other builds check the colours
        // alone.
        if (D3D8GL_CountsGLCalls() && step.calls != ~0ull)
        {
            EXPECT_EQ(uniformCalls() - calls, step.calls) << step.what;
        }
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3D8Draw, CubeTexturesSampleTheFaceOfTheNormal)
{
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(m_Device->CreateCubeTexture(2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    const DWORD colors[6] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff};
    for (int face = 0; face < 6; ++face)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect((D3DCUBEMAP_FACES)face, 0, &locked, nullptr, 0), D3D_OK);
        for (int i = 0; i < 4; ++i)
        {
            // X8 reads alpha as full, so each face samples as colors[face] with alpha 0xff.
            static_cast<DWORD*>(locked.pBits)[i] = colors[face] & 0x00ffffff; // alpha ignored by X8
        }
        cube->UnlockRect((D3DCUBEMAP_FACES)face, 0);
    }
    m_Device->SetTexture(0, cube);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    struct Case
    {
        float nx, ny, nz;
        int face;
    } cases[] = {{1, 0, 0, 0}, {-1, 0, 0, 1}, {0, 1, 0, 2}, {0, -1, 0, 3}, {0, 0, 1, 4}, {0, 0, -1, 5}};
    // Faces are numbered +X, −X, +Y, −Y, +Z, −Z, and the normal's largest component picks one. For
    // example, (0, −1, 0) reads face 3, yellow.
    for (const Case& c : cases)
    {
        m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
        TexVertex v[4] = {{-1, 1, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {1, 1, 0.5f, c.nx, c.ny, c.nz, 0, 0},
            {-1, -1, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {1, -1, 0.5f, c.nx, c.ny, c.nz, 0, 0}};
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex));
        EXPECT_EQ(Pixel(16, 16), colors[c.face]) << "face " << c.face;
    }
    m_Device->SetTexture(0, nullptr);
    cube->Release();
}

TEST_F(D3D8Draw, ClipPlanesAreInWorldSpace)
{
    D3DMATRIX view = Identity();
    view._41 = -0.5f; // world x = 0 appears at eye x = -0.5, pixel column 8
    m_Device->SetTransform(D3DTS_VIEW, &view);
    float plane[4] = {1.f, 0.f, 0.f, 0.f}; // keeps world x >= 0
    m_Device->SetClipPlane(0, plane);
    // The plane keeps world x ≥ 0. The view moves world x 0 to eye x −0.5, so the kept part starts
    // at column 8: pixel 6 is clipped and pixel 10 drawn.
    m_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
    // The quad spans world x −1 to 2, which is eye x −1.5 to 1.5, so it covers every column before
    // clipping.
    LitQuad(m_Device, 0.5f, 0, 0, -1, 0xffffffff, -1.f, -1.f, 2.f, 1.f);
    EXPECT_EQ(Pixel(6, 16), 0xff000000u);
    EXPECT_EQ(Pixel(10, 16), 0xffffffffu);
    m_Device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    LitQuad(m_Device, 0.5f, 0, 0, -1, 0xffffffff, -1.f, -1.f, 2.f, 1.f);
    // With the plane off, the left part is drawn again.
    EXPECT_EQ(Pixel(6, 16), 0xffffffffu);
}

TEST_F(D3D8Draw, PointSizeAndSprites)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    DWORD* texels = static_cast<DWORD*>(locked.pBits);
    texels[0] = 0xffff0000; // top-left
    texels[1] = 0xff00ff00;
    // Pitch is in bytes, so Pitch / 4 DWORDs is the start of row 1: texel (0, 1) is blue and (1,
    // 1) white.
    texels[locked.Pitch / 4] = 0xff0000ff;
    texels[locked.Pitch / 4 + 1] = 0xffffffff;
    texture->UnlockRect(0);
    RhwVertex point = {16.f, 16.f, 0.5f, 1.f, 0xffffffff, 0.f, 0.f};
    m_Device->SetVertexShader(RhwFvf);
    m_Device->SetRenderState(D3DRS_POINTSIZE, FloatBits(8.f));
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    // An 8-pixel point centred at (16, 16) covers roughly columns and rows 12 to 19, so (13, 13)
    // is inside and (10, 10) outside. Stage 0 multiplies the missing texture's white by the white
    // diffuse.
    m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
    EXPECT_EQ(Pixel(13, 13), 0xffffffffu);
    EXPECT_EQ(Pixel(10, 10), 0xff000000u);
    m_Device->SetTexture(0, texture);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    // As a sprite, the texture spans the point with texel (0, 0) at its top-left: (13, 13) reads
    // red, (18, 13) green and (13, 18) blue.
    m_Device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point));
    EXPECT_EQ(Pixel(13, 13), 0xffff0000u);
    EXPECT_EQ(Pixel(18, 13), 0xff00ff00u);
    EXPECT_EQ(Pixel(13, 18), 0xff0000ffu);
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}
// A clear writes every channel, depth and stencil bit whatever the masks say; the masks the states
// ask for hold again for the draws after it.
TEST_F(D3D8Draw, ClearsLeaveTheWriteMasksOfTheStates)
{
    m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // Stencil writes reach only bit 0.
    m_Device->SetRenderState(D3DRS_STENCILWRITEMASK, 0x01);
    // Round two's clear runs under the masks round one set back: red only, no depth writes,
    // stencil mask 1. A clear that honoured them would keep round one's green channel, and the
    // first check would fail.
    for (int round = 0; round < 2; ++round)
    {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff000000, 1.f, 0);
        FullRect(0xffffffff, 0.2f); // red only; no depth written; stencil 0 -> 1 through mask 1
        FullRect(0xffffffff, 0.2f); // stencil 1 -> 2 & 1 = 0
        EXPECT_EQ(Pixel(5, 5), 0xffff0000u) << "round " << round;
        m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
        m_Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        m_Device->SetRenderState(D3DRS_STENCILREF, 0);
        FullRect(0xff00ff00, 0.5f); // passes depth (nothing written) and stencil (back at 0)
        EXPECT_EQ(Pixel(5, 5), 0xff00ff00u) << "round " << round;
        // The masked states are put back for the next round's clear.
        m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
        m_Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        m_Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    }
}

// A draw sends GL only the states that changed since the last one: a texture stage's sampler only
// when that stage's own sampler states changed, each raster switch only when its value did. Counted
// in the builds whose layer counts its GL calls.
TEST_F(D3D8Draw, DrawsSendOnlyTheStatesThatChanged)
{
    if (!D3D8GL_CountsGLCalls())
    {
        GTEST_SKIP() << "this build of the layer does not count its GL calls";
    }
    IDirect3DTexture8* texture = SolidTexture(0xff4080c0);
    m_Device->SetTexture(0, texture);
    m_Device->SetTexture(1, texture);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_Device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // A first draw with the full setup keeps the one-off state sends out of the counts.
    FullRect(0xffffffff);
    const char* samplerCalls[] = {"glSamplerParameteri", "glSamplerParameterf", "glSamplerParameterfv"};
    const char* rasterCalls[] = {"glEnable", "glDisable", "glBlendFunc", "glBlendEquation", "glDepthFunc",
        "glDepthMask", "glColorMask", "glCullFace", "glPolygonMode", "glStencilFunc", "glStencilOp", "glStencilMask",
        "glPolygonOffset"};
    // Sums D3D8GL_GLCalls over the first n of the given names.
    auto count = [](const char* const* names, size_t n) {
        unsigned long long calls = 0;
        for (size_t i = 0; i < n; ++i)
        {
            calls += D3D8GL_GLCalls(names[i]);
        }
        return calls;
    };
    struct Step
    {
        const char* what;
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE stageState; // 0: a render state instead
        D3DRENDERSTATETYPE renderState;
        DWORD value;
        unsigned long long samplerCalls, rasterCalls;
    } steps[] = {
        {"a colour operation", 1, D3DTSS_COLOROP, D3DRS_FORCE_DWORD, D3DTOP_ADD, 0, 0},
        {"a texture factor", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_TEXTUREFACTOR, 0xff102030, 0, 0},
        {"stage 1's address mode", 1, D3DTSS_ADDRESSU, D3DRS_FORCE_DWORD, D3DTADDRESS_CLAMP, 1, 0},
        {"stage 0's filter", 0, D3DTSS_MAGFILTER, D3DRS_FORCE_DWORD, D3DTEXF_LINEAR, 1, 0},
        {"blending on", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_ALPHABLENDENABLE, TRUE, 0, 3},
        {"the same blending again", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_ALPHABLENDENABLE, TRUE, 0, 0},
        {"culling on", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_CULLMODE, D3DCULL_CCW, 0, 2},
        {"the other culling", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_CULLMODE, D3DCULL_CW, 0, 1},
        {"depth writes off", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_ZWRITEENABLE, FALSE, 0, 1},
        {"a clip plane", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_CLIPPLANEENABLE, 1, 0, 0}, // none for pretransformed
        {"blending off", 0, (D3DTEXTURESTAGESTATETYPE)0, D3DRS_ALPHABLENDENABLE, FALSE, 0, 1},
    };
    // A step with stageState 0 sets a render state instead, and D3DRS_FORCE_DWORD fills the unused
    // field. Each count is the difference across one full-target Rect. Stage and factor changes
    // send no sampler or raster calls, and each sampler state sends one sampler call. Blending on
    // sends three raster calls; culling sends two when switched on and one when flipped.
    for (const Step& step : steps)
    {
        if (step.stageState)
        {
            m_Device->SetTextureStageState(step.stage, step.stageState, step.value);
        }
        else
        {
            m_Device->SetRenderState(step.renderState, step.value);
        }
        unsigned long long sampler = count(samplerCalls, 3), raster = count(rasterCalls, 13);
        // Rect draws pretransformed vertices, so the clip-plane step expects no raster calls.
        Rect(0.f, 0.f, (float)Width, (float)Height, 0xffffffff);
        EXPECT_EQ(count(samplerCalls, 3) - sampler, step.samplerCalls) << step.what;
        EXPECT_EQ(count(rasterCalls, 13) - raster, step.rasterCalls) << step.what;
    }
    m_Device->SetTexture(0, nullptr);
    m_Device->SetTexture(1, nullptr);
    texture->Release();
}

// Keys that differ only in arguments their operation does not read make the same code, so they
// share one program; an operation that reads them makes another.
TEST_F(D3D8Draw, StatesTheCodeIgnoresShareOneProgram)
{
    IDirect3DTexture8* texture = SolidTexture(0xff4080c0); // (64, 128, 192)
    m_Device->SetTexture(0, texture);
    m_Device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xff808080);
    // SELECTARG1 reads only arg1, so arg2's value cannot change the pixel.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    struct Step
    {
        const char* what;
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
        unsigned long long links;
        DWORD expected;
    } steps[] = {
        {"a second argument selection ignores", D3DTSS_COLORARG2, D3DTA_TFACTOR, 0, Rgb(64, 128, 192)},
        {"an alpha argument it ignores", D3DTSS_ALPHAARG2, D3DTA_TFACTOR, 0, Rgb(64, 128, 192)},
        {"an operation that reads it", D3DTSS_COLOROP, D3DTOP_MODULATE, 1, Rgb(32, 64, 96)},
        {"back to the selection", D3DTSS_COLOROP, D3DTOP_SELECTARG1, 0, Rgb(64, 128, 192)},
        {"the first second argument again", D3DTSS_COLORARG2, D3DTA_DIFFUSE, 0, Rgb(64, 128, 192)},
    };
    FullRect(0xffffffff);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), Rgb(64, 128, 192)));
    // Links are counted across one draw. Arguments the operation ignores reuse the program, and so
    // does alpha arg2 under stage 0's default alpha SELECTARG1. MODULATE reads the factor 128 and
    // links once, giving 64×128/255 ≈ 32, then 64 and 96. Going back to the selection and to the
    // first arg2 reuses programs already linked.
    for (const Step& step : steps)
    {
        m_Device->SetTextureStageState(0, step.state, step.value);
        unsigned long long links = D3D8GL_GLCalls("glLinkProgram");
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        FullRect(0xffffffff);
        EXPECT_TRUE(ColorNear(Pixel(8, 8), step.expected)) << step.what;
        if (D3D8GL_CountsGLCalls())
        {
            EXPECT_EQ(D3D8GL_GLCalls("glLinkProgram") - links, step.links) << step.what;
        }
    }
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

// Keys whose vertex code or fragment code is the same share that stage's program: a change of one
// stage compiles that stage alone, and a new pair of stages made before compiles nothing. The
// vertex code of untransformed vertices is shared by stages of other coordinate sets and
// transforms.
TEST_F(D3D8Draw, ProgramsShareTheStageTheirCodeHasInCommon)
{
    IDirect3DTexture8* texture = SolidTexture(0xff4080c0); // (64, 128, 192)
    m_Device->SetTexture(0, texture);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // The same rectangle as untransformed vertices, covering the target.
    struct Vertex
    {
        float x, y, z;
        D3DCOLOR diffuse;
        float u, v;
    };
    // Draws a grey rectangle covering the target in one of two forms. Pretransformed, its
    // positions are in pixels; untransformed, they run from −1 to 1 in clip space. Both give the
    // same pixels.
    auto draw = [&](bool transformed) {
        const D3DCOLOR gray = 0xff808080;
        if (transformed)
        {
            RhwVertex v[4] = {{0.f, 0.f, 0.5f, 1.f, gray, 0.f, 0.f}, {(float)Width, 0.f, 0.5f, 1.f, gray, 1.f, 0.f},
                {0.f, (float)Height, 0.5f, 1.f, gray, 0.f, 1.f},
                {(float)Width, (float)Height, 0.5f, 1.f, gray, 1.f, 1.f}};
            m_Device->SetVertexShader(RhwFvf);
            EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
        }
        else
        {
            Vertex v[4] = {{-1.f, 1.f, 0.5f, gray, 0.f, 0.f}, {1.f, 1.f, 0.5f, gray, 1.f, 0.f},
                {-1.f, -1.f, 0.5f, gray, 0.f, 1.f}, {1.f, -1.f, 0.5f, gray, 1.f, 1.f}};
            m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
            EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(v[0])), D3D_OK);
        }
    };
    struct Step
    {
        const char* what;
        DWORD op;
        bool transformed;
        DWORD index, flags;
        unsigned long long compiles, links;
        DWORD expected;
    } steps[] = {
        {"the first pair", D3DTOP_SELECTARG1, true, 0, D3DTTFF_DISABLE, 2, 2, Rgb(64, 128, 192)},
        {"new fragment code", D3DTOP_MODULATE, true, 0, D3DTTFF_DISABLE, 1, 1, Rgb(32, 64, 96)},
        {"new vertex code", D3DTOP_MODULATE, false, 0, D3DTTFF_DISABLE, 1, 1, Rgb(32, 64, 96)},
        {"a new pair of both made before", D3DTOP_SELECTARG1, false, 0, D3DTTFF_DISABLE, 0, 0, Rgb(64, 128, 192)},
        {"another coordinate set", D3DTOP_SELECTARG1, false, 1, D3DTTFF_DISABLE, 0, 0, Rgb(64, 128, 192)},
        {"a coordinate transform", D3DTOP_SELECTARG1, false, 0, D3DTTFF_COUNT2, 0, 0, Rgb(64, 128, 192)},
        {"the first pair again", D3DTOP_SELECTARG1, true, 0, D3DTTFF_DISABLE, 0, 0, Rgb(64, 128, 192)},
    };
    // Each new stage's code costs one compile and one link, so the first pair costs two of each.
    // Changing only the operation, or only the vertex kind, costs one of each. A pairing of two
    // codes already built costs none.
    for (const Step& step : steps)
    {
        m_Device->SetTextureStageState(0, D3DTSS_COLOROP, step.op);
        m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, step.index);
        m_Device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, step.flags);
        unsigned long long compiles = D3D8GL_GLCalls("glCompileShader");
        unsigned long long links = D3D8GL_GLCalls("glLinkProgram");
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        draw(step.transformed);
        // Two pixels in opposite quarters confirm that the rectangle covers the target. MODULATE
        // with grey 128 halves the texture to (32, 64, 96).
        EXPECT_TRUE(ColorNear(Pixel(8, 8), step.expected)) << step.what;
        EXPECT_TRUE(ColorNear(Pixel(24, 24), step.expected)) << step.what;
        if (D3D8GL_CountsGLCalls())
        {
            EXPECT_EQ(D3D8GL_GLCalls("glCompileShader") - compiles, step.compiles) << step.what;
            EXPECT_EQ(D3D8GL_GLCalls("glLinkProgram") - links, step.links) << step.what;
        }
    }
    // Coordinate set 0 is restored, since one step left the stage reading set 1.
    m_Device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace
