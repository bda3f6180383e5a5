/*
 * Builds in-memory test inputs for the audio tests and reads back what SDL's disk driver writes.
 * Tone encodes a sine through libsndfile's virtual I/O into a Writer, whose callbacks treat a
 * growable byte vector as a seekable file. Module and PsidTone assemble ProTracker and PSID images
 * byte by byte. On the reading side, UseDiskOutput must run before the audio device opens, PlayFor
 * and OutputFrames watch the output file grow, and Begin and End bracket a test action in output
 * frames. Rms, Frequency, FirstSound and FirstSilence analyse the interleaved stereo floats that
 * ReadStereo loads, assuming 44100 Hz frames of two floats (8 bytes).
 */
#include "AudioFixtures.h"

#include <math.h>
#include <sndfile.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace
{
// Backing store for the virtual file: m_Data is the whole file and m_Position the current offset,
// which may lie past the end after a seek until a write fills the gap.
struct Writer
{
    AudioFixtures::Bytes m_Data;
    sf_count_t m_Position = 0;
};

// Reports the current size of the file, which grows only through WWrite.
sf_count_t WLength(void* u)
{
    return static_cast<sf_count_t>(static_cast<Writer*>(u)->m_Data.size());
}
sf_count_t WSeek(sf_count_t offset, int whence, void* u)
{
    Writer* w = static_cast<Writer*>(u);
    // SEEK_SET counts from 0, SEEK_CUR from the position and anything else from the end; a result
    // below 0 is refused with -1 and leaves the position unchanged.
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? w->m_Position : static_cast<sf_count_t>(w->m_Data.size());
    if (base + offset < 0)
        return -1;
    w->m_Position = base + offset;
    return w->m_Position;
}
sf_count_t WRead(void* ptr, sf_count_t count, void* u)
{
    Writer* w = static_cast<Writer*>(u);
    // Copies at most what lies between the position and the end; a position past the end makes
    // left negative, so the count is clamped to 0 and nothing is copied.
    sf_count_t left = static_cast<sf_count_t>(w->m_Data.size()) - w->m_Position;
    if (count > left)
        count = left < 0 ? 0 : left;
    memcpy(ptr, w->m_Data.data() + w->m_Position, static_cast<size_t>(count));
    w->m_Position += count;
    return count;
}
sf_count_t WWrite(const void* ptr, sf_count_t count, void* u)
{
    Writer* w = static_cast<Writer*>(u);
    size_t end = static_cast<size_t>(w->m_Position + count);
    // Writing at or past the end grows the vector first, and resize zero-fills any gap left by an
    // earlier seek beyond the end.
    if (end > w->m_Data.size())
        w->m_Data.resize(end);
    memcpy(w->m_Data.data() + w->m_Position, ptr, static_cast<size_t>(count));
    w->m_Position += count;
    return count;
}
sf_count_t WTell(void* u)
{
    return static_cast<Writer*>(u)->m_Position;
}

// Stores v as two bytes, high byte first, as both the module and PSID headers expect; only the low
// 16 bits of v are kept.
void Put16(AudioFixtures::Bytes& b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

const double kPaulaClock = 7093789.2;
const int kPeriod = 428;
const int kCycle = 32;
const double kPalClock = 985248.0;
}

namespace AudioFixtures
{
Bytes Tone(int format, int rate, int channels, double frequency, double seconds, double amplitude)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    // Checking the format first makes an unsupported type and encoding give an empty result rather
    // than a failed open.
    if (!sf_format_check(&info))
        return Bytes();
    Writer w;
    SF_VIRTUAL_IO io = {WLength, WSeek, WRead, WWrite, WTell};
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &w);
    if (!f)
        return Bytes();
    // The frame count truncates: 0.2 s at 44100 Hz is 8820 frames, and 0.0001 s gives 4.
    const sf_count_t frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> block(static_cast<size_t>(channels) * 1024);
    for (sf_count_t i = 0; i < frames;)
    {
        // Frames go out in blocks of at most 1024, so 2500 frames become 1024, 1024 and 452. The
        // phase comes from the absolute frame i + k, so the sine runs on across block edges, and
        // every channel gets the same sample.
        sf_count_t n = frames - i < 1024 ? frames - i : 1024;
        for (sf_count_t k = 0; k < n; ++k)
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(k * channels + c)] =
                    static_cast<float>(amplitude * sin(2.0 * M_PI * frequency * static_cast<double>(i + k) / rate));
        sf_writef_float(f, block.data(), n);
        i += n;
    }
    // sf_close finishes the file before its bytes are returned.
    sf_close(f);
    return w.m_Data;
}

