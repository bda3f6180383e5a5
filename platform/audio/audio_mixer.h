#ifndef PLATFORM_AUDIO_MIXER_H
#define PLATFORM_AUDIO_MIXER_H

// The process's one audio output: an SDL device whose callback mixes every voice (BASS
// channels, wave-out handles) into 32-bit float stereo at the output rate. The common source
// formats (float, 16-bit and 8-bit, mono or stereo, at the output rate or at half of it) are
// converted by the mixer itself while it mixes; any other format goes through an SDL audio
// stream.
//
// Locking: the mixer lock guards the voice list and everything the callback reads from a voice.
// Voices are added and removed under it; decoders are opened and closed outside it.
#include <SDL.h>
#include <mutex>

#include "platform_export.h"

namespace AudioMixer
{
class Voice
{
public:
    Voice();
    virtual ~Voice();

    // Sets the format the voice produces; false when it cannot be converted to the output.
    bool SetFormat(SDL_AudioFormat format, int channels, int rate);
    // Drops converted data not yet played (after a seek or a reset). Lock held.
    void ClearPending();

    // Lock held, audio thread: writes up to bytes (a multiple of the frame size) of source data.
    // Returns the bytes written, 0 when nothing is ready now, -1 when the voice has ended.
    virtual int Produce(void* buffer, int bytes) = 0;
    // Lock held: whether the mixer pulls this voice now.
    virtual bool Audible() const = 0;
    // Lock held: linear gains for the left and right output.
    virtual void Gains(float& left, float& right) const = 0;

    // How the mixer converts this voice.
    enum Path
    {
        PathNone,
        // Source frames at the output rate, converted sample by sample.
        PathSame,
        // Source at half the output rate: each frame gives two, the second linearly interpolated.
        PathDouble,
        // Anything else: an SDL audio stream.
        PathStream
    };

    Path m_Path;
    SDL_AudioFormat m_Format;
    int m_Channels;
    int m_FrameBytes;
    int m_Rate;
    // PathDouble: the last source frame, and an output frame owed to the next block.
    float m_Previous[2];
    float m_Owed[2];
    bool m_HasOwed;
    // PathStream.
    SDL_AudioStream* m_Stream;
    bool m_Flushed;
};

// Output format.
const int kOutputChannels = 2;

// While manual, no user opens the SDL output: the mixer runs only through Render (for
// benchmarks and sample-exact tests). Set it before the first Acquire.
PLATFORM_API void SetManual(bool manual);

// Counts a user of the mixer; the first user with withDevice opens the SDL output at rate
// (later users share it). Without a device the mixer runs only through Render.
PLATFORM_API bool Acquire(int rate, bool withDevice);
// Ends one Acquire; the output closes with its last device user.
PLATFORM_API void Release(bool withDevice);
PLATFORM_API int OutputRate();
PLATFORM_API std::mutex& Lock();

// Lock held.
void Add(Voice* voice);
void Remove(Voice* voice);

// Mixes frames of interleaved stereo float into out, as the device callback does. Takes the
// lock; used when the mixer has no device and by the benchmarks.
PLATFORM_API void Render(float* out, int frames);
}

#endif
