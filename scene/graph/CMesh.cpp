/*
 * Wraps a D3DX mesh as a scene node: creation and cloning, buffer locks, adjacency-based
 * tessellation, simplification and welding, shadow volumes, and drawing by material group. Each
 * material gets an attribute number from MaterialAttribute, and a group is drawn by enabling its
 * material and calling DrawSubset with that number. Materials split into mirrors and the rest. The
 * mask pass writes stencil 1 under mirrors, the reflection pass draws the rest with flipped
 * culling where the stencil is 1, and the mirror-material pass blends the mirrors back over by
 * their reflection value. Pass 0 draws unblended groups, pass 1 blended ones.
 */
#include "CMesh.h"

#include "CountedList.h"

#include <windows.h>

#include <unordered_map>

#include "CMaterial.h"
#include "CMatrix.h"
#include "CMeshModifier.h"
#include "CRenderDevice.h"
#include "CRenderState.h"
#include "CShadowVolume.h"
#include "CVector.h"

namespace Quendral
{
namespace Sylvarin
{
using namespace CountedList;

namespace
{
// Byte stride given to SetStreamSource in DrawFogVolume; it is not read from the mesh's FVF.
const DWORD VertexStride = 44;

// Reading a block stores an absent state as 0, so the material's Enable sets blending off from
// then on.
bool Blended(CMaterial* material)
{
    return material->RenderState()->Get(D3DRS_ALPHABLENDENABLE) != 0;
}

// The cull mode of the block, 0 when it holds none; read from a copy, since 0 is no cull mode.
DWORD BlockCullMode(CMaterial* material)
{
    Kernal::CRenderState copy(*material->RenderState());
    return copy.Get(D3DRS_CULLMODE);
}

// A reflection that is not a number counts as 0.
bool Mirror(CMaterial* material)
{
    // Reflection 0.5 makes a mirror; 0 does not, and neither does NaN, which fails the
    // self-comparison.
    float reflection = *material->Reflection();
    return reflection == reflection && reflection != 0.0f;
}

// Which groups a pass draws: pass 0 the unblended, pass 1 the blended ones, among the mirrors
// or among the rest.
bool InPass(CMaterial* material, unsigned pass, bool mirrors)
{
    // Pass 0 with a blended material gives false, as does any pass above 1; null groups are
    // skipped.
    if (!material || Mirror(material) != mirrors)
        return false;
    return pass == 0 ? !Blended(material) : pass == 1 && Blended(material);
}

// Limits drawing to pixels whose stencil is 1, as RenderReflectionMask writes under mirrors; every
// stencil operation keeps the buffer as it is.
void SetStencilEqual(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    device->SetRenderState(D3DRS_STENCILREF, 1);
}

}

DWORD CMesh::MaterialAttribute(CMaterial* material)
{
    // Process-wide: material addresses do not fit the 32-bit attribute words of a 64-bit build,
    // so each address gets a small number of its own, from 1 up. Only the scene thread calls.
    static std::unordered_map<CMaterial*, DWORD> attributes;
    if (!material)
        return 0;
    auto found = attributes.find(material);
    if (found != attributes.end())
        return found->second;
    // The first new material gets 1, the next 2, and a known one its old number; null gets 0.
    // Entries are never removed, so a number stays with an address for the life of the process.
    // DrawSubset draws the faces whose attribute word equals the number, so the attribute buffer
    // must hold these numbers.
    DWORD attribute = (DWORD)attributes.size() + 1;
    attributes[material] = attribute;
    return attribute;
}

CMesh::CMesh() : m_Mesh(nullptr), m_Adjacency(nullptr), m_ShadowVolume(nullptr), m_UseShadow(false)
{
}

CMesh::~CMesh()
{
    // The shadow volume, the counted lists and the adjacency table go before the D3DX mesh itself.
    if (m_ShadowVolume)
        m_ShadowVolume->Release();
    m_ShadowVolume = nullptr;
    ReleaseAll(m_SubMeshes);
    ReleaseAll(m_MaterialGroups);
    ReleaseAll(m_Modifiers);
    DeleteAdjacencyTable();
    if (m_Mesh)
        m_Mesh->Release();
}

ENodeType CMesh::GetNodeType()
{
    return NodeTypeMesh;
}

long CMesh::Create(unsigned vertexCount, unsigned faceCount, unsigned options, unsigned fvf)
{
    ID3DXMesh* mesh = nullptr;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    // D3DX takes the face count before the vertex count. Any failure returns 1 and keeps the
    // current mesh.
    if (!device || FAILED(D3DXCreateMeshFVF(faceCount, vertexCount, options, fvf, device, &mesh)) || !mesh)
        return 1;
    if (m_Mesh)
        m_Mesh->Release();
    m_Mesh = mesh;
    return 0;
}

long CMesh::Create(CMesh* source, unsigned fvf, unsigned options)
{
    if (!source || !source->m_Mesh)
        return 1;
    ID3DXMesh* mesh = nullptr;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device || FAILED(source->m_Mesh->CloneMeshFVF(options, fvf, device, &mesh)) || !mesh)
        return 1;
    if (m_Mesh)
        m_Mesh->Release();
    m_Mesh = mesh;
    // The source's material groups are appended to any this mesh already has.
    for (unsigned i = 0; i < source->GetMaterialGroupCount(); ++i)
        AddMaterialGroup(source->GetMaterialGroup(i));
    return 0;
}

long CMesh::Clone(CMesh** mesh, unsigned fvf, unsigned options)
{
    if (!mesh || !m_Mesh)
        return 1;
    CMesh* clone = new CMesh;
    // On failure the new node is released and *mesh is left untouched.
    if (clone->Create(this, fvf, options) != 0)
    {
        clone->Release();
        return 1;
    }
    *mesh = clone;
    return 0;
}

// Both counts are 0 while no D3DX mesh exists.
unsigned CMesh::GetVertexCount()
{
    return m_Mesh ? m_Mesh->GetNumVertices() : 0;
}

unsigned CMesh::GetFaceCount()
{
    return m_Mesh ? m_Mesh->GetNumFaces() : 0;
}

unsigned char* CMesh::LockVertexBuffer(unsigned flags, unsigned char** data)
{
    if (!m_Mesh)
        return nullptr;
    // Returns the locked pointer and also stores it in *data when data is given; null with no mesh
    // or a failed lock. Each successful lock needs the matching unlock.
    BYTE* bytes = nullptr;
    if (FAILED(m_Mesh->LockVertexBuffer(flags, &bytes)))
        return nullptr;
    if (data)
        *data = bytes;
    return bytes;
}

unsigned char* CMesh::LockIndexBuffer(unsigned flags, unsigned char** data)
{
    if (!m_Mesh)
        return nullptr;
    BYTE* bytes = nullptr;
    if (FAILED(m_Mesh->LockIndexBuffer(flags, &bytes)))
        return nullptr;
    if (data)
        *data = bytes;
    return bytes;
}

unsigned* CMesh::LockAttributeBuffer(unsigned flags, unsigned** data)
{
    if (!m_Mesh)
        return nullptr;
    // The attribute buffer holds one DWORD per face.
    DWORD* words = nullptr;
    if (FAILED(m_Mesh->LockAttributeBuffer(flags, &words)))
        return nullptr;
    if (data)
        *data = words;
    return words;
}

void CMesh::UnlockVertexBuffer()
{
    if (m_Mesh)
        m_Mesh->UnlockVertexBuffer();
}

void CMesh::UnlockIndexBuffer()
{
    if (m_Mesh)
        m_Mesh->UnlockIndexBuffer();
}

void CMesh::UnlockAttributeBuffer()
{
    if (m_Mesh)
        m_Mesh->UnlockAttributeBuffer();
}

void CMesh::GenerateAdjacencyTable()
{
    if (!m_Mesh)
        return;
    DeleteAdjacencyTable();
    // Three words per face, one per edge, naming the neighbour across it: 100 faces need 300
    // words. Epsilon 0 joins only vertices at exactly the same position.
    m_Adjacency = new DWORD[3 * (size_t)m_Mesh->GetNumFaces()];
    m_Mesh->GenerateAdjacency(0.0f, m_Adjacency);
}

void CMesh::DeleteAdjacencyTable()
{
    delete[] m_Adjacency;
    m_Adjacency = nullptr;
}

void CMesh::SortAttributeTable()
{
    if (!m_Mesh)
        return;
    GenerateAdjacencyTable();
    // Attribute sorting groups faces by attribute and builds the attribute table that
    // DrawFogVolume reads; IGNOREVERTS leaves the vertices in place.
    m_Mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, m_Adjacency, nullptr, nullptr, nullptr);
    DeleteAdjacencyTable();
}

