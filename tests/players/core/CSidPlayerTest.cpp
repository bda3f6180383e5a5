#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <math.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <mmsystem.h>

#include "audio_mixer.h"

#include "CBassPlayer.h"
#include "CPlaylist.h"
#include "CSidPlayer.h"
#include "CSidSong.h"
#include "CoreFixtures.h"
#include "TestSupport.h"

namespace
{
const int kRate = 44100;

void Wait(int milliseconds)
{
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The level of the tune rendered straight by the emulator with the back end's settings.
double DirectRms(double frequency)
{
    emuEngine engine;
    emuConfig config;
    engine.getConfig(config);
    config.frequency = 22050;
    config.bitsPerSample = SIDEMU_16BIT;
    config.sampleFormat = SIDEMU_SIGNED_PCM;
    config.channels = SIDEMU_MONO;
    config.volumeControl = SIDEMU_VOLCONTROL;
    config.memoryMode = MPU_PLAYSID_ENVIRONMENT;
    config.autoPanning = SIDEMU_CENTEREDAUTOPANNING;
    engine.setConfig(config);
    AudioFixtures::Bytes data = AudioFixtures::PsidTone(frequency);
    sidTune tune(data.data(), static_cast<udword>(data.size()));
    if (!sidEmuInitializeSong(engine, tune, 0))
        return 0.0;
    std::vector<short> samples(22050 / 2);
    sidEmuFillBuffer(engine, tune, samples.data(), static_cast<udword>(samples.size() * 2));
    double sum = 0.0;
    for (size_t i = samples.size() / 5; i < samples.size(); ++i)
        sum += samples[i] / 32768.0 * (samples[i] / 32768.0);
    return sqrt(sum / (samples.size() - samples.size() / 5));
}

// The mixer runs only when the test renders, for the life of the guard.
struct ManualMixing
{
    ManualMixing()
    {
        AudioMixer::SetManual(true);
    }
    ~ManualMixing()
    {
        AudioMixer::SetManual(false);
    }
};

// The output of a manual mixer, rendered block by block on a thread of its own. While Pace, a
// block is mixed only once the SID ring holds three buffers (the feeder may be writing one of
// them; the other two hold more than a block takes): a feeder that a busy machine holds back
// delays the output rather than leaving a gap in it. While Free the output runs at about twice
// real time whatever is queued (a pause, a stop); Hold mixes nothing.
class PacedOutput
{
public:
    enum Mode
    {
        Hold,
        Pace,
        Free
    };

    explicit PacedOutput(const CSidPlayer* player) : m_Player(player), m_Mode(Hold), m_Run(true)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~PacedOutput()
    {
        Finish();
    }

    void SetMode(Mode mode)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Mode = mode;
    }

    long Frames()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return static_cast<long>(m_Pcm.size() / 2);
    }

    // Waits until seconds more of output are mixed; false when the output stalls.
    bool PlayFor(double seconds)
    {
        const long target = Frames() + static_cast<long>(seconds * kRate);
        std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
        while (Frames() < target)
        {
            if (Seconds(begin) > 60.0)
                return false;
            Wait(2);
        }
        return true;
    }

    // Ends the thread; the output mixed so far, interleaved stereo.
    std::vector<float> Finish()
    {
        m_Run = false;
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Pcm;
    }

private:
    void Run()
    {
        std::vector<float> block(AudioFixtures::kDeviceBlockFrames * AudioMixer::kOutputChannels);
        while (m_Run)
        {
            Mode mode;
            bool mixed = false;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                mode = m_Mode;
                if (mode == Free || (mode == Pace && m_Player->GetQueuedBuffers() >= 3))
                {
                    AudioMixer::Render(block.data(), static_cast<int>(AudioFixtures::kDeviceBlockFrames));
                    m_Pcm.insert(m_Pcm.end(), block.begin(), block.end());
                    mixed = true;
                }
            }
            if (!mixed)
                Wait(1);
            else if (mode == Free)
                Wait(12);
        }
    }

    const CSidPlayer* m_Player;
    Mode m_Mode;
    std::atomic<bool> m_Run;
    std::mutex m_Lock;
    std::vector<float> m_Pcm;
    std::thread m_Thread;
};

