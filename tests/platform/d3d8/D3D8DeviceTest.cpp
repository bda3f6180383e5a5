// Device creation, clears, presentation and read-back, pixel centres and render targets.
#include "D3D8TestDevice.h"

#include <windows.h>

namespace
{
using D3D8Device = D3D8TestDevice;

// Pixels just inside and just outside each edge are checked. The first clear fills the whole
// target, because the viewport is still the default one. The red clear fills only the viewport, x
// 8 to 15 and y 4 to 11. The green rectangle {0, 0, 10, 6} is cut to that viewport, which leaves
// green only at x 8 to 9, y 4 to 5. Right and bottom rectangle edges are exclusive, so (10, 5) and
// (8, 6) stay red.
TEST_F(D3D8Device, ClearFillsTheViewportOnlyAndRectsInsideIt)
{
    ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff102030, 1.f, 0), D3D_OK);
    D3DVIEWPORT8 vp = {8, 4, 8, 8, 0.f, 1.f};
    ASSERT_EQ(m_Device->SetViewport(&vp), D3D_OK);
    ASSERT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.f, 0), D3D_OK);
    D3DRECT rect = {0, 0, 10, 6};
    ASSERT_EQ(m_Device->Clear(1, &rect, D3DCLEAR_TARGET, 0xff00ff00, 1.f, 0), D3D_OK);
    struct Case
    {
        int x, y;
        DWORD color;
    } cases[] = {{0, 0, 0xff102030}, {7, 4, 0xff102030}, {8, 4, 0xff00ff00}, {9, 5, 0xff00ff00},
        {10, 5, 0xffff0000}, {8, 6, 0xffff0000}, {15, 11, 0xffff0000}, {16, 11, 0xff102030}, {15, 12, 0xff102030}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Pixel(c.x, c.y), c.color) << c.x << "," << c.y;
    }
}

// Direct3D 8 puts pixel centres at whole coordinates. A centre exactly on the left or top edge is
// covered, and one on the right or bottom edge is not. For 10.4 to 12.6, the centres 11 and 12
// fall inside, while 10 and 13 fall outside.
TEST_F(D3D8Device, PretransformedRectanglesCoverPixelsWithIntegerCentres)
{
    struct Case
    {
        float x1, y1, x2, y2;
        int insideX, insideY, outsideX, outsideY;
    } cases[] = {
        {2.f, 3.f, 6.f, 7.f, 2, 3, 6, 3},   // pixel 2's centre is the left edge: covered; 6 is outside
        {2.f, 3.f, 6.f, 7.f, 5, 6, 5, 7},   // bottom edge at row 7 leaves row 7 out
        {0.f, 0.f, 1.f, 1.f, 0, 0, 1, 0},   // a one-pixel square at the top-left
        {10.4f, 0.f, 12.6f, 2.f, 11, 0, 10, 0}, // centre 10 lies left of 10.4
        {10.4f, 0.f, 12.6f, 2.f, 12, 1, 13, 1},
    };
    for (const Case& c : cases)
    {
        // Each case clears to black first, so the outside pixel reads black only if this rectangle
        // left it alone.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        Rect(c.x1, c.y1, c.x2, c.y2, 0xffffffff);
        EXPECT_EQ(Pixel(c.insideX, c.insideY), 0xffffffffu) << c.x1 << "," << c.y1;
        EXPECT_EQ(Pixel(c.outsideX, c.outsideY), 0xff000000u) << c.x1 << "," << c.y1;
    }
}

// The vertex format holds positions only, so the missing diffuse reads as opaque white. Stage 0's
// default MODULATE of texture and current, with no texture bound, also gives white.
TEST_F(D3D8Device, MissingDiffuseIsWhiteAndEmptyStageTextureIsWhite)
{
    struct Plain
    {
        float x, y, z, rhw;
    } v[4] = {{0, 0, 0.5f, 1}, {32, 0, 0.5f, 1}, {0, 32, 0.5f, 1}, {32, 32, 0.5f, 1}};
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    m_Device->SetVertexShader(D3DFVF_XYZRHW);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Plain)), D3D_OK);
    EXPECT_EQ(Pixel(5, 5), 0xffffffffu);
    // The diffuse is now an argument again. An empty stage texture samples as white, so the
    // product is the rectangle's own colour, 0xff406080.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    FullRect(0xff406080);
    EXPECT_EQ(Pixel(5, 5), 0xff406080u);
}

