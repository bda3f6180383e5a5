/*
 * Exercises the BASS calls the player uses, on memory images from AudioFixtures, in two ways. The
 * BassTest tests open the real device with BASS_Init(-1, ...), route it through SDL's disk driver,
 * and judge pitch, level and the timing of pause, resume and stop from the written file, with
 * Moment spans placing each call. The BassRenderTest tests init with device 0 and pull the mix
 * themselves through AudioMixer::Render, so outputs can be compared sample by sample. Channels are
 * created and started by Play and released by Free, and each test ends with BASS_Free so the next
 * can init again.
 */
#include <windows.h>
#include <bass.h>
#include <mmsystem.h>
#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "AudioFixtures.h"
#include "audio_mixer.h"

using AudioFixtures::Bytes;

namespace
{
// This matches the 44100 Hz that the disk-output helpers in AudioFixtures assume.
const int kRate = 44100;

enum Kind
{
    KindWav,
    KindOgg,
    KindMp3,
    KindModule
};

struct KindCase
{
    Kind m_Kind;
    const char* m_Name;
};

// Loops run through the kinds in this order, and SCOPED_TRACE labels failures with m_Name.
const KindCase kKinds[] = {{KindWav, "wav"}, {KindOgg, "ogg"}, {KindMp3, "mp3"}, {KindModule, "module"}};

// A module ignores seconds: Module() is always 64 rows.
Bytes Make(Kind kind, double seconds)
{
    switch (kind)
    {
    case KindWav:
        return AudioFixtures::ToneWav(440.0, seconds);
    case KindOgg:
        return AudioFixtures::ToneOgg(440.0, seconds);
    case KindMp3:
        return AudioFixtures::ToneMp3(440.0, seconds);
    default:
        return AudioFixtures::Module();
    }
}

// The module's pitch comes from its period and sample length, about 259 Hz, not from the 440 Hz of
// the streams.
double Expected(Kind kind)
{
    return kind == KindModule ? AudioFixtures::ModuleFrequency() : 440.0;
}

// Creates the channel and starts it the way the player does.
DWORD Play(Kind kind, Bytes& data)
{
    // Modules are created with BASS_MusicLoad and started with BASS_MusicPlayEx, and streams with
    // BASS_StreamCreateFile and BASS_StreamPlay, both from memory. EXPECT is used instead of
    // ASSERT because gtest's ASSERT macros only work in functions returning void; a failed load
    // returns 0, and callers assert on that.
    if (kind == KindModule)
    {
        HMUSIC h = BASS_MusicLoad(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), 0x2412);
        if (h)
        {
            EXPECT_TRUE(BASS_MusicPlayEx(h, 0xFFFF0000u, -1, TRUE));
        }
        return h;
    }
    HSTREAM h = BASS_StreamCreateFile(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), 0);
    if (h)
    {
        EXPECT_TRUE(BASS_StreamPlay(h, TRUE, 0));
    }
    return h;
}

// The release call must match how the handle was made, so callers pass the same kind they gave
// Play.
void Free(Kind kind, DWORD h)
{
    if (kind == KindModule)
        BASS_MusicFree(h);
    else
        BASS_StreamFree(h);
}

std::vector<float> Render(int frames)
{
    // The buffer starts zeroed and is filled by a single Render call of `frames` stereo frames.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    AudioMixer::Render(out.data(), frames);
    return out;
}

// BASS without an output device: the test pulls the mix itself, sample-exact.
class BassRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Device 0 opens no output device, so nothing drains the mix except Render.
        ASSERT_TRUE(BASS_Init(0, kRate, 0, nullptr));
        ASSERT_TRUE(BASS_Start());
    }
    void TearDown() override
    {
        // Freeing here lets the next test's BASS_Init succeed; a second init while one is active
        // fails, as BadDataGivesNoHandle checks.
        BASS_Free();
    }
};
}