Bytes ToneWav(double frequency, double seconds, double amplitude)
{
    return Tone(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, frequency, seconds, amplitude);
}

Bytes ToneOgg(double frequency, double seconds, double amplitude)
{
    return Tone(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, frequency, seconds, amplitude);
}

Bytes ToneMp3(double frequency, double seconds, double amplitude)
{
    return Tone(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1, frequency, seconds, amplitude);
}

Bytes Module(int rows)
{
    // The header is the 20-byte title, 31 sample records of 30 bytes, the song length and one more
    // byte, the 128-entry order table and the four-byte tag: 1084 bytes. One pattern of 64 rows ×
    // 4 channels × 4 bytes (1024 bytes) follows, then the 32 bytes of sample data.
    const size_t header = 20 + 31 * 30 + 2 + 128 + 4;
    const size_t pattern = 64 * 4 * 4;
    Bytes b(header + pattern + kCycle, 0);
    memcpy(b.data(), "generated tone", 14);
    // Sample 1: one sine cycle, volume 64, looped over its whole length.
    size_t s = 20;
    memcpy(&b[s], "sine", 4);
    // Lengths are in 16-bit words, so kCycle / 2 = 16 words covers the 32 sample bytes; the loop
    // starts at word 0 and spans the same 16 words.
    Put16(b, s + 22, kCycle / 2);
    b[s + 25] = 64;
    Put16(b, s + 26, 0);
    Put16(b, s + 28, kCycle / 2);
    b[20 + 31 * 30] = 1;     // song length
    b[20 + 31 * 30 + 1] = 127;
    memcpy(&b[header - 4], "M.K.", 4);
    // Row 0: channel 0 plays sample 1 at the period; channel 1 sets speed 1 (one tick a row).
    unsigned char* row0 = &b[header];
    // A note packs the sample number's high nibble with the top four bits of the 12-bit period in
    // byte 0, the period's low byte in byte 1, and the sample number's low nibble above the effect
    // in byte 2; sample 1 at period 428 gives 0x01, 0xAC, 0x10.
    row0[0] = static_cast<unsigned char>((1 & 0xF0) | (kPeriod >> 8));
    row0[1] = static_cast<unsigned char>(kPeriod & 0xFF);
    row0[2] = static_cast<unsigned char>((1 & 0x0F) << 4);
    row0[4 + 2] = 0x0F;
    row0[4 + 3] = 0x01;
    // A pattern break after `rows` rows ends the song there.
    if (rows < 64)
    {
        // Each row is 16 bytes (four channels of four), and the break goes in channel 2 of row
        // rows - 1, so Module(10) puts it at header + 144. rows must be at least 1; at 64 the
        // pattern simply runs out.
        unsigned char* last = &b[header + static_cast<size_t>(rows - 1) * 16];
        last[8 + 2] = 0x0D;
        last[8 + 3] = 0x00;
    }
    // Sample bytes are signed 8-bit values peaking at ±100.
    for (int i = 0; i < kCycle; ++i)
        b[header + pattern + static_cast<size_t>(i)] =
            static_cast<unsigned char>(static_cast<signed char>(lround(100.0 * sin(2.0 * M_PI * i / kCycle))));
    return b;
}

