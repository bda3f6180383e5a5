/*
 * Builds and draws a stencil shadow volume for one mesh and one light. Construction clones the
 * mesh's geometry as positions only and welds close vertices. Build moves the light into mesh
 * space, keeps the edges of light-facing faces that no second such face shares, and extrudes each
 * edge into two triangles in a fixed array. RenderVolumeFront and RenderVolumeBack draw that array
 * under the mesh's world matrix, one adding to the stencil and one subtracting from it, so Build
 * has to run again after the light or the mesh moves.
 */
#include "CShadowVolume.h"

#include <vector>

#include "CMatrix.h"
#include "CMesh.h"
#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
CShadowVolume::CShadowVolume(CMesh* mesh) : CShadowVolume(mesh, true)
{
}

CShadowVolume::CShadowVolume(CMesh* mesh, bool counted)
    : m_Mesh(mesh), m_Counted(counted), m_LodMesh(nullptr), m_VertexCount(0)
{
    if (m_Mesh && m_Counted)
        m_Mesh->AddRef();
    // If the clone fails, m_LodMesh stays null and Build then always leaves the volume empty.
    BuildLodMesh();
}

CShadowVolume::~CShadowVolume()
{
    if (m_LodMesh)
        m_LodMesh->Release();
    if (m_Mesh && m_Counted)
        m_Mesh->Release();
}

void CShadowVolume::BuildLodMesh()
{
    if (m_LodMesh)
        m_LodMesh->Release();
    m_LodMesh = nullptr;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    ID3DXMesh* source = m_Mesh ? m_Mesh->GetD3DMesh() : nullptr;
    // Only D3DFVF_XYZ is kept, so Build can read each vertex in place as one CVector; without
    // D3DXMESH_32BIT the indices are 16-bit.
    if (!device || !source || FAILED(source->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, device, &m_LodMesh)))
    {
        m_LodMesh = nullptr;
        return;
    }
    size_t faces = m_LodMesh->GetNumFaces();
    DWORD* adjacency = new DWORD[3 * faces];
    DWORD* adjacencyOut = new DWORD[9 * faces];
    DWORD* faceRemap = new DWORD[9 * faces];
    m_LodMesh->GenerateAdjacency(0.0f, adjacency);
    // AddEdge matches edges by index, so faces that split a corner for normals or texture
    // coordinates must share one welded index, or every edge of a lit face would be extruded.
    D3DXWeldVertices(m_LodMesh, 0.01f, adjacency, adjacencyOut, faceRemap, nullptr);
    delete[] adjacency;
    delete[] adjacencyOut;
    delete[] faceRemap;
}

// Toggling keeps only the edges used by an odd number of lit faces. For faces (0,1,2) then
// (2,1,3): the list becomes 0-1, 1-2, 2-0; then (2,1) removes 1-2, and 2-0 moves into its slot;
// then 1-3 and 3-2 are added, leaving the outline. Order is not kept.
void CShadowVolume::AddEdge(unsigned short* edges, uint32_t& count, unsigned short a, unsigned short b)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if ((edges[2 * i] == a && edges[2 * i + 1] == b) || (edges[2 * i] == b && edges[2 * i + 1] == a))
        {
            if (count > 1)
            {
                edges[2 * i] = edges[2 * (count - 1)];
                edges[2 * i + 1] = edges[2 * (count - 1) + 1];
            }
            --count;
            return;
        }
    }
    edges[2 * count] = a;
    edges[2 * count + 1] = b;
    ++count;
}

