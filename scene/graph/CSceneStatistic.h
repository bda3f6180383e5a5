#ifndef SYLVARIN_CSCENESTATISTIC_H
#define SYLVARIN_CSCENESTATISTIC_H

#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Counts of a scene, filled by CScene::UpdateSceneStatistics.
class SYLVARIN_API CSceneStatistic
{
public:
    CSceneStatistic();
    CSceneStatistic(const CSceneStatistic& other);
    CSceneStatistic& operator=(const CSceneStatistic& other);

    unsigned m_FaceCount;
    unsigned m_VertexCount;
    // Meshes whose shadow flag is set.
    unsigned m_ShadowMeshCount;
    unsigned m_MaterialCount;
    // Materials with a reflection value above 0 or a reflection envelope.
    unsigned m_MirrorMaterialCount;
};
}
}

#endif