// Resets of any wave-out handle in this program: the SID back end resets its device only when
// queued sound did not finish within the close bound.
std::atomic<int> g_Resets(0);
}

// Counts, then passes on to the wave-out layer.
MMRESULT WINAPI waveOutReset(HWAVEOUT hwo)
{
    typedef MMRESULT(WINAPI * Reset)(HWAVEOUT);
    static Reset next = reinterpret_cast<Reset>(dlsym(RTLD_NEXT, "waveOutReset"));
    ++g_Resets;
    return next ? next(hwo) : MMSYSERR_ERROR;
}

namespace
{
// Sleeps of the test's own thread, counted. While g_HoldSleeps is set, a sleep of any other
// thread (the SID feeder between its cycles) is held here, with g_SleepHeld set, until it is
// cleared, or until a bound against a hang passes, which ends the holding.
const pthread_t g_TestThread = pthread_self();
std::atomic<int> g_TestSleeps(0);
std::atomic<bool> g_HoldSleeps(false);
std::atomic<bool> g_SleepHeld(false);
// While set, a sleep of the test's thread (a close waiting for queued sound) first renders the
// manual mixer until this player's ring has played out, and then does not wait: the output runs
// in the test's time, not the clock's.
std::atomic<const CSidPlayer*> g_DrainOnSleep(nullptr);

// Renders until nothing of the player's is queued; a bound keeps a device that holds its sound
// (paused) from rendering forever.
void Drain(const CSidPlayer* player)
{
    std::vector<float> block(AudioFixtures::kDeviceBlockFrames * AudioMixer::kOutputChannels);
    for (int i = 0; i < 64 && player->GetQueuedBuffers() > 0; ++i)
        AudioMixer::Render(block.data(), static_cast<int>(AudioFixtures::kDeviceBlockFrames));
}

// Waits until flag has the value; false after the bound against a hang.
bool WaitFor(const std::atomic<bool>& flag, bool value)
{
    for (int waited = 0; flag.load() != value; waited += 1)
    {
        if (waited >= 30000)
            return false;
        Wait(1);
    }
    return true;
}
}

// Counts or holds, then passes on to the thread layer, where the sleep is a safe point.
void WINAPI Sleep(DWORD milliseconds)
{
    typedef void(WINAPI * SleepFunction)(DWORD);
    static SleepFunction next = reinterpret_cast<SleepFunction>(dlsym(RTLD_NEXT, "Sleep"));
    if (pthread_equal(pthread_self(), g_TestThread))
    {
        ++g_TestSleeps;
        if (const CSidPlayer* player = g_DrainOnSleep.load())
        {
            Drain(player);
            milliseconds = 0;
        }
    }
    else if (g_HoldSleeps.load())
    {
        g_SleepHeld = true;
        if (!WaitFor(g_HoldSleeps, false))
            g_HoldSleeps = false;
        g_SleepHeld = false;
    }
    if (next)
        next(milliseconds);
}

namespace
{
struct FillLog
{
    std::vector<void*> m_Buffers;
};
FillLog* g_Log = nullptr;

void RecordFill(void* buffer, DWORD length, CSidPlayer*)
{
    EXPECT_EQ(length, 2048u);
    memset(buffer, 0, length);
    g_Log->m_Buffers.push_back(buffer);
}
}

TEST(CSidPlayerTest, VolumeWords)
{
    struct Case
    {
        float m_Volume;
        DWORD m_Word;
    };
    const Case cases[] = {{0.5f, 32768u}, {1.0f, 65470u}, {0.0f, 0u}, {0.25f, 16384u}};
    CSidPlayer player;
    for (const Case& c : cases)
    {
        player.SetVolume(c.m_Volume);
        EXPECT_EQ(player.GetVolumeWord(), c.m_Word | (c.m_Word << 16)) << c.m_Volume;
    }
    // Closed: the value is kept, nothing is opened.
    EXPECT_EQ(player.GetWaveOut(), nullptr);
}

