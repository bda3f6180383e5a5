// The BASS calls: output state, channel table and handles. Decoders are opened and closed
// outside the mixer lock; the table and every channel's state change under it.
#include "bass.h"

#include <stdio.h>
#include <map>
#include <vector>

#include "bass_channel.h"

namespace
{
// The device number that opens no output: the mixer is acquired without a device, so channels are
// heard only through another device user or Render.
const int kNoSoundDevice = 0;

// Process-wide BASS state, guarded by the mixer lock (m_Initialised and m_WithDevice are
// also read without it by the calling thread, the only one that changes them).
struct BassState
{
    bool m_Initialised = false;
    bool m_WithDevice = false;
    // Released by BASS_Start and held by Stop and Pause; a channel is audible only while this is
    // set and it is playing.
    bool m_Running = false;
    // Kept in 0 to 100 by BASS_SetVolume and turned into a linear gain in Channel::Gains.
    DWORD m_Volume = 100;
    // Counter for the next handle; it skips 0, which callers read as failure.
    DWORD m_NextHandle = 1;
    std::map<DWORD, Bass::Channel*> m_Channels;
};

BassState& State()
{
    // The state is allocated once and never deleted, so it is never destroyed while the process
    // exits.
    static BassState* state = new BassState;
    return *state;
}

// Lock held.
Bass::Channel* Find(DWORD handle)
{
    std::map<DWORD, Bass::Channel*>& channels = State().m_Channels;
    std::map<DWORD, Bass::Channel*>::iterator it = channels.find(handle);
    return it == channels.end() ? nullptr : it->second;
}

// Under the mixer lock the channel enters the handle table and the mixer's voice list together, so
// the callback never pulls a voice the table lacks.
DWORD AddChannel(Bass::Channel* channel)
{
    BassState& s = State();
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    DWORD handle = s.m_NextHandle++;
    if (s.m_NextHandle == 0)
        s.m_NextHandle = 1;
    s.m_Channels[handle] = channel;
    AudioMixer::Add(channel);
    return handle;
}

// A handle of the other kind (a stream handle given to BASS_MusicFree, or the reverse) is left
// alone. The channel is deleted only after the lock is released, so its decoder closes outside the
// mixer lock.
void FreeChannel(DWORD handle, bool stream)
{
    Bass::Channel* channel = nullptr;
    {
        std::lock_guard<std::mutex> lock(AudioMixer::Lock());
        channel = Find(handle);
        if (!channel || channel->m_IsStream != stream)
            return;
        State().m_Channels.erase(handle);
        AudioMixer::Remove(channel);
    }
    delete channel;
}

// The data a create call names: memory with its length, or a file read whole (length 0 = to
// its end). owned receives the copy made from a file.
bool Source(BOOL mem, void* file, DWORD offset, DWORD length, const unsigned char*& data, size_t& size,
            unsigned char*& owned)
{
    owned = nullptr;
    if (!file)
        return false;
    if (mem)
    {
        // A memory block needs an explicit length, since its end cannot be found.
        if (length == 0)
            return false;
        data = static_cast<const unsigned char*>(file) + offset;
        size = length;
        return true;
    }
    FILE* f = fopen(static_cast<const char*>(file), "rb");
    if (!f)
        return false;
    long total = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        total = ftell(f);
    // The call fails when the file size cannot be read or the offset lies past the end of the
    // file.
    if (total < 0 || static_cast<unsigned long>(total) < offset || fseek(f, static_cast<long>(offset), SEEK_SET) != 0)
    {
        fclose(f);
        return false;
    }
    size_t available = static_cast<size_t>(total) - offset;
    // The range is clipped to the end of the file; for a 1000-byte file at offset 200, a length of
    // 0 or of 900 both give 800 bytes.
    size = length == 0 || length > available ? available : length;
    owned = size ? new unsigned char[size] : nullptr;
    // An empty range allocates nothing and fails here.
    bool ok = size > 0 && fread(owned, 1, size, f) == size;
    fclose(f);
    if (!ok)
    {
        delete[] owned;
        owned = nullptr;
        return false;
    }
    data = owned;
    return true;
}
}

namespace Bass
{
Channel::Channel() : m_IsStream(false), m_Playing(false), m_Ended(false), m_Flags(0)
{
}

bool Channel::Audible() const
{
    return m_Playing && State().m_Running;
}

void Channel::Gains(float& left, float& right) const
{
    // Both sides get the same gain; a volume of 50 gives 0.5 on each.
    left = right = static_cast<float>(State().m_Volume) / 100.0f;
}
}

BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND win)
{
    BassState& s = State();
    // A second Init without BASS_Free fails, as does a rate outside 1000 to 192000.
    if (s.m_Initialised || freq < 1000 || freq > 192000)
        return FALSE;
    if (device != -1 && device != 1 && device != kNoSoundDevice)
        return FALSE;
    bool withDevice = device != kNoSoundDevice;
    // The mixer takes freq only when it has no users yet, so a rate asked for later is ignored
    // while another user keeps the mixer.
    if (!AudioMixer::Acquire(static_cast<int>(freq), withDevice))
        return FALSE;
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    s.m_Initialised = true;
    s.m_WithDevice = withDevice;
    // The output starts held, so channels stay silent until BASS_Start.
    s.m_Running = false;
    s.m_Volume = 100;
    return TRUE;
}