long CMesh::Replace(HRESULT result, ID3DXMesh* mesh)
{
    // m_Mesh must be set, and each caller checks it. The adjacency table is freed in either case;
    // on failure the old mesh stays and 1 is returned.
    DeleteAdjacencyTable();
    if (FAILED(result) || !mesh)
    {
        if (mesh)
            mesh->Release();
        return 1;
    }
    m_Mesh->Release();
    m_Mesh = mesh;
    return 0;
}

long CMesh::Tesselate(float segments, bool quadraticNormals)
{
    if (!m_Mesh)
        return 1;
    GenerateAdjacencyTable();
    ID3DXMesh* mesh = nullptr;
    // segments is the number of segments per edge; the new mesh replaces the old one only on
    // success.
    HRESULT result = D3DXTessellateNPatches(m_Mesh, m_Adjacency, segments, quadraticNormals, &mesh);
    return Replace(result, mesh);
}

long CMesh::SimplifyMeshByFace(uint32_t minimum)
{
    if (!m_Mesh)
        return 1;
    GenerateAdjacencyTable();
    ID3DXMesh* mesh = nullptr;
    // minimum is the face count to simplify down to.
    HRESULT result = D3DXSimplifyMesh(m_Mesh, m_Adjacency, nullptr, nullptr, minimum, D3DXMESHSIMP_FACE, &mesh);
    return Replace(result, mesh);
}