// Present keeps the frame, so GetFrontBuffer can copy it into a surface the size of the display
// mode. The window's pixels land at its screen position, which is why reads are offset by wx and
// wy.
TEST_F(D3D8Device, PresentKeepsTheFrameForTheFrontBufferAndTheDesktopSurface)
{
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    Rect(0.f, 0.f, 16.f, 16.f, 0xff00ff00);
    ASSERT_EQ(m_Device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(m_Device->GetDisplayMode(&mode), D3D_OK);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(m_Device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(m_Device->GetFrontBuffer(front), D3D_OK);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(m_Window, &wx, &wy);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The copy has no row padding: each row is exactly four bytes per pixel of the display width.
    EXPECT_EQ(locked.Pitch, (INT)mode.Width * 4);
    auto at = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
    };
    // Window pixel (2, 2) lies inside the green 16 by 16 square, and (20, 20) lies outside it on
    // the black clear.
    EXPECT_EQ(at(wx + 2, wy + 2), 0xff00ff00u);
    EXPECT_EQ(at(wx + 20, wy + 20), 0xff000000u);
    front->UnlockRect();
    front->Release();
}

TEST_F(D3D8Device, RenderTargetTextureIsDrawnIntoAndSampledTopRowFirst)
{
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
        D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    // GetRenderTarget and GetDepthStencilSurface each add a reference, dropped by the Release
    // calls at the end. Keeping them lets the original pair be put back after drawing into the
    // texture.
    m_Device->GetRenderTarget(&back);
    m_Device->GetDepthStencilSurface(&depth);
    // Setting a render target resets the viewport to that target's size, which the next check
    // reads as 16.
    ASSERT_EQ(m_Device->SetRenderTarget(surface, nullptr), D3D_OK);
    D3DVIEWPORT8 vp;
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 16u);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.f, 0);
    // Rows 0 to 3 of the texture become red, and rows 4 to 15 stay blue.
    Rect(0.f, 0.f, 16.f, 4.f, 0xffff0000); // the top quarter red
    ASSERT_EQ(m_Device->SetRenderTarget(back, depth), D3D_OK);
    m_Device->SetTexture(0, target);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    // Pixel (10, 2) must sample the red top rows and (10, 20) the blue lower part. This shows the
    // texture is read with its row 0 at the top of the screen, not flipped.
    FullRect(0xffffffff);
    EXPECT_EQ(Pixel(10, 2), 0xffff0000u);
    EXPECT_EQ(Pixel(10, 20), 0xff0000ffu);
    // The surface reads back the same way.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The locked surface's first DWORD is row 0, column 0, which must also be red.
    EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[0], 0xffff0000u);
    surface->UnlockRect();
    // Unbinding the texture and releasing the surface, back buffer and depth leaves the creation
    // reference as the only one, so the texture's Release returns 0.
    m_Device->SetTexture(0, nullptr);
    surface->Release();
    back->Release();
    depth->Release();
    EXPECT_EQ(target->Release(), 0u);
}

// BeginScene nests twice, and a third EndScene with no scene open still returns D3D_OK. A draw
// after that still reaches the target.
TEST_F(D3D8Device, NestedScenesAndDrawingOutsideABracketAreAccepted)
{
    EXPECT_EQ(m_Device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_Device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_Device->EndScene(), D3D_OK);
    EXPECT_EQ(m_Device->EndScene(), D3D_OK);
    EXPECT_EQ(m_Device->EndScene(), D3D_OK);
    FullRect(0xff123456);
    EXPECT_EQ(Pixel(1, 1), 0xff123456u);
}

TEST_F(D3D8Device, StencilClearWithoutStencilBitsStillClearsTheRest)
{
    IDirect3DSurface8* back = nullptr;
    IDirect3DSurface8* depth16 = nullptr;
    m_Device->GetRenderTarget(&back);
    // D16 carries no stencil bits. Even so, a clear that asks for target, depth and stencil
    // together must succeed and still fill the target green.
    ASSERT_EQ(m_Device->CreateDepthStencilSurface(Width, Height, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth16), D3D_OK);
    ASSERT_EQ(m_Device->SetRenderTarget(back, depth16), D3D_OK);
    EXPECT_EQ(m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff00ff00, 1.f, 0),
        D3D_OK);
    EXPECT_EQ(Pixel(3, 3), 0xff00ff00u);
    back->Release();
    depth16->Release();
}

