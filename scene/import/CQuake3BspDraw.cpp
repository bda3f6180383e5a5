// Drawing a loaded level. What each pass draws is decided at load: the faces in the order the
// passes meet them, grouped into batches that share a shader and the textures the shader takes
// from its faces, each batch one range of one index buffer over one vertex buffer. A frame
// updates the shaders and draws every batch through its shader, one draw per stage.
#include "CQuake3Bsp.h"

#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CVector.h"
#include "CVertexBuffer.h"

#include <stdint.h>
#include <string.h>

#include <map>
#include <tuple>
#include <vector>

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

// A shader whose first stage writes over what lies behind may have its faces drawn in any order
// within a pass: the depth test decides what shows. A blending first stage keeps its faces in the
// order the passes meet them.
bool DrawsInAnyOrder(CQuake3Shader* shader)
{
    return shader->m_Stages.empty() || !shader->m_Stages[0]->m_RenderState.Get(D3DRS_ALPHABLENDENABLE);
}

// A stage without its own texture shows the face's lightmap.
bool TakesFaceLightmap(CQuake3Shader* shader)
{
    if (shader->m_Stages.empty())
        return true;
    for (CQuake3ShaderStage* stage : shader->m_Stages)
    {
        if (!stage->m_Texture)
            return true;
    }
    return false;
}
}

void CQuake3Bsp::LeafFaceOrder(std::vector<int>& order) const
{
    // A leaf-face position walked once has its face marked already, so each position is walked
    // once however many leaves list it: below[s] leads to the highest position below s not yet
    // walked, where s = position + 1 and slot 0 ends every chain.
    std::vector<int> below(static_cast<size_t>(m_LeafFaceCount) + 1);
    for (size_t s = 0; s < below.size(); ++s)
        below[s] = static_cast<int>(s);
    auto find = [&below](int s) {
        while (below[s] != s)
        {
            below[s] = below[below[s]];
            s = below[s];
        }
        return s;
    };
    std::vector<bool> seen(static_cast<size_t>(m_FaceCount), false);
    order.clear();
    for (int leaf = m_LeafCount - 1; leaf >= 0; --leaf)
    {
        const SQuake3Leaf& l = m_Leaves[leaf];
        if (l.LeafFaceCount <= 0)
            continue;
        for (int s = find(l.FirstLeafFace + l.LeafFaceCount); s > l.FirstLeafFace; s = find(s - 1))
        {
            int face = m_LeafFaces[s - 1];
            if (!seen[face])
            {
                seen[face] = true;
                order.push_back(face);
            }
            below[s] = s - 1;
        }
    }
}

void CQuake3Bsp::AppendFaceTriangles(int face, const std::vector<unsigned>& patchFirstVertex,
                                     std::vector<uint32_t>& indices) const
{
    const SQuake3Face& f = m_Faces[face];
    const uint32_t first = static_cast<uint32_t>(f.FirstVertex);
    switch (f.Type)
    {
    case SQuake3Face::FacePolygon:
    case SQuake3Face::FaceMesh:
        if (f.MeshVertexCount > 0)
        {
            const int count = f.MeshVertexCount / 3 * 3;
            for (int m = 0; m < count; ++m)
                indices.push_back(first + static_cast<uint32_t>(m_MeshVertices[f.FirstMeshVertex + m]));
        }
        else if (f.Type == SQuake3Face::FacePolygon)
        {
            // The fan's triangles, each with its vertices in the order a fan gives them.
            for (int t = 0; t + 2 < f.VertexCount; ++t)
            {
                indices.push_back(first);
                indices.push_back(first + static_cast<uint32_t>(t) + 1);
                indices.push_back(first + static_cast<uint32_t>(t) + 2);
            }
        }
        break;
    case SQuake3Face::FacePatch:
    {
        if (!m_PatchFaces || f.PatchFace < 0 || f.PatchFace >= m_PatchFaceCount)
            break;
        const CQuake3PatchFace& patch = m_PatchFaces[f.PatchFace];
        uint32_t base = patchFirstVertex[static_cast<size_t>(f.PatchFace)];
        for (int p = 0; p < patch.m_PieceCount; ++p)
        {
            const CQuake3Patch& piece = patch.m_Pieces[p];
            if (!piece.m_Vertices || !piece.m_Indices || piece.m_Level < 1)
                continue;
            // Each row's strip as its triangles, every other one turned as a strip turns it.
            const int L = piece.m_Level;
            for (int r = 0; r < L; ++r)
            {
                const int* strip = piece.m_Indices + 2 * r * (L + 1);
                for (int t = 0; t < 2 * L; ++t)
                {
                    uint32_t a = base + static_cast<uint32_t>(strip[t]);
                    uint32_t b = base + static_cast<uint32_t>(strip[t + 1]);
                    uint32_t c = base + static_cast<uint32_t>(strip[t + 2]);
                    if (t & 1)
                        std::swap(a, b);
                    indices.push_back(a);
                    indices.push_back(b);
                    indices.push_back(c);
                }
            }
            base += static_cast<uint32_t>((L + 1) * (L + 1));
        }
        break;
    }
    default:
        break;
    }
}