long CMesh::SimplifyMeshByVertex(uint32_t minimum)
{
    if (!m_Mesh)
        return 1;
    GenerateAdjacencyTable();
    ID3DXMesh* mesh = nullptr;
    HRESULT result = D3DXSimplifyMesh(m_Mesh, m_Adjacency, nullptr, nullptr, minimum, D3DXMESHSIMP_VERTEX, &mesh);
    return Replace(result, mesh);
}

long CMesh::WeldVertices(float epsilon)
{
    if (!m_Mesh)
        return 1;
    GenerateAdjacencyTable();
    size_t faces = m_Mesh->GetNumFaces();
    // Room for nine words per face, as D3DX callers give.
    DWORD* adjacencyOut = new DWORD[9 * faces];
    DWORD* faceRemap = new DWORD[9 * faces];
    // Welds in place; the remapped adjacency and the face remap are discarded, and only the result
    // decides between 0 and 1.
    HRESULT result = D3DXWeldVertices(m_Mesh, epsilon, m_Adjacency, adjacencyOut, faceRemap, nullptr);
    delete[] adjacencyOut;
    delete[] faceRemap;
    DeleteAdjacencyTable();
    return FAILED(result) ? 1 : 0;
}

void CMesh::UpdateBoundingSphere()
{
    BYTE* vertices = LockVertexBuffer(D3DLOCK_READONLY, nullptr);
    if (!vertices)
        return;
    D3DXVECTOR3 center;
    float radius = 0;
    HRESULT result =
        D3DXComputeBoundingSphere(vertices, m_Mesh->GetNumVertices(), m_Mesh->GetFVF(), &center, &radius);
    // The buffer is unlocked before the result is tested, so a failed computation still releases
    // the lock and leaves the bounds as they were.
    UnlockVertexBuffer();
    if (FAILED(result))
        return;
    Kernal::CVector c(center.x, center.y, center.z);
    SetBoundingCenter(&c);
    SetBoundingRadius(radius);
}

CMaterial* CMesh::FindMaterialGroup(const char* name)
{
    if (!name)
        return nullptr;
    for (CMaterial* material : m_MaterialGroups)
    {
        // Names compare without case; the first match wins and null groups are skipped.
        if (material && _stricmp(material->GetName(), name) == 0)
            return material;
    }
    return nullptr;
}

void CMesh::AddMaterialGroup(CMaterial* material)
{
    AddTo(m_MaterialGroups, material);
}

void CMesh::RemoveMaterialGroup(CMaterial* material)
{
    RemoveFirst(m_MaterialGroups, material);
}

void CMesh::RemoveMaterialGroup(unsigned index)
{
    RemoveAt(m_MaterialGroups, index);
}

void CMesh::AddModifier(CMeshModifier* modifier)
{
    AddTo(m_Modifiers, modifier);
}

void CMesh::RemoveModifier(CMeshModifier* modifier)
{
    RemoveFirst(m_Modifiers, modifier);
}

void CMesh::RemoveModifier(unsigned index)
{
    RemoveAt(m_Modifiers, index);
}

void CMesh::AddSubMesh(CMesh* mesh)
{
    AddTo(m_SubMeshes, mesh);
}

void CMesh::RemoveSubMesh(CMesh* mesh)
{
    RemoveFirst(m_SubMeshes, mesh);
}

void CMesh::RemoveSubMesh(unsigned index)
{
    RemoveAt(m_SubMeshes, index);
}