// Each kind plays through the SDL output at its pitch and level.
TEST(BassTest, EveryKindSoundsThroughTheDevice)
{
    for (const KindCase& k : kKinds)
    {
        SCOPED_TRACE(k.m_Name);
        Bytes data = Make(k.m_Kind, 2.0);
        if (data.empty())
        {
            // This libsndfile cannot write the format; nothing to play.
            continue;
        }
        // The disk output must be chosen before BASS_Init opens the device, and each kind writes
        // its own file.
        std::string path = AudioFixtures::UseDiskOutput(std::string(k.m_Name) + ".raw");
        ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
        ASSERT_TRUE(BASS_Start());
        DWORD h = Play(k.m_Kind, data);
        ASSERT_NE(h, 0u);
        // 0.7 s of output leaves room for the 0.25 s analysis window after the sound's start.
        ASSERT_TRUE(AudioFixtures::PlayFor(path, 0.7));
        Free(k.m_Kind, h);
        BASS_Free();

        std::vector<float> out = AudioFixtures::ReadStereo(path);
        long start = AudioFixtures::FirstSound(out, 0, 0.05, kRate);
        ASSERT_GE(start, 0);
        // A quarter second is 11025 frames. Both channels are checked, so a mono wav or mp3 must
        // reach the left and the right alike, within 8 Hz.
        const size_t window = kRate / 4;
        ASSERT_GE(out.size() / 2, static_cast<size_t>(start) + window);
        EXPECT_NEAR(AudioFixtures::Frequency(out, 0, start, window, kRate), Expected(k.m_Kind), 8.0);
        EXPECT_NEAR(AudioFixtures::Frequency(out, 1, start, window, kRate), Expected(k.m_Kind), 8.0);
        // Only the streams get a level check: their amplitude of 0.5 gives an RMS of 0.5 / √2 ≈
        // 0.354, while the module's level depends on its sample and volume.
        if (k.m_Kind != KindModule)
        {
            EXPECT_NEAR(AudioFixtures::Rms(out, 0, start, window), 0.5 / sqrt(2.0), 0.04);
        }
    }
}

// Pause gives silence, Start continues, ChannelStop ends it, all in the device output. Each
// call is placed in the output by the output's own length around it.
TEST(BassTest, PauseResumeAndStopInTheDeviceOutput)
{
    using AudioFixtures::Begin;
    using AudioFixtures::End;
    // A 5 s tone outlasts the roughly 1.6 s this test plays, so every silence comes from a call
    // and not from the tone's end.
    Bytes data = AudioFixtures::ToneWav(440.0, 5.0);
    std::string path = AudioFixtures::UseDiskOutput();
    ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
    ASSERT_TRUE(BASS_Start());
    // Begin and End bracket each call tightly. PlayFor lets 0.4 s of output pass between calls,
    // far more than the 10 ms windows that find each change.
    AudioFixtures::Moment play = Begin(path);
    DWORD h = Play(KindWav, data);
    End(path, play);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(AudioFixtures::PlayFor(path, 0.4));
    AudioFixtures::Moment pause = Begin(path);
    ASSERT_TRUE(BASS_Pause());
    End(path, pause);
    ASSERT_TRUE(AudioFixtures::PlayFor(path, 0.4));
    AudioFixtures::Moment resume = Begin(path);
    ASSERT_TRUE(BASS_Start());
    End(path, resume);
    ASSERT_TRUE(AudioFixtures::PlayFor(path, 0.4));
    AudioFixtures::Moment stopped = Begin(path);
    ASSERT_TRUE(BASS_ChannelStop(h));
    End(path, stopped);
    ASSERT_TRUE(AudioFixtures::PlayFor(path, 0.4));
    BASS_StreamFree(h);
    BASS_Free();

    std::vector<float> out = AudioFixtures::ReadStereo(path);
    // Sound is sought above 0.1 and silence below 0.01, each search starting from the previous
    // change, so the four changes are found in order.
    long sound = AudioFixtures::FirstSound(out, 0, 0.1, kRate);
    ASSERT_GE(sound, 0);
    long silence = AudioFixtures::FirstSilence(out, sound, 0.01, kRate);
    ASSERT_GT(silence, sound);
    long again = AudioFixtures::FirstSound(out, silence, 0.1, kRate);
    ASSERT_GT(again, silence);
    long stop = AudioFixtures::FirstSilence(out, again, 0.01, kRate);
    ASSERT_GT(stop, again);
    // Each change shows where its call reached the output; after the stop nothing sounds again.
    EXPECT_TRUE(AudioFixtures::Within(sound, play)) << sound << " " << AudioFixtures::Describe(play);
    EXPECT_TRUE(AudioFixtures::Within(silence, pause)) << silence << " " << AudioFixtures::Describe(pause);
    EXPECT_TRUE(AudioFixtures::Within(again, resume)) << again << " " << AudioFixtures::Describe(resume);
    EXPECT_TRUE(AudioFixtures::Within(stop, stopped)) << stop << " " << AudioFixtures::Describe(stopped);
    // After the stop, no window from there to the end of the file rises above 0.01.
    EXPECT_EQ(AudioFixtures::FirstSound(out, stop, 0.01, kRate), -1);
}

