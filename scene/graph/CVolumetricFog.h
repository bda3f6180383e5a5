#ifndef SYLVARIN_CVOLUMETRICFOG_H
#define SYLVARIN_CVOLUMETRICFOG_H

#include "CNode.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
class CMesh;

// Scene node whose mesh bounds a fog volume; drawn only in the two fog-volume passes.
class SYLVARIN_API CVolumetricFog : public CNode
{
public:
    CVolumetricFog();
    // Releases the mesh.
    ~CVolumetricFog() override;

    ENodeType GetNodeType() override;
    // Passes 254 and 255: the mesh with the engine's fog vertex shader (depth only in 254);
    // every pass: the children.
    void DrawFogVolume(unsigned pass, float time, float second) override;

    // Keeps mesh with a reference in place of the earlier one; 1 and no change for null.
    long Create(CMesh* mesh);
    // Borrowed; null before Create.
    CMesh* GetMesh() const { return m_Mesh; }

private:
    CMesh* m_Mesh;
};
}
}

#endif
