#ifndef PLATFORM_BASS_CHANNEL_H
#define PLATFORM_BASS_CHANNEL_H

// One BASS channel (module or stream) as a mixer voice. The decoders live in bass_module.cpp
// and bass_stream.cpp; the output state every channel obeys lives in bass.cpp.
#include <stddef.h>

#include "audio_mixer.h"
#include "bass.h"

namespace Bass
{
class Channel : public AudioMixer::Voice
{
public:
    Channel();

    bool Audible() const override;
    void Gains(float& left, float& right) const override;

    // Lock held. Back to the start of the data.
    virtual void Rewind() = 0;
    // Lock held. Applies the BASS flags of the channel's kind.
    virtual void ApplyFlags(DWORD flags) = 0;

    bool m_IsStream;
    bool m_Playing;
    // Set when the data ran out; cleared by Rewind.
    bool m_Ended;
    DWORD m_Flags;
};

// Null when the data is not a module libopenmpt reads. The data is copied.
Channel* CreateModule(const void* data, size_t size, DWORD flags);
// Null when the data is not a stream libsndfile reads. The data is read while the stream
// plays; owned, when not null, is a copy the channel frees.
Channel* CreateStream(const void* data, size_t size, DWORD flags, unsigned char* owned);
// Lock held. Seeks a module: seconds when order is negative, else order and row.
void SetModulePosition(Channel* channel, int order, int row, double seconds);
}

#endif