double ModuleFrequency()
{
    // The Paula clock over twice the period gives the rate at which sample bytes play, and one
    // cycle is kCycle bytes: 7093789.2 / 856 / 32 ≈ 259 Hz.
    return kPaulaClock / (2.0 * kPeriod) / kCycle;
}

Bytes PsidTone(double frequency)
{
    // The SID frequency register holds frequency × 2^24 / clock; 1000 Hz gives 17028, split as low
    // byte 0x84 and high byte 0x42.
    const unsigned register_value = static_cast<unsigned>(lround(frequency * 16777216.0 / kPalClock));
    const unsigned char lo = static_cast<unsigned char>(register_value & 0xFF);
    const unsigned char hi = static_cast<unsigned char>(register_value >> 8);
    const unsigned char code[] = {
        0x4C, 0x04, 0x10,       // $1000 init: JMP $1004
        0x60,                   // $1003 play: RTS
        0xA9, 0x0F, 0x8D, 0x18, 0xD4, // LDA #$0F, STA $D418 (volume)
        0xA9, lo, 0x8D, 0x00, 0xD4,   // frequency low
        0xA9, hi, 0x8D, 0x01, 0xD4,   // frequency high
        0xA9, 0x00, 0x8D, 0x05, 0xD4, // attack 0, decay 0
        0xA9, 0xF0, 0x8D, 0x06, 0xD4, // sustain 15, release 0
        0xA9, 0x11, 0x8D, 0x04, 0xD4, // triangle, gate on
        0x60,                         // RTS
    };
    // The 0x7C-byte header is zero apart from the fields set below, and the code follows it at the
    // data offset. Loading at 0x1000 puts init at the code's first byte and play three bytes on,
    // at the JMP and the RTS.
    Bytes b(0x7C, 0);
    memcpy(b.data(), "PSID", 4);
    Put16(b, 4, 2);       // version
    Put16(b, 6, 0x7C);    // data offset
    Put16(b, 8, 0x1000);  // load address
    Put16(b, 10, 0x1000); // init
    Put16(b, 12, 0x1003); // play
    Put16(b, 14, 1);      // songs
    Put16(b, 16, 1);      // start song
    memcpy(&b[22], "Tone", 4);
    memcpy(&b[54], "Generator", 9);
    b.insert(b.end(), code, code + sizeof(code));
    return b;
}

std::string UseDiskOutput(const std::string& name)
{
    std::string path = TestSupport::TempDir() + "/" + name;
    // Both variables must be set before the audio device opens, so callers call this ahead of
    // BASS_Init.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    return path;
}

bool PlayFor(const std::string& path, double seconds)
{
    const off_t frameBytes = 2 * sizeof(float);
    struct stat st;
    off_t start = stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    // One frame is two floats (8 bytes), and the target counts from the file's size now, or 0 when
    // it does not exist yet: 0.4 s asks for 17640 more frames, 141120 bytes.
    off_t target = start + static_cast<off_t>(seconds * 44100.0) * frameBytes;
    // Generous: the output runs near real time even on a busy machine.
    for (int waited = 0; waited < static_cast<int>(seconds * 20000.0) + 5000; waited += 2)
    {
        if (stat(path.c_str(), &st) == 0 && st.st_size >= target)
            return true;
        // Each pass sleeps 2 ms and adds 2 to waited, so the wait gives up after about 20 times
        // the asked time plus 5 s, which is 13 s for 0.4 s.
        usleep(2000);
    }
    return false;
}

long OutputFrames(const std::string& path)
{
    struct stat st;
    // A missing file counts as 0 frames, and a partly written last frame is not counted.
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size / (2 * sizeof(float))) : 0;
}

namespace
{
// One analysis window of FirstSound and FirstSilence at 44100 Hz.
const long kWindowFrames = 441;
}

