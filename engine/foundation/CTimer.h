#ifndef QUENDRAL_CTIMER_H
#define QUENDRAL_CTIMER_H

#include "QuendralExport.h"

#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
// Frame clock over the performance counter: time since Start, pause toggle, per-frame
// delta and frames per second over windows of one second. Times are seconds.
class QUENDRAL_API CTimer
{
public:
    enum ETimerType
    {
        TimerTypeNone = 0,
        TimerTypeNoCounter = 1,
        TimerTypePerformanceCounter = 2
    };

    CTimer();
    virtual ~CTimer();

    // 1 only for TimerTypeNone. Restarting keeps the last tick reading, so the first delta
    // of a new run is measured against the old one.
    long Start();
    void TogglePause();
    bool IsRunning() const;
    ETimerType GetType() const;
    // Frozen at the pause while paused.
    double GetTime();
    double GetPreviousTime() const;
    double GetDelta() const;
    float GetFPS() const;
    // Once per frame; keeps measuring deltas and the frame rate while paused.
    void Update();
    // Writes the seconds into the readings and counts; the next GetTime or Update
    // recomputes them from the counter.
    void SetTime(double seconds);

private:
    ETimerType m_Type;
    bool m_Running;
    double m_Time;
    double m_Ticks;
    double m_PreviousTime;
    double m_PreviousTicks;
    double m_Delta;
    int64_t m_Frequency;
    int64_t m_PreviousCount;
    int64_t m_CurrentCount;
    int64_t m_StartCount;
    int64_t m_PauseCount;
    double m_Frames;
    double m_FPS;
    double m_WindowTime;
};
}
}

#endif
