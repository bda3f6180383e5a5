// winmm wave-out: each open handle is a mixer voice fed from its queue of headers. A header
// is marked done when the mixer has taken its last byte for output.
#include "mmsystem.h"

#include <deque>
#include <set>
#include <string.h>

#include "audio_mixer.h"

namespace
{
// Rate at which the shared mixer is acquired. Each handle's own rate goes to SetFormat.
const int kMixerRate = 44100;

// Header flags are read by the caller without the lock while the audio thread updates them.
DWORD LoadFlags(const WAVEHDR* header)
{
    // This acquire load pairs with the release store in StoreFlags, so a caller that sees
    // WHDR_DONE also sees the audio thread's earlier writes.
    return __atomic_load_n(&header->dwFlags, __ATOMIC_ACQUIRE);
}

void StoreFlags(WAVEHDR* header, DWORD flags)
{
    __atomic_store_n(&header->dwFlags, flags, __ATOMIC_RELEASE);
}

float Left(DWORD volume)
{
    // 0xFFFF maps to 1.0, and 0x8000 to about 0.5.
    return static_cast<float>(LOWORD(volume)) / 65535.0f;
}

float Right(DWORD volume)
{
    return static_cast<float>(HIWORD(volume)) / 65535.0f;
}

class WaveOut;

// Process-wide, guarded by the mixer lock: the open handles and the volume of device 0.
std::set<WaveOut*>& Handles()
{
    // Created on first use and never deleted, so the set stays valid during static destruction.
    static std::set<WaveOut*>* handles = new std::set<WaveOut*>;
    return *handles;
}

DWORD g_DeviceVolume = 0xFFFFFFFFu;

class WaveOut : public AudioMixer::Voice
{
public:
    // Starts at full volume in both words, not paused, with nothing queued or carried.
    WaveOut() : m_Offset(0), m_CarryBytes(0), m_Paused(false), m_Volume(0xFFFFFFFFu)
    {
    }

    // Fills the buffer from the queued headers in order, crossing header ends within one call, and
    // returns only whole frames.
    int Produce(void* buffer, int bytes) override
    {
        unsigned char* out = static_cast<unsigned char*>(buffer);
        int written = 0;
        if (m_CarryBytes)
        {
            memcpy(out, m_Carry, m_CarryBytes);
            written = m_CarryBytes;
            m_CarryBytes = 0;
        }
        while (written < bytes && !m_Queue.empty())
        {
            WAVEHDR* header = m_Queue.front();
            // Example: a 1000-byte header at offset 600, with 500 bytes of room left, copies 400
            // bytes and completes the header.
            DWORD left = header->dwBufferLength - m_Offset;
            DWORD n = left < static_cast<DWORD>(bytes - written) ? left : static_cast<DWORD>(bytes - written);
            memcpy(out + written, header->lpData + m_Offset, n);
            written += static_cast<int>(n);
            m_Offset += n;
            if (m_Offset >= header->dwBufferLength)
            {
                // The header is marked done as soon as its last byte is copied out.
                Complete(header);
                m_Queue.pop_front();
                m_Offset = 0;
            }
        }
        // Whole frames only; a partial frame waits for the next header.
        m_CarryBytes = written % m_FrameBytes;
        // Example: 16-bit stereo has 4-byte frames. With 1030 bytes written, 2 bytes are carried
        // and 1028 are returned.
        written -= m_CarryBytes;
        if (m_CarryBytes)
            memcpy(m_Carry, out + written, m_CarryBytes);
        return written;
    }

    bool Audible() const override
    {
        return !m_Paused;
    }

    void Gains(float& left, float& right) const override
    {
        // Handle and device volumes multiply: 0x8000 on the handle and 0x8000 on device 0 give
        // about 0.25 per side.
        left = Left(m_Volume) * Left(g_DeviceVolume);
        right = Right(m_Volume) * Right(g_DeviceVolume);
    }

