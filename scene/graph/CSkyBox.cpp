/*
 * Builds a textured cube in static device buffers when constructed, keeps up to six counted
 * texture references, and draws the cube around the camera. Render pushes the device's states and
 * strips the translation from the view so the box moves with the camera. It then sets a fixed
 * world rotation and a projection of its own, and draws each face that has a texture as two
 * triangles. Afterwards it restores the view, the projection and the states. If no device exists
 * at construction, or a buffer cannot be filled, that buffer stays null and Render draws nothing.
 */
#include "CSkyBox.h"

#include <cstring>

#include "CIndexBuffer.h"
#include "CMatrix.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CVertexBuffer.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
struct SkyVertex
{
    // Position then one texture coordinate pair, 20 bytes per vertex, in the layout SkyFvf
    // declares.
    float x, y, z, u, v;
};

const DWORD SkyFvf = D3DFVF_XYZ | D3DFVF_TEX1;
// Six faces of four corners each; the index count is six faces of two triangles of three indices.
const unsigned SkyVertexCount = 24;
const unsigned SkyIndexCount = 36;

// Four corners per face: z = -10, z = +10, y = +10, y = -10, x = -10, x = +10.
const SkyVertex SkyVertices[SkyVertexCount] = {
    {10, 10, -10, 0, 1}, {-10, 10, -10, 1, 1}, {-10, -10, -10, 1, 0}, {10, -10, -10, 0, 0},
    {-10, 10, 10, 0, 1}, {10, 10, 10, 1, 1}, {10, -10, 10, 1, 0}, {-10, -10, 10, 0, 0},
    {10, 10, 10, 0, 0}, {-10, 10, 10, 0, 1}, {-10, 10, -10, 1, 1}, {10, 10, -10, 1, 0},
    {-10, -10, 10, 0, 0}, {10, -10, 10, 0, 1}, {10, -10, -10, 1, 1}, {-10, -10, -10, 1, 0},
    {-10, 10, -10, 0, 1}, {-10, 10, 10, 1, 1}, {-10, -10, 10, 1, 0}, {-10, -10, -10, 0, 0},
    {10, 10, 10, 0, 1}, {10, 10, -10, 1, 1}, {10, -10, -10, 1, 0}, {10, -10, 10, 0, 0},
};

// The face each slot is drawn on; the world rotation turns the box inside out in x and y.
const unsigned SlotFace[6] = {4, 5, 3, 2, 0, 1};
// Slots in the order of their faces.
const unsigned DrawOrder[6] = {4, 5, 3, 2, 0, 1};

const float Pi = 3.14159265358979f;

// Views the matrix's floats, from its float* conversion, as a D3DMATRIX for the device's
// Get/SetTransform calls.
D3DMATRIX* AsD3D(Kernal::CMatrix& m)
{
    return reinterpret_cast<D3DMATRIX*>(static_cast<float*>(m));
}
}

