#include <windows.h>
#include <mmsystem.h>
#include <gtest/gtest.h>

#include <math.h>
#include <vector>

#include "AudioFixtures.h"
#include "audio_mixer.h"

namespace
{
const int kOutputRate = 44100;

WAVEFORMATEX Format(WORD channels, DWORD rate, WORD bits)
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

// Wave-out handles mixed by Render alone, so the output is known sample by sample.
class ManualMixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioMixer::SetManual(true);
    }
    void TearDown() override
    {
        AudioMixer::SetManual(false);
    }
};

// One queued buffer of PCM data on an open handle.
struct Voice
{
    HWAVEOUT m_Handle = nullptr;
    std::vector<unsigned char> m_Data;
    WAVEHDR m_Header = {};

    bool Open(WORD channels, DWORD rate, WORD bits)
    {
        WAVEFORMATEX f = Format(channels, rate, bits);
        return waveOutOpen(&m_Handle, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR;
    }
    void Queue()
    {
        m_Header.lpData = reinterpret_cast<LPSTR>(m_Data.data());
        m_Header.dwBufferLength = static_cast<DWORD>(m_Data.size());
        ASSERT_EQ(waveOutPrepareHeader(m_Handle, &m_Header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(m_Handle, &m_Header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    void Close()
    {
        waveOutReset(m_Handle);
        waveOutUnprepareHeader(m_Handle, &m_Header, sizeof(WAVEHDR));
        EXPECT_EQ(waveOutClose(m_Handle), MMSYSERR_NOERROR);
    }
};

void Put16(std::vector<unsigned char>& data, int value)
{
    data.push_back(static_cast<unsigned char>(value & 0xFF));
    data.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// Renders frames in blocks of uneven sizes into a buffer that starts out as garbage.
std::vector<float> RenderUneven(size_t frames)
{
    const int sizes[] = {1, 333, 1024, 7, 2048, 500, 2};
    std::vector<float> out(frames * 2, 9.0f);
    size_t done = 0;
    for (int i = 0; done < frames; ++i)
    {
        size_t n = std::min<size_t>(sizes[i % 7], frames - done);
        AudioMixer::Render(out.data() + 2 * done, static_cast<int>(n));
        done += n;
    }
    return out;
}
}

// Every wave-out format reaches the output at its pitch, level and length, whatever the block
// sizes; the output rate and half of it are converted exactly (16-bit over 32768, 8-bit around
// 128; the in-between frame of a doubled rate is the midpoint), across block edges.
TEST_F(ManualMixer, WaveOutFormatsConvertAcrossUnevenBlocks)
{
    struct Case
    {
        WORD m_Channels;
        DWORD m_Rate;
        WORD m_Bits;
        bool m_Exact;
    };
    const Case cases[] = {
        {1, 44100, 16, true}, {2, 44100, 16, true}, {1, 44100, 8, true},  {2, 22050, 16, true},
        {1, 22050, 16, true}, {2, 22050, 8, true},  {1, 11025, 16, false}, {2, 48000, 16, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_Channels << " channels " << c.m_Rate << " Hz " << c.m_Bits << " bits");
        Voice v;
        ASSERT_TRUE(v.Open(c.m_Channels, c.m_Rate, c.m_Bits));
        // Half a second of 441 Hz: left at 0.5, right (of stereo) at 0.25; source values as
        // floats for the exact comparison.
        const size_t frames = c.m_Rate / 2;
        std::vector<float> source;
        for (size_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.m_Channels; ++ch)
            {
                double s = (ch == 0 ? 0.5 : 0.25) * sin(2.0 * M_PI * 441.0 * static_cast<double>(i) / c.m_Rate);
                if (c.m_Bits == 16)
                {
                    int value = static_cast<int>(lround(s * 32767.0));
                    Put16(v.m_Data, value);
                    source.push_back(static_cast<float>(value) / 32768.0f);
                }
                else
                {
                    int value = static_cast<int>(lround(128.0 + s * 127.0));
                    v.m_Data.push_back(static_cast<unsigned char>(value));
                    source.push_back(static_cast<float>(value) / 128.0f - 1.0f);
                }
            }
        v.Queue();
        std::vector<float> out = RenderUneven(kOutputRate);
        EXPECT_TRUE(v.m_Header.dwFlags & WHDR_DONE);
        v.Close();

        const double rightLevel = c.m_Channels == 2 ? 0.25 : 0.5;
        EXPECT_NEAR(AudioFixtures::Frequency(out, 0, 1000, 18000, kOutputRate), 441.0, 2.0);
        EXPECT_NEAR(AudioFixtures::Rms(out, 0, 1000, 18000), 0.5 / sqrt(2.0), 0.01);
        EXPECT_NEAR(AudioFixtures::Rms(out, 1, 1000, 18000), rightLevel / sqrt(2.0), 0.01);
        // Half a second of sound, then silence.
        long end = AudioFixtures::FirstSilence(out, 1000, 0.01, kOutputRate);
        EXPECT_NEAR(end / double(kOutputRate), 0.5, 0.015);
        for (size_t i = 2 * 24000; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << "at " << i;
        if (!c.m_Exact)
            continue;
        const size_t step = kOutputRate / c.m_Rate;
        for (size_t i = 0; i < frames * step; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const size_t k = i / step;
                const int sc = c.m_Channels == 2 ? ch : 0;
                float want = source[k * c.m_Channels + sc];
                if (step == 2 && i % 2 == 0)
                    want = 0.5f * ((k ? source[(k - 1) * c.m_Channels + sc] : 0.0f) + want);
                ASSERT_NEAR(out[2 * i + ch], want, 1e-6) << "frame " << i << " channel " << ch;
            }
    }
}

// Voices add; the first to run out leaves the others to fill the block, and what no voice
// covers is silence, also when the caller's buffer held something else.
TEST_F(ManualMixer, VoicesAddAndSilenceFillsTheRest)
{
    Voice shortVoice;
    ASSERT_TRUE(shortVoice.Open(1, 44100, 16));
    for (int i = 0; i < 300; ++i)
        Put16(shortVoice.m_Data, 0x2000);
    Voice longVoice;
    ASSERT_TRUE(longVoice.Open(2, 22050, 16));
    for (int i = 0; i < 400; ++i)
    {
        Put16(longVoice.m_Data, 0x4000);
        Put16(longVoice.m_Data, -0x4000);
    }
    // The short voice plays its left half at half volume.
    ASSERT_EQ(waveOutSetVolume(shortVoice.m_Handle, 0xFFFF8000u), MMSYSERR_NOERROR);
    shortVoice.Queue();
    longVoice.Queue();
    std::vector<float> out(2 * 1024, 9.0f);
    AudioMixer::Render(out.data(), 1024);
    const float shortLeft = 0.25f * 0x8000 / 65535.0f;
    // The doubled voice starts from silence: its first frame is half way.
    EXPECT_NEAR(out[0], shortLeft + 0.25f, 1e-6);
    EXPECT_NEAR(out[1], 0.25f - 0.25f, 1e-6);
    for (int i = 1; i < 1024; ++i)
    {
        const float left = (i < 300 ? shortLeft : 0.0f) + (i < 800 ? 0.5f : 0.0f);
        const float right = (i < 300 ? 0.25f : 0.0f) + (i < 800 ? -0.5f : 0.0f);
        ASSERT_NEAR(out[2 * i], left, 1e-6) << "frame " << i;
        ASSERT_NEAR(out[2 * i + 1], right, 1e-6) << "frame " << i;
    }
    // Both drained: a block of silence.
    std::vector<float> after(2 * 512, 9.0f);
    AudioMixer::Render(after.data(), 512);
    for (float f : after)
        ASSERT_EQ(f, 0.0f);
    shortVoice.Close();
    longVoice.Close();
}