void CMesh::UseShadowVolume(bool use)
{
    m_UseShadow = use;
    // With no D3DX mesh yet, only the flag is stored and no volume is made, so the call must be
    // made again after Create.
    if (use && !m_ShadowVolume && m_Mesh)
    {
        m_ShadowVolume = new CShadowVolume(this, false);
    }
    else if (!use && m_ShadowVolume)
    {
        m_ShadowVolume->Release();
        m_ShadowVolume = nullptr;
    }
}

void CMesh::BuildShadowVolume(Kernal::CVector* light)
{
    if (m_ShadowVolume && m_UseShadow)
        m_ShadowVolume->Build(light);
    // Recursion goes only through child nodes of mesh type; the sub-mesh list is not visited.
    for (unsigned i = 0; i < GetChildCount(); ++i)
    {
        CNode* child = GetChild(i);
        if (child->GetNodeType() == NodeTypeMesh)
            static_cast<CMesh*>(child)->BuildShadowVolume(light);
    }
}

void CMesh::RenderShadowFront()
{
    if (m_ShadowVolume && m_UseShadow)
        m_ShadowVolume->RenderVolumeFront();
    for (unsigned i = 0; i < GetChildCount(); ++i)
    {
        CNode* child = GetChild(i);
        if (child->GetNodeType() == NodeTypeMesh)
            static_cast<CMesh*>(child)->RenderShadowFront();
    }
}

void CMesh::RenderShadowBack()
{
    if (m_ShadowVolume && m_UseShadow)
        m_ShadowVolume->RenderVolumeBack();
    for (unsigned i = 0; i < GetChildCount(); ++i)
    {
        CNode* child = GetChild(i);
        if (child->GetNodeType() == NodeTypeMesh)
            static_cast<CMesh*>(child)->RenderShadowBack();
    }
}

void CMesh::Eval(float time, float second)
{
    CNode::Eval(time, second);
    // Each modifier is evaluated and then applied before the next one, in list order; sub-meshes
    // follow.
    for (size_t i = 0; i < m_Modifiers.size(); ++i)
    {
        m_Modifiers[i]->Eval(time, second);
        m_Modifiers[i]->Apply();
    }
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i]->Eval(time, second);
}

void CMesh::SetWorld()
{
    // Callers check for a device; this does not.
    Kernal::CRenderDevice::GetDirect3DDevice()->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(GetTransformationMatrix()));
}

void CMesh::Render(unsigned pass, float time, float second)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    // A hidden node skips its own geometry but still draws sub-meshes and children, unless
    // NodeHideChildren is set too.
    if (!Property(NodeHidden))
    {
        if (device && m_Mesh)
        {
            SetWorld();
            DWORD fog = 0;
            bool noFog = Property(NodeNoFog) != 0;
            if (noFog)
            {
                device->GetRenderState(D3DRS_FOGENABLE, &fog);
                // Fog is switched off only if it was exactly on (1), and then switched back on
                // after the groups.
                if (fog == 1)
                    device->SetRenderState(D3DRS_FOGENABLE, 0);
            }
            if (pass == 1)
                device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
            if (pass == 0 || pass == 1)
            {
                for (CMaterial* material : m_MaterialGroups)
                {
                    if (!InPass(material, pass, false))
                        continue;
                    material->Enable();
                    m_Mesh->DrawSubset(MaterialAttribute(material));
                }
            }
            if (noFog && fog == 1)
                device->SetRenderState(D3DRS_FOGENABLE, 1);
        }
    }
    else if (Property(NodeHideChildren))
    {
        return;
    }
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i]->Render(pass, time, second);
    CNode::Render(pass, time, second);
}

void CMesh::RenderReflectionMask(unsigned pass)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    if (!Property(NodeHidden) && m_Mesh)
    {
        SetWorld();
        if (pass == 0 || pass == 1)
        {
            // With depth and colour writes off, the stencil becomes 1 wherever a mirror group
            // passes the depth test, so only the mask is drawn.
            device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
            device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
            device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
            device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILREF, 1);
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
            for (CMaterial* material : m_MaterialGroups)
            {
                if (!InPass(material, pass, true))
                    continue;
                material->Enable();
                m_Mesh->DrawSubset(MaterialAttribute(material));
            }
        }
    }
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    // 15 enables all four colour channels again; this happens even when nothing was drawn.
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    // Only the node's children are visited here, not the sub-meshes.
    CNode::RenderReflectionMask(pass);
}

