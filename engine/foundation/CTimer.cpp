/*
 * Implements CTimer on the performance counter. Start records a raw reading as the origin, and
 * GetTime and Update turn later readings into seconds by subtracting that origin and dividing by
 * the frequency read in the constructor. Pausing stores the reading at the pause, and resuming
 * shifts the origin forward by the paused span. Update, called once per frame, keeps the previous
 * and current readings to derive the delta, and counts frames over windows of about one second to
 * get the frame rate.
 */
#include "CTimer.h"

#include <windows.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// Returns 0 if the query fails, since now is cleared first.
int64_t CounterNow()
{
    LARGE_INTEGER now;
    now.QuadPart = 0;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
}

CTimer::CTimer()
    : m_Type(TimerTypeNoCounter), m_Running(false), m_Time(0), m_Ticks(0), m_PreviousTime(0), m_PreviousTicks(0),
      m_Delta(0), m_Frequency(0), m_PreviousCount(0), m_CurrentCount(0), m_StartCount(0), m_PauseCount(0),
      m_Frames(0), m_FPS(0), m_WindowTime(0)
{
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    // Without a positive frequency the type stays TimerTypeNoCounter; Update then does nothing and
    // GetTime returns the stored m_Time.
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
    {
        m_Type = TimerTypePerformanceCounter;
        m_Frequency = frequency.QuadPart;
    }
}

CTimer::~CTimer()
{
}

long CTimer::Start()
{
    if (m_Type == TimerTypeNone)
        return 1;
    if (m_Type == TimerTypePerformanceCounter)
    {
        m_StartCount = CounterNow();
        m_Time = 0;
        m_PreviousTime = 0;
        m_PreviousCount = 0;
        m_CurrentCount = 0;
        m_PauseCount = 0;
    }
    m_Frames = 0;
    m_FPS = 0;
    m_WindowTime = 0;
    m_Running = true;
    return 0;
}

void CTimer::TogglePause()
{
    if (m_Running)
    {
        m_PauseCount = CounterNow();
        m_Running = false;
        return;
    }
    // Resuming moves the start forward by the time spent paused.
    if (m_Type == TimerTypePerformanceCounter)
        m_StartCount += CounterNow() - m_PauseCount;
    m_Running = true;
}

bool CTimer::IsRunning() const
{
    return m_Type != TimerTypeNone && m_Running;
}

CTimer::ETimerType CTimer::GetType() const
{
    return m_Type;
}

double CTimer::GetTime()
{
    if (m_Type == TimerTypePerformanceCounter)
    {
        int64_t now = m_Running ? CounterNow() : m_PauseCount;
        // For example, 3,000,000 counts at a frequency of 1,000,000 give 3.0 seconds.
        m_Time = static_cast<double>(now - m_StartCount) / static_cast<double>(m_Frequency);
    }
    return m_Time;
}

double CTimer::GetPreviousTime() const
{
    return m_PreviousTime;
}

double CTimer::GetDelta() const
{
    return m_Delta;
}

float CTimer::GetFPS() const
{
    return static_cast<float>(m_FPS);
}

void CTimer::Update()
{
    if (m_Type != TimerTypePerformanceCounter)
        return;
    m_PreviousCount = m_CurrentCount;
    m_CurrentCount = CounterNow() - m_StartCount;
    m_PreviousTime = m_Time;
    m_PreviousTicks = m_Ticks;
    double frequency = static_cast<double>(m_Frequency);
    m_Time = static_cast<double>(m_CurrentCount) / frequency;
    m_Ticks = static_cast<double>(m_CurrentCount);
    m_Delta = (m_Ticks - m_PreviousTicks) / frequency;
    // Written as a negated comparison so that a NaN delta is also reset to 0.
    if (!(m_Delta >= 0))
        m_Delta = 0;
    m_Frames += 1;
    m_WindowTime += m_Delta;
    if (m_WindowTime >= 1.0)
    {
        // For example, 61 frames over a 1.01-second window give about 60.4.
        m_FPS = m_Frames / m_WindowTime;
        m_Frames = 0;
        m_WindowTime = 0;
    }
}

void CTimer::SetTime(double seconds)
{
    m_Time = seconds;
    m_PreviousTime = seconds;
    m_PreviousCount = static_cast<int64_t>(seconds);
    m_CurrentCount = static_cast<int64_t>(seconds);
    m_PauseCount = 0;
}
}
}
