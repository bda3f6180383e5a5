// kernel32 threads and critical sections on POSIX threads. Suspension and termination are
// cooperative: the target obeys them at its safe points (Sleep, waits, leaving its last
// critical section), so it never stops while it holds a lock. Termination ends the thread
// with pthread_exit from such a point.
#include "winbase.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>

#include "kernel32_thread.h"
#include "win32_handle.h"

namespace
{
// Shared between the ThreadObject behind each handle and the running thread, so it lives while
// either holds it. After the start, m_Lock guards every field, and m_Changed is notified on each
// change of the suspend count, the termination request or m_Finished.
struct ThreadState
{
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    LPTHREAD_START_ROUTINE m_Start = nullptr;
    LPVOID m_Parameter = nullptr;
    DWORD m_Id = 0;
    // Counts nested suspensions. The thread runs only at zero, and CREATE_SUSPENDED starts it at
    // one.
    DWORD m_SuspendCount = 0;
    bool m_Terminate = false;
    // Kept from the first TerminateThread only; later requests do not replace it.
    DWORD m_TerminateCode = 0;
    bool m_Finished = false;
    // Stays STILL_ACTIVE until FinishGuard records the return value or the termination code.
    DWORD m_ExitCode = STILL_ACTIVE;
};

struct ThreadObject : Win32Handle::Object
{
    std::shared_ptr<ThreadState> m_State;
};

std::mutex g_IdLock;
DWORD g_NextId = 1;

// Hands out ids from one counter, both for CreateThread and for the first GetCurrentThreadId of
// other threads. Zero is skipped on wrap because t_Id uses zero for no id yet: after 0xFFFFFFFF is
// handed out, the next id is 1.
DWORD NewId()
{
    std::lock_guard<std::mutex> lock(g_IdLock);
    DWORD id = g_NextId++;
    if (g_NextId == 0)
        g_NextId = 1;
    return id;
}

// The CreateThread state of the calling thread, null for other threads.
thread_local ThreadState* t_Self = nullptr;
// Set by Run for CreateThread threads; other threads get it on their first GetCurrentThreadId.
thread_local DWORD t_Id = 0;
// Critical sections the calling thread holds (recursive entries counted).
thread_local int t_Held = 0;

// Lock held. Blocks while suspended; ends the thread when asked to terminate. Only called while
// the thread holds no critical section.
void ObeyLocked(ThreadState* self, std::unique_lock<std::mutex>& lock)
{
    for (;;)
    {
        if (self->m_Terminate)
        {
            // FinishGuard's destructor locks m_Lock while pthread_exit unwinds, so the lock must
            // be released first or the thread would block on its own mutex.
            lock.unlock();
            pthread_exit(nullptr);
        }
        if (self->m_SuspendCount == 0)
            return;
        // Woken by SuspendThread, ResumeThread and TerminateThread; the loop rechecks both
        // conditions after each wake.
        self->m_Changed.wait(lock);
    }
}

// Does nothing on threads not started by CreateThread and while the caller holds any critical
// section. This keeps a suspended or ended thread from keeping a lock that others need.
void SafePoint()
{
    ThreadState* self = t_Self;
    if (!self || t_Held > 0)
        return;
    std::unique_lock<std::mutex> lock(self->m_Lock);
    ObeyLocked(self, lock);
}

// Marks the thread ended when it returns or unwinds from pthread_exit.
struct FinishGuard
{
    std::shared_ptr<ThreadState> m_State;
    DWORD m_Code = 0;
    bool m_Returned = false;
    ~FinishGuard()
    {
        std::lock_guard<std::mutex> lock(m_State->m_Lock);
        // A normal return sets m_Returned after storing the start routine's result. Reaching here
        // without it means pthread_exit, so the termination code is used.
        m_State->m_ExitCode = m_Returned ? m_Code : m_State->m_TerminateCode;
        m_State->m_Finished = true;
        // Wakes the WaitForSingleObject callers that wait for m_Finished.
        m_State->m_Changed.notify_all();
    }
};

void* Run(void* argument)
{
    // CreateThread heap-allocates this shared_ptr for the thread. Run copies it into the guard and
    // frees it, so the state stays alive at least until the guard is destroyed.
    std::shared_ptr<ThreadState>* holder = static_cast<std::shared_ptr<ThreadState>*>(argument);
    // Constructed before anything can end the thread, so its destructor runs both on return and on
    // pthread_exit.
    FinishGuard guard;
    guard.m_State = *holder;
    delete holder;
    t_Self = guard.m_State.get();
    t_Id = guard.m_State->m_Id;
    // Honours CREATE_SUSPENDED and a termination asked for before the start.
    SafePoint();
    guard.m_Code = guard.m_State->m_Start(guard.m_State->m_Parameter);
    guard.m_Returned = true;
    return nullptr;
}

// The raw pointer stays valid while the handle's ThreadObject holds its shared_ptr. A handle with
// no thread object sets ERROR_INVALID_HANDLE.
ThreadState* StateOf(HANDLE handle)
{
    ThreadObject* object = Win32Handle::As<ThreadObject>(handle);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object->m_State.get();
}

std::recursive_mutex* MutexOf(LPCRITICAL_SECTION section)
{
    // InitializeCriticalSection stores a heap recursive_mutex in DebugInfo. A null section yields
    // null, which each critical-section call treats as a no-op.
    return section ? static_cast<std::recursive_mutex*>(section->DebugInfo) : nullptr;
}
}

