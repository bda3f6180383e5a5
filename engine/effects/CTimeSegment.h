#ifndef QUENDRAL_CTIMESEGMENT_H
#define QUENDRAL_CTIMESEGMENT_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// A window of time in seconds, given in the owner's parent time. Both ends count as inside.
class QUENDRAL_API CTimeSegment
{
public:
    CTimeSegment();
    CTimeSegment(float start, float end);
    CTimeSegment(const CTimeSegment& other);
    CTimeSegment& operator=(const CTimeSegment& other);
    virtual ~CTimeSegment();

    float GetStart() const { return m_Start; }
    float GetEnd() const { return m_End; }
    // No ordering check.
    void SetStart(float start) { m_Start = start; }
    void SetEnd(float end) { m_End = end; }

    float GetDuration() const { return m_End - m_Start; }
    // Parent time to the window's own time and back.
    float LocalizeTime(float time) const { return time - m_Start; }
    float GlobalizeTime(float time) const { return time + m_Start; }
    // True when time lies from start to end; never for a window that ends before it starts.
    bool ValidateTime(float time) const;

private:
    float m_Start;
    float m_End;
};
}
}

#endif