// The first pass fills all eight buffers in ring order; the next fills only those played.
TEST(CSidPlayerTest, FillBuffersRefillsDoneHeadersInRingOrder)
{
    ManualMixing manual;
    CSidPlayer player;
    ASSERT_EQ(player.Init(), 0);
    ASSERT_TRUE(player.OpenWaveOut());
    FillLog log;
    g_Log = &log;
    player.FillBuffers(RecordFill);
    ASSERT_EQ(log.m_Buffers.size(), 8u);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(log.m_Buffers[i]) - static_cast<unsigned char*>(log.m_Buffers[i - 1]), 2048);
    // Buffers still queued are not filled again.
    player.FillBuffers(RecordFill);
    EXPECT_EQ(log.m_Buffers.size(), 8u);
    // Half of the first buffer played: it is still queued.
    std::vector<float> out(2 * 1024);
    AudioMixer::Render(out.data(), 1024);
    player.FillBuffers(RecordFill);
    EXPECT_EQ(log.m_Buffers.size(), 8u);
    // All of it (1024 samples, two output frames each): only it is filled again.
    AudioMixer::Render(out.data(), 1024);
    player.FillBuffers(RecordFill);
    ASSERT_EQ(log.m_Buffers.size(), 9u);
    EXPECT_EQ(log.m_Buffers[8], log.m_Buffers[0]);
    // Render the ring out so the close finds nothing queued.
    for (int i = 0; i < 16 && player.GetQueuedBuffers() > 0; ++i)
        AudioMixer::Render(out.data(), 1024);
    EXPECT_EQ(player.GetQueuedBuffers(), 0);
    player.CloseWaveOut();
    EXPECT_EQ(player.GetWaveOut(), nullptr);
    g_Log = nullptr;
}

// The tune sounds at its pitch; a second tune replaces the first with one feeder; pause
// falls silent after the queued sound and resumes; stop ends it. The output is rendered by the
// test, paced by the feeder, so only the player's own silences show in it.
TEST(CSidPlayerTest, PlayPauseReplaceAndStop)
{
    ManualMixing manual;
    std::string dir = TestSupport::TempDir();
    // Where an action reached the output: the first frame it can show at, allowing for the 10 ms
    // windows of FirstSound and FirstSilence.
    const long window = kRate / 100;
    AudioFixtures::Moment pause;
    std::vector<float> pcm;
    {
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "low.sid", AudioFixtures::PsidTone(440.0)).c_str()), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "high.sid", AudioFixtures::PsidTone(880.0)).c_str()), 0);
        PacedOutput output(playlist.GetSidPlayer());
        playlist.Play(0);
        playlist.GetEntry(0)->SetVolume(1.0f);
        EXPECT_EQ(CSidPlayer::GetCurrentSong(), playlist.GetEntry(0)->GetMedia());
        HANDLE first = CSidPlayer::GetFeederThread();
        ASSERT_NE(first, nullptr);
        output.SetMode(PacedOutput::Pace);
        ASSERT_TRUE(output.PlayFor(0.7));
        pause.m_First = output.Frames() - window;
        playlist.TogglePause(0);
        output.SetMode(PacedOutput::Free);
        pause.m_Last = output.Frames() + window;
        EXPECT_TRUE(CSidPlayer::IsPaused());
        ASSERT_TRUE(output.PlayFor(0.9));
        output.SetMode(PacedOutput::Pace);
        playlist.TogglePause(0);
        EXPECT_FALSE(CSidPlayer::IsPaused());
        ASSERT_TRUE(output.PlayFor(0.6));
        // The first tune's queued sound plays out while the second replaces it.
        output.SetMode(PacedOutput::Free);
        playlist.Play(1);
        playlist.GetEntry(1)->SetVolume(1.0f);
        output.SetMode(PacedOutput::Pace);
        EXPECT_NE(CSidPlayer::GetFeederThread(), nullptr);
        EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED) << "the first feeder's handle is closed";
        ASSERT_TRUE(output.PlayFor(0.7));
        // Pause, then stop: the next Play clears the flag.
        playlist.TogglePause(1);
        output.SetMode(PacedOutput::Free);
        playlist.Stop(1);
        EXPECT_EQ(CSidPlayer::GetFeederThread(), nullptr);
        EXPECT_EQ(playlist.GetSidPlayer()->GetWaveOut(), nullptr);
        ASSERT_TRUE(output.PlayFor(0.3));
        pcm = output.Finish();
    }
    long start = AudioFixtures::FirstSound(pcm, 0, 0.02, kRate);
    ASSERT_GE(start, 0);
    EXPECT_NEAR(AudioFixtures::Frequency(pcm, 0, start + kRate / 10, kRate / 4, kRate), 440.0, 10.0);
    EXPECT_NEAR(AudioFixtures::Rms(pcm, 0, start + kRate / 10, kRate / 4), DirectRms(440.0) * 65470.0 / 65535.0, 0.005);
    long silence = AudioFixtures::FirstSilence(pcm, start, 0.002, kRate);
    ASSERT_GT(silence, start);
    // The sound runs until the pause, and after it for at most the queued ring (eight buffers
    // of 1024 samples, two output frames each), placed by the output's length around the toggle.
    EXPECT_GT((silence - start) / double(kRate), 0.65);
    EXPECT_TRUE(AudioFixtures::Within(silence, pause, 8 * 1024 * 2))
        << silence << " " << AudioFixtures::Describe(pause);
    long resume = AudioFixtures::FirstSound(pcm, silence, 0.02, kRate);
    ASSERT_GT(resume, silence);
    EXPECT_NEAR(AudioFixtures::Frequency(pcm, 0, resume + 1000, kRate / 10, kRate), 440.0, 10.0);
    // The second tune follows the first's queued sound: 880 Hz, and never 440 Hz again.
    long high = -1;
    const long span = kRate / 10;
    for (long i = resume; i + span < static_cast<long>(pcm.size() / 2); i += span / 2)
    {
        if (AudioFixtures::Rms(pcm, 0, i, span) < 0.02)
            continue;
        double f = AudioFixtures::Frequency(pcm, 0, i, span, kRate);
        if (high < 0 && fabs(f - 880.0) < 15.0)
            high = i;
        if (high >= 0)
        {
            EXPECT_GT(f, 600.0) << "at frame " << i;
        }
    }
    ASSERT_GT(high, resume);
    // The window may open in the gap between the tunes: the second tune's sound starts in it.
    high = AudioFixtures::FirstSound(pcm, high, 0.02, kRate);
    ASSERT_GT(high, resume);
    long end = AudioFixtures::FirstSilence(pcm, high, 0.002, kRate);
    ASSERT_GT(end, high);
    EXPECT_EQ(AudioFixtures::FirstSound(pcm, end, 0.002, kRate), -1);
}