void CShadowVolume::Build(Kernal::CVector* light)
{
    // Cleared first so that every early return leaves an empty volume, not the volume for the
    // previous light.
    Reset();
    if (!m_LodMesh || !m_Mesh || !light)
        return;
    Kernal::CMatrix inverse;
    // Moving the light by the inverse world matrix lets the mesh-space vertices be tested and
    // extruded without transforming each one.
    inverse.Inverse(nullptr, m_Mesh->GetTransformationMatrix());
    Kernal::CVector local;
    local.TransformCoord(light, &inverse);

    BYTE* vertexBytes = nullptr;
    BYTE* indexBytes = nullptr;
    if (FAILED(m_LodMesh->LockVertexBuffer(0, &vertexBytes)))
        return;
    if (FAILED(m_LodMesh->LockIndexBuffer(0, &indexBytes)))
    {
        m_LodMesh->UnlockVertexBuffer();
        return;
    }
    const Kernal::CVector* positions = reinterpret_cast<const Kernal::CVector*>(vertexBytes);
    const unsigned short* indices = reinterpret_cast<const unsigned short*>(indexBytes);
    DWORD faces = m_LodMesh->GetNumFaces();
    DWORD vertexCount = m_LodMesh->GetNumVertices();
    // Each face adds at most three edges of two indices each, so 6 entries per face bound count.
    std::vector<unsigned short> edges(6 * (size_t)faces);
    uint32_t count = 0;
    for (DWORD face = 0; face < faces; ++face)
    {
        unsigned short i0 = indices[3 * face], i1 = indices[3 * face + 1], i2 = indices[3 * face + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        Kernal::CVector u = positions[i1] - positions[i0];
        Kernal::CVector w = positions[i2] - positions[i1];
        // n is w × u; for example, u=(1,0,0) and w=(0,1,0) give n=(0,0,-1).
        Kernal::CVector n(u.z * w.y - u.y * w.z, u.x * w.z - u.z * w.x, u.y * w.x - u.x * w.y);
        // The light in the mesh's own space, the same one the extrusion goes away from.
        if (n.Dot(&local) >= 0.0f)
        {
            // A face counts as lit when n is within 90 degrees of the light's mesh-space position,
            // edge-on faces included.
            AddEdge(edges.data(), count, i0, i1);
            AddEdge(edges.data(), count, i1, i2);
            AddEdge(edges.data(), count, i2, i0);
        }
    }
    // The far points sit ten times the light's position away: with the light at (0,5,0), edge
    // point (1,0,0) goes to (1,-50,0).
    Kernal::CVector away = local * 10.0f;
    // Edges that do not fit the vertex array are left out.
    for (uint32_t e = 0; e < count && m_VertexCount + 6 <= MaxVertices; ++e)
    {
        // The quad p, q, q2, p2 is drawn as triangles (p, q, p2) and (q, q2, p2), wound by the
        // edge's index order.
        const Kernal::CVector& p = positions[edges[2 * e]];
        const Kernal::CVector& q = positions[edges[2 * e + 1]];
        Kernal::CVector p2 = p - away;
        Kernal::CVector q2 = q - away;
        m_Vertices[m_VertexCount++] = p;
        m_Vertices[m_VertexCount++] = q;
        m_Vertices[m_VertexCount++] = p2;
        m_Vertices[m_VertexCount++] = q;
        m_Vertices[m_VertexCount++] = q2;
        m_Vertices[m_VertexCount++] = p2;
    }
    m_LodMesh->UnlockVertexBuffer();
    m_LodMesh->UnlockIndexBuffer();
}

void CShadowVolume::RenderVolume()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (device && m_VertexCount >= 3)
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, m_VertexCount / 3, m_Vertices, sizeof(Kernal::CVector));
}

// With colour and depth writes off and a stencil test that always passes, the volume changes only
// the stencil, and only where it passes the depth test.
void CShadowVolume::SetStencilStates(IDirect3DDevice8* device, DWORD pass)
{
    device->SetVertexShader(D3DFVF_XYZ);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_STENCILPASS, pass);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
}

// Sets fixed values rather than the values found before the pass; 15 turns all four colour
// channels back on.
void CShadowVolume::RestoreStates(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
}

void CShadowVolume::RenderVolumeFront()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device || !m_Mesh)
        return;
    SetStencilStates(device, D3DSTENCILOP_INCR);
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(m_Mesh->GetTransformationMatrix()));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    RenderVolume();
    RestoreStates(device);
}

void CShadowVolume::RenderVolumeBack()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device || !m_Mesh)
        return;
    SetStencilStates(device, D3DSTENCILOP_INCR);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Overrides the increment that SetStencilStates just set; culling CW draws the faces the front
    // pass skipped.
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(m_Mesh->GetTransformationMatrix()));
    RenderVolume();
    RestoreStates(device);
}
}
}