// Pausing holds the position: what follows Start is what an unpaused channel plays next.
TEST_F(BassRenderTest, PauseHoldsThePosition)
{
    for (Kind kind : {KindWav, KindModule})
    {
        // The same data serves the reference channel and the paused one, and the reference is
        // freed first, so only one channel is heard at a time.
        Bytes data = Make(kind, 1.0);
        DWORD reference = Play(kind, data);
        // The 8192 unpaused frames are the reference for 4096 frames before the pause and 4096
        // after it.
        std::vector<float> straight = Render(8192);
        Free(kind, reference);

        DWORD h = Play(kind, data);
        std::vector<float> first = Render(4096);
        ASSERT_TRUE(BASS_Pause());
        // While paused, the 2048 rendered frames are exactly zero and the channel does not
        // advance.
        std::vector<float> paused = Render(2048);
        ASSERT_TRUE(BASS_Start());
        std::vector<float> second = Render(4096);
        Free(kind, h);

        for (float v : paused)
            ASSERT_EQ(v, 0.0f);
        first.insert(first.end(), second.begin(), second.end());
        // The joined halves must equal the reference bit for bit, so the pause neither drops nor
        // repeats a frame.
        EXPECT_EQ(first, straight) << "kind " << kind;
    }
}

// Playing again from the start gives the first samples again; volume scales linearly.
TEST_F(BassRenderTest, RestartAndVolume)
{
    for (Kind kind : {KindWav, KindModule})
    {
        Bytes data = Make(kind, 1.0);
        DWORD h = Play(kind, data);
        std::vector<float> start = Render(4096);
        // The second render moves the channel well past its start, so matching the start again
        // shows that the replay rewound.
        Render(4096);
        ASSERT_TRUE(BASS_ChannelStop(h));
        if (kind == KindModule)
            ASSERT_TRUE(BASS_MusicPlayEx(h, 0xFFFF0000u, -1, TRUE));
        else
            ASSERT_TRUE(BASS_StreamPlay(h, TRUE, 0));
        // Volume 25 must scale every sample by exactly 0.25. It is set back to 100 before the next
        // kind, because it is not tied to this channel.
        ASSERT_TRUE(BASS_SetVolume(25));
        std::vector<float> again = Render(4096);
        ASSERT_TRUE(BASS_SetVolume(100));
        Free(kind, h);
        double peak = 0.0;
        for (size_t i = 0; i < start.size(); ++i)
        {
            ASSERT_NEAR(again[i], start[i] * 0.25f, 1e-6) << "kind " << kind << " sample " << i;
            peak = std::max(peak, static_cast<double>(fabs(start[i])));
        }
        // The peak check keeps the comparison from passing on a silent start.
        EXPECT_GT(peak, 0.1);
    }
    // Volume runs from 0 to 100, and 101 is refused.
    EXPECT_FALSE(BASS_SetVolume(101));
}