void WINAPI BASS_Free(void)
{
    BassState& s = State();
    if (!s.m_Initialised)
        return;
    // Channels are unlisted under the lock but deleted after it is released, and Release uses the
    // device choice recorded at Init so the mixer's counts match.
    std::vector<Bass::Channel*> channels;
    {
        std::lock_guard<std::mutex> lock(AudioMixer::Lock());
        for (std::map<DWORD, Bass::Channel*>::value_type& entry : s.m_Channels)
        {
            AudioMixer::Remove(entry.second);
            channels.push_back(entry.second);
        }
        s.m_Channels.clear();
        s.m_Initialised = false;
        s.m_Running = false;
    }
    for (Bass::Channel* channel : channels)
        delete channel;
    AudioMixer::Release(s.m_WithDevice);
}

namespace
{
BOOL SetRunning(bool running)
{
    // Stop and Pause both only clear the running flag; channels keep their playing state and
    // positions.
    BassState& s = State();
    if (!s.m_Initialised)
        return FALSE;
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    s.m_Running = running;
    return TRUE;
}
}

BOOL WINAPI BASS_Start(void)
{
    return SetRunning(true);
}

BOOL WINAPI BASS_Stop(void)
{
    return SetRunning(false);
}

BOOL WINAPI BASS_Pause(void)
{
    return SetRunning(false);
}

BOOL WINAPI BASS_SetVolume(DWORD volume)
{
    BassState& s = State();
    if (!s.m_Initialised || volume > 100)
        return FALSE;
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    s.m_Volume = volume;
    return TRUE;
}

int WINAPI BASS_GetVolume(void)
{
    BassState& s = State();
    // Gives -1 before Init or after BASS_Free.
    if (!s.m_Initialised)
        return -1;
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    return static_cast<int>(s.m_Volume);
}

HMUSIC WINAPI BASS_MusicLoad(BOOL mem, void* file, DWORD offset, DWORD length, DWORD flags)
{
    if (!State().m_Initialised)
        return 0;
    const unsigned char* data = nullptr;
    size_t size = 0;
    unsigned char* owned = nullptr;
    if (!Source(mem, file, offset, length, data, size, owned))
        return 0;
    // The copy of a file is freed as soon as CreateModule returns.
    Bass::Channel* channel = Bass::CreateModule(data, size, flags);
    delete[] owned;
    return channel ? AddChannel(channel) : 0;
}

void WINAPI BASS_MusicFree(HMUSIC handle)
{
    FreeChannel(handle, false);
}

BOOL WINAPI BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    Bass::Channel* channel = Find(handle);
    if (!channel || channel->m_IsStream)
        return FALSE;
    if (flags != -1)
        channel->ApplyFlags(static_cast<DWORD>(flags));
    // 0xFFFF000A seeks to 10 seconds; 0x00050003 goes to order 3, row 5.
    if (HIWORD(pos) == 0xFFFF)
        Bass::SetModulePosition(channel, -1, 0, LOWORD(pos));
    else
        Bass::SetModulePosition(channel, LOWORD(pos), HIWORD(pos), 0.0);
    // The channel is playing from here on, but it is heard only while the output is running.
    channel->m_Playing = true;
    return TRUE;
}

HSTREAM WINAPI BASS_StreamCreateFile(BOOL mem, void* file, DWORD offset, DWORD length, DWORD flags)
{
    if (!State().m_Initialised)
        return 0;
    const unsigned char* data = nullptr;
    size_t size = 0;
    unsigned char* owned = nullptr;
    if (!Source(mem, file, offset, length, data, size, owned))
        return 0;
    // owned goes along with the data, since a stream reads its data while it plays; for memory
    // sources it is null.
    Bass::Channel* channel = Bass::CreateStream(data, size, flags, owned);
    return channel ? AddChannel(channel) : 0;
}

void WINAPI BASS_StreamFree(HSTREAM handle)
{
    FreeChannel(handle, true);
}

BOOL WINAPI BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    Bass::Channel* channel = Find(handle);
    if (!channel || !channel->m_IsStream)
        return FALSE;
    // Flags of 0 keep those already applied.
    if (flags)
        channel->ApplyFlags(flags);
    // A stream that ran to its end starts over as well.
    if (flush || channel->m_Ended)
        channel->Rewind();
    channel->m_Playing = true;
    return TRUE;
}

BOOL WINAPI BASS_ChannelStop(DWORD handle)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    Bass::Channel* channel = Find(handle);
    if (!channel)
        return FALSE;
    // Only the playing flag is cleared, so BASS_StreamPlay with flush FALSE continues from the
    // same position.
    channel->m_Playing = false;
    return TRUE;
}

DWORD WINAPI BASS_ChannelIsActive(DWORD handle)
{
    std::lock_guard<std::mutex> lock(AudioMixer::Lock());
    Bass::Channel* channel = Find(handle);
    // An unknown handle reports the same as a channel that is not playing.
    if (!channel || !channel->m_Playing)
        return BASS_ACTIVE_STOPPED;
    return State().m_Running ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_PAUSED;
}