// A garbage tune is refused by Load; one that reaches Play all the same does not play: no
// device, no feeder; pause and stop with nothing current return at once.
TEST(CSidPlayerTest, UnplayableTuneAndIdleControls)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    AudioFixtures::Bytes garbage(69, 'x');
    EXPECT_EQ(playlist.GetSidPlayer()->Load(CoreFixtures::Write(dir, "garbage.sid", garbage).c_str()), nullptr);
    ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "tone.sid", AudioFixtures::PsidTone(440.0)).c_str()), 0);
    CSidSong* song = new CSidSong(playlist.GetSidPlayer());
    song->m_Tune = new sidTune(garbage.data(), static_cast<udword>(garbage.size()));
    playlist.GetSidPlayer()->Play(song);
    EXPECT_EQ(CSidPlayer::GetCurrentSong(), nullptr);
    EXPECT_EQ(CSidPlayer::GetFeederThread(), nullptr);
    EXPECT_EQ(playlist.GetSidPlayer()->GetWaveOut(), nullptr);
    song->Release();
    // Nothing waits: no sleep for a feeder or for queued sound.
    const int sleeps = g_TestSleeps.load();
    for (int i = 0; i < 50; ++i)
    {
        playlist.TogglePause(0);
        playlist.Stop(0);
    }
    EXPECT_EQ(g_TestSleeps.load(), sleeps);
    EXPECT_FALSE(CSidPlayer::IsPaused());
}

