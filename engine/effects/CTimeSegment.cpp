#include "CTimeSegment.h"

namespace Quendral
{
namespace Kernal
{
CTimeSegment::CTimeSegment() : m_Start(0.0f), m_End(0.0f)
{
}

CTimeSegment::CTimeSegment(float start, float end) : m_Start(start), m_End(end)
{
}

CTimeSegment::CTimeSegment(const CTimeSegment& other) : m_Start(other.m_Start), m_End(other.m_End)
{
}

CTimeSegment& CTimeSegment::operator=(const CTimeSegment& other)
{
    m_Start = other.m_Start;
    m_End = other.m_End;
    return *this;
}

CTimeSegment::~CTimeSegment()
{
}

bool CTimeSegment::ValidateTime(float time) const
{
    // Both sides in single precision, so a local time equal to the duration is inside.
    float local = time - m_Start;
    float duration = m_End - m_Start;
    return local >= 0.0f && duration >= local;
}
}
}