// Without the loop bit a channel stops at its end; with it, it starts over.
TEST_F(BassRenderTest, LoopFlagDecidesTheEnd)
{
    struct Case
    {
        Kind m_Kind;
        DWORD m_Flags;
        bool m_Sounds;
    };
    const Case cases[] = {{KindWav, 0, false},
                          {KindWav, BASS_SAMPLE_LOOP, true},
                          {KindModule, 0x2412, false},
                          {KindModule, 0x2412 | BASS_MUSIC_LOOP, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.m_Kind << " flags " << c.m_Flags);
        // A 0.2 s wav, or a 10-row (0.2 s) module.
        Bytes data = c.m_Kind == KindModule ? AudioFixtures::Module(10) : AudioFixtures::ToneWav(440.0, 0.2);
        DWORD h;
        if (c.m_Kind == KindModule)
        {
            h = BASS_MusicLoad(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), c.m_Flags);
            ASSERT_TRUE(BASS_MusicPlayEx(h, 0xFFFF0000u, -1, TRUE));
        }
        else
        {
            h = BASS_StreamCreateFile(TRUE, data.data(), 0, static_cast<DWORD>(data.size()), c.m_Flags);
            ASSERT_TRUE(BASS_StreamPlay(h, TRUE, 0));
        }
        ASSERT_NE(h, 0u);
        // One second is rendered. The first 0.1 s must sound, and the last half second, well past
        // the 0.2 s of data, must be exactly silent without the loop flag and sounding with it.
        std::vector<float> out = Render(kRate);
        EXPECT_GT(AudioFixtures::Rms(out, 0, 0, kRate / 10), 0.01);
        double tail = AudioFixtures::Rms(out, 0, kRate / 2, kRate / 2);
        if (c.m_Sounds)
            EXPECT_GT(tail, 0.01);
        else
            EXPECT_EQ(tail, 0.0);
        Free(c.m_Kind, h);
    }
}

