/*
 * Drives the waveOut API end to end with gtest: each test sends playback to a disk file through
 * AudioFixtures::UseDiskOutput, opens a handle, then checks the result codes or reads the file
 * back to measure timing, pitch and level. Format builds PCM descriptions, Sine and Ring fill
 * eight 1024-sample buffers with one continuous tone and prepare, queue and unprepare their
 * headers, and Done and WaitDone poll each header's WHDR_DONE flag. Headers must be prepared
 * before they are written and unprepared before the handle closes, and the tests check that order
 * as well as follow it.
 */
#include <windows.h>
#include <mmsystem.h>
#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioFixtures.h"

namespace
{
// Input is played at kSourceRate and the disk output is read back at kOutputRate, so each source
// sample becomes two output frames; kBufferBytes of 16-bit mono is 1024 samples, about 46 ms at
// 22050 Hz.
const int kSourceRate = 22050;
const int kOutputRate = 44100;
const int kBuffers = 8;
const int kBufferBytes = 2048;

// The derived fields follow the others: mono 16-bit gives nBlockAlign 2 and 44100 bytes a second
// at 22050 Hz, so the misaligned case below has to overwrite nBlockAlign after the call.
WAVEFORMATEX Format(WORD channels = 1, DWORD rate = kSourceRate, WORD bits = 16)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Fills 16-bit mono samples of a sine continuing from sample index `first`.
void Sine(std::vector<short>& samples, size_t first, double frequency, double amplitude)
{
    // Phase comes from the absolute index first + i, so buffers filled with consecutive starting
    // indices join into one unbroken tone; at 441 Hz one cycle is exactly 50 samples.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(lround(amplitude * 32767.0 * sin(2.0 * M_PI * frequency * (first + i) / kSourceRate)));
}

bool Done(const WAVEHDR& h)
{
    // dwFlags changes while the test is waiting on it, so it is read with an atomic acquire load
    // rather than a plain read.
    return (__atomic_load_n(&h.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) != 0;
}

bool WaitDone(const WAVEHDR& h, int milliseconds)
{
    // Polls every 5 ms, then checks once more: 10000 ms means 2000 sleeps before the final answer.
    for (int i = 0; i < milliseconds / 5; ++i)
    {
        if (Done(h))
            return true;
        usleep(5000);
    }
    return Done(h);
}

// Owns both the sample storage and the headers that point into it, so a Ring must outlive every
// use of its headers by the device.
struct Ring
{
    std::vector<std::vector<short>> m_Data;
    WAVEHDR m_Headers[kBuffers];

    Ring(double frequency, double amplitude) : m_Data(kBuffers, std::vector<short>(kBufferBytes / 2))
    {
        for (int i = 0; i < kBuffers; ++i)
        {
            // Buffer i starts at sample i * 1024, which makes the eight buffers one continuous
            // sine across their boundaries.
            Sine(m_Data[i], static_cast<size_t>(i) * kBufferBytes / 2, frequency, amplitude);
            m_Headers[i] = WAVEHDR();
            m_Headers[i].lpData = reinterpret_cast<LPSTR>(m_Data[i].data());
            m_Headers[i].dwBufferLength = kBufferBytes;
        }
    }

    void Queue(HWAVEOUT h)
    {
        for (WAVEHDR& header : m_Headers)
        {
            // Each header is prepared right before it is written; an ASSERT failure returns from
            // Queue alone, and the calling test goes on running.
            ASSERT_EQ(waveOutPrepareHeader(h, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(h, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
    }

    void Unprepare(HWAVEOUT h)
    {
        // Keeps retrying every 5 ms while a header is still playing and returns only after each
        // one has been unprepared.
        for (WAVEHDR& header : m_Headers)
            while (waveOutUnprepareHeader(h, &header, sizeof(WAVEHDR)) == WAVERR_STILLPLAYING)
                usleep(5000);
    }
};
}

// 16-bit mono at 22050 Hz comes out at the output rate with its pitch and level, and every
// header completes about when its sound has played.
TEST(WinmmWaveoutTest, QueuedBuffersPlayAndComplete)
{
    std::string path = AudioFixtures::UseDiskOutput();
    WAVEFORMATEX format = Format();
    HWAVEOUT h = nullptr;
    // WAVE_MAPPER lets the mapper pick the device; CALLBACK_NULL means completion is seen only
    // through the header flags.
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_NE(h, nullptr);
    Ring ring(441.0, 0.5);
    ring.Queue(h);
    for (const WAVEHDR& header : ring.m_Headers)
    {
        // Straight after queueing, no buffer is done yet: each is prepared and in the queue.
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED), WHDR_INQUEUE | WHDR_PREPARED);
        // A queued header cannot be unprepared, and the handle cannot be closed while buffers are
        // still queued.
        EXPECT_EQ(waveOutUnprepareHeader(h, const_cast<WAVEHDR*>(&header), sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    }
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    // The ring holds 0.37 s: the first buffer is done well before the last, placed by the
    // output's length. The first completes in a block written at or after the
    // length read before the last poll that found it playing; the last completes seven buffers
    // (two output frames a sample) later.
    long notYet = 0;
    // Output length is read before the flag, so notYet holds the length from the last poll that
    // still saw buffer 0 playing.
    for (int waited = 0; waited < 10000; waited += 5)
    {
        long frames = AudioFixtures::OutputFrames(path);
        if (Done(ring.m_Headers[0]))
            break;
        notYet = frames;
        usleep(5000);
    }
    ASSERT_TRUE(Done(ring.m_Headers[0]));
    bool lastDone = Done(ring.m_Headers[kBuffers - 1]);
    // Seven buffers after the first is 7 * 1024 * 2 = 14336 output frames; requiring only 6 * 1024
    // * 2 = 12288 leaves one buffer of slack for polling and block size.
    EXPECT_TRUE(!lastDone || AudioFixtures::OutputFrames(path) - notYet >= 6 * 1024 * 2)
        << "the last buffer completed with the first";
    ASSERT_TRUE(WaitDone(ring.m_Headers[kBuffers - 1], 10000));
    for (const WAVEHDR& header : ring.m_Headers)
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
    ring.Unprepare(h);
    for (const WAVEHDR& header : ring.m_Headers)
        EXPECT_EQ(header.dwFlags & WHDR_PREPARED, 0u);
    // Silence after the end, in output time.
    ASSERT_TRUE(AudioFixtures::PlayFor(path, 0.1));
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

    std::vector<float> out = AudioFixtures::ReadStereo(path);
    long start = AudioFixtures::FirstSound(out, 0, 0.05, kOutputRate);
    ASSERT_GE(start, 0);
    long end = AudioFixtures::FirstSilence(out, start, 0.01, kOutputRate);
    ASSERT_GT(end, start);
    // 8 x 1024 samples at 22050 Hz: 0.3715 s.
    EXPECT_NEAR((end - start) / double(kOutputRate), kBuffers * 1024.0 / kSourceRate, 0.02);
    EXPECT_NEAR(AudioFixtures::Frequency(out, 0, start, end - start, kOutputRate), 441.0, 5.0);
    // Skipping 2000 frames at each end keeps the onset and tail out of the window; a 0.5 sine
    // should measure 0.5 / sqrt(2), about 0.354, on both channels.
    EXPECT_NEAR(AudioFixtures::Rms(out, 0, start + 2000, end - start - 4000), 0.5 / sqrt(2.0), 0.02);
    EXPECT_NEAR(AudioFixtures::Rms(out, 1, start + 2000, end - start - 4000), 0.5 / sqrt(2.0), 0.02);
}

// The handle's two volume halves scale left and right; the null handle scales the device.
TEST(WinmmWaveoutTest, VolumeHalvesAndDeviceVolume)
{
    std::string path = AudioFixtures::UseDiskOutput();
    WAVEFORMATEX format = Format();
    HWAVEOUT h = nullptr;
    // Device 0 is opened directly so that the device-wide volume set through the null handle
    // applies to this handle.
    ASSERT_EQ(waveOutOpen(&h, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Low word is left, high word right: left at full 0xFFFF, right at 0x4000, about a quarter.
    ASSERT_EQ(waveOutSetVolume(h, 0x4000FFFFu), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutSetVolume(nullptr, 0x80008000u), MMSYSERR_NOERROR);
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(h, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x4000FFFFu);
    Ring ring(441.0, 0.8);
    ring.Queue(h);
    ASSERT_TRUE(WaitDone(ring.m_Headers[kBuffers - 1], 10000));
    ring.Unprepare(h);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // Device volume goes back to full in both halves, so later tests are not scaled by it.
    ASSERT_EQ(waveOutSetVolume(nullptr, 0xFFFFFFFFu), MMSYSERR_NOERROR);

    std::vector<float> out = AudioFixtures::ReadStereo(path);
    long start = AudioFixtures::FirstSound(out, 0, 0.05, kOutputRate);
    ASSERT_GE(start, 0);
    const double full = 0.8 / sqrt(2.0);
    // Left gets only the device's 0x8000: 0.8 / sqrt(2) is about 0.566, halved to about 0.283.
    EXPECT_NEAR(AudioFixtures::Rms(out, 0, start + 1000, 8000), full * 0x8000 / 65535.0, 0.02);
    // Right gets both factors: 0.566 * 0x4000/65535 * 0x8000/65535 is about 0.0707.
    EXPECT_NEAR(AudioFixtures::Rms(out, 1, start + 1000, 8000), full * 0x4000 / 65535.0 * 0x8000 / 65535.0, 0.02);
}

// Pause holds the queue, Restart plays it on, Reset completes everything at once.
TEST(WinmmWaveoutTest, PauseRestartAndReset)
{
    AudioFixtures::UseDiskOutput();
    WAVEFORMATEX format = Format();
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Pausing before anything is queued means no buffer can start; 300 ms is far more than the 46
    // ms the first buffer would take unpaused.
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    Ring ring(441.0, 0.5);
    ring.Queue(h);
    usleep(300 * 1000);
    EXPECT_FALSE(Done(ring.m_Headers[0]));
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(WaitDone(ring.m_Headers[0], 10000));
    // Reset has to mark every remaining header done and take it out of the queue straight away,
    // with no further waiting.
    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    for (const WAVEHDR& header : ring.m_Headers)
        EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), static_cast<DWORD>(WHDR_DONE));
    ring.Unprepare(h);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// What Windows answers for headers in each state and for stale or null handles.
TEST(WinmmWaveoutTest, HeaderAndHandleErrors)
{
    AudioFixtures::UseDiskOutput();
    WAVEFORMATEX format = Format();
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    short data[512] = {};
    WAVEHDR header = {};
    header.lpData = reinterpret_cast<LPSTR>(data);
    header.dwBufferLength = sizeof(data);
    // An unprepared header: unprepare is a no-op, write refuses it.
    EXPECT_EQ(waveOutUnprepareHeader(h, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &header, sizeof(header)), WAVERR_UNPREPARED);
    // A size one byte short of WAVEHDR is refused, just as a null header is.
    EXPECT_EQ(waveOutPrepareHeader(h, &header, sizeof(header) - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(h, nullptr, sizeof(header)), MMSYSERR_INVALPARAM);
    // The null handle and an unknown one are refused by every header call.
    HWAVEOUT stale = reinterpret_cast<HWAVEOUT>(&header);
    for (HWAVEOUT bad : {static_cast<HWAVEOUT>(nullptr), stale})
    {
        EXPECT_EQ(waveOutPrepareHeader(bad, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutUnprepareHeader(bad, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutWrite(bad, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutClose(bad), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(waveOutReset(bad), MMSYSERR_INVALHANDLE);
    }
    EXPECT_EQ(waveOutSetVolume(stale, 0), MMSYSERR_INVALHANDLE);
    // Writing a queued header again is refused until it is done.
    ASSERT_EQ(waveOutPrepareHeader(h, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &header, sizeof(header)), WAVERR_STILLPLAYING);
    // The 512 samples take about 23 ms at 22050 Hz, so 2000 ms is ample.
    ASSERT_TRUE(WaitDone(header, 2000));
    EXPECT_EQ(waveOutUnprepareHeader(h, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // Once closed, the same handle value is unknown to every call.
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

TEST(WinmmWaveoutTest, OpenChecksDeviceFormatAndFlags)
{
    AudioFixtures::UseDiskOutput();
    struct Case
    {
        const char* m_Name;
        UINT m_Device;
        WAVEFORMATEX m_Format;
        DWORD m_Flags;
        MMRESULT m_Result;
    };
    WAVEFORMATEX float32 = Format();
    float32.wFormatTag = 3;
    WAVEFORMATEX misaligned = Format(2);
    // Stereo 16-bit needs a block align of 4, so 2 is wrong for the format.
    misaligned.nBlockAlign = 2;
    const Case cases[] = {
        {"mono 16 query", WAVE_MAPPER, Format(), WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
        {"stereo 8 query", 0, Format(2, 11025, 8), WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
        {"second device", 1, Format(), 0, MMSYSERR_BADDEVICEID},
        {"24 bits", WAVE_MAPPER, Format(1, kSourceRate, 24), 0, WAVERR_BADFORMAT},
        {"six channels", WAVE_MAPPER, Format(6), 0, WAVERR_BADFORMAT},
        {"float tag", WAVE_MAPPER, float32, 0, WAVERR_BADFORMAT},
        {"block align", WAVE_MAPPER, misaligned, 0, WAVERR_BADFORMAT},
        {"rate 0", WAVE_MAPPER, Format(1, 0), 0, WAVERR_BADFORMAT},
        {"window callback", WAVE_MAPPER, Format(), CALLBACK_WINDOW, MMSYSERR_NOTSUPPORTED},
    };
    for (const Case& c : cases)
    {
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, c.m_Device, &c.m_Format, 0, 0, c.m_Flags), c.m_Result) << c.m_Name;
        // Queries and refused opens both leave the handle null.
        EXPECT_EQ(h, nullptr) << c.m_Name;
    }
    WAVEFORMATEX f = Format();
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, 0), MMSYSERR_INVALPARAM);
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
}
