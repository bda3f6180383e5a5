#ifndef PLATFORM_KERNEL32_THREAD_H
#define PLATFORM_KERNEL32_THREAD_H

// Between the kernel32 files: Sleep is a safe point of threads started by CreateThread.
#include "windef.h"

namespace Kernel32Thread
{
// Sleeps for a thread started by CreateThread, obeying suspension and termination while it
// holds no critical section. False for other threads, which sleep plainly.
bool SleepAtSafePoint(DWORD milliseconds);
}

#endif
