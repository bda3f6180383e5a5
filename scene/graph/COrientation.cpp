/*
 * Keeps an animated transform source: five vector envelopes evaluated together, with the rotation
 * clamped afterwards while a rotation limit is in use; deriving nodes turn the results into a
 * matrix.
 */
#include "COrientation.h"

namespace Quendral
{
namespace Sylvarin
{
COrientation::COrientation()
{
    // Scale defaults to one on every axis, so a fresh orientation leaves sizes unchanged.
    m_Scale.m_Value = Kernal::CVector(1, 1, 1);
}

COrientation::COrientation(const COrientation& other)
    : CRotationLimit(other), CAnimated(other), m_Position(other.m_Position), m_Rotation(other.m_Rotation),
      m_Scale(other.m_Scale), m_PivotPosition(other.m_PivotPosition), m_PivotRotation(other.m_PivotRotation)
{
}

COrientation& COrientation::operator=(const COrientation& other)
{
    CRotationLimit::operator=(other);
    CAnimated::operator=(other);
    m_Position = other.m_Position;
    m_Rotation = other.m_Rotation;
    m_Scale = other.m_Scale;
    m_PivotPosition = other.m_PivotPosition;
    m_PivotRotation = other.m_PivotRotation;
    return *this;
}

COrientation::~COrientation()
{
}

void COrientation::Eval(float time, float second)
{
    m_Position.Eval(time, second);
    m_Rotation.Eval(time, second);
    m_Scale.Eval(time, second);
    m_PivotPosition.Eval(time, second);
    m_PivotRotation.Eval(time, second);
    // Clamping runs after evaluation, so the limit applies to the animated value.
    if (UseRotationLimit())
        Truncate(&m_Rotation.m_Value);
}
}
}