TEST_F(D3D8Device, ReferenceCountsFollowDirect3D)
{
    IDirect3DTexture8* texture = nullptr;
    // A level count of 0 asks for the full chain, so sizes 8, 4, 2 and 1 make four levels.
    ASSERT_EQ(m_Device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    // GetSurfaceLevel added a reference to the texture. Creation, the level and this AddRef bring
    // the count to 3.
    EXPECT_EQ(texture->AddRef(), 3u); // one for the texture, one for the level
    texture->Release();
    m_Device->SetTexture(0, texture);
    IDirect3DBaseTexture8* bound = nullptr;
    // GetTexture hands back the bound texture with a reference of its own, released just after.
    m_Device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    bound->Release();
    m_Device->SetTexture(0, nullptr);
    // The level's Release reports the count left on its texture. That is the creation reference
    // alone, which the next Release brings to 0.
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D8Device, InvalidCallsAreRefused)
{
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    // These calls are refused in turn: a zero width, the DXT2 format, a render-target texture in
    // the managed pool, and a dynamic vertex buffer in the managed pool. Also refused are a
    // viewport reaching to x 48, an indexed draw with no indices set in this test, and render
    // state 300. Finally, the factory returns null when asked for an unknown SDK version.
    EXPECT_EQ(m_Device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT2, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
    D3DVIEWPORT8 vp = {16, 16, 32, 32, 0.f, 1.f};
    EXPECT_EQ(m_Device->SetViewport(&vp), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->SetRenderState((D3DRENDERSTATETYPE)300, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
}
} // namespace

namespace
{
using D3D8StateBlocks = D3D8TestDevice;

TEST_F(D3D8StateBlocks, AllStateBlockCapturesAndRestoresEveryGroup)
{
    IDirect3DTexture8* texture = SolidTexture(0xff00ff00);
    m_Device->SetTexture(1, texture);
    m_Device->LightEnable(0, TRUE);
    DWORD block = 0;
    // D3DSBT_ALL captures every group at once: texture 1, light 0's enable flag, render and stage
    // states, transforms, viewport and material. Everything changed below must come back on
    // ApplyStateBlock.
    ASSERT_EQ(m_Device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    D3DMATRIX world = {};
    world._11 = world._22 = world._33 = world._44 = 2.f;
    D3DVIEWPORT8 vp = {1, 2, 3, 4, 0.25f, 0.75f};
    D3DMATERIAL8 material = {};
    material.Power = 9.f;
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    m_Device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_Device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
    m_Device->SetTexture(1, nullptr);
    m_Device->SetTransform(D3DTS_WORLD, &world);
    m_Device->SetViewport(&vp);
    m_Device->SetMaterial(&material);
    m_Device->LightEnable(0, FALSE);
    // Applying the block restores each captured value. These are SRCBLEND ONE, fog off, stage 2
    // disabled, texture 1 bound, an identity world matrix, the full viewport, a zero-power
    // material and light 0 on.
    ASSERT_EQ(m_Device->ApplyStateBlock(block), D3D_OK);
    DWORD value = 0;
    m_Device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, (DWORD)D3DBLEND_ONE);
    m_Device->GetRenderState(D3DRS_FOGENABLE, &value);
    EXPECT_EQ(value, (DWORD)FALSE);
    m_Device->GetTextureStageState(2, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, (DWORD)D3DTOP_DISABLE);
    IDirect3DBaseTexture8* bound = nullptr;
    // GetTexture adds a reference, which is released just below when a texture came back.
    m_Device->GetTexture(1, &bound);
    EXPECT_EQ(bound, texture);
    if (bound)
    {
        bound->Release();
    }
    m_Device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 1.f);
    m_Device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, (DWORD)Width);
    m_Device->GetMaterial(&material);
    EXPECT_EQ(material.Power, 0.f);
    BOOL enabled = FALSE;
    EXPECT_EQ(m_Device->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    // Capturing takes the current values into the block.
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    // CaptureStateBlock overwrites the block's stored values with the current ones. Here that is
    // ZFUNC GREATER, which then wins over the LESS set after the capture.
    ASSERT_EQ(m_Device->CaptureStateBlock(block), D3D_OK);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    m_Device->ApplyStateBlock(block);
    m_Device->GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, (DWORD)D3DCMP_GREATER);
    // Unbinding stage 1 leaves the block as the texture's only other holder. After
    // DeleteStateBlock, the creation reference is the last one, and the deleted handle is refused.
    m_Device->SetTexture(1, nullptr);
    ASSERT_EQ(m_Device->DeleteStateBlock(block), D3D_OK);
    EXPECT_EQ(m_Device->ApplyStateBlock(block), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u); // the deleted block let go of the texture
}

TEST_F(D3D8StateBlocks, RecordedBlocksHoldOnlyWhatWasSetAndTypedBlocksTheirHalf)
{
    // Between BeginStateBlock and EndStateBlock, SetRenderState writes into the block being
    // recorded, not into the device, so CULLMODE reads unchanged.
    ASSERT_EQ(m_Device->BeginStateBlock(), D3D_OK);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    DWORD value = 0;
    m_Device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, (DWORD)D3DCULL_NONE); // recording does not change the device
    DWORD recorded = 0;
    ASSERT_EQ(m_Device->EndStateBlock(&recorded), D3D_OK);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    // The recorded block holds only CULLMODE. Applying it sets CW and leaves the ZFUNC set after
    // recording at NEVER.
    m_Device->ApplyStateBlock(recorded);
    m_Device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, (DWORD)D3DCULL_CW);
    m_Device->GetRenderState(D3DRS_ZFUNC, &value);
    EXPECT_EQ(value, (DWORD)D3DCMP_NEVER);

    struct Case
    {
        D3DSTATEBLOCKTYPE type;
        D3DRENDERSTATETYPE state;
        bool restored;
    } cases[] = {{D3DSBT_VERTEXSTATE, D3DRS_LIGHTING, true}, {D3DSBT_VERTEXSTATE, D3DRS_SRCBLEND, false},
        {D3DSBT_PIXELSTATE, D3DRS_SRCBLEND, true}, {D3DSBT_PIXELSTATE, D3DRS_LIGHTING, false}};
    // For each case, the block is created, the state is moved to original plus one, and the block
    // is applied. A vertex-state block brings back LIGHTING but not SRCBLEND, and a pixel-state
    // block does the reverse. The state is then put back by hand, so the next case starts from its
    // default.
    for (const Case& c : cases)
    {
        DWORD original = 0;
        m_Device->GetRenderState(c.state, &original);
        DWORD block = 0;
        ASSERT_EQ(m_Device->CreateStateBlock(c.type, &block), D3D_OK);
        m_Device->SetRenderState(c.state, original + 1);
        m_Device->ApplyStateBlock(block);
        m_Device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.restored ? original : original + 1) << "type " << c.type << " state " << c.state;
        m_Device->SetRenderState(c.state, original);
        m_Device->DeleteStateBlock(block);
    }
    m_Device->DeleteStateBlock(recorded);
}

