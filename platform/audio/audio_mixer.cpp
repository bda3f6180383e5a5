// The audio mixer: one SDL output per process; voices in the common formats are converted here,
// the rest by an SDL audio stream each.
#include "audio_mixer.h"

#include <algorithm>
#include <dlfcn.h>
#include <string.h>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
const int kDefaultRate = 44100;
const int kDeviceFrames = 1024;
// Frames mixed per pass; the callback and Render work in blocks of this size.
const int kBlockFrames = 1024;
// Source data of one block: float stereo at the output rate is the largest direct format.
const int kChunkBytes = kBlockFrames * 2 * static_cast<int>(sizeof(float));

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

// Writes (the first voice of a block) or adds one output frame.
template <bool Assign>
inline void Put(float* out, float left, float right)
{
    if (Assign)
    {
        out[0] = left;
        out[1] = right;
    }
    else
    {
        out[0] += left;
        out[1] += right;
    }
}

#if defined(__SSE2__)
template <bool Assign>
inline void Put4(float* out, __m128 v)
{
    _mm_storeu_ps(out, Assign ? v : _mm_add_ps(_mm_loadu_ps(out), v));
}
#endif

// Source samples as float in [-1, 1), scaled as SDL and libsndfile scale them. Returns the
// source itself when it is float already, else scratch.
const float* ToFloat(SDL_AudioFormat format, const unsigned char* source, int samples, float* scratch)
{
    if (format == AUDIO_F32SYS)
        return reinterpret_cast<const float*>(source);
    int i = 0;
    if (format == AUDIO_S16SYS)
    {
        const Sint16* in = reinterpret_cast<const Sint16*>(source);
#if defined(__SSE2__)
        const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
        for (; i + 8 <= samples; i += 8)
        {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
            __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
            _mm_storeu_ps(scratch + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
            _mm_storeu_ps(scratch + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
        }
#endif
        for (; i < samples; ++i)
            scratch[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
        return scratch;
    }
    for (; i < samples; ++i)
        scratch[i] = static_cast<float>(source[i]) * (1.0f / 128.0f) - 1.0f;
    return scratch;
}

// frames float frames at the output rate, scaled by the gains, into out (in may be out).
template <int Channels, bool Assign>
void MixFrames(const float* in, float* out, int frames, float left, float right)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    if (Channels == 1)
    {
        for (; i + 4 <= frames; i += 4)
        {
            __m128 x = _mm_loadu_ps(in + i);
            Put4<Assign>(out + 2 * i, _mm_mul_ps(_mm_unpacklo_ps(x, x), gains));
            Put4<Assign>(out + 2 * i + 4, _mm_mul_ps(_mm_unpackhi_ps(x, x), gains));
        }
    }
    else
    {
        for (; i + 2 <= frames; i += 2)
            Put4<Assign>(out + 2 * i, _mm_mul_ps(_mm_loadu_ps(in + 2 * i), gains));
    }
#endif
    for (; i < frames; ++i)
    {
        const float l = in[Channels * i];
        const float r = Channels == 2 ? in[Channels * i + 1] : l;
        Put<Assign>(out + 2 * i, l * left, r * right);
    }
}

// frames float frames at half the output rate into 2 * frames output frames: each source frame
// is preceded by the midpoint between it and the frame before (kept in previous).
template <int Channels, bool Assign>
void MixDoubled(const float* in, float* out, int frames, float* previous, float left, float right)
{
    if (frames <= 0)
        return;
    {
        const float l = in[0];
        const float r = Channels == 2 ? in[1] : l;
        Put<Assign>(out, (previous[0] + l) * 0.5f * left, (previous[1] + r) * 0.5f * right);
        Put<Assign>(out + 2, l * left, r * right);
    }
    int i = 1;
#if defined(__SSE2__)
    const __m128 gains = _mm_setr_ps(left, right, left, right);
    const __m128 half = _mm_set1_ps(0.5f);
    if (Channels == 1)
    {
        for (; i + 4 <= frames; i += 4)
        {
            __m128 x = _mm_loadu_ps(in + i);
            __m128 m = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(in + i - 1), x), half);
            __m128 a = _mm_unpacklo_ps(m, x);
            __m128 b = _mm_unpackhi_ps(m, x);
            float* o = out + 4 * i;
            Put4<Assign>(o, _mm_mul_ps(_mm_unpacklo_ps(a, a), gains));
            Put4<Assign>(o + 4, _mm_mul_ps(_mm_unpackhi_ps(a, a), gains));
            Put4<Assign>(o + 8, _mm_mul_ps(_mm_unpacklo_ps(b, b), gains));
            Put4<Assign>(o + 12, _mm_mul_ps(_mm_unpackhi_ps(b, b), gains));
        }
    }
    else
    {
        for (; i + 2 <= frames; i += 2)
        {
            __m128 x = _mm_loadu_ps(in + 2 * i);
            __m128 m = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(in + 2 * i - 2), x), half);
            float* o = out + 4 * i;
            Put4<Assign>(o, _mm_mul_ps(_mm_movelh_ps(m, x), gains));
            Put4<Assign>(o + 4, _mm_mul_ps(_mm_movehl_ps(x, m), gains));
        }
    }
