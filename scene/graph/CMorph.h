#ifndef SYLVARIN_CMORPH_H
#define SYLVARIN_CMORPH_H

#include <vector>

#include "CEnvelope.h"
#include "CMeshModifier.h"
#include "CVertex.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
class CMesh;
class CMorphMap;

// Blends the destination mesh's positions from a copy of its vertices toward each morph map
// in turn, by the maps' strengths.
class SYLVARIN_API CMorph : public CMeshModifier
{
public:
    CMorph();
    // Releases both meshes and every map.
    ~CMorph() override;

    // The morph value, then every map's strength.
    void Eval(float time, float second) override;
    // Writes positions only; normals, colours and texture coordinates stay.
    void Apply() override;

    // Keeps both meshes and copies the destination's vertices as the base; 1 for a null mesh.
    long CreateMorph(CMesh* destination, CMesh* source);
    // The same with mesh as the destination; the source mesh stays.
    long CreateMorphMap(CMesh* mesh);

    CMesh* GetSourceMesh() const { return m_SourceMesh; }
    CMesh* GetDestMesh() const { return m_DestMesh; }
    // Not used by Apply.
    Kernal::CSingleEnvelope* Morph() { return &m_Morph; }

    // Add ignores null, appends and takes a reference; indices are not bounds-tested.
    unsigned GetMorphMapCount() const { return (unsigned)m_MorphMaps.size(); }
    CMorphMap* GetMorphMap(unsigned index) const { return m_MorphMaps[index]; }
    void AddMorphMap(CMorphMap* map);
    void RemoveMorphMap(unsigned index);
    // The first map whose name matches, ignoring case; null when none does.
    CMorphMap* FindMorphMap(const char* name);

private:
    static void SetMesh(CMesh** field, CMesh* mesh);

    unsigned m_VertexCount;
    Kernal::CVertex* m_BaseVertices;
    CMesh* m_SourceMesh;
    CMesh* m_DestMesh;
    Kernal::CSingleEnvelope m_Morph;
    std::vector<CMorphMap*> m_MorphMaps;
};
}
}

#endif