namespace Kernel32Thread
{
// Every notify on m_Changed wakes the wait, so a suspend or terminate request is obeyed during the
// sleep rather than at its end. The deadline is fixed before the first wait, so wakes do not
// lengthen the sleep. An INFINITE sleep ends only through termination.
bool SleepAtSafePoint(DWORD milliseconds)
{
    ThreadState* self = t_Self;
    if (!self)
        return false;
    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(self->m_Lock);
    for (;;)
    {
        // While a critical section is held the thread only sleeps; requests wait until the lock is
        // left.
        if (t_Held == 0)
            ObeyLocked(self, lock);
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return true;
        if (milliseconds == INFINITE)
            self->m_Changed.wait(lock);
        else
            self->m_Changed.wait_until(lock, deadline);
    }
}
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId)
{
    if (!lpStartAddress)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    state->m_Start = lpStartAddress;
    state->m_Parameter = lpParameter;
    state->m_Id = NewId();
    state->m_SuspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Detached, so the thread is never joined; its end is seen through m_Finished instead.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A stack size below 65536 is raised to 65536, so 4096 gives 65536. Zero keeps the pthread
    // default.
    if (dwStackSize)
        pthread_attr_setstacksize(&attributes, dwStackSize < 65536 ? 65536 : dwStackSize);
    std::shared_ptr<ThreadState>* holder = new std::shared_ptr<ThreadState>(state);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, Run, holder);
    pthread_attr_destroy(&attributes);
    if (result != 0)
    {
        // Run never started, so the holder is still owned here.
        delete holder;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The handle keeps its own reference, so the state outlives the thread for GetExitCodeThread
    // and waits.
    ThreadObject* object = new ThreadObject;
    object->m_State = state;
    if (lpThreadId)
        *lpThreadId = state->m_Id;
    return Win32Handle::Register(object);
}

// Returns the count before the increment, or (DWORD)-1 for a bad handle. Another thread stops only
// at its next safe point.
DWORD WINAPI SuspendThread(HANDLE hThread)
{
    ThreadState* state = StateOf(hThread);
    if (!state)
        return static_cast<DWORD>(-1);
    std::unique_lock<std::mutex> lock(state->m_Lock);
    DWORD previous = state->m_SuspendCount++;
    state->m_Changed.notify_all();
    // A thread that suspends itself stops here and now.
    if (state == t_Self)
        ObeyLocked(state, lock);
    return previous;
}

