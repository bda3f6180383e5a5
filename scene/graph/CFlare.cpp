/*
 * Draws a flare as one textured quad facing the camera, using its own material set for additive
 * blending, so each texel times the diffuse colour is added onto the frame. Eval advances the
 * inherited orientation and the radius. Render, in pass 2 only, rebuilds the local matrix from the
 * orientation values and combines it with the device's current world and view matrices to find the
 * camera's axes. It then spans the quad around Position along those axes. Device states are pushed
 * before the material is enabled and popped after the draw.
 */
#include "CFlare.h"

#include "CColor.h"
#include "CMaterial.h"
#include "CMatrix.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CVector.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
struct FlareVertex
{
    float x, y, z;
    DWORD color;
    float u, v;
};

const DWORD FlareFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

FlareVertex MakeVertex(const Kernal::CVector& p, DWORD color, float u, float v)
{
    FlareVertex vertex = {p.x, p.y, p.z, color, u, v};
    return vertex;
}
}

CFlare::CFlare() : m_Material(new CMaterial)
{
    m_FlareRadius.m_Value = 1.0f;

    Kernal::CTextureState* stage = m_Material->TextureState(0);
    stage->Set(D3DTSS_TEXCOORDINDEX, 0);
    stage->Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    stage->Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    stage->Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    stage->Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
    stage->Set(D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    Kernal::CRenderState* states = m_Material->RenderState();
    states->Set(D3DRS_CULLMODE, D3DCULL_NONE);
    states->Set(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    states->Set(D3DRS_ALPHABLENDENABLE, TRUE);
    // ONE, ONE with ADD makes the flare brighten what lies behind it, and black texels leave the
    // frame unchanged.
    states->Set(D3DRS_SRCBLEND, D3DBLEND_ONE);
    states->Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
    states->Set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
}

CFlare::~CFlare()
{
    m_Material->Release();
}

Kernal::CBaseTexture* CFlare::GetTexture() const
{
    return m_Material->GetTexture(0);
}

void CFlare::SetTexture(Kernal::CTexture* texture)
{
    m_Material->SetTexture(0, texture);
}

void CFlare::Eval(float time, float second)
{
    COrientation::Eval(time, second);
    m_FlareRadius.Eval(time, second);
}

void CFlare::UpdateTransformationMatrix(Kernal::CMatrix*)
{
}

void CFlare::Render(unsigned pass, float, float)
{
    if (pass != 2 || !Kernal::CRenderDevice::GetRenderDevice())
        return;
    Kernal::CRenderDevice* renderDevice = Kernal::CRenderDevice::GetRenderDevice();
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    device->BeginScene();
    // Pushing before the material's Enable lets PopStates undo its changes for later draws.
    renderDevice->PushStates();

    const Kernal::CVector& position = Position()->m_Value;
    const Kernal::CVector& rotation = Rotation()->m_Value;
    const Kernal::CVector& scale = Scale()->m_Value;
    const Kernal::CVector& pivot = PivotPosition()->m_Value;
    Kernal::CMatrix s, p, r, t;
    s.Scaling(scale.x, scale.y, scale.z);
    p.Translation(-pivot.x, -pivot.y, -pivot.z);
    r.RotationAngles(rotation.x, rotation.y, rotation.z);
    t.Translation(position.x, position.y, position.z);
    // The order is scale, pivot offset, rotation, then position, in row-vector order; the flare
    // stores no matrix, so this is rebuilt on every draw.
    Kernal::CMatrix local = s * p * r * t;

    Kernal::CMatrix view, world;
    device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(static_cast<float*>(view)));
    device->GetTransform(D3DTS_WORLD, reinterpret_cast<D3DMATRIX*>(static_cast<float*>(world)));
    Kernal::CMatrix m = local * world * view;

    m_Material->Enable();
    device->SetVertexShader(FlareFvf);

    // The columns that map onto the camera's x and y axes.
    float h = m_FlareRadius.m_Value * 0.5f;
    Kernal::CVector right(m._11, m._21, m._31);
    Kernal::CVector up(m._12, m._22, m._32);
    right.Normalize();
    up.Normalize();
    right *= h;
    // FlareRadius 1 gives h 0.5, so the corners sit 0.5 along each axis from Position and the quad
    // is 1 wide.
    up *= h;

    DWORD color = m_Material->Diffuse()->m_Value;
    FlareVertex vertices[4] = {
        MakeVertex(position - right - up, color, 0, 0),
        MakeVertex(position + right - up, color, 1, 0),
        MakeVertex(position + right + up, color, 1, 1),
        MakeVertex(position + up - right, color, 0, 1),
    };
    // A fan over the four corners in order gives two triangles, and CULLMODE NONE means their
    // winding does not matter.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(FlareVertex));

    renderDevice->PopStates();
    device->EndScene();
}
}
}
