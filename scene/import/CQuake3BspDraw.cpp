// Drawing a loaded level: a frame updates the shaders and draws every batch (built at load)
// through its shader, one draw per stage.
#include "CQuake3Bsp.h"

#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CVector.h"
#include "CVertexBuffer.h"

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CRenderDevice;
using Kernal::CTexture;
using Kernal::CVector;

namespace
{
// The side of the target the warm-up draws into.
const UINT WarmUpTargetSize = 16;
}

void CQuake3Bsp::NoteTarget()
{
    // Formats whose alpha the device reads as 1; any other keeps the frame's alpha.
    IDirect3DSurface8* target = nullptr;
    D3DSURFACE_DESC desc;
    m_OpaqueTarget = false;
    if (SUCCEEDED(CRenderDevice::GetDirect3DDevice()->GetRenderTarget(&target)) && target &&
        SUCCEEDED(target->GetDesc(&desc)))
        m_OpaqueTarget = desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_R5G6B5 ||
                         desc.Format == D3DFMT_X1R5G5B5 || desc.Format == D3DFMT_X4R4G4B4;
    if (target)
        target->Release();
}

void CQuake3Bsp::DrawBatches(float time, float second, const SQuake3Batch* warmUp)
{
    for (int i = 0; i < MaxTextures; ++i)
        m_Shaders[i]->Update(time, second);
    NoteTarget();
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    device->SetVertexShader(CQuake3Vertex::Format);
    if (m_Batches.empty())
        return;
    m_BatchVertexBuffer->Bind(0);
    device->SetIndices(m_BatchIndexBuffer, 0);
    for (const SQuake3Batch& batch : m_Batches)
    {
        CQuake3Shader* shader = m_Shaders[m_Faces[batch.Face].Texture];
        // Faces without stages test depth as stages do, whatever the face before left.
        if (shader->m_Stages.empty())
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        if (warmUp)
        {
            SQuake3Batch stand = *warmUp;
            stand.Face = batch.Face;
            stand.MeetsItself = batch.MeetsItself;
            shader->DrawBatch(this, stand);
        }
        else
        {
            shader->DrawBatch(this, batch);
        }
    }
    device->SetIndices(nullptr, 0);
}

void CQuake3Bsp::WarmUp()
{
    // Every state combination and texture of the batches reaches the device once, so that the
    // first frame finds them ready: each batch draws, through its shader, a triangle of one
    // vertex that covers no pixel (the driver makes its programs and textures for a draw, not
    // for the pixels it covers), into a small target of the back buffer's and the depth
    // buffer's formats where one can be made, which is read back so that the drawing is done,
    // not only queued. The host's target, states and scene come back afterwards.
    if (m_Batches.empty())
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    IDirect3DSurface8* hostTarget = nullptr;
    IDirect3DSurface8* hostDepth = nullptr;
    IDirect3DSurface8* target = nullptr;
    IDirect3DSurface8* depth = nullptr;
    device->GetRenderTarget(&hostTarget);
    device->GetDepthStencilSurface(&hostDepth);
    D3DSURFACE_DESC desc;
    if (hostTarget && SUCCEEDED(hostTarget->GetDesc(&desc)) &&
        FAILED(device->CreateRenderTarget(WarmUpTargetSize, WarmUpTargetSize, desc.Format, D3DMULTISAMPLE_NONE,
                                          TRUE, &target)))
        target = nullptr;
    if (target && hostDepth && SUCCEEDED(hostDepth->GetDesc(&desc)) &&
        FAILED(device->CreateDepthStencilSurface(WarmUpTargetSize, WarmUpTargetSize, desc.Format,
                                                 D3DMULTISAMPLE_NONE, &depth)))
        depth = nullptr;
    // A host that loads inside its own scene keeps it open.
    bool ownScene = SUCCEEDED(device->BeginScene());
    m_Device->PushStates();
    bool ownTarget = target && (depth || !hostDepth) && SUCCEEDED(device->SetRenderTarget(target, depth));
    if (ownTarget)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0, 1.0f, 0);
    DrawBatches(0.0f, 0.0f, &m_WarmUpBatch);
    if (ownTarget)
    {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
            target->UnlockRect();
        device->SetRenderTarget(hostTarget, hostDepth);
    }
    m_Device->PopStates();
    if (ownScene)
        device->EndScene();
    for (IDirect3DSurface8* surface : {hostTarget, hostDepth, target, depth})
    {
        if (surface)
            surface->Release();
    }
}

void CQuake3Bsp::RenderLevel(const CVector& position, float time, float second)
{
    if (!m_Loaded)
        return;
    DrawBatches(time, second);
}

void CQuake3Bsp::RenderFace(int face, unsigned sort)
{
    if (!m_Loaded || face < 0 || face >= m_FaceCount)
        return;
    const SQuake3Face& f = m_Faces[face];
    CQuake3Shader* shader = m_Shaders[f.Texture];
    if (!shader || shader->m_Sort != static_cast<int>(sort) || (shader->m_SurfaceFlags & CQuake3Shader::SurfaceNoDraw))
        return;
    if (!PrepareFaceByFace() || !m_BatchVertexBuffer)
        return;
    NoteTarget();
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    m_BatchVertexBuffer->Bind(0);
    if ((f.Type == SQuake3Face::FaceMesh || f.Type == SQuake3Face::FacePolygon) && f.MeshVertexCount > 0 &&
        m_IndexBuffer)
        device->SetIndices(m_IndexBuffer, static_cast<UINT>(f.FirstVertex));
    // As the batches: faces without stages test depth as stages do.
    if (shader->m_Stages.empty())
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    shader->DrawFace(this, face);
}

void CQuake3Bsp::DrawFaceGeometry(int face, const SQuake3Batch* batch)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    if (batch)
    {
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, batch->MinVertex, batch->VertexCount, batch->FirstIndex,
                                     batch->TriangleCount);
        return;
    }
    const SQuake3Face& f = m_Faces[face];
    switch (f.Type)
    {
    case SQuake3Face::FacePolygon:
        // Level compilers store a polygon's triangles in its mesh vertices; its vertices need
        // not be a convex outline, so the fan serves only a polygon without them.
        if (f.MeshVertexCount > 0)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(f.MeshVertexCount),
                                         static_cast<UINT>(f.FirstMeshVertex),
                                         static_cast<UINT>(f.MeshVertexCount / 3));
        else if (f.VertexCount >= 3)
            device->DrawPrimitive(D3DPT_TRIANGLEFAN, static_cast<UINT>(f.FirstVertex),
                                  static_cast<UINT>(f.VertexCount - 2));
        break;
    case SQuake3Face::FaceMesh:
        if (f.MeshVertexCount > 0)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(f.MeshVertexCount),
                                         static_cast<UINT>(f.FirstMeshVertex),
                                         static_cast<UINT>(f.MeshVertexCount / 3));
        break;
    case SQuake3Face::FacePatch:
        if (m_PatchFaces && f.PatchFace >= 0 && f.PatchFace < m_PatchFaceCount)
            m_PatchFaces[f.PatchFace].Render(m_PatchStrips);
        break;
    default:
        break;
    }
}

CTexture* CQuake3Bsp::GetFaceLightmap(int face)
{
    return m_Textures[LightmapSlot + m_Faces[face].Lightmap];
}
}
}
