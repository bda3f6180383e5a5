/*
 * Keeps the culling sphere's centre and radius as plain values, and the copy members copy them
 * field by field. The centre getter and the update hook are virtual so that subclasses can extend
 * them.
 */
#include "CBoundingSphere.h"

#include <cfloat>

namespace Quendral
{
namespace Sylvarin
{
CBoundingSphere::CBoundingSphere() : m_Center(0, 0, 0), m_Radius(FLT_MAX)
{
}

CBoundingSphere::CBoundingSphere(const CBoundingSphere& other) : m_Center(other.m_Center), m_Radius(other.m_Radius)
{
}

CBoundingSphere& CBoundingSphere::operator=(const CBoundingSphere& other)
{
    m_Center = other.m_Center;
    m_Radius = other.m_Radius;
    return *this;
}

CBoundingSphere::~CBoundingSphere()
{
}

void CBoundingSphere::GetBoundingCenter(Kernal::CVector* center)
{
    *center = m_Center;
}

void CBoundingSphere::UpdateBoundingSphere()
{
}

void CBoundingSphere::SetBoundingCenter(const Kernal::CVector* center)
{
    m_Center = Kernal::CVector(center->x, center->y, center->z);
}
}
}
