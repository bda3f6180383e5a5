#include "CSidPlayer.h"

#include <atomic>
#include <string.h>

#include "CFile.h"
#include "OpenFailure.h"
#include "CSidSong.h"

using Quendral::Kernal::CFile;

namespace
{
const DWORD kRate = 22050;
const int kFeederPeriodMs = 100;
const int kFeederSliceMs = 10;
// Longest wait for queued sound when closing; then the device is reset.
const DWORD kCloseWaitMs = 1000;
const DWORD kCloseSliceMs = 5;

// Process-wide SID state. g_Lock guards g_CurrentSong, g_Paused and g_Player while the feeder
// runs; the main thread writes them under it (Play writes before the feeder exists).
// g_LockUsers counts the players whose Init ran; the lock exists while it is above zero.
CRITICAL_SECTION g_Lock;
int g_LockUsers = 0;
HANDLE g_Thread = nullptr;
DWORD g_ThreadId = 0;
CSidPlayer* g_Player = nullptr;
CSidSong* g_CurrentSong = nullptr;
bool g_Paused = false;
// Set under the lock by Stop; the feeder ends at its next check.
std::atomic<bool> g_StopFeeder(false);

DWORD Flags(const WAVEHDR& header)
{
    // The audio thread completes headers while the feeder polls them.
    return __atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE);
}

// Ends the feeder: the flag under the lock, then a join outside it. Main thread.
void StopFeeder(HANDLE thread)
{
    if (!thread)
        return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
}

void SidFillBuffer(void* buffer, DWORD length, CSidPlayer* player)
{
    if (!g_CurrentSong || !g_CurrentSong->m_Tune || !player->GetEngine())
    {
        memset(buffer, 0, length);
        return;
    }
    sidEmuFillBuffer(*player->GetEngine(), *g_CurrentSong->m_Tune, buffer, length);
}

DWORD WINAPI SidThreadProc(LPVOID)
{
    while (!g_StopFeeder.load())
    {
        EnterCriticalSection(&g_Lock);
        if (!g_Paused && !g_StopFeeder.load() && g_Player)
            g_Player->FillBuffers(SidFillBuffer);
        LeaveCriticalSection(&g_Lock);
        // The period is slept outside the lock, in slices so a stop is seen at once.
        for (int slept = 0; slept < kFeederPeriodMs && !g_StopFeeder.load(); slept += kFeederSliceMs)
            Sleep(kFeederSliceMs);
    }
    return 0;
}

CSidPlayer::CSidPlayer() : m_WaveOut(nullptr), m_RingIndex(0), m_Engine(nullptr), m_Volume(0xFFFFFFFFu), m_Initialised(false),
      m_LoadError("")
{
    memset(m_Headers, 0, sizeof(m_Headers));
    memset(m_Buffers, 0, sizeof(m_Buffers));
    memset(&m_Config, 0, sizeof(m_Config));
    m_Engine = new emuEngine;
    m_Engine->getConfig(m_Config);
    m_Config.frequency = kRate;
    m_Config.bitsPerSample = SIDEMU_16BIT;
    m_Config.sampleFormat = SIDEMU_SIGNED_PCM;
    m_Config.channels = SIDEMU_MONO;
    m_Config.volumeControl = SIDEMU_VOLCONTROL;
    m_Config.memoryMode = MPU_PLAYSID_ENVIRONMENT;
    m_Config.autoPanning = SIDEMU_CENTEREDAUTOPANNING;
    m_Engine->setConfig(m_Config);
}

CSidPlayer::~CSidPlayer()
{
    if (m_Initialised)
    {
        HANDLE thread = nullptr;
        EnterCriticalSection(&g_Lock);
        if (g_Player == this || (g_CurrentSong && g_CurrentSong->m_Player == this))
        {
            g_StopFeeder = true;
            thread = g_Thread;
            g_Thread = nullptr;
            g_CurrentSong = nullptr;
        }
        LeaveCriticalSection(&g_Lock);
        StopFeeder(thread);
    }
    CloseWaveOut();
    // The feeder works on the recorded player: never leave it pointing at a deleted one.
    if (g_Player == this)
        g_Player = nullptr;
    delete m_Engine;
    if (m_Initialised && --g_LockUsers == 0)
        DeleteCriticalSection(&g_Lock);
}

long CSidPlayer::Init()
{
    if (m_Initialised)
        return 0;
    if (g_LockUsers++ == 0)
        InitializeCriticalSection(&g_Lock);
    m_Initialised = true;
    return 0;
}

CSidSong* CSidPlayer::Load(const char* path)
{
    m_LoadError = "the file cannot be read";
    CFile file;
    if (file.Open(path, true))
    {
        m_LoadError = OpenFailureReason();
        return nullptr;
    }
    unsigned size = file.GetSize();
    unsigned char* buffer = new unsigned char[size ? size : 1];
    unsigned read = file.Read(buffer, size);
    file.Close();
    if (read != size)
    {
        delete[] buffer;
        return nullptr;
    }
    CSidSong* song = new CSidSong(this);
    song->m_Tune = new sidTune(buffer, size);
    delete[] buffer;
    // The tune's own check of its header and data, as the other loaders check theirs.
    if (!song->m_Tune->getStatus())
    {
        song->Release();
        m_LoadError = "not a SID tune the player can read (a PSID file)";
        return nullptr;
    }
    return song;
}