DWORD WINAPI ResumeThread(HANDLE hThread)
{
    ThreadState* state = StateOf(hThread);
    if (!state)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lock(state->m_Lock);
    DWORD previous = state->m_SuspendCount;
    // The count never drops below zero; resuming a running thread returns 0 and changes nothing.
    if (previous > 0)
        --state->m_SuspendCount;
    state->m_Changed.notify_all();
    return previous;
}

BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode)
{
    ThreadState* state = StateOf(hThread);
    if (!state)
        return FALSE;
    {
        std::lock_guard<std::mutex> lock(state->m_Lock);
        // An already ended thread keeps its exit code, and the call still succeeds.
        if (state->m_Finished)
            return TRUE;
        if (!state->m_Terminate)
        {
            state->m_Terminate = true;
            state->m_TerminateCode = dwExitCode;
        }
        state->m_Changed.notify_all();
    }
    // A thread ending itself exits right away unless it holds a critical section. In that case
    // this returns TRUE, and the thread exits when it leaves its last critical section.
    if (state == t_Self)
        SafePoint();
    return TRUE;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    ThreadState* state = StateOf(hThread);
    if (!state || !lpExitCode)
        return FALSE;
    std::lock_guard<std::mutex> lock(state->m_Lock);
    *lpExitCode = state->m_ExitCode;
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void)
{
    if (t_Id == 0)
        t_Id = NewId();
    return t_Id;
}

// Only thread handles can be waited on. The caller's own suspend or terminate requests are obeyed
// once, before the wait, not during it.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    ThreadState* state = StateOf(hHandle);
    if (!state)
        return WAIT_FAILED;
    SafePoint();
    std::unique_lock<std::mutex> lock(state->m_Lock);
    if (dwMilliseconds == INFINITE)
    {
        state->m_Changed.wait(lock, [state] { return state->m_Finished; });
        return WAIT_OBJECT_0;
    }
    // With a zero timeout the predicate is checked once, so the call only polls m_Finished.
    bool done = state->m_Changed.wait_for(lock, std::chrono::milliseconds(dwMilliseconds),
                                          [state] { return state->m_Finished; });
    return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// The fields are set for an unowned section; the mutex is freed by DeleteCriticalSection.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (!lpCriticalSection)
        return;
    lpCriticalSection->DebugInfo = new std::recursive_mutex;
    lpCriticalSection->LockCount = -1;
    lpCriticalSection->RecursionCount = 0;
    lpCriticalSection->OwningThread = nullptr;
    lpCriticalSection->LockSemaphore = nullptr;
    lpCriticalSection->SpinCount = 0;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    std::recursive_mutex* mutex = MutexOf(lpCriticalSection);
    if (!mutex)
        return;
    mutex->lock();
    // t_Held is per thread and counts recursive entries, so SafePoint waits until every entry has
    // been left.
    ++t_Held;
    // Written only after the lock is owned, so only the owner touches these fields.
    ++lpCriticalSection->RecursionCount;
    // OwningThread holds the caller's thread id cast to a handle.
    lpCriticalSection->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    std::recursive_mutex* mutex = MutexOf(lpCriticalSection);
    if (!mutex || !mutex->try_lock())
        return FALSE;
    ++t_Held;
    ++lpCriticalSection->RecursionCount;
    lpCriticalSection->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
    return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    std::recursive_mutex* mutex = MutexOf(lpCriticalSection);
    // A leave with no recorded entry is ignored.
    if (!mutex || lpCriticalSection->RecursionCount <= 0)
        return;
    // The count and the owner are updated before unlocking, while the caller still owns the
    // section.
    if (--lpCriticalSection->RecursionCount == 0)
        lpCriticalSection->OwningThread = nullptr;
    mutex->unlock();
    if (t_Held > 0)
        --t_Held;
    // Leaving the last held section is a safe point, where a deferred suspension or termination
    // takes effect.
    SafePoint();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    std::recursive_mutex* mutex = MutexOf(lpCriticalSection);
    if (!mutex)
        return;
    // DebugInfo is cleared, so later calls on this section find no mutex and do nothing.
    delete mutex;
    lpCriticalSection->DebugInfo = nullptr;
}