CSkyBox::CSkyBox() : m_VertexBuffer(nullptr), m_IndexBuffer(nullptr)
{
    for (unsigned i = 0; i < 6; ++i)
        m_Textures[i] = nullptr;
    // A 4:3 default.
    m_AspectRatio.m_Value = 1.333333f;
    // 80 degrees in radians: π/180 × 80 ≈ 1.396.
    m_FieldOfView.m_Value = Pi * (1.0f / 180.0f) * 80.0f;

    Kernal::CRenderDevice* device = Kernal::CRenderDevice::GetRenderDevice();
    // A buffer is kept only when it could be created and filled.
    if (device && device->CreateStaticVertexBuffer(&m_VertexBuffer, SkyFvf, SkyVertexCount, D3DPOOL_DEFAULT, true,
                                                   false) == 0)
    {
        // A zero result from the create call is success; the copy writes all 24 × 20 = 480 bytes.
        void* data = m_VertexBuffer->Lock();
        if (data)
        {
            memcpy(data, SkyVertices, sizeof(SkyVertices));
            m_VertexBuffer->Unlock();
        }
        else
        {
            // A buffer that cannot be filled is released and nulled, so Render and the destructor
            // treat it as absent.
            m_VertexBuffer->Release();
            m_VertexBuffer = nullptr;
        }
    }
    if (device && device->CreateStaticIndexBuffer(&m_IndexBuffer, SkyIndexCount, D3DPOOL_DEFAULT, true) == 0)
    {
        unsigned short* indices = m_IndexBuffer->Lock();
        if (indices)
        {
            for (unsigned face = 0; face < 6; ++face)
            {
                // Each face uses its own four vertices; face 2 (b = 8) gives triangles 8, 9, 11
                // and 9, 10, 11, splitting the quad along corners 1 and 3.
                unsigned short b = static_cast<unsigned short>(4 * face);
                unsigned short* f = indices + 6 * face;
                f[0] = b;
                f[1] = b + 1;
                f[2] = b + 3;
                f[3] = b + 1;
                f[4] = b + 2;
                f[5] = b + 3;
            }
            m_IndexBuffer->Unlock();
        }
        else
        {
            m_IndexBuffer->Release();
            m_IndexBuffer = nullptr;
        }
    }

    // The box neither tests nor writes depth, is unlit and unfogged, and culling is off, so the
    // inside-out rotation cannot drop faces by winding.
    m_RenderState.Set(D3DRS_FOGENABLE, FALSE);
    m_RenderState.Set(D3DRS_ZENABLE, FALSE);
    m_RenderState.Set(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    m_RenderState.Set(D3DRS_ZWRITEENABLE, FALSE);
    m_RenderState.Set(D3DRS_LIGHTING, FALSE);
    m_RenderState.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    m_RenderState.Set(D3DRS_ALPHABLENDENABLE, FALSE);

    // Stage 0 multiplies the texture by the diffuse colour; clamping keeps edge texels from
    // wrapping to the opposite side at the seams.
    m_TextureState.Set(D3DTSS_TEXCOORDINDEX, 0);
    m_TextureState.Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    m_TextureState.Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_TextureState.Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_TextureState.Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_TextureState.Set(D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_TextureState.Set(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_TextureState.Set(D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
}

CSkyBox::~CSkyBox()
{
    if (m_VertexBuffer)
        m_VertexBuffer->Release();
    if (m_IndexBuffer)
        m_IndexBuffer->Release();
    for (unsigned i = 0; i < 6; ++i)
        if (m_Textures[i])
            m_Textures[i]->Release();
}

void CSkyBox::SetTexturePlane(ESkyPlane plane, Kernal::CTexture* texture)
{
    // The new reference first, so setting the slot's own texture keeps it alive.
    if (texture)
        texture->AddRef();
    // The plane value is used as an index without a check.
    if (m_Textures[plane])
        m_Textures[plane]->Release();
    m_Textures[plane] = texture;
}

void CSkyBox::Eval(float, float)
{
}

void CSkyBox::Render(unsigned, float, float)
{
    // Drawing needs both buffers and a device.
    if (!m_VertexBuffer || !m_IndexBuffer || !Kernal::CRenderDevice::GetRenderDevice())
        return;
    Kernal::CRenderDevice* renderDevice = Kernal::CRenderDevice::GetRenderDevice();
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    device->BeginScene();
    // States are pushed before anything is changed, and popped just before EndScene.
    renderDevice->PushStates();

    // Centred on the camera: the view without its translation.
    Kernal::CMatrix view, centred;
    // The original view is kept so it can be put back after drawing.
    device->GetTransform(D3DTS_VIEW, AsD3D(view));
    centred = view;
    // The fourth row holds the translation in Direct3D's row-vector matrices.
    centred._41 = 0;
    centred._42 = 0;
    centred._43 = 0;
    device->SetTransform(D3DTS_VIEW, AsD3D(centred));

    Kernal::CMatrix world;
    // The fixed rotation that the SlotFace mapping accounts for.
    world.RotationAngles(Pi, Pi, 0);
    device->SetTransform(D3DTS_WORLD, AsD3D(world));

    Kernal::CMatrix projection, own;
    device->GetTransform(D3DTS_PROJECTION, AsD3D(projection));
    // The far plane of 128 lies beyond the farthest corner, at √300 ≈ 17.3.
    own.PerspectiveFovLH(m_FieldOfView.m_Value, m_AspectRatio.m_Value, 0.01f, 128.0f);
    device->SetTransform(D3DTS_PROJECTION, AsD3D(own));

    m_RenderState.Enable();
    m_TextureState.Enable(0);
    // Stage 1 is switched off so only stage 0's texture colours the faces.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    device->SetVertexShader(SkyFvf);
    m_VertexBuffer->Bind(0);
    m_IndexBuffer->Bind();

    for (unsigned i = 0; i < 6; ++i)
    {
        // For i = 2, slot 3 is drawn on face 2, starting at index 6 × 2 = 12.
        unsigned slot = DrawOrder[i];
        if (!m_Textures[slot])
            continue;
        m_Textures[slot]->Bind(0);
        // The minimum index 0 and 24 vertices cover the whole buffer; each draw takes two
        // triangles.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, SkyVertexCount, 6 * SlotFace[slot], 2);
    }

    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // The view and projection saved before drawing are restored.
    device->SetTransform(D3DTS_VIEW, AsD3D(view));
    device->SetTransform(D3DTS_PROJECTION, AsD3D(projection));
    renderDevice->PopStates();
    device->EndScene();
}
}
}