bool CQuake3Bsp::BuildBatches()
{
    DestroyBatches();
    // The patches' tessellated vertices follow the level's own in the batches' vertex buffer.
    // Patch faces that share their pieces share their vertices too.
    std::vector<unsigned> patchFirstVertex(static_cast<size_t>(m_PatchFaceCount));
    std::vector<bool> ownPieces(static_cast<size_t>(m_PatchFaceCount), false);
    std::map<const CQuake3Patch*, unsigned> piecesFirstVertex;
    unsigned vertexCount = static_cast<unsigned>(m_VertexCount);
    for (int k = 0; k < m_PatchFaceCount; ++k)
    {
        const CQuake3PatchFace& patch = m_PatchFaces[k];
        auto known = piecesFirstVertex.find(patch.m_Pieces);
        if (known != piecesFirstVertex.end())
        {
            patchFirstVertex[static_cast<size_t>(k)] = known->second;
            continue;
        }
        piecesFirstVertex.emplace(patch.m_Pieces, vertexCount);
        ownPieces[static_cast<size_t>(k)] = true;
        patchFirstVertex[static_cast<size_t>(k)] = vertexCount;
        for (int p = 0; p < patch.m_PieceCount; ++p)
        {
            const CQuake3Patch& piece = patch.m_Pieces[p];
            if (piece.m_Vertices && piece.m_Indices && piece.m_Level >= 1)
                vertexCount += static_cast<unsigned>((piece.m_Level + 1) * (piece.m_Level + 1));
        }
    }

    // The faces of each pass in the order the passes meet them; faces with nothing to draw and
    // shaders that are not drawn are left out.
    std::vector<int> order;
    LeafFaceOrder(order);
    std::vector<int> passFaces[SortPassCount];
    std::vector<uint32_t> faceTriangles;
    for (int face : order)
    {
        CQuake3Shader* shader = m_Shaders[m_Faces[face].Texture];
        if (!shader || (shader->m_SurfaceFlags & CQuake3Shader::SurfaceNoDraw) || shader->m_Sort < 0 ||
            shader->m_Sort >= SortPassCount)
            continue;
        faceTriangles.clear();
        AppendFaceTriangles(face, patchFirstVertex, faceTriangles);
        if (!faceTriangles.empty())
            passFaces[shader->m_Sort].push_back(face);
    }

    // Faces of a shader that draws in any order gather into one batch per shader and texture
    // slots, placed where the first of them comes; a blending shader's faces keep their places,
    // and only neighbours of a one-stage shader share a draw (a draw keeps its triangles'
    // order; several stages over several faces would not).
    typedef std::tuple<CQuake3Shader*, int, int> SKey;
    std::vector<std::vector<int>> groups;
    for (const std::vector<int>& faces : passFaces)
    {
        std::map<SKey, size_t> segment;
        bool lastKept = false;
        SKey lastKey;
        for (int face : faces)
        {
            const SQuake3Face& f = m_Faces[face];
            CQuake3Shader* shader = m_Shaders[f.Texture];
            SKey key(shader, shader->m_Stages.empty() ? f.Texture : -1,
                     TakesFaceLightmap(shader) ? LightmapSlot + f.Lightmap : -1);
            if (DrawsInAnyOrder(shader))
            {
                auto found = segment.find(key);
                if (found == segment.end())
                {
                    found = segment.emplace(key, groups.size()).first;
                    groups.push_back(std::vector<int>());
                }
                groups[found->second].push_back(face);
                lastKept = false;
                continue;
            }
            // Nothing drawn later moves before this face.
            segment.clear();
            if (lastKept && key == lastKey && shader->m_Stages.size() == 1)
            {
                groups.back().push_back(face);
                continue;
            }
            groups.push_back(std::vector<int>(1, face));
            lastKept = true;
            lastKey = key;
        }
    }

    std::vector<uint32_t> indices;
    for (const std::vector<int>& group : groups)
    {
        SBatch batch;
        batch.Face = group[0];
        batch.FirstIndex = static_cast<unsigned>(indices.size());
        for (int face : group)
            AppendFaceTriangles(face, patchFirstVertex, indices);
        uint32_t low = UINT32_MAX, high = 0;
        for (size_t i = batch.FirstIndex; i < indices.size(); ++i)
        {
            low = indices[i] < low ? indices[i] : low;
            high = indices[i] > high ? indices[i] : high;
        }
        batch.TriangleCount = static_cast<unsigned>((indices.size() - batch.FirstIndex) / 3);
        batch.MinVertex = low;
        batch.VertexCount = high - low + 1;
        m_Batches.push_back(batch);
    }
    if (m_Batches.empty())
        return true;
    // One triangle of one vertex, drawn while warming up: it covers no pixel.
    m_WarmUpIndex = static_cast<unsigned>(indices.size());
    indices.insert(indices.end(), 3, 0);

    if (vertexCount == static_cast<unsigned>(m_VertexCount))
    {
        m_BatchVertexBuffer = m_VertexBuffer;
        m_BatchVertexBuffer->AddRef();
    }
    else
    {
        DWORD format = CQuake3Vertex::Format;
        if (m_Device->CreateStaticVertexBuffer(&m_BatchVertexBuffer, format, vertexCount, D3DPOOL_DEFAULT, true,
                                               false) != 0)
        {
            m_BatchVertexBuffer = nullptr;
            return false;
        }
        CQuake3Vertex* vertices = static_cast<CQuake3Vertex*>(m_BatchVertexBuffer->Lock());
        if (!vertices)
            return false;
        for (int i = 0; i < m_VertexCount; ++i)
            vertices[i] = DrawOrder(m_Vertices[i]);
        CQuake3Vertex* out = vertices + m_VertexCount;
        for (int k = 0; k < m_PatchFaceCount; ++k)
        {
            const CQuake3PatchFace& patch = m_PatchFaces[k];
            if (!ownPieces[static_cast<size_t>(k)])
                continue;
            for (int p = 0; p < patch.m_PieceCount; ++p)
            {
                const CQuake3Patch& piece = patch.m_Pieces[p];
                if (!piece.m_Vertices || !piece.m_Indices || piece.m_Level < 1)
                    continue;
                size_t count = static_cast<size_t>((piece.m_Level + 1) * (piece.m_Level + 1));
                memcpy(static_cast<void*>(out), piece.m_Vertices, sizeof(CQuake3Vertex) * count);
                out += count;
            }
        }
        m_BatchVertexBuffer->Unlock();
    }

    const bool wide = vertexCount > 0x10000;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    UINT bytes = static_cast<UINT>(indices.size() * (wide ? 4 : 2));
    if (FAILED(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &m_BatchIndexBuffer)))
    {
        m_BatchIndexBuffer = nullptr;
        return false;
    }
    BYTE* data = nullptr;
    if (FAILED(m_BatchIndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return false;
    if (wide)
    {
        memcpy(data, indices.data(), bytes);
    }
    else
    {
        unsigned short* narrow = reinterpret_cast<unsigned short*>(data);
        for (size_t i = 0; i < indices.size(); ++i)
            narrow[i] = static_cast<unsigned short>(indices[i]);
    }
    m_BatchIndexBuffer->Unlock();
    return true;
}

void CQuake3Bsp::DestroyBatches()
{
    m_Batches.clear();
    m_CurrentBatch = nullptr;
    if (m_BatchVertexBuffer)
        m_BatchVertexBuffer->Release();
    m_BatchVertexBuffer = nullptr;
    if (m_BatchIndexBuffer)
        m_BatchIndexBuffer->Release();
    m_BatchIndexBuffer = nullptr;
}

void CQuake3Bsp::DrawBatches(float time, float second)
{
    for (int i = 0; i < MaxTextures; ++i)
        m_Shaders[i]->Update(time, second);
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    device->SetVertexShader(CQuake3Vertex::Format);
    if (m_Batches.empty())
        return;
    m_BatchVertexBuffer->Bind(0);
    device->SetIndices(m_BatchIndexBuffer, 0);
    for (const SBatch& batch : m_Batches)
    {
        CQuake3Shader* shader = m_Shaders[m_Faces[batch.Face].Texture];
        // Faces without stages test depth as stages do, whatever the face before left.
        if (shader->m_Stages.empty())
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        m_CurrentBatch = &batch;
        shader->DrawFace(this, batch.Face);
    }
    m_CurrentBatch = nullptr;
    device->SetIndices(nullptr, 0);
}

void CQuake3Bsp::WarmUp()
{
    // Every state combination and texture of the batches reaches the device once, so that the
    // first frame finds them ready: the batches are drawn whole into a small target of the
    // back buffer's and the depth buffer's formats, which is read back so that the drawing is
    // done, not only queued. Without such a target each batch draws a triangle that covers no
    // pixel. The host's target, states and scene come back afterwards.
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
    m_WarmingUp = !ownTarget;
    DrawBatches(0.0f, 0.0f);
    m_WarmingUp = false;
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
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    if (m_CurrentBatch)
    {
        if (m_WarmingUp)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, m_WarmUpIndex, 1);
        else
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, m_CurrentBatch->MinVertex, m_CurrentBatch->VertexCount,
                                         m_CurrentBatch->FirstIndex, m_CurrentBatch->TriangleCount);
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
