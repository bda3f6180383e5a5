#ifndef SYLVARIN_CSHADOWVOLUME_H
#define SYLVARIN_CSHADOWVOLUME_H

#include <cstdint>

#include <d3dx8mesh.h>

#include "CRefCounter.h"
#include "CVector.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
class CMesh;

// The stencil shadow volume of one mesh for one light: the silhouette edges of the faces that
// face the light, each extruded into a quad away from it, drawn into the stencil buffer only.
class SYLVARIN_API CShadowVolume : public Kernal::CRefCounter
{
public:
    enum
    {
        MaxVertices = 32000
    };

    // Keeps the mesh with a reference and builds the welded copy of its geometry.
    explicit CShadowVolume(CMesh* mesh);
    // The mesh's own volume: counted false borrows the mesh, which owns the volume.
    CShadowVolume(CMesh* mesh, bool counted);
    ~CShadowVolume() override;

    void Reset() { m_VertexCount = 0; }
    // Rebuilds the volume for a world-space light position.
    void Build(Kernal::CVector* light);
    // Appends the edge (a, b), or removes it when (a, b) or (b, a) is listed.
    void AddEdge(unsigned short* edges, uint32_t& count, unsigned short a, unsigned short b);
    // The position-only copy with vertices closer than 0.01 merged.
    void BuildLodMesh();

    void RenderVolume();
    // Stencil passes: front faces increment, back faces decrement.
    void RenderVolumeFront();
    void RenderVolumeBack();

    unsigned GetVertexCount() const { return m_VertexCount; }
    const Kernal::CVector* GetVertices() const { return m_Vertices; }
    ID3DXMesh* GetLodMesh() const { return m_LodMesh; }

private:
    CShadowVolume(const CShadowVolume&);
    CShadowVolume& operator=(const CShadowVolume&);

    void SetStencilStates(IDirect3DDevice8* device, DWORD pass);
    void RestoreStates(IDirect3DDevice8* device);

    CMesh* m_Mesh;
    bool m_Counted;
    ID3DXMesh* m_LodMesh;
    unsigned m_VertexCount;
    Kernal::CVector m_Vertices[MaxVertices];
};
}
}

#endif
