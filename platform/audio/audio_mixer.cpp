// The audio mixer: one SDL output per process, one SDL audio stream per voice.
#include "audio_mixer.h"

#include <algorithm>
#include <string.h>
#include <vector>

namespace
{
const int kDefaultRate = 44100;
const int kDeviceFrames = 1024;
// Frames mixed per pass; the callback and Render work in blocks of this size.
const int kBlockFrames = 1024;
const int kChunkBytes = 8192;

// Process-wide mixer state. m_Lock guards the voice list and the scratch buffers (the callback
// and Render); m_StateLock guards opening and closing, and is never taken by the callback.
struct MixerState
{
    std::mutex m_Lock;
    std::mutex m_StateLock;
    std::vector<AudioMixer::Voice*> m_Voices;
    SDL_AudioDeviceID m_Device = 0;
    int m_Users = 0;
    int m_DeviceUsers = 0;
    int m_Rate = kDefaultRate;
    bool m_Manual = false;
    std::vector<float> m_Scratch = std::vector<float>(kBlockFrames * AudioMixer::kOutputChannels);
    std::vector<unsigned char> m_Chunk = std::vector<unsigned char>(kChunkBytes);
};

MixerState& State()
{
    static MixerState* state = new MixerState;
    return *state;
}

// Adds one block of every audible voice into out (zeroed by the caller). Lock held.
void MixBlock(MixerState& s, float* out, int frames)
{
    const int need = frames * AudioMixer::kOutputChannels * static_cast<int>(sizeof(float));
    for (AudioMixer::Voice* voice : s.m_Voices)
    {
        if (!voice->m_Stream || !voice->Audible())
            continue;
        const int chunk = kChunkBytes - kChunkBytes % voice->m_FrameBytes;
        const int outputFrameBytes = static_cast<int>(sizeof(float)) * AudioMixer::kOutputChannels;
        int available;
        while ((available = SDL_AudioStreamAvailable(voice->m_Stream)) < need)
        {
            // Take only about what this block plays, so a source (a wave-out buffer) is used up
            // when it is heard, not earlier.
            long missing = (need - available) / outputFrameBytes;
            long frames = (missing * voice->m_Rate + s.m_Rate - 1) / s.m_Rate + 1;
            int bytes = static_cast<int>(std::min<long>(chunk, frames * voice->m_FrameBytes));
            int n = voice->Produce(s.m_Chunk.data(), bytes);
            if (n <= 0)
            {
                // The end, or nothing queued: the resampler still holds the last few
                // milliseconds; let them out once.
                if (!voice->m_Flushed)
                {
                    SDL_AudioStreamFlush(voice->m_Stream);
                    voice->m_Flushed = true;
                    continue;
                }
                break;
            }
            voice->m_Flushed = false;
            if (SDL_AudioStreamPut(voice->m_Stream, s.m_Chunk.data(), n) != 0)
                break;
        }
        int got = SDL_AudioStreamGet(voice->m_Stream, s.m_Scratch.data(), need);
        if (got <= 0)
            continue;
        float left, right;
        voice->Gains(left, right);
        const int count = got / static_cast<int>(sizeof(float) * AudioMixer::kOutputChannels);
        const float* in = s.m_Scratch.data();
        for (int i = 0; i < count; ++i)
        {
            out[2 * i] += in[2 * i] * left;
            out[2 * i + 1] += in[2 * i + 1] * right;
        }
    }
}

void MixLocked(MixerState& s, float* out, int frames)
{
    memset(out, 0, sizeof(float) * AudioMixer::kOutputChannels * frames);
    while (frames > 0)
    {
        int n = std::min(frames, kBlockFrames);
        MixBlock(s, out, n);
        out += n * AudioMixer::kOutputChannels;
        frames -= n;
    }
}

void Callback(void*, Uint8* stream, int len)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.m_Lock);
    MixLocked(s, reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * AudioMixer::kOutputChannels));
}

bool OpenDevice(MixerState& s)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = s.m_Rate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = Callback;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware takes.
    s.m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.m_Device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(s.m_Device, 0);
    return true;
}
}

namespace AudioMixer
{
Voice::Voice() : m_Stream(nullptr), m_FrameBytes(1), m_Rate(1), m_Flushed(false)
{
}

Voice::~Voice()
{
    if (m_Stream)
        SDL_FreeAudioStream(m_Stream);
}

bool Voice::CreateStream(SDL_AudioFormat format, int channels, int rate)
{
    if (m_Stream)
        SDL_FreeAudioStream(m_Stream);
    m_Stream = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, kOutputChannels, OutputRate());
    m_FrameBytes = channels * (SDL_AUDIO_BITSIZE(format) / 8);
    m_Rate = rate;
    if (m_FrameBytes <= 0)
        m_FrameBytes = 1;
    return m_Stream != nullptr;
}

void Voice::ClearStream()
{
    if (m_Stream)
        SDL_AudioStreamClear(m_Stream);
    m_Flushed = false;
}

bool Acquire(int rate, bool withDevice)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.m_StateLock);
    if (s.m_Users == 0)
        s.m_Rate = rate > 0 ? rate : kDefaultRate;
    if (s.m_Manual)
        withDevice = false;
    if (withDevice && s.m_DeviceUsers == 0 && !OpenDevice(s))
        return false;
    ++s.m_Users;
    if (withDevice)
        ++s.m_DeviceUsers;
    return true;
}

void Release(bool withDevice)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.m_StateLock);
    if (s.m_Users == 0)
        return;
    --s.m_Users;
    if (s.m_Manual)
        withDevice = false;
    if (withDevice && s.m_DeviceUsers > 0 && --s.m_DeviceUsers == 0)
    {
        // The callback takes only m_Lock, so closing here cannot wait on ourselves.
        SDL_CloseAudioDevice(s.m_Device);
        s.m_Device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SetManual(bool manual)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.m_StateLock);
    if (s.m_Users == 0)
        s.m_Manual = manual;
}

int OutputRate()
{
    return State().m_Rate;
}

std::mutex& Lock()
{
    return State().m_Lock;
}

void Add(Voice* voice)
{
    State().m_Voices.push_back(voice);
}

void Remove(Voice* voice)
{
    std::vector<Voice*>& voices = State().m_Voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

void Render(float* out, int frames)
{
    MixerState& s = State();
    std::lock_guard<std::mutex> lock(s.m_Lock);
    MixLocked(s, out, frames);
}
}