// BASS_ChannelIsActive through a channel's life: stopped until played, paused while the output
// is held (nothing is pulled then), playing, and stopped again at its own end (no loop bit),
// by BASS_ChannelStop, and once freed. With the loop bit it never ends by itself.
TEST_F(BassRenderTest, ChannelIsActiveTellsTheChannelsOwnEnd)
{
    enum Step
    {
        Create,
        PlayIt,
        PauseOutput,
        StopOutput,
        StartOutput,
        RenderShort,
        RenderLong,
        StopChannel,
        FreeChannel
    };
    struct Expect
    {
        Step m_Step;
        DWORD m_State;
    };
    // After PlayIt, a paused output keeps the channel PAUSED even across a long render. After
    // StartOutput, a 0.05 s render leaves it PLAYING and a 0.5 s render runs past its 0.2 s end to
    // STOPPED. PlayIt then restarts it, BASS_Stop of the output shows as PAUSED, and
    // BASS_ChannelStop or freeing gives STOPPED.
    const Expect once[] = {{Create, BASS_ACTIVE_STOPPED},     {PlayIt, BASS_ACTIVE_PLAYING},
                           {PauseOutput, BASS_ACTIVE_PAUSED}, {RenderLong, BASS_ACTIVE_PAUSED},
                           {StartOutput, BASS_ACTIVE_PLAYING}, {RenderShort, BASS_ACTIVE_PLAYING},
                           {RenderLong, BASS_ACTIVE_STOPPED}, {PlayIt, BASS_ACTIVE_PLAYING},
                           {StopOutput, BASS_ACTIVE_PAUSED},  {StartOutput, BASS_ACTIVE_PLAYING},
                           {StopChannel, BASS_ACTIVE_STOPPED}, {FreeChannel, BASS_ACTIVE_STOPPED}};
    // Two long renders are 1 s in all, five times the data's length, and the looped channel stays
    // PLAYING throughout.
    const Expect looped[] = {{Create, BASS_ACTIVE_STOPPED}, {PlayIt, BASS_ACTIVE_PLAYING},
                             {RenderLong, BASS_ACTIVE_PLAYING}, {RenderLong, BASS_ACTIVE_PLAYING},
                             {FreeChannel, BASS_ACTIVE_STOPPED}};
    for (Kind kind : {KindWav, KindOgg, KindModule})
        for (bool loop : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (loop ? " looped" : ""));
            // 0.2 s of sound: a short stream or a 10-row module.
            Bytes data = kind == KindModule ? AudioFixtures::Module(10) : Make(kind, 0.2);
            // h stays 0 until Create, and after FreeChannel the freed handle is still queried,
            // expecting STOPPED.
            DWORD h = 0;
            const Expect* steps = loop ? looped : once;
            size_t count = loop ? sizeof(looped) / sizeof(looped[0]) : sizeof(once) / sizeof(once[0]);
            for (size_t i = 0; i < count; ++i)
            {
                SCOPED_TRACE(i);
                switch (steps[i].m_Step)
                {
                case Create:
                    h = kind == KindModule
                            ? BASS_MusicLoad(TRUE, data.data(), 0, static_cast<DWORD>(data.size()),
                                             0x2412 | (loop ? BASS_MUSIC_LOOP : 0))
                            : BASS_StreamCreateFile(TRUE, data.data(), 0, static_cast<DWORD>(data.size()),
                                                    loop ? BASS_SAMPLE_LOOP : 0);
                    ASSERT_NE(h, 0u);
                    break;
                case PlayIt:
                    if (kind == KindModule)
                        ASSERT_TRUE(BASS_MusicPlayEx(h, 0xFFFF0000u, -1, TRUE));
                    else
                        ASSERT_TRUE(BASS_StreamPlay(h, TRUE, 0));
                    break;
                case PauseOutput:
                    ASSERT_TRUE(BASS_Pause());
                    break;
                case StopOutput:
                    ASSERT_TRUE(BASS_Stop());
                    break;
                case StartOutput:
                    ASSERT_TRUE(BASS_Start());
                    break;
                case RenderShort:
                    // kRate / 20 is 2205 frames (0.05 s) and kRate / 2 is 22050 frames (0.5 s),
                    // one on each side of the 0.2 s length.
                    Render(kRate / 20);
                    break;
                case RenderLong:
                    Render(kRate / 2);
                    break;
                case StopChannel:
                    ASSERT_TRUE(BASS_ChannelStop(h));
                    break;
                case FreeChannel:
                    Free(kind, h);
                    break;
                }
                EXPECT_EQ(BASS_ChannelIsActive(h), steps[i].m_State);
            }
        }
    // Handle 0, which every failed creation returns, reads as stopped.
    EXPECT_EQ(BASS_ChannelIsActive(0), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

// Data that is not a module or a stream gives handle 0, as do calls before BASS_Init.
TEST_F(BassRenderTest, BadDataGivesNoHandle)
{
    Bytes wav = AudioFixtures::ToneWav(440.0, 0.1);
    // Both loaders must refuse each case: 200 bytes of text, the first 20 bytes of a wav, a zero
    // length over valid data, and a null pointer with a nonzero length.
    Bytes text(200, 'x');
    Bytes truncated(wav.begin(), wav.begin() + 20);
    struct Case
    {
        const char* m_Name;
        const unsigned char* m_Data;
        DWORD m_Length;
    };
    const Case cases[] = {{"text", text.data(), static_cast<DWORD>(text.size())},
                          {"truncated wav", truncated.data(), static_cast<DWORD>(truncated.size())},
                          {"zero length", wav.data(), 0},
                          {"null", nullptr, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        void* data = const_cast<unsigned char*>(c.m_Data);
        EXPECT_EQ(BASS_StreamCreateFile(TRUE, data, 0, c.m_Length, 0), 0u);
        EXPECT_EQ(BASS_MusicLoad(TRUE, data, 0, c.m_Length, 0x2412), 0u);
    }
    // Loading from a file path that does not exist also gives 0.
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, const_cast<char*>("/nonexistent/tune.ogg"), 0, 0, 0), 0u);
    // A wav is not a module, and a module handle is not a stream.
    EXPECT_EQ(BASS_MusicLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0x2411), 0u);
    Bytes module = AudioFixtures::Module();
    HMUSIC m = BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 0x2411);
    ASSERT_NE(m, 0u);
    // The stream call refuses the module handle, and once the module is freed BASS_ChannelStop
    // refuses it too.
    EXPECT_FALSE(BASS_StreamPlay(m, TRUE, 0));
    BASS_MusicFree(m);
    EXPECT_FALSE(BASS_ChannelStop(m));
    // A second init fails while the fixture's init is active.
    EXPECT_FALSE(BASS_Init(0, kRate, 0, nullptr));

    BASS_Free();
    // After BASS_Free, creation and BASS_Start fail until BASS is initialized again; the final
    // init restores the state that TearDown frees.
    EXPECT_EQ(BASS_StreamCreateFile(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 0), 0u);
    EXPECT_FALSE(BASS_Start());
    ASSERT_TRUE(BASS_Init(0, kRate, 0, nullptr));
}