Moment Begin(const std::string& path)
{
    Moment m;
    // m_First starts one analysis window early, because a window beginning up to 441 frames back
    // already overlaps sound that starts at the current length. m_Last equals it until End widens
    // it.
    m.m_First = OutputFrames(path) - kWindowFrames;
    m.m_Last = m.m_First;
    return m;
}

void End(const std::string& path, Moment& moment)
{
    // Adds a whole device block, which may be mixed before the action and written after it, plus
    // one more window: 50000 frames gives 50000 + 1024 + 441 = 51465.
    moment.m_Last = OutputFrames(path) + kDeviceBlockFrames + kWindowFrames;
}

bool Within(long frame, const Moment& moment, long after)
{
    // after stretches only the upper bound, for sound the action leaves queued.
    return frame >= moment.m_First && frame <= moment.m_Last + after;
}

std::string Describe(const Moment& moment)
{
    return "output frames [" + std::to_string(moment.m_First) + ", " + std::to_string(moment.m_Last) + "]";
}

std::vector<float> ReadStereo(const std::string& path)
{
    std::vector<unsigned char> raw;
    TestSupport::ReadFile(path, raw);
    // A trailing partial float is dropped, and memcpy moves the raw bytes into float storage.
    std::vector<float> samples(raw.size() / sizeof(float));
    if (!samples.empty())
        memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

double Rms(const std::vector<float>& stereo, int channel, size_t first, size_t count)
{
    // Frames outside the data are clipped: first at or past the end gives 0.0, a window
    // overhanging the end is shortened, and count 0 gives 0.0 without dividing.
    size_t frames = stereo.size() / 2;
    if (first >= frames)
        return 0.0;
    if (first + count > frames)
        count = frames - first;
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<double>(stereo[2 * i + channel]) * stereo[2 * i + channel];
    return count ? sqrt(sum / static_cast<double>(count)) : 0.0;
}

double Frequency(const std::vector<float>& stereo, int channel, size_t first, size_t count, int rate)
{
    size_t frames = stereo.size() / 2;
    // A window past the end shrinks to what is left, or to 0, which then finds no crossings and
    // returns 0.0.
    if (first + count > frames)
        count = frames > first ? frames - first : 0;
    // Half periods between the first and the last zero crossing.
    long crossings = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    for (size_t i = first + 1; i < first + count; ++i)
        if ((stereo[2 * (i - 1) + channel] < 0.0f) != (stereo[2 * i + channel] < 0.0f))
        {
            if (crossings++ == 0)
                firstCrossing = i;
            lastCrossing = i;
        }
    if (crossings < 2)
        return 0.0;
    // Between the first and last crossing lie crossings - 1 half periods. Crossings at 100, 150
    // and 200 give one period over 100 frames, which is 441 Hz at 44100. Fewer than two crossings
    // give 0.0.
    return (crossings - 1) / 2.0 * rate / static_cast<double>(lastCrossing - firstCrossing);
}

long FirstSound(const std::vector<float>& stereo, size_t from, double level, int rate)
{
    // The window is rate / 100 frames (441 at 44100) and slides by a quarter of it (110), so
    // results come in steps of 110 frames from `from`. Only channel 0 is measured, and -1 means no
    // whole window qualified.
    const size_t window = static_cast<size_t>(rate / 100);
    for (size_t i = from; i + window <= stereo.size() / 2; i += window / 4)
        if (Rms(stereo, 0, i, window) > level)
            return static_cast<long>(i);
    return -1;
}

long FirstSilence(const std::vector<float>& stereo, size_t from, double level, int rate)
{
    // Uses the same window and step as FirstSound, testing for an RMS below level instead of
    // above.
    const size_t window = static_cast<size_t>(rate / 100);
    for (size_t i = from; i + window <= stereo.size() / 2; i += window / 4)
        if (Rms(stereo, 0, i, window) < level)
            return static_cast<long>(i);
    return -1;
}
}
