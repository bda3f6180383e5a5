#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "CBassPlayer.h"
#include "CBassSong.h"
#include "CPlaylist.h"
#include "CoreFixtures.h"
#include "TestSupport.h"

using AudioFixtures::Bytes;

namespace
{
const int kRate = 44100;

// 0.3 s at 440 Hz, then 880 Hz: where a restart begins shows in the pitch.
Bytes TwoTones()
{
    Bytes low = AudioFixtures::ToneWav(440.0, 0.3);
    Bytes high = AudioFixtures::ToneWav(880.0, 3.0);
    // Both are 16-bit mono wav files: append the second's samples to the first's data chunk.
    const size_t header = 44;
    Bytes out(low.begin(), low.end());
    out.insert(out.end(), high.begin() + header, high.end());
    DWORD data = static_cast<DWORD>(out.size() - header);
    DWORD riff = static_cast<DWORD>(out.size() - 8);
    memcpy(&out[4], &riff, 4);
    memcpy(&out[40], &data, 4);
    return out;
}
}

// Pause gives silence and the second toggle continues; pausing with nothing current does
// nothing; Stop ends the sound; the entry's volume scales it. Each action is placed in the
// output by the output's own length around it, so a late test thread moves nothing.
TEST(CBassPlayerTest, PauseVolumeAndStopThroughThePlaylist)
{
    using AudioFixtures::Begin;
    using AudioFixtures::End;
    std::string out = AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    AudioFixtures::Moment play, quieter, pause, resume;
    {
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        CBassPlayer* bass = playlist.GetBassPlayer();
        bass->TogglePause();
        EXPECT_FALSE(CBassPlayer::m_Paused);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "a.ogg", AudioFixtures::ToneOgg(440.0, 5.0)).c_str()), 0);
        CPlaylistEntry* entry = playlist.GetEntry(0);
        play = Begin(out);
        playlist.Play(0);
        entry->SetVolume(1.0f);
        End(out, play);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.4));
        quieter = Begin(out);
        entry->SetVolume(0.5f);
        End(out, quieter);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.4));
        pause = Begin(out);
        playlist.TogglePause(0);
        End(out, pause);
        EXPECT_TRUE(CBassPlayer::m_Paused);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.4));
        resume = Begin(out);
        playlist.TogglePause(0);
        End(out, resume);
        EXPECT_FALSE(CBassPlayer::m_Paused);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.4));
        // Play after a pause leaves the output running.
        playlist.TogglePause(0);
        playlist.Play(0);
        EXPECT_FALSE(CBassPlayer::m_Paused);
        entry->SetVolume(1.0f);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.3));
        playlist.Stop(0);
        EXPECT_EQ(bass->GetCurrentSong(), nullptr);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.3));
    }
    std::vector<float> pcm = AudioFixtures::ReadStereo(out);
    long start = AudioFixtures::FirstSound(pcm, 0, 0.05, kRate);
    ASSERT_GE(start, 0);
    long silence = AudioFixtures::FirstSilence(pcm, start, 0.005, kRate);
    ASSERT_GT(silence, start);
    long again = AudioFixtures::FirstSound(pcm, silence, 0.05, kRate);
    ASSERT_GT(again, silence);
    // Sound, silence and sound again begin where the actions reached the output, and no gap
    // comes between.
    EXPECT_TRUE(AudioFixtures::Within(start, play)) << start << " " << AudioFixtures::Describe(play);
    EXPECT_TRUE(AudioFixtures::Within(silence, pause)) << silence << " " << AudioFixtures::Describe(pause);
    EXPECT_TRUE(AudioFixtures::Within(again, resume)) << again << " " << AudioFixtures::Describe(resume);
    EXPECT_GE((again - silence) / double(kRate), 0.4 - 0.04);
    // Before the pause: full volume up to the change, half after it.
    const long w = kRate / 100;
    ASSERT_GT(quieter.m_First - w, start + w);
    ASSERT_GT(silence - w, quieter.m_Last + w);
    double full = AudioFixtures::Rms(pcm, 0, start + w, quieter.m_First - start - 2 * w);
    double half = AudioFixtures::Rms(pcm, 0, quieter.m_Last + w, silence - quieter.m_Last - 2 * w);
    EXPECT_NEAR(full, 0.5 / sqrt(2.0), 0.05);
    EXPECT_NEAR(half / full, 0.5, 0.05);
    long stop = AudioFixtures::FirstSilence(pcm, again + kRate / 2, 0.005, kRate);
    ASSERT_GT(stop, again);
    EXPECT_EQ(AudioFixtures::FirstSound(pcm, stop, 0.005, kRate), -1);
}

// A stream stopped in its second part plays from its first part again.
TEST(CBassPlayerTest, StreamPlaysAgainFromItsStart)
{
    std::string out = AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    {
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "two.WAV", TwoTones()).c_str()), 0);
        playlist.Play(0);
        playlist.GetEntry(0)->SetVolume(1.0f);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.6));
        playlist.Stop(0);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.2));
        playlist.Play(0);
        playlist.GetEntry(0)->SetVolume(1.0f);
        ASSERT_TRUE(AudioFixtures::PlayFor(out, 0.2));
    }
    std::vector<float> pcm = AudioFixtures::ReadStereo(out);
    long first = AudioFixtures::FirstSound(pcm, 0, 0.05, kRate);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(AudioFixtures::Frequency(pcm, 0, first + 500, kRate / 5, kRate), 440.0, 10.0);
    EXPECT_NEAR(AudioFixtures::Frequency(pcm, 0, first + kRate * 4 / 10, kRate / 10, kRate), 880.0, 10.0);
    long gap = AudioFixtures::FirstSilence(pcm, first, 0.005, kRate);
    ASSERT_GT(gap, first);
    long again = AudioFixtures::FirstSound(pcm, gap, 0.05, kRate);
    ASSERT_GT(again, gap);
    EXPECT_NEAR(AudioFixtures::Frequency(pcm, 0, again + 500, kRate / 10, kRate), 440.0, 10.0);
}
