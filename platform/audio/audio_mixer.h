#ifndef PLATFORM_AUDIO_MIXER_H
#define PLATFORM_AUDIO_MIXER_H

// The process's one audio output: an SDL device whose callback mixes every voice (BASS
// channels, wave-out handles). Each voice produces data in its own format; an SDL audio stream
// converts it to the output format (32-bit float stereo at the output rate).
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

    // Creates the conversion from the voice's format to the output; false when SDL refuses it.
    bool CreateStream(SDL_AudioFormat format, int channels, int rate);
    // Drops converted data not yet played (after a seek or a reset). Lock held.
    void ClearStream();

    // Lock held, audio thread: writes up to bytes (a multiple of the frame size) of source data.
    // Returns the bytes written, 0 when nothing is ready now, -1 when the voice has ended.
    virtual int Produce(void* buffer, int bytes) = 0;
    // Lock held: whether the mixer pulls this voice now.
    virtual bool Audible() const = 0;
    // Lock held: linear gains for the left and right output.
    virtual void Gains(float& left, float& right) const = 0;

    SDL_AudioStream* m_Stream;
    int m_FrameBytes;
    int m_Rate;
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
