/*
 * Owns a morph map's target vertex array and evaluates its strength envelope; Create reallocates
 * the array, discarding old contents, while a count of 0 leaves array and count unchanged.
 */
#include "CMorphMap.h"

namespace Quendral
{
namespace Sylvarin
{
CMorphMap::CMorphMap() : m_VertexCount(0), m_Vertices(nullptr)
{
    m_Strength.m_Value = 0.5f;
}

CMorphMap::~CMorphMap()
{
    delete[] m_Vertices;
}

void CMorphMap::Eval(float time, float second)
{
    m_Strength.Eval(time, second);
}

long CMorphMap::Create(unsigned count)
{
    if (count == 0)
        return 1;
    delete[] m_Vertices;
    m_VertexCount = count;
    m_Vertices = new Kernal::CVertex[count];
    return 0;
}
}
}
