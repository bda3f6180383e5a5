// mp3, ogg and wav streams through libsndfile, reading the caller's memory through its
// virtual I/O; decoded as float at the file's rate and channel count.
#include "bass_channel.h"

#include <sndfile.h>
#include <stdio.h>
#include <string.h>

namespace
{
// Read cursor over the caller's bytes. The callbacks below keep m_Position between 0 and m_Size.
struct MemoryFile
{
    const unsigned char* m_Data;
    sf_count_t m_Size;
    sf_count_t m_Position;
};

sf_count_t MemoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->m_Size;
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    // Example: with size 100 and position 40, SEEK_CUR with offset -50 gives a target of -10. The
    // call then returns -1 and the position stays at 40.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->m_Position : f->m_Size;
    sf_count_t target = base + offset;
    if (target < 0 || target > f->m_Size)
        return -1;
    f->m_Position = target;
    return target;
}

sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user)
{
    MemoryFile* f = static_cast<MemoryFile*>(user);
    sf_count_t left = f->m_Size - f->m_Position;
    // The count is clamped to the bytes left. At the end 0 is returned, which libsndfile takes as
    // end of file.
    if (count > left)
        count = left;
    if (count <= 0)
        return 0;
    memcpy(ptr, f->m_Data + f->m_Position, static_cast<size_t>(count));
    f->m_Position += count;
    return count;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*)
{
    // The file is opened with SFM_READ only, so writes are refused by reporting no bytes written.
    return 0;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->m_Position;
}

// Decodes through libsndfile straight from m_Memory, so those bytes must outlive the channel.
// m_Owned, when set, is that copy and is freed along with the channel.
class StreamChannel : public Bass::Channel
{
public:
    StreamChannel(const void* data, size_t size, unsigned char* owned) : m_File(nullptr), m_Owned(owned)
    {
        m_IsStream = true;
        m_Memory.m_Data = static_cast<const unsigned char*>(data);
        m_Memory.m_Size = static_cast<sf_count_t>(size);
        m_Memory.m_Position = 0;
    }
    ~StreamChannel() override
    {
        if (m_File)
            sf_close(m_File);
        // The copy is freed after sf_close, since the open file still reads from these bytes.
        delete[] m_Owned;
    }

    bool Open()
    {
        // The callbacks are positional and follow SF_VIRTUAL_IO's member order: length, seek,
        // read, write, tell.
        SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
        SF_INFO info = {};
        m_File = sf_open_virtual(&io, SFM_READ, &info, &m_Memory);
        // A failed open can leave m_File set. CreateStream's delete then closes it in the
        // destructor.
        if (!m_File || info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 384000)
            return false;
        return SetFormat(AUDIO_F32SYS, info.channels, info.samplerate);
    }

    int Produce(void* buffer, int bytes) override
    {
        sf_count_t frames = sf_readf_float(m_File, static_cast<float*>(buffer), bytes / m_FrameBytes);
        // At the end of a looping stream, the read is retried once from the start within the same
        // call, so the loop adds no silent gap. A failed seek or an empty file still ends the
        // channel.
        if (frames <= 0 && (m_Flags & BASS_SAMPLE_LOOP) && sf_seek(m_File, 0, SEEK_SET) == 0)
            frames = sf_readf_float(m_File, static_cast<float*>(buffer), bytes / m_FrameBytes);
        if (frames <= 0)
        {
            m_Playing = false;
            m_Ended = true;
            return -1;
        }
        return static_cast<int>(frames) * m_FrameBytes;
    }

    void Rewind() override
    {
        sf_seek(m_File, 0, SEEK_SET);
        ClearPending();
        m_Ended = false;
    }

    void ApplyFlags(DWORD flags) override
    {
        // The flags are only stored here; Produce checks the loop bit on each call.
        m_Flags = flags;
    }

    MemoryFile m_Memory;
    SNDFILE* m_File;
    unsigned char* m_Owned;
};
}

namespace Bass
{
// Takes ownership of owned in every case: it is freed here on empty input and by the destructor
// otherwise.
Channel* CreateStream(const void* data, size_t size, DWORD flags, unsigned char* owned)
{
    if (!data || size == 0)
    {
        delete[] owned;
        return nullptr;
    }
    StreamChannel* channel = new StreamChannel(data, size, owned);
    if (!channel->Open())
    {
        delete channel;
        return nullptr;
    }
    channel->ApplyFlags(flags);
    return channel;
}
}
