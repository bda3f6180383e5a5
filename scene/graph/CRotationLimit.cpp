/*
 * Clamps a rotation vector per axis between a stored minimum and maximum; the on flag only decides
 * whether COrientation calls Truncate.
 */
#include "CRotationLimit.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
float Clamp(float value, float lo, float hi)
{
    // Written so that NaN fails the first test and lands on the minimum.
    if (!(value >= lo))
        return lo;
    if (value > hi)
        return hi;
    return value;
}
}

// Off with zero bounds: switching it on before the bounds are set pins every axis to 0.
CRotationLimit::CRotationLimit() : m_UseRotationLimit(false), m_Min(0, 0, 0), m_Max(0, 0, 0)
{
}

CRotationLimit::CRotationLimit(const CRotationLimit& other)
    : m_UseRotationLimit(other.m_UseRotationLimit), m_Min(other.m_Min), m_Max(other.m_Max)
{
}

CRotationLimit& CRotationLimit::operator=(const CRotationLimit& other)
{
    m_UseRotationLimit = other.m_UseRotationLimit;
    m_Min = other.m_Min;
    m_Max = other.m_Max;
    return *this;
}

void CRotationLimit::SetMin(const Kernal::CVector* min)
{
    m_Min = Kernal::CVector(min->x, min->y, min->z);
}

void CRotationLimit::SetMax(const Kernal::CVector* max)
{
    m_Max = Kernal::CVector(max->x, max->y, max->z);
}

void CRotationLimit::Truncate(Kernal::CVector* v) const
{
    // For example, with a minimum x of -1 and a maximum x of 1, 2.5 becomes 1 and -3 becomes -1.
    v->x = Clamp(v->x, m_Min.x, m_Max.x);
    v->y = Clamp(v->y, m_Min.y, m_Max.y);
    v->z = Clamp(v->z, m_Min.z, m_Max.z);
}
}
}