TEST_F(D3D8StateBlocks, DefaultStatesAreDirect3DDefaults)
{
    struct Case
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } render[] = {{D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_FOGEND, FloatBits(1.f)},
        {D3DRS_STENCILMASK, 0xffffffff}, {D3DRS_TEXTUREFACTOR, 0xffffffff}, {D3DRS_CLIPPING, TRUE},
        {D3DRS_COLORVERTEX, TRUE}, {D3DRS_LOCALVIEWER, TRUE}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2}, {D3DRS_POINTSIZE, FloatBits(1.f)},
        {D3DRS_COLORWRITEENABLE, 0xf}, {D3DRS_BLENDOP, D3DBLENDOP_ADD}};
    // FOGEND and POINTSIZE are floats held as their bit patterns, so FloatBits(1.f) is compared
    // with the DWORD the device returns.
    for (const Case& c : render)
    {
        DWORD value = 0;
        m_Device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.value) << "state " << c.state;
    }
    struct StageCase
    {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } stages[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {3, D3DTSS_TEXCOORDINDEX, 3}, {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {0, D3DTSS_MAGFILTER, D3DTEXF_POINT}, {0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
        {0, D3DTSS_COLORARG0, D3DTA_CURRENT}};
    // Stage 0 defaults to MODULATE and later stages to DISABLE. Each stage's TEXCOORDINDEX
    // defaults to its own number, so stage 3 reads coordinate set 3.
    for (const StageCase& c : stages)
    {
        DWORD value = 0;
        m_Device->GetTextureStageState(c.stage, c.type, &value);
        EXPECT_EQ(value, c.value) << "stage " << c.stage << " type " << c.type;
    }
}
} // namespace

namespace
{
using D3D8Cursor = D3D8TestDevice;

TEST_F(D3D8Cursor, CursorPropertiesTakeAnArgbSurfaceWithTheHotSpotInside)
{
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_Device->CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, &image), D3D_OK);
    EXPECT_EQ(m_Device->SetCursorProperties(0, 0, image), D3D_OK);
    EXPECT_EQ(m_Device->SetCursorProperties(3, 4, image), D3D_OK); // replacing frees the first
    // The hot spot must lie inside the 16 by 16 image, so x 16 is refused, as is a null image.
    EXPECT_EQ(m_Device->SetCursorProperties(16, 0, image), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_Device->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
    // ShowCursor returns the previous visibility: hidden at first, then shown by this call.
    EXPECT_FALSE(m_Device->ShowCursor(TRUE));
    EXPECT_TRUE(m_Device->ShowCursor(FALSE));
    image->Release();
}
} // namespace

