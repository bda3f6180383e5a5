// Drawing a loaded level: the passes, each face through its shader.
#include "CQuake3Bsp.h"

#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CVector.h"
#include "CVertexBuffer.h"

#include <string.h>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CRenderDevice;
using Kernal::CTexture;
using Kernal::CVector;

void CQuake3Bsp::RenderLevel(const CVector& position, float time, float second)
{
    if (!m_Loaded)
        return;
    for (int i = 0; i < MaxTextures; ++i)
        m_Shaders[i]->Update(time, second);
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    device->SetVertexShader(CQuake3Vertex::Format);
    m_VertexBuffer->Bind(0);
    for (unsigned sort = 0; sort < SortPassCount; ++sort)
    {
        memset(m_DrawnFaces, 0, sizeof(DWORD) * m_DrawnFaceWords);
        for (int leaf = m_LeafCount - 1; leaf >= 0; --leaf)
        {
            const SQuake3Leaf& l = m_Leaves[leaf];
            for (int j = l.LeafFaceCount - 1; j >= 0; --j)
            {
                int f = m_LeafFaces[l.FirstLeafFace + j];
                DWORD bit = 1u << (f & 31);
                if (m_DrawnFaces[f >> 5] & bit)
                    continue;
                m_DrawnFaces[f >> 5] |= bit;
                RenderFace(f, sort);
            }
        }
    }
}

void CQuake3Bsp::RenderFace(int face, unsigned sort)
{
    if (face < 0 || face >= m_FaceCount)
        return;
    const SQuake3Face& f = m_Faces[face];
    CQuake3Shader* shader = m_Shaders[f.Texture];
    if (!shader || shader->m_Sort != static_cast<int>(sort) || (shader->m_SurfaceFlags & CQuake3Shader::SurfaceNoDraw))
        return;
    m_VertexBuffer->Bind(0);
    if ((f.Type == SQuake3Face::FaceMesh || f.Type == SQuake3Face::FacePolygon) && f.MeshVertexCount > 0 &&
        m_IndexBuffer)
        CRenderDevice::GetDirect3DDevice()->SetIndices(m_IndexBuffer, static_cast<UINT>(f.FirstVertex));
    shader->DrawFace(this, face);
}

void CQuake3Bsp::DrawFaceGeometry(int face)
{
    const SQuake3Face& f = m_Faces[face];
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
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
            m_PatchFaces[f.PatchFace].Render();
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
