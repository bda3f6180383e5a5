#include "CTimer.h"

#include <windows.h>

#include <gtest/gtest.h>

using Quendral::Kernal::CTimer;

namespace
{
double Seconds(LONGLONG ticks)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(ticks) / static_cast<double>(f.QuadPart);
}

LONGLONG Now()
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}
}

TEST(CTimer, StartsStoppedAtZero)
{
    CTimer timer;
    EXPECT_EQ(timer.GetType(), CTimer::TimerTypePerformanceCounter);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetTime(), 0.0);
    EXPECT_EQ(timer.GetDelta(), 0.0);
    EXPECT_EQ(timer.GetFPS(), 0.0f);
    EXPECT_EQ(timer.Start(), 0);
    EXPECT_TRUE(timer.IsRunning());
}

TEST(CTimer, PauseFreezesTimeAndResumeSkipsThePause)
{
    CTimer timer;
    LONGLONG startBefore = Now();
    timer.Start();
    LONGLONG startAfter = Now();
    Sleep(20);
    LONGLONG pauseBefore = Now();
    timer.TogglePause();
    LONGLONG pauseAfter = Now();
    EXPECT_FALSE(timer.IsRunning());
    double frozen = timer.GetTime();
    Sleep(60);
    EXPECT_EQ(timer.GetTime(), frozen);
    // Update keeps measuring while paused, but the time stays frozen.
    timer.Update();
    EXPECT_GT(timer.GetDelta(), 0.0);
    EXPECT_EQ(timer.GetTime(), frozen);

    LONGLONG resumeBefore = Now();
    timer.TogglePause();
    LONGLONG resumeAfter = Now();
    EXPECT_TRUE(timer.IsRunning());
    Sleep(20);
    LONGLONG nowBefore = Now();
    double time = timer.GetTime();
    LONGLONG nowAfter = Now();
    // Wall time since the start less the pause, bounded by the readings around each call.
    EXPECT_GE(time, Seconds(nowBefore - startAfter - (resumeAfter - pauseBefore)));
    EXPECT_LE(time, Seconds(nowAfter - startBefore - (resumeBefore - pauseAfter)));

    // The first delta after a resume is measured against a larger tick reading: 0.
    timer.Update();
    EXPECT_EQ(timer.GetDelta(), 0.0);
}

TEST(CTimer, DeltaAndFramesPerSecond)
{
    CTimer timer;
    LONGLONG startBefore = Now();
    timer.Start();
    Sleep(10);
    timer.Update();
    LONGLONG firstAfter = Now();
    // The very first delta is the time since Start.
    EXPECT_GT(timer.GetDelta(), 0.0);
    EXPECT_LE(timer.GetDelta(), Seconds(firstAfter - startBefore));
    EXPECT_EQ(timer.GetPreviousTime(), 0.0);

    int frames = 1;
    double summed = timer.GetDelta();
    double largest = timer.GetDelta();
    while (timer.GetFPS() == 0.0f)
    {
        ASSERT_LT(summed, 1.0) << "the rate must appear once a second has been summed";
        Sleep(20);
        timer.Update();
        ++frames;
        summed += timer.GetDelta();
        if (timer.GetDelta() > largest)
            largest = timer.GetDelta();
    }
    EXPECT_GE(summed, 1.0);
    EXPECT_NEAR(timer.GetFPS(), frames / summed, 0.01);

    // Restarting clears the rate.
    timer.Start();
    EXPECT_EQ(timer.GetFPS(), 0.0f);
    EXPECT_EQ(timer.GetPreviousTime(), 0.0);
}

TEST(CTimer, CopiesAsAValue)
{
    CTimer timer;
    timer.Start();
    timer.TogglePause();
    CTimer copy(timer);
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_EQ(copy.GetTime(), timer.GetTime());
}

TEST(CTimer, FirstDeltaAfterARestartCountsFromTheEarlierRunsLastReading)
{
    // The earlier run's last tick reading stays: the first delta of the new run is its time
    // since the restart less that reading, and 0 when the reading is the larger.
    const struct
    {
        DWORD earlier, later;
    } cases[] = {{20, 120}, {120, 20}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.earlier);
        CTimer timer;
        LONGLONG startBefore = Now();
        timer.Start();
        LONGLONG startAfter = Now();
        Sleep(c.earlier);
        LONGLONG updateBefore = Now();
        timer.Update();
        LONGLONG updateAfter = Now();

        LONGLONG restartBefore = Now();
        EXPECT_EQ(timer.Start(), 0);
        LONGLONG restartAfter = Now();
        Sleep(c.later);
        LONGLONG secondBefore = Now();
        timer.Update();
        LONGLONG secondAfter = Now();

        // Bounds from the counter readings around each call; a negative difference gives 0.
        double low = Seconds((secondBefore - restartAfter) - (updateAfter - startBefore));
        double high = Seconds((secondAfter - restartBefore) - (updateBefore - startAfter));
        EXPECT_GE(timer.GetDelta(), low > 0.0 ? low : 0.0);
        EXPECT_LE(timer.GetDelta(), high > 0.0 ? high : 0.0);
        EXPECT_EQ(timer.GetPreviousTime(), 0.0);
    }
}