void CMesh::RenderReflection(unsigned pass)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!Property(NodeHidden))
    {
        if (device && m_Mesh)
        {
            SetWorld();
            DWORD fog = 0;
            bool noFog = Property(NodeNoFog) != 0;
            if (noFog)
            {
                device->GetRenderState(D3DRS_FOGENABLE, &fog);
                if (fog == 1)
                    device->SetRenderState(D3DRS_FOGENABLE, 0);
            }
            if (pass == 1)
                device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
            if (pass == 0 || pass == 1)
            {
                for (CMaterial* material : m_MaterialGroups)
                {
                    if (!InPass(material, pass, false))
                        continue;
                    material->Enable();
                    // The mirrored geometry turns round, so the culled side does too.
                    DWORD cull = BlockCullMode(material);
                    if (cull == D3DCULL_CCW)
                        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
                    else if (cull == D3DCULL_CW)
                        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
                    SetStencilEqual(device);
                    m_Mesh->DrawSubset(MaterialAttribute(material));
                }
            }
            if (noFog && fog == 1)
                device->SetRenderState(D3DRS_FOGENABLE, 1);
        }
    }
    else if (Property(NodeHideChildren))
    {
        return;
    }
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i]->RenderReflection(pass);
    CNode::RenderReflection(pass);
}

void CMesh::RenderReflectionMaterials(unsigned pass)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (device && !Property(NodeHidden) && m_Mesh)
    {
        SetWorld();
        if (pass == 1)
            device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        if (pass == 0 || pass == 1)
        {
            for (CMaterial* material : m_MaterialGroups)
            {
                if (!InPass(material, pass, true))
                    continue;
                // Reflection 0.25 gives a = 0.75 and b = 191. With blending ONE and INVSRCALPHA,
                // the colour underneath keeps 1 - 191/255, about a quarter, so the reflection
                // shows at that strength.
                float a = 1.0f - *material->Reflection();
                DWORD b = a >= 1.0f ? 255 : a <= 0.0f ? 0 : (DWORD)(a * 255.0f + 0.5f);
                material->Enable();
                // These come after Enable, so they replace the material's own blending and texture
                // factor.
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
                device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                device->SetRenderState(D3DRS_TEXTUREFACTOR, b << 24 | b << 16 | b << 8 | b);
                device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
                device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
                SetStencilEqual(device);
                m_Mesh->DrawSubset(MaterialAttribute(material));
            }
        }
    }
    CNode::RenderReflectionMaterials(pass);
}

// Only pass 0 draws the fog volume; children are visited in every pass.
void CMesh::DrawFogVolume(unsigned pass, float time, float second)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (pass == 0 && device && m_Mesh)
    {
        SetWorld();
        DWORD count = 0;
        // The first call gets the range count and the second fills the ranges; with no attribute
        // table the count is 0 and nothing is drawn.
        m_Mesh->GetAttributeTable(nullptr, &count);
        std::vector<D3DXATTRIBUTERANGE> ranges(count);
        if (count)
            m_Mesh->GetAttributeTable(ranges.data(), &count);
        ranges.resize(count);
        IDirect3DVertexBuffer8* vb = nullptr;
        IDirect3DIndexBuffer8* ib = nullptr;
        // Both getters add a reference, which is released after drawing.
        m_Mesh->GetVertexBuffer(&vb);
        m_Mesh->GetIndexBuffer(&ib);
        device->SetVertexShader(m_Mesh->GetFVF());
        device->SetIndices(ib, 0);
        device->SetStreamSource(0, vb, VertexStride);
        // The shader takes one row per output component: the transpose of world x view x projection.
        DWORD shader = Kernal::CRenderDevice::GetRenderDevice()->GetVertexShader(
            Kernal::CRenderDevice::VertexShaderTypeFog);
        Kernal::CMatrix projection, view;
        device->GetTransform(D3DTS_PROJECTION, reinterpret_cast<D3DMATRIX*>(&projection));
        device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
        // World, then view, then projection, in row-vector order.
        Kernal::CMatrix constants = *GetTransformationMatrix() * view * projection;
        constants.Transpose();
        // Four constant registers from 0, one matrix row each.
        device->SetVertexShaderConstant(0, &constants, 4);
        device->SetVertexShader(shader);
        for (const D3DXATTRIBUTERANGE& range : ranges)
        {
            // Three indices per triangle: a range starting at face 10 starts at index 30.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.VertexStart, range.VertexCount,
                3 * range.FaceStart, range.FaceCount);
        }
        if (vb)
            vb->Release();
        if (ib)
            ib->Release();
    }
    CNode::DrawFogVolume(pass, time, second);
}
}
}