// The module's copy is its own: the caller may drop its buffer at once.
TEST_F(BassRenderTest, ModuleOutlivesTheCallersBuffer)
{
    Bytes* data = new Bytes(AudioFixtures::Module());
    HMUSIC h = BASS_MusicLoad(TRUE, data->data(), 0, static_cast<DWORD>(data->size()), 0x2412);
    // The buffer is deleted before play starts, so the rendered sound can only come from data BASS
    // keeps from the load.
    delete data;
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_MusicPlayEx(h, 0xFFFF0000u, -1, TRUE));
    std::vector<float> out = Render(4096);
    EXPECT_GT(AudioFixtures::Rms(out, 0, 0, 4096), 0.01);
    BASS_MusicFree(h);
}

// BASS output control and volume act on BASS channels only: a wave-out voice keeps sounding.
TEST(BassTest, OutputControlLeavesWaveOutAlone)
{
    std::string path = AudioFixtures::UseDiskOutput();
    ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr));
    // BASS volume 0 and a paused output would silence any BASS channel, yet the wave-out voice
    // must still be heard.
    ASSERT_TRUE(BASS_SetVolume(0));
    ASSERT_TRUE(BASS_Pause());
    // The format is mono, 22050 Hz, 16-bit: 44100 bytes a second in 2-byte frames. The 11025
    // samples are half a second of 441 Hz at half scale, 16384 of 32768.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<short> samples(22050 / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(lround(16384.0 * sin(2.0 * M_PI * 441.0 * i / 22050.0)));
    WAVEHDR header = {};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBufferLength = static_cast<DWORD>(samples.size() * 2);
    ASSERT_EQ(waveOutPrepareHeader(h, &header, sizeof(header)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(h, &header, sizeof(header)), MMSYSERR_NOERROR);
    // Stopping BASS output after the write must not cut the voice short.
    ASSERT_TRUE(BASS_Stop());
    // Unprepare returns WAVERR_STILLPLAYING until the buffer is done, so this polls every 5 ms.
    // The extra 50 ms lets the last output reach the file before the handle closes.
    while (waveOutUnprepareHeader(h, &header, sizeof(header)) == WAVERR_STILLPLAYING)
        usleep(5000);
    usleep(50 * 1000);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    BASS_Free();

    std::vector<float> out = AudioFixtures::ReadStereo(path);
    long start = AudioFixtures::FirstSound(out, 0, 0.05, kRate);
    ASSERT_GE(start, 0);
    // Starting 1000 frames past the first sound skips the onset; the next 0.25 s must show an RMS
    // of 0.5 / √2, matching the 0.5 amplitude.
    EXPECT_NEAR(AudioFixtures::Rms(out, 0, start + 1000, kRate / 4), 0.5 / sqrt(2.0), 0.02);
}
