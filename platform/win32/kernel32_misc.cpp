// kernel32 time, sleeping and the command line.
#include "winbase.h"

#include "kernel32_thread.h"

#include <errno.h>
#include <mutex>
#include <string>
#include <time.h>


namespace
{
// The counter ticks in nanoseconds of the monotonic clock.
const LONGLONG kCounterFrequency = 1000000000LL;

std::string BuildCommandLine()
{
    std::string raw;
    if (FILE* f = fopen("/proc/self/cmdline", "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            raw.append(buffer, n);
        fclose(f);
    }
    // Arguments are NUL-separated; quote those with blanks as Windows programs expect.
    std::string line;
    size_t pos = 0;
    while (pos < raw.size())
    {
        size_t end = raw.find('\0', pos);
        if (end == std::string::npos)
            end = raw.size();
        std::string arg = raw.substr(pos, end - pos);
        if (!line.empty())
            line += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
        pos = end + 1;
    }
    return line;
}
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    if (!lpPerformanceCount)
        return FALSE;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * kCounterFrequency + ts.tv_nsec;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    if (!lpFrequency)
        return FALSE;
    lpFrequency->QuadPart = kCounterFrequency;
    return TRUE;
}

DWORD WINAPI GetTickCount(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void WINAPI Sleep(DWORD dwMilliseconds)
{
    if (Kernel32Thread::SleepAtSafePoint(dwMilliseconds))
        return;
    struct timespec ts;
    ts.tv_sec = dwMilliseconds / 1000;
    ts.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}

LPSTR WINAPI GetCommandLineA(void)
{
    // Built once; the text lives for the whole process like the Windows one, also through the
    // exit-time destructors.
    static std::string* line = new std::string(BuildCommandLine());
    return &(*line)[0];
}
