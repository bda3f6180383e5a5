/*
 * Draws single screen-space rectangles through the Direct3D 8 device. DrawQuad saves the render
 * device's states and sets every texture-stage and render state it relies on to fixed values.
 * ApplyBlendMode then switches on the requested blending, four pre-transformed vertices are drawn
 * as a fan, and the saved states are restored. Callers get the same result whatever state the
 * device was in.
 */
#include "DrawQuad.h"

#include "CRenderDevice.h"
#include "CTexture.h"

using namespace Quendral::Kernal;

namespace
{
struct CQuadVertex
{
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
// The stride passed to DrawPrimitiveUP and the vertex format assume exactly this layout: four
// floats of position, one colour DWORD and one coordinate pair.
static_assert(sizeof(CQuadVertex) == 28, "the quad vertex is 28 bytes");

const DWORD QuadVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

void SetBlend(IDirect3DDevice8* device, DWORD source, DWORD destination)
{
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, source);
    device->SetRenderState(D3DRS_DESTBLEND, destination);
}

// Only BLEND_ALPHA sets an alpha operation on stage 0. Every other mode keeps the alpha setup
// DrawQuad made before calling it, and BLEND_NONE leaves blending off.
void ApplyBlendMode(IDirect3DDevice8* device, EBlendMode blend)
{
    switch (blend)
    {
    case BLEND_NONE:
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        break;
    case BLEND_ADD:
        SetBlend(device, D3DBLEND_ONE, D3DBLEND_ONE);
        break;
    case BLEND_SRCCOLOR_ADD:
        SetBlend(device, D3DBLEND_SRCCOLOR, D3DBLEND_ONE);
        break;
    case BLEND_MULTIPLY_INV:
        SetBlend(device, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
        break;
    case BLEND_ALPHA_VERTEX:
        SetBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        break;
    case BLEND_ALPHA:
        SetBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        break;
    case BLEND_ALPHA_ADD:
        SetBlend(device, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        break;
    default:
        break;
    }
}
}

void DrawQuad(CTexture* texture, float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
              EBlendMode blend, uint32_t color)
{
    CRenderDevice* renderDevice = CRenderDevice::GetRenderDevice();
    if (!renderDevice)
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    // Pushed before any change and popped after EndScene; without the pair the fixed states below
    // would stay in force for whatever draws next.
    renderDevice->PushStates();
    device->BeginScene();

    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTexture(0, texture ? texture->GetTexture() : nullptr);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTexture(1, nullptr);

    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Depth testing and writing are off, so the quad lands over anything already drawn and leaves
    // the depth buffer as it was.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);

    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // Clamping repeats the edge texels for coordinates outside 0 to 1 instead of wrapping the
    // image.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

    ApplyBlendMode(device, blend);

    // z = 0 with rhw = 1 gives screen pixels that skip the transform. Culling is off, so the quad
    // still draws when x2 < x1 or y2 < y1, with the image mirrored.
    const CQuadVertex vertices[4] = {
        {x1, y1, 0.0f, 1.0f, color, tu1, tv1},
        {x2, y1, 0.0f, 1.0f, color, tu2, tv1},
        {x2, y2, 0.0f, 1.0f, color, tu2, tv2},
        {x1, y2, 0.0f, 1.0f, color, tu1, tv2},
    };
    device->SetVertexShader(QuadVertexFormat);
    // The fan's two triangles share the first vertex: (x1,y1)-(x2,y1)-(x2,y2) and
    // (x1,y1)-(x2,y2)-(x1,y2).
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(CQuadVertex));

    device->SetTexture(0, nullptr);
    device->EndScene();
    renderDevice->PopStates();
}

void DrawTexture(CTexture* texture, float x1, float y1, float x2, float y2, EBlendMode blend)
{
    DrawQuad(texture, x1, y1, x2, y2, 0.0f, 0.0f, 1.0f, 1.0f, blend, 0xFFFFFFFF);
}
