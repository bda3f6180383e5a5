/*
 * Tests the thread calls and critical sections with real worker threads. Worker and WorkerProc
 * form a loop that counts cycles while holding the lock; CyclesDuring samples that count across a
 * sleep to tell whether the thread runs. The suspend and terminate tests use them to check suspend
 * counts, exit codes, and that a stopped thread holds no lock. AddMany has four threads increment
 * a shared value under a recursively entered lock.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>

namespace
{
// A worker that counts cycles, each inside the critical section, sleeping between them.
struct Worker
{
    CRITICAL_SECTION m_Lock;
    // The count is atomic because the test thread reads it while the worker writes it.
    std::atomic<int> m_Cycles{0};
    // True only while the worker holds m_Lock; the tests read it to see where the worker stopped.
    std::atomic<bool> m_Inside{false};
    std::atomic<bool> m_Quit{false};
    // Milliseconds to sleep while holding the lock, widening the window in which the worker could
    // be caught inside it.
    DWORD m_SleepInside = 0;
};

DWORD WINAPI WorkerProc(LPVOID parameter)
{
    Worker* w = static_cast<Worker*>(parameter);
    while (!w->m_Quit)
    {
        EnterCriticalSection(&w->m_Lock);
        w->m_Inside = true;
        ++w->m_Cycles;
        if (w->m_SleepInside)
            Sleep(w->m_SleepInside);
        w->m_Inside = false;
        LeaveCriticalSection(&w->m_Lock);
        Sleep(1);
    }
    // A distinct exit code, checked after a normal quit.
    return 7;
}

DWORD WINAPI ReturnParameter(LPVOID parameter)
{
    // The parameter pointer carries a plain number, and that number becomes the exit code: 42 in,
    // 42 out.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

int CyclesDuring(Worker& w, DWORD milliseconds)
{
    // The change in the count over the sleep; 0 means the worker made no progress in that time.
    int before = w.m_Cycles;
    Sleep(milliseconds);
    return w.m_Cycles - before;
}
}

TEST(Kernel32ThreadTest, RunsWaitsAndReportsItsExitCode)
{
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(42), 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(h));
    // After CloseHandle the handle is invalid, so waiting on it fails rather than timing out.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    // Creation without a start routine fails.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

// Suspension stops the worker between cycles and never inside its critical section; counts
// nest as on Windows; CREATE_SUSPENDED holds the start.
TEST(Kernel32ThreadTest, SuspendAndResumeBetweenCycles)
{
    Worker w;
    InitializeCriticalSection(&w.m_Lock);
    w.m_SleepInside = 2;
    HANDLE h = CreateThread(nullptr, 0, WorkerProc, &w, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(h, nullptr);
    // CREATE_SUSPENDED starts the thread with a suspend count of 1, so no cycles run yet.
    EXPECT_EQ(CyclesDuring(w, 50), 0);
    EXPECT_EQ(WaitForSingleObject(h, 10), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // ResumeThread returns the count before the call: 1, leaving 0, so the worker runs.
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_GT(CyclesDuring(w, 150), 0);

    EXPECT_EQ(SuspendThread(h), 0u);
    // Counts nest: the calls return 0 and then 1, leaving the thread suspended twice.
    EXPECT_EQ(SuspendThread(h), 1u);
    // The worker reaches its safe point within one cycle (generous under load).
    Sleep(100);
    EXPECT_FALSE(w.m_Inside);
    EXPECT_EQ(CyclesDuring(w, 60), 0);
    // The suspended worker holds no lock.
    EXPECT_TRUE(TryEnterCriticalSection(&w.m_Lock));
    LeaveCriticalSection(&w.m_Lock);
    // Returns 2 and leaves 1, so the thread is still suspended and makes no cycles.
    EXPECT_EQ(ResumeThread(h), 2u);
    EXPECT_EQ(CyclesDuring(w, 40), 0);
    EXPECT_EQ(ResumeThread(h), 1u);
    EXPECT_GT(CyclesDuring(w, 150), 0);
    // Returns 0 because the thread was not suspended at all.
    EXPECT_EQ(ResumeThread(h), 0u);

    // The worker checks m_Quit at the top of each cycle and then returns 7.
    w.m_Quit = true;
    EXPECT_EQ(WaitForSingleObject(h, 2000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(h);
    DeleteCriticalSection(&w.m_Lock);
}

// Termination ends the worker at a safe point, running or suspended, with the given code and
// the critical section free.
TEST(Kernel32ThreadTest, TerminateLeavesTheLockFree)
{
    for (bool suspended : {false, true})
    {
        SCOPED_TRACE(suspended ? "suspended" : "running");
        Worker w;
        InitializeCriticalSection(&w.m_Lock);
        w.m_SleepInside = 5;
        HANDLE h = CreateThread(nullptr, 0, WorkerProc, &w, 0, nullptr);
        ASSERT_NE(h, nullptr);
        Sleep(30);
        if (suspended)
            SuspendThread(h);
        // Termination ends the thread with code 3, whether it was running or suspended.
        EXPECT_TRUE(TerminateThread(h, 3));
        EXPECT_EQ(WaitForSingleObject(h, 2000), WAIT_OBJECT_0);
        EXPECT_FALSE(w.m_Inside);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_EQ(code, 3u);
        EXPECT_TRUE(TryEnterCriticalSection(&w.m_Lock));
        LeaveCriticalSection(&w.m_Lock);
        // Terminating a thread that has already ended still reports success.
        EXPECT_TRUE(TerminateThread(h, 4));
        CloseHandle(h);
        DeleteCriticalSection(&w.m_Lock);
    }
    EXPECT_FALSE(TerminateThread(nullptr, 0));
    // A null handle fails with (DWORD)-1.
    EXPECT_EQ(SuspendThread(nullptr), static_cast<DWORD>(-1));
}

namespace
{
struct Shared
{
    CRITICAL_SECTION m_Lock;
    long m_Value = 0;
};

DWORD WINAPI AddMany(LPVOID parameter)
{
    Shared* s = static_cast<Shared*>(parameter);
    for (int i = 0; i < 20000; ++i)
    {
        EnterCriticalSection(&s->m_Lock);
        // Entered twice to check that the same thread can re-enter the lock it already holds.
        EnterCriticalSection(&s->m_Lock);
        // The read and the write are separate steps, so any overlap between threads would lose an
        // increment.
        long v = s->m_Value;
        s->m_Value = v + 1;
        LeaveCriticalSection(&s->m_Lock);
        LeaveCriticalSection(&s->m_Lock);
    }
    return 0;
}
}

// Recursive entries; no increment is lost between four threads.
TEST(Kernel32ThreadTest, CriticalSectionExcludes)
{
    Shared s;
    InitializeCriticalSection(&s.m_Lock);
    HANDLE threads[4];
    for (HANDLE& h : threads)
        h = CreateThread(nullptr, 0, AddMany, &s, 0, nullptr);
    for (HANDLE h : threads)
    {
        EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    // Four threads times 20,000 increments each gives 80,000.
    EXPECT_EQ(s.m_Value, 80000);
    // Every enter has been matched by a leave, so no recursion remains.
    EXPECT_EQ(s.m_Lock.RecursionCount, 0);
    DeleteCriticalSection(&s.m_Lock);
}
