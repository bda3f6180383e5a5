/*
 * A copyable record of a frustum pointer and two matrices; copies share the frustum and duplicate
 * the matrices.
 */
#include "CRenderContext.h"

namespace Quendral
{
namespace Sylvarin
{
CRenderContext::CRenderContext() : m_Frustum(nullptr)
{
    m_First.Identity();
    m_Second.Identity();
}

// Both matrix pointers are dereferenced and must not be null.
CRenderContext::CRenderContext(CFrustum* frustum, const Kernal::CMatrix* first, const Kernal::CMatrix* second)
    : m_Frustum(frustum), m_First(*first), m_Second(*second)
{
}

CRenderContext::CRenderContext(const CRenderContext& other)
    : m_Frustum(other.m_Frustum), m_First(other.m_First), m_Second(other.m_Second)
{
}

CRenderContext& CRenderContext::operator=(const CRenderContext& other)
{
    m_Frustum = other.m_Frustum;
    m_First = other.m_First;
    m_Second = other.m_Second;
    return *this;
}
}
}