namespace
{
// A popup window of the window layer, as the engine makes it.
HWND LayerWindow(int width, int height)
{
    // A second RegisterClassA with the same name fails because the class already exists. The
    // result is not checked, so the window is made either way.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "D3D8DeviceTestClass";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "D3D8DeviceTestClass", "device", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
        nullptr, nullptr);
}

// A device on a window made by the window layer, as the engine makes it.
TEST(D3D8WindowDevice, DeviceOnAWindowLayerWindowClearsPresentsAndResets)
{
    HWND hwnd = LayerWindow(48, 40);
    ASSERT_NE(hwnd, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // The back buffer takes the display's format. BackBufferWidth and BackBufferHeight stay 0 from
    // the zeroed parameters.
    pp.BackBufferFormat = mode.Format;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                  &device),
        D3D_OK);
    // A zero back-buffer size takes the window's client size.
    IDirect3DSurface8* back = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 48u);
    EXPECT_EQ(desc.Height, 40u);
    back->Release();
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff00ff00, 1.f, 0),
        D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Reset with a 20 by 10 back buffer must size the default viewport to match. It also returns
    // render states to their defaults, where LIGHTING is TRUE.
    pp.BackBufferWidth = 20;
    pp.BackBufferHeight = 10;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    D3DVIEWPORT8 vp;
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 20u);
    EXPECT_EQ(vp.Height, 10u);
    DWORD value = 0;
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, (DWORD)TRUE);
    // Each object's last Release returns 0 once nothing else holds it.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    DestroyWindow(hwnd);
}
// A resource that holds the device past its window's end (as a mesh does) still lets it go cleanly.
TEST(D3D8WindowDevice, DeviceHeldPastItsWindowReleasesItsObjects)
{
    HWND hwnd = LayerWindow(32, 32);
    ASSERT_NE(hwnd, nullptr);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                  &device),
        D3D_OK);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    device->SetTexture(0, texture);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.f, 0), D3D_OK);
    device->SetTexture(0, nullptr);
    // The extra reference stands for a resource that holds the device. Dropping it leaves 1, the
    // creation reference, while the window still exists.
    device->AddRef();
    EXPECT_EQ(device->Release(), 1u);
    DestroyWindow(hwnd);
    // The device's last release comes after its window is destroyed and must still return 0.
    EXPECT_EQ(device->Release(), 0u);
    D3DLOCKED_RECT locked;
    // The texture outlives the device and can still be locked, unlocked and released to 0.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    texture->UnlockRect(0);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}
} // namespace

namespace
{
using D3D8DeviceWithoutStandIn = D3D8TestDevice;

// The device's own window is gone and no hidden stand-in can be made for its context (no visual
// has 32 red bits): its last release deletes nothing in the context that is current, another
// device's.
TEST_F(D3D8DeviceWithoutStandIn, ReleaseLeavesTheCurrentDevicesObjects)
{
    int red = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 32);
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    if (probe)
    {
        SDL_DestroyWindow(probe);
        GTEST_SKIP() << "this display has a visual with 32 red bits";
    }

    // This device's green texture is drawn once, to check it works before the other device comes
    // and goes.
    IDirect3DTexture8* texture = SolidTexture(0xff00ff00);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTexture(0, texture);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    FullRect(0xffffffff);
    ASSERT_TRUE(ColorNear(Pixel(4, 4), 0xff00ff00));

    SDL_Window* window = SDL_CreateWindow("other", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    // The SDL window is passed through as the HWND.
    pp.hDeviceWindow = reinterpret_cast<HWND>(window);
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(m_D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &other),
        D3D_OK);
    IDirect3DTexture8* otherTexture = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &otherTexture), D3D_OK);
    // Binding a texture and drawing gives the other device objects of its own in its context.
    other->SetTexture(0, otherTexture);
    RhwVertex v[3] = {{0, 0, 0.5f, 1, 0xffffffff, 0, 0}, {16, 0, 0.5f, 1, 0xffffffff, 1, 0},
        {0, 16, 0.5f, 1, 0xffffffff, 0, 1}};
    other->SetVertexShader(RhwFvf);
    EXPECT_EQ(other->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex)), D3D_OK);
    other->SetTexture(0, nullptr);
    // The other device's window goes first, so its later release cannot use that window.
    SDL_DestroyWindow(window);

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 32);
    // This device's context is current when the other one goes.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(otherTexture->Release(), 0u);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);

    // The same draw still gives green, so this device's texture survived the other device's
    // release.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    FullRect(0xffffffff);
    EXPECT_TRUE(ColorNear(Pixel(4, 4), 0xff00ff00));
    m_Device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}
} // namespace