// Pausing never waits for a feeder cycle: the feeder sleeps outside the lock. Each toggle is
// made while the feeder is held in its sleep, and returns while it is still held.
TEST(CSidPlayerTest, PauseIsPromptWhileTheFeederRuns)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "a.sid", AudioFixtures::PsidTone(440.0)).c_str()), 0);
    playlist.Play(0);
    struct LetGo
    {
        ~LetGo()
        {
            g_HoldSleeps = false;
        }
    } letGo;
    for (bool paused : {true, false})
    {
        g_HoldSleeps = true;
        ASSERT_TRUE(WaitFor(g_SleepHeld, true)) << "the feeder sleeps";
        playlist.TogglePause(0);
        EXPECT_TRUE(g_SleepHeld.load()) << "the toggle waited for the feeder's sleep";
        EXPECT_EQ(CSidPlayer::IsPaused(), paused);
        g_HoldSleeps = false;
        ASSERT_TRUE(WaitFor(g_SleepHeld, false));
    }
    g_Resets = 0;
    playlist.Stop(0);
    // The queued sound plays out first, within the close bound.
    EXPECT_EQ(g_Resets.load(), 0);
}

// A device that stops taking sound holds a stop only for the close bound, then is reset.
TEST(CSidPlayerTest, StuckDeviceIsResetAtTheCloseBound)
{
    std::string out = AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "a.sid", AudioFixtures::PsidTone(440.0)).c_str()), 0);
    playlist.Play(0);
    // The feeder has queued the ring once sound comes out.
    ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.05));
    HWAVEOUT device = playlist.GetSidPlayer()->GetWaveOut();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(waveOutPause(device), MMSYSERR_NOERROR);
    // On a busy machine the output may have taken the whole ring before the pause: the
    // feeder's next cycle queues sound that the paused device then holds.
    for (int waited = 0; playlist.GetSidPlayer()->GetQueuedBuffers() == 0 && waited < 10000; waited += 5)
        Wait(5);
    ASSERT_GT(playlist.GetSidPlayer()->GetQueuedBuffers(), 0);
    g_Resets = 0;
    playlist.Stop(0);
    EXPECT_EQ(g_Resets.load(), 1);
    EXPECT_EQ(playlist.GetSidPlayer()->GetWaveOut(), nullptr);
}

// Thousands of rapid actions across SID and module entries: no deadlock, every buffer comes
// back (no stop waits for the close bound), and the back ends end idle. A thread renders the
// manual mixer beside the actions, as the device would; a stop's wait for queued sound renders
// the ring out at once. A stop that waited for the close bound resets the device, which the
// program counts: elapsed time cannot tell that wait from a loaded machine.
TEST(CSidPlayerTest, StressRapidActions)
{
    ManualMixing manual;
    std::string dir = TestSupport::TempDir();
    {
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "a.sid", AudioFixtures::PsidTone(440.0)).c_str()), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "b.mod", AudioFixtures::Module()).c_str()), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "c.sid", AudioFixtures::PsidTone(880.0)).c_str()), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "d.ogg", AudioFixtures::ToneOgg(440.0, 1.0)).c_str()), 0);
        std::atomic<bool> rendering(true);
        std::thread device([&rendering] {
            std::vector<float> block(AudioFixtures::kDeviceBlockFrames * AudioMixer::kOutputChannels);
            while (rendering.load())
            {
                AudioMixer::Render(block.data(), static_cast<int>(AudioFixtures::kDeviceBlockFrames));
                Wait(5);
            }
        });
        g_DrainOnSleep = playlist.GetSidPlayer();
        g_Resets = 0;
        std::mt19937 random(1234);
        unsigned index = 0;
        for (int i = 0; i < 3000; ++i)
        {
            switch (random() % 4)
            {
            case 0:
                playlist.Play(index);
                playlist.GetEntry(index)->SetVolume(0.8f);
                break;
            case 1:
                playlist.TogglePause(index);
                break;
            case 2:
                playlist.Stop(index);
                index = (index + 1) % playlist.GetCount();
                playlist.Play(index);
                break;
            default:
                playlist.Stop(index);
                break;
            }
            if (random() % 8 == 0)
                Wait(1);
        }
        EXPECT_EQ(g_Resets.load(), 0) << "a stop waited for the close bound";
        playlist.Stop(0);
        g_DrainOnSleep = nullptr;
        rendering = false;
        device.join();
        EXPECT_EQ(CSidPlayer::GetFeederThread(), nullptr);
        EXPECT_EQ(playlist.GetSidPlayer()->GetWaveOut(), nullptr);
    }
}
