#ifndef SYLVARIN_CMESH_H
#define SYLVARIN_CMESH_H

#include <cstdint>
#include <vector>

#include <d3dx8mesh.h>

#include "CNode.h"
#include "CString.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CVector;
}

namespace Sylvarin
{
class CMaterial;
class CMeshModifier;
class CShadowVolume;

// Triangle geometry in one D3DX mesh of 44-byte vertices (format 0x252). The attribute word of
// a face names the material it is drawn with (MaterialAttribute); each material group draws its
// faces after enabling the material. Modifiers rewrite the vertices in Eval; sub-meshes are
// evaluated and drawn with the mesh.
class SYLVARIN_API CMesh : public CNode
{
public:
    CMesh();
    // Releases the shadow volume, sub-meshes, groups and modifiers, then the D3DX mesh.
    ~CMesh() override;

    ENodeType GetNodeType() override;
    // The node, then each modifier's Eval and Apply, then each sub-mesh.
    void Eval(float time, float second) override;
    // Pass 0 draws the groups that are neither blended nor mirrors, pass 1 the blended ones
    // (with depth writes off); other passes draw nothing of the mesh's own.
    void Render(unsigned pass, float time, float second) override;
    // Pass 0 only: the attribute ranges with the engine's fog vertex shader.
    void DrawFogVolume(unsigned pass, float time, float second) override;
    // Marks the mirror groups in the stencil buffer with 1.
    void RenderReflectionMask(unsigned pass) override;
    // The non-mirror groups where the stencil holds 1, with the cull mode turned round.
    void RenderReflection(unsigned pass) override;
    // The mirror groups over the reflection, weighted by 1 - reflection.
    void RenderReflectionMaterials(unsigned pass) override;
    // Centre and radius of the vertices (D3DXComputeBoundingSphere).
    void UpdateBoundingSphere() override;

    // The 32-bit attribute word that stands for a material in the attribute buffer and in
    // DrawSubset. The same material always gets the same word; null gets 0.
    static DWORD MaterialAttribute(CMaterial* material);

    // 0 on success, 1 when D3DX fails; the mesh is left as it was on failure.
    long Create(unsigned vertexCount, unsigned faceCount, unsigned options, unsigned fvf);
    // A copy of the source's geometry (CloneMeshFVF) with the source's material groups.
    long Create(CMesh* source, unsigned fvf, unsigned options);
    // A new mesh filled by Create(this, fvf, options); the caller receives its reference.
    // 1 without an out pointer or without geometry, leaving *mesh alone.
    long Clone(CMesh** mesh, unsigned fvf, unsigned options);

    unsigned GetVertexCount();
    unsigned GetFaceCount();
    ID3DXMesh* GetD3DMesh() const { return m_Mesh; }

    // Null without geometry (the out pointer is left alone); else the locked data.
    unsigned char* LockVertexBuffer(unsigned flags, unsigned char** data);
    unsigned char* LockIndexBuffer(unsigned flags, unsigned char** data);
    unsigned* LockAttributeBuffer(unsigned flags, unsigned** data);
    void UnlockVertexBuffer();
    void UnlockIndexBuffer();
    void UnlockAttributeBuffer();

    // Three words per face, kept until DeleteAdjacencyTable.
    void GenerateAdjacencyTable();
    void DeleteAdjacencyTable();
    // Groups the faces by material; vertices stay where they are.
    void SortAttributeTable();
    // These replace the D3DX mesh with a new one; 1 when D3DX fails or there is no geometry.
    long Tesselate(float segments, bool quadraticNormals);
    long SimplifyMeshByFace(uint32_t minimum);
    long SimplifyMeshByVertex(uint32_t minimum);
    // Merges vertices closer than epsilon in place; 1 without geometry or when D3DX fails.
    long WeldVertices(float epsilon);
    void Optimize() {}

    const char* GetFileName() const { return m_FileName; }
    void SetFileName(const char* name) { m_FileName = name; }

    // The three lists: Add ignores null, appends (duplicates too) and takes a reference;
    // Remove by pointer drops the first equal entry; indices are not bounds-tested.
    unsigned GetMaterialGroupCount() const { return (unsigned)m_MaterialGroups.size(); }
    CMaterial* GetMaterialGroup(unsigned index) const { return m_MaterialGroups[index]; }
    // The first group whose name matches, ignoring case; null when none does.
    CMaterial* FindMaterialGroup(const char* name);
    void AddMaterialGroup(CMaterial* material);
    void RemoveMaterialGroup(CMaterial* material);
    void RemoveMaterialGroup(unsigned index);

    unsigned GetModifierCount() const { return (unsigned)m_Modifiers.size(); }
    CMeshModifier* GetModifier(unsigned index) const { return m_Modifiers[index]; }
    void AddModifier(CMeshModifier* modifier);
    void RemoveModifier(CMeshModifier* modifier);
    void RemoveModifier(unsigned index);

    unsigned GetSubMeshCount() const { return (unsigned)m_SubMeshes.size(); }
    CMesh* GetSubMesh(unsigned index) const { return m_SubMeshes[index]; }
    void AddSubMesh(CMesh* mesh);
    void RemoveSubMesh(CMesh* mesh);
    void RemoveSubMesh(unsigned index);

    bool UseShadowVolume() const { return m_UseShadow; }
    // On creates the shadow volume once the mesh has geometry; off releases it.
    void UseShadowVolume(bool use);
    CShadowVolume* GetShadowVolume() const { return m_ShadowVolume; }
    // This mesh's volume for the world-space light, then every child mesh's.
    void BuildShadowVolume(Kernal::CVector* light);
    void RenderShadowFront();
    void RenderShadowBack();

private:
    CMesh(const CMesh&);
    CMesh& operator=(const CMesh&);

    // Replaces the D3DX mesh by the result of a rebuilding D3DX call.
    long Replace(HRESULT result, ID3DXMesh* mesh);
    void SetWorld();

    ID3DXMesh* m_Mesh;
    DWORD* m_Adjacency;
    std::vector<CMaterial*> m_MaterialGroups;
    std::vector<CMeshModifier*> m_Modifiers;
    std::vector<CMesh*> m_SubMeshes;
    CShadowVolume* m_ShadowVolume;
    bool m_UseShadow;
    Kernal::CString m_FileName;
};
}
}

#endif