void CSidPlayer::Play(CSidSong* song)
{
    if (!song || !song->m_Tune)
        return;
    if (!g_Player)
        g_Player = this;
    if (g_CurrentSong)
        Stop();

    g_CurrentSong = song;
    g_Paused = false;
    m_RingIndex = 0;
    for (WAVEHDR& header : m_Headers)
    {
        memset(&header, 0, sizeof(header));
        header.dwFlags = WHDR_DONE;
    }
    if (!sidEmuInitializeSong(*g_Player->m_Engine, *song->m_Tune, 0))
    {
        g_CurrentSong = nullptr;
        return;
    }
    OpenWaveOut();
    g_StopFeeder = false;
    g_Thread = CreateThread(nullptr, 0, SidThreadProc, nullptr, 0, &g_ThreadId);
}

void CSidPlayer::Stop()
{
    HANDLE thread = nullptr;
    EnterCriticalSection(&g_Lock);
    if (g_CurrentSong)
    {
        g_StopFeeder = true;
        thread = g_Thread;
        g_Thread = nullptr;
    }
    g_CurrentSong = nullptr;
    LeaveCriticalSection(&g_Lock);
    StopFeeder(thread);
    CloseWaveOut();
}

void CSidPlayer::TogglePause()
{
    EnterCriticalSection(&g_Lock);
    if (g_CurrentSong)
        g_Paused = !g_Paused;
    LeaveCriticalSection(&g_Lock);
}

void CSidPlayer::SetVolume(float volume)
{
    double v = volume >= 1.0f ? volume - 0.001 : volume;
    long w = static_cast<long>(v * 65536.0);
    if (w < 0)
        w = 0;
    if (w > 0xFFFF)
        w = 0xFFFF;
    m_Volume = static_cast<DWORD>(w) | (static_cast<DWORD>(w) << 16);
    // A closed device keeps the value for the next open, rather than changing every
    // wave-out output through the null handle.
    if (m_WaveOut)
        waveOutSetVolume(m_WaveOut, m_Volume);
}

bool CSidPlayer::OpenWaveOut()
{
    WAVEFORMATEX format;
    memset(&format, 0, sizeof(format));
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kRate * 2;
    m_WaveOut = nullptr;
    waveOutOpen(&m_WaveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    m_RingIndex = 0;
    for (WAVEHDR& header : m_Headers)
    {
        memset(&header, 0, sizeof(header));
        header.dwFlags = WHDR_DONE;
    }
    if (!m_WaveOut)
        return false;
    waveOutSetVolume(m_WaveOut, m_Volume);
    return true;
}

void CSidPlayer::CloseWaveOut()
{
    // Queued sound plays to its end, but a device that never finishes is reset.
    DWORD waited = 0;
    for (WAVEHDR& header : m_Headers)
    {
        while (waveOutUnprepareHeader(m_WaveOut, &header, sizeof(WAVEHDR)) == WAVERR_STILLPLAYING)
        {
            if (waited >= kCloseWaitMs)
            {
                waveOutReset(m_WaveOut);
                continue;
            }
            Sleep(kCloseSliceMs);
            waited += kCloseSliceMs;
        }
    }
    waveOutClose(m_WaveOut);
    m_WaveOut = nullptr;
}

void CSidPlayer::FillBuffers(SidFillRoutine fill)
{
    for (int filled = 0; filled < kBufferCount && (Flags(m_Headers[m_RingIndex]) & WHDR_DONE); ++filled)
    {
        WAVEHDR& header = m_Headers[m_RingIndex];
        fill(m_Buffers[m_RingIndex], kBufferBytes, this);
        header.lpData = reinterpret_cast<LPSTR>(m_Buffers[m_RingIndex]);
        header.dwBufferLength = kBufferBytes;
        header.dwFlags = 0;
        if (waveOutUnprepareHeader(m_WaveOut, &header, sizeof(WAVEHDR)) ||
            waveOutPrepareHeader(m_WaveOut, &header, sizeof(WAVEHDR)) ||
            waveOutWrite(m_WaveOut, &header, sizeof(WAVEHDR)))
        {
            // Marked done again, so the next cycle retries this buffer.
            header.dwFlags |= WHDR_DONE;
            return;
        }
        m_RingIndex = (m_RingIndex + 1) % kBufferCount;
    }
}

int CSidPlayer::GetQueuedBuffers() const
{
    int queued = 0;
    for (const WAVEHDR& header : m_Headers)
        if (!(Flags(header) & WHDR_DONE))
            ++queued;
    return queued;
}

CSidSong* CSidPlayer::GetCurrentSong()
{
    return g_CurrentSong;
}

bool CSidPlayer::IsPaused()
{
    return g_Paused;
}

HANDLE CSidPlayer::GetFeederThread()
{
    return g_Thread;
}
