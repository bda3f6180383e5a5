#ifndef PLAYERS_CSIDPLAYER_H
#define PLAYERS_CSIDPLAYER_H

#include <windows.h>
#include <mmsystem.h>
#include <sidplay/player.h>

#include "CRefCounter.h"

class CSidSong;
class CSidPlayer;

// Renders length bytes of samples into buffer for the player.
typedef void (*SidFillRoutine)(void* buffer, DWORD length, CSidPlayer* player);

// The SID back end: libsidplay into wave-out, refilled by a feeder thread every 100 ms.
// One SID tune plays at a time in the process: the lock, the feeder, the playing player,
// the current song and the pause flag are process-wide (in CSidPlayer.cpp).
//
// The feeder obeys pause and stop flags that it reads under the lock, sleeps outside the
// lock, and Stop joins it: it is never suspended or killed, so it never stops while it owns
// the lock. The audible result is the same as suspending and terminating it.
class CSidPlayer : public Quendral::Kernal::CRefCounter
{
public:
    enum
    {
        kBufferCount = 8,
        kBufferBytes = 2048
    };

    CSidPlayer();
    // Stops the feeder if any, closes wave-out, deletes the engine and, when Init ran,
    // gives up its share of the lock.
    ~CSidPlayer() override;

    // Makes the process-wide lock ready; always 0.
    long Init();
    // Reads the file and builds the tune; null when the file cannot be read or libsidplay does
    // not take it as a SID tune (empty, text, random bytes), with the reason in GetLoadError.
    CSidSong* Load(const char* path);
    const char* GetLoadError() const { return m_LoadError; }
    // Plays the song's default start song from the beginning.
    void Play(CSidSong* song);
    void Stop();
    // Stops or resumes refilling; queued sound plays out (at most 0.37 s).
    void TogglePause();
    // v in 0..1 on both channels; kept while closed and applied when wave-out opens.
    void SetVolume(float volume);

    bool OpenWaveOut();
    // Waits for the queued buffers to play out (bounded), then closes the device.
    void CloseWaveOut();
    // Refills the done headers in ring order, at most all eight.
    void FillBuffers(SidFillRoutine fill);

    HWAVEOUT GetWaveOut() const { return m_WaveOut; }
    // Headers written to wave-out and not yet given back.
    int GetQueuedBuffers() const;
    emuEngine* GetEngine() const { return m_Engine; }
    DWORD GetVolumeWord() const { return m_Volume; }
    static CSidSong* GetCurrentSong();
    static bool IsPaused();
    // The feeder thread's handle, null while none runs.
    static HANDLE GetFeederThread();

private:
    HWAVEOUT m_WaveOut;
    WAVEHDR m_Headers[kBufferCount];
    int m_RingIndex;
    unsigned char m_Buffers[kBufferCount][kBufferBytes];
    emuEngine* m_Engine;
    emuConfig m_Config;
    DWORD m_Volume;
    bool m_Initialised;
    const char* m_LoadError;
};

// The fill routine the feeder uses: the emulator renders the current song.
void SidFillBuffer(void* buffer, DWORD length, CSidPlayer* player);
DWORD WINAPI SidThreadProc(LPVOID parameter);

#endif
