/*
 * Holds five counts taken from a scene; the copy constructor and the assignment copy them field by
 * field, and assignment returns the target so assignments can be chained.
 */
#include "CSceneStatistic.h"

namespace Quendral
{
namespace Sylvarin
{
// A new statistic reads as an empty scene, with every count at zero.
CSceneStatistic::CSceneStatistic()
    : m_FaceCount(0), m_VertexCount(0), m_ShadowMeshCount(0), m_MaterialCount(0), m_MirrorMaterialCount(0)
{
}

CSceneStatistic::CSceneStatistic(const CSceneStatistic& other)
    : m_FaceCount(other.m_FaceCount), m_VertexCount(other.m_VertexCount), m_ShadowMeshCount(other.m_ShadowMeshCount),
      m_MaterialCount(other.m_MaterialCount), m_MirrorMaterialCount(other.m_MirrorMaterialCount)
{
}

CSceneStatistic& CSceneStatistic::operator=(const CSceneStatistic& other)
{
    m_FaceCount = other.m_FaceCount;
    m_VertexCount = other.m_VertexCount;
    m_ShadowMeshCount = other.m_ShadowMeshCount;
    m_MaterialCount = other.m_MaterialCount;
    m_MirrorMaterialCount = other.m_MirrorMaterialCount;
    return *this;
}
}
}