#endif
    for (; i < frames; ++i)
    {
        const float pl = in[Channels * (i - 1)];
        const float pr = Channels == 2 ? in[Channels * (i - 1) + 1] : pl;
        const float l = in[Channels * i];
        const float r = Channels == 2 ? in[Channels * i + 1] : l;
        Put<Assign>(out + 4 * i, (pl + l) * 0.5f * left, (pr + r) * 0.5f * right);
        Put<Assign>(out + 4 * i + 2, l * left, r * right);
    }
    previous[0] = in[Channels * (frames - 1)];
    previous[1] = Channels == 2 ? in[Channels * (frames - 1) + 1] : previous[0];
}

typedef void (*FramesFunction)(const float*, float*, int, float, float);
typedef void (*DoubledFunction)(const float*, float*, int, float*, float, float);

FramesFunction PickFrames(int channels, bool assign)
{
    if (channels == 2)
        return assign ? MixFrames<2, true> : MixFrames<2, false>;
    return assign ? MixFrames<1, true> : MixFrames<1, false>;
}

DoubledFunction PickDoubled(int channels, bool assign)
{
    if (channels == 2)
        return assign ? MixDoubled<2, true> : MixDoubled<2, false>;
    return assign ? MixDoubled<1, true> : MixDoubled<1, false>;
}

// Pulls up to frames source frames of the voice into buffer; returns the frames it gave.
int Fill(AudioMixer::Voice* voice, unsigned char* buffer, int frames)
{
    const int bytes = frames * voice->m_FrameBytes;
    int filled = 0;
    while (filled < bytes)
    {
        int n = voice->Produce(buffer + filled, bytes - filled);
        if (n <= 0)
            break;
        filled += n;
    }
    return filled / voice->m_FrameBytes;
}

// A voice at the output rate. Returns the output frames written from the start of out.
int MixSame(MixerState& s, AudioMixer::Voice* voice, float* out, int frames, bool first, float left, float right)
{
    // Float stereo, when it comes first, is decoded straight into the output.
    if (first && voice->m_Format == AUDIO_F32SYS && voice->m_Channels == 2)
    {
        int got = Fill(voice, reinterpret_cast<unsigned char*>(out), frames);
        if (got > 0 && (left != 1.0f || right != 1.0f))
            MixFrames<2, true>(out, out, got, left, right);
        return got;
    }
    int got = Fill(voice, s.m_Chunk.data(), frames);
    if (got > 0)
    {
        const float* in = ToFloat(voice->m_Format, s.m_Chunk.data(), got * voice->m_Channels, s.m_Scratch.data());
        PickFrames(voice->m_Channels, first)(in, out, got, left, right);
    }
    return got;
}

// A voice at half the output rate: two output frames for each source frame; an odd block
// leaves the second of a pair owed to the next block.
int MixDouble(MixerState& s, AudioMixer::Voice* voice, float* out, int frames, bool first, float left, float right)
{
    int written = 0;
    if (voice->m_HasOwed)
    {
        if (first)
            Put<true>(out, voice->m_Owed[0] * left, voice->m_Owed[1] * right);
        else
            Put<false>(out, voice->m_Owed[0] * left, voice->m_Owed[1] * right);
        voice->m_HasOwed = false;
        written = 1;
    }
    const int room = frames - written;
    int got = Fill(voice, s.m_Chunk.data(), (room + 1) / 2);
    if (got <= 0)
        return written;
    const int channels = voice->m_Channels;
    const float* in = ToFloat(voice->m_Format, s.m_Chunk.data(), got * channels, s.m_Scratch.data());
    const int pairs = std::min(got, room / 2);
    PickDoubled(channels, first)(in, out + 2 * written, pairs, voice->m_Previous, left, right);
    written += 2 * pairs;
    if (got > pairs)
    {
        // Room for the midpoint only; the frame itself opens the next block.
        float pair[4];
        PickDoubled(channels, true)(in + pairs * channels, pair, 1, voice->m_Previous, 1.0f, 1.0f);
        if (first)
            Put<true>(out + 2 * written, pair[0] * left, pair[1] * right);
        else
            Put<false>(out + 2 * written, pair[0] * left, pair[1] * right);
        voice->m_Owed[0] = pair[2];
        voice->m_Owed[1] = pair[3];
        voice->m_HasOwed = true;
        ++written;
    }
    return written;
}