    static void Complete(WAVEHDR* header)
    {
        // One store clears WHDR_INQUEUE and sets WHDR_DONE, so a poller never sees both flags set
        // or neither set.
        StoreFlags(header, (LoadFlags(header) & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE);
    }

    // Lock held: every queued header done, nothing left to play.
    void Reset()
    {
        for (WAVEHDR* header : m_Queue)
            Complete(header);
        m_Queue.clear();
        // Reset also drops the offset into the partly read header and any carried bytes, so the
        // next write starts on a frame boundary.
        m_Offset = 0;
        m_CarryBytes = 0;
        ClearPending();
    }

    std::deque<WAVEHDR*> m_Queue;
    DWORD m_Offset;
    // The largest accepted frame is 4 bytes, so at most 3 bytes are ever carried.
    unsigned char m_Carry[8];
    int m_CarryBytes;
    bool m_Paused;
    DWORD m_Volume;
};

// Lock held: the open handle, or null.
WaveOut* Find(HWAVEOUT handle)
{
    // The handle is the object's address. Membership is checked before any dereference, so a
    // closed or stray handle yields null.
    WaveOut* w = reinterpret_cast<WaveOut*>(handle);
    return Handles().count(w) ? w : nullptr;
}

bool FormatSupported(const WAVEFORMATEX* f)
{
    // Example: 16-bit stereo needs an nBlockAlign of 4, and any other value is refused.
    return f->wFormatTag == WAVE_FORMAT_PCM && (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) &&
           (f->nChannels == 1 || f->nChannels == 2) && f->nSamplesPerSec >= 1000 && f->nSamplesPerSec <= 192000 &&
           f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

MMRESULT CheckHeader(LPWAVEHDR header, UINT size)
{
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                            DWORD_PTR dwInstance, DWORD fdwOpen)
{
    // With WAVE_FORMAT_QUERY the handle pointer may be null, since nothing is opened.
    if (!pwfx || (!phwo && !(fdwOpen & WAVE_FORMAT_QUERY)))
        return MMSYSERR_INVALPARAM;
    if (uDeviceID != WAVE_MAPPER && uDeviceID != 0)
        return MMSYSERR_BADDEVICEID;
    if ((fdwOpen & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_NOTSUPPORTED;
    if (!FormatSupported(pwfx))
        return WAVERR_BADFORMAT;
    if (fdwOpen & WAVE_FORMAT_QUERY)
        return MMSYSERR_NOERROR;
    // Each open holds one reference on the mixer, which is released on the failure path below or
    // in waveOutClose.
    if (!AudioMixer::Acquire(kMixerRate, true))
        return MMSYSERR_NODRIVER;
    WaveOut* w = new WaveOut;
    // 8-bit PCM is unsigned, and 16-bit PCM is signed little-endian.
    SDL_AudioFormat format = pwfx->wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (!w->SetFormat(format, pwfx->nChannels, static_cast<int>(pwfx->nSamplesPerSec)))
    {
        delete w;
        AudioMixer::Release(true);
        return MMSYSERR_NOMEM;
    }
    {
        // The set and the mixer change under one lock, so no other call sees the handle in one but
        // not the other.
        std::lock_guard<std::mutex> lock(AudioMixer::Lock());
        Handles().insert(w);
        AudioMixer::Add(w);
    }
    *phwo = reinterpret_cast<HWAVEOUT>(w);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT hwo)
{
    WaveOut* w = nullptr;
    {
        std::lock_guard<std::mutex> lock(AudioMixer::Lock());
        w = Find(hwo);
        if (!w)
            return MMSYSERR_INVALHANDLE;
        // Queued headers point into the caller's memory, so closing while any are still queued is
        // refused.
        if (!w->m_Queue.empty())
            return WAVERR_STILLPLAYING;
        Handles().erase(w);
        AudioMixer::Remove(w);
    }
    // The handle is deleted, and the mixer released, only after it has left both the set and the
    // mixer.
    delete w;
    AudioMixer::Release(true);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    if (!Find(hwo))
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = CheckHeader(pwh, cbwh))
        return r;
    // A null buffer is allowed only with zero length.
    if (!pwh->lpData && pwh->dwBufferLength)
        return MMSYSERR_INVALPARAM;
    // Preparing a header twice leaves its flags as they were.
    StoreFlags(pwh, LoadFlags(pwh) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    if (!Find(hwo))
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = CheckHeader(pwh, cbwh))
        return r;
    DWORD flags = LoadFlags(pwh);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    StoreFlags(pwh, flags & ~static_cast<DWORD>(WHDR_PREPARED));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    WaveOut* w = Find(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = CheckHeader(pwh, cbwh))
        return r;
    DWORD flags = LoadFlags(pwh);
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // WHDR_DONE is cleared before the header can be queued, so a poller waits for this playback.
    StoreFlags(pwh, (flags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE);
    // A zero-length header completes at once and never enters the queue.
    if (pwh->dwBufferLength == 0)
        WaveOut::Complete(pwh);
    else
        w->m_Queue.push_back(pwh);
    return MMSYSERR_NOERROR;
}

namespace
{
MMRESULT SetPaused(HWAVEOUT hwo, bool paused)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    WaveOut* w = Find(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    // Only the flag changes. Queued headers and the offset are kept, so a restart resumes where
    // playback stopped.
    w->m_Paused = paused;
    return MMSYSERR_NOERROR;
}
}

MMRESULT WINAPI waveOutPause(HWAVEOUT hwo)
{
    return SetPaused(hwo, true);
}

MMRESULT WINAPI waveOutRestart(HWAVEOUT hwo)
{
    return SetPaused(hwo, false);
}

MMRESULT WINAPI waveOutReset(HWAVEOUT hwo)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    WaveOut* w = Find(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    // A null handle means device 0, whose volume scales every handle through Gains.
    if (!hwo)
    {
        g_DeviceVolume = dwVolume;
        return MMSYSERR_NOERROR;
    }
    WaveOut* w = Find(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    w->m_Volume = dwVolume;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume)
{
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    if (!hwo)
    {
        *pdwVolume = g_DeviceVolume;
        return MMSYSERR_NOERROR;
    }
    WaveOut* w = Find(hwo);
    if (!w)
        return MMSYSERR_INVALHANDLE;
    *pdwVolume = w->m_Volume;
    return MMSYSERR_NOERROR;
}

UINT WINAPI waveOutGetNumDevs(void)
{
    // Only the single output device is reported.
    return 1;
}