// Any other format, through the voice's SDL audio stream.
int MixStream(MixerState& s, AudioMixer::Voice* voice, float* out, int frames, bool first, float left, float right)
{
    const int outputFrameBytes = static_cast<int>(sizeof(float)) * AudioMixer::kOutputChannels;
    const int need = frames * outputFrameBytes;
    const int chunk = kChunkBytes - kChunkBytes % voice->m_FrameBytes;
    int available;
    while ((available = SDL_AudioStreamAvailable(voice->m_Stream)) < need)
    {
        // Take only about what this block plays, so a source (a wave-out buffer) is used up
        // when it is heard, not earlier.
        long missing = (need - available) / outputFrameBytes;
        long sourceFrames = (missing * voice->m_Rate + s.m_Rate - 1) / s.m_Rate + 1;
        int bytes = static_cast<int>(std::min<long>(chunk, sourceFrames * voice->m_FrameBytes));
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
        return 0;
    const int count = got / outputFrameBytes;
    PickFrames(AudioMixer::kOutputChannels, first)(s.m_Scratch.data(), out, count, left, right);
    return count;
}

// Mixes one block of every audible voice into out: the first voice that gives sound writes,
// the others add; what no voice covers is silence. Lock held.
void MixBlock(MixerState& s, float* out, int frames)
{
    bool first = true;
    for (AudioMixer::Voice* voice : s.m_Voices)
    {
        if (voice->m_Path == AudioMixer::Voice::PathNone || !voice->Audible())
            continue;
        float left, right;
        voice->Gains(left, right);
        int got = 0;
        switch (voice->m_Path)
        {
        case AudioMixer::Voice::PathSame:
            got = MixSame(s, voice, out, frames, first, left, right);
            break;
        case AudioMixer::Voice::PathDouble:
            got = MixDouble(s, voice, out, frames, first, left, right);
            break;
        default:
            got = MixStream(s, voice, out, frames, first, left, right);
            break;
        }
        if (first && got > 0)
        {
            memset(out + got * AudioMixer::kOutputChannels, 0,
                   sizeof(float) * AudioMixer::kOutputChannels * static_cast<size_t>(frames - got));
            first = false;
        }
    }
    if (first)
        memset(out, 0, sizeof(float) * AudioMixer::kOutputChannels * static_cast<size_t>(frames));
}

void MixLocked(MixerState& s, float* out, int frames)
{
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

// ALSA's own error handler prints every failed probe of a configuration ("ALSA lib ..."); SDL
// reports the failure that matters, so ALSA's lines are dropped. SDL opens the same library by
// its soname, so the handler set here is the one its calls meet.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

void QuietSoundLibraries()
{
    typedef void (*ErrorHandler)(const char*, int, const char*, int, const char*, ...);
    typedef int (*SetErrorHandler)(ErrorHandler);
    // Kept loaded for the rest of the process, as SDL keeps it.
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    if (SetErrorHandler set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(SilentAlsaError);
}

bool OpenDevice(MixerState& s)
{
    QuietSoundLibraries();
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
Voice::Voice()
    : m_Path(PathNone), m_Format(AUDIO_F32SYS), m_Channels(1), m_FrameBytes(1), m_Rate(1), m_HasOwed(false),
      m_Stream(nullptr), m_Flushed(false)
{
    m_Previous[0] = m_Previous[1] = 0.0f;
    m_Owed[0] = m_Owed[1] = 0.0f;
}

Voice::~Voice()
{
    if (m_Stream)
        SDL_FreeAudioStream(m_Stream);
}

bool Voice::SetFormat(SDL_AudioFormat format, int channels, int rate)
{
    if (m_Stream)
        SDL_FreeAudioStream(m_Stream);
    m_Stream = nullptr;
    m_Path = PathNone;
    m_Format = format;
    m_Channels = channels;
    m_Rate = rate;
    m_FrameBytes = channels * (SDL_AUDIO_BITSIZE(format) / 8);
    if (m_FrameBytes <= 0)
        m_FrameBytes = 1;
    ClearPending();
    const int output = OutputRate();
    const bool direct =
        (format == AUDIO_F32SYS || format == AUDIO_S16SYS || format == AUDIO_U8) && (channels == 1 || channels == 2);
    if (direct && rate == output)
        m_Path = PathSame;
    else if (direct && rate * 2 == output)
        m_Path = PathDouble;
    else
    {
        m_Stream = SDL_NewAudioStream(format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS, kOutputChannels, output);
        if (!m_Stream)
            return false;
        m_Path = PathStream;
    }
    return true;
}

void Voice::ClearPending()
{
    if (m_Stream)
        SDL_AudioStreamClear(m_Stream);
    m_Flushed = false;
    m_Previous[0] = m_Previous[1] = 0.0f;
    m_HasOwed = false;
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
