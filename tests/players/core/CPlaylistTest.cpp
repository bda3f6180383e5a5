#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

// Under AddressSanitizer the heap is its allocator's, which counts the bytes in use itself.
#if defined(__SANITIZE_ADDRESS__)
#define QUENDRAL_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENDRAL_HEAP_FROM_ASAN 1
#endif
#endif
#ifdef QUENDRAL_HEAP_FROM_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include "audio_mixer.h"

#include "CBassPlayer.h"
#include "CBassSong.h"
#include "CPlaylist.h"
#include "CSidPlayer.h"
#include "CSidSong.h"
#include "CoreFixtures.h"
#include "StartupReport.h"
#include "TestSupport.h"

using AudioFixtures::Bytes;

namespace
{
// Heap bytes in use by the whole process.
long long HeapInUse()
{
#ifdef QUENDRAL_HEAP_FROM_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// The BASS and wave-out voices are mixed only when the test renders, so a song's own end comes
// exactly where the rendered output reaches it.
class ManualOutput : public ::testing::Test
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
    static void Render(double seconds)
    {
        std::vector<float> out(static_cast<size_t>(seconds * 44100.0) * 2 + 2);
        AudioMixer::Render(out.data(), static_cast<int>(out.size() / 2));
    }
};
}

// Every extension goes to its back end and kind, without regard to case; refused or missing
// files add nothing.
TEST(CPlaylistTest, ExtensionsChooseTheBackEnd)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    Bytes module = AudioFixtures::Module();
    Bytes wav = AudioFixtures::ToneWav(440.0, 0.2);
    struct Case
    {
        const char* m_Name;
        Bytes m_Data;
        int m_Result;
        EEntryType m_Type;
        EBassSongType m_Song;
    };
    const Case cases[] = {
        {"tone.MP3", AudioFixtures::ToneMp3(440.0, 0.2), 0, ENTRY_BASS, SONG_STREAM},
        {"tone.Ogg", AudioFixtures::ToneOgg(440.0, 0.2), 0, ENTRY_BASS, SONG_STREAM},
        {"tone.wav", wav, 0, ENTRY_BASS, SONG_STREAM},
        {"song.Xm", module, 0, ENTRY_BASS, SONG_MODULE},
        {"song.mod", module, 0, ENTRY_BASS, SONG_MODULE},
        {"noextension", module, 0, ENTRY_BASS, SONG_MODULE},
        {"dir.v2/noextension", module, 0, ENTRY_BASS, SONG_MODULE},
        {"tune.SID", AudioFixtures::PsidTone(440.0), 0, ENTRY_SID, SONG_MODULE},
        // A file that is not a SID tune is refused as the other loaders refuse theirs.
        {"garbage.sid", Bytes(69, 'x'), 1, ENTRY_SID, SONG_MODULE},
        {"text.mod", Bytes(300, 'x'), 1, ENTRY_BASS, SONG_MODULE},
        {"music.mid", Bytes(300, 'x'), 1, ENTRY_BASS, SONG_MODULE},
        {"empty.wav", Bytes(), 1, ENTRY_BASS, SONG_STREAM},
        {"module-named.wav", module, 1, ENTRY_BASS, SONG_STREAM},
        {"wav-named.mod", wav, 1, ENTRY_BASS, SONG_MODULE},
    };
    mkdir((dir + "/dir.v2").c_str(), 0755);
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        std::string path = CoreFixtures::Write(dir, c.m_Name, c.m_Data);
        unsigned before = playlist.GetCount();
        ASSERT_EQ(playlist.AddFile(path.c_str()), c.m_Result);
        if (c.m_Result)
        {
            EXPECT_EQ(playlist.GetCount(), before);
            continue;
        }
        ASSERT_EQ(playlist.GetCount(), before + 1);
        CPlaylistEntry* entry = playlist.GetEntry(before);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetType(), c.m_Type);
        EXPECT_STREQ(entry->GetPath(), path.c_str());
        // Checked and let go: the song is loaded when the entry is played.
        EXPECT_EQ(entry->GetMedia(), nullptr);
        ASSERT_TRUE(playlist.Load(before));
        ASSERT_NE(entry->GetMedia(), nullptr);
        if (c.m_Type == ENTRY_BASS)
        {
            CBassSong* song = static_cast<CBassSong*>(entry->GetMedia());
            EXPECT_EQ(song->m_Type, c.m_Song);
            EXPECT_NE(song->m_Handle, 0u);
            EXPECT_EQ(song->m_Buffer != nullptr, c.m_Song == SONG_STREAM);
        }
        EXPECT_STREQ(entry->GetInfo(), "Undefined");
        EXPECT_STREQ(entry->GetAuthor(), "Unknown");
        EXPECT_STREQ(entry->GetTitle(), "Untitled");
        EXPECT_STREQ(entry->GetLength(), "Unknown");
    }
    EXPECT_EQ(playlist.AddFile((dir + "/missing.ogg").c_str()), 1);
    EXPECT_EQ(playlist.AddFile((dir + "/missing.sid").c_str()), 1);
}

// Indices past the end, and an empty playlist, do nothing instead of reading past the entries.
TEST(CPlaylistTest, IndicesOutOfRangeDoNothing)
{
    AudioFixtures::UseDiskOutput();
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    for (unsigned index : {0u, 1u, 4294967295u})
    {
        EXPECT_EQ(playlist.GetEntry(index), nullptr);
        playlist.Play(index);
        playlist.TogglePause(index);
        playlist.Stop(index);
    }
    std::string dir = TestSupport::TempDir();
    ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "a.sid", AudioFixtures::PsidTone(440.0)).c_str()), 0);
    EXPECT_NE(playlist.GetEntry(0), nullptr);
    EXPECT_EQ(playlist.GetEntry(1), nullptr);
    playlist.Play(1);
    EXPECT_EQ(CSidPlayer::GetCurrentSong(), nullptr);
    playlist.Play(0);
    EXPECT_NE(CSidPlayer::GetCurrentSong(), nullptr);
    playlist.Stop(7);
    EXPECT_NE(CSidPlayer::GetCurrentSong(), nullptr);
    playlist.Stop(0);
    EXPECT_EQ(CSidPlayer::GetCurrentSong(), nullptr);
}

// A playlist that never ran Init, or whose tunes still play, is destroyed cleanly.
TEST(CPlaylistTest, LifecycleWithoutInitAndWhilePlaying)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    std::string sid = CoreFixtures::Write(dir, "a.sid", AudioFixtures::PsidTone(440.0));
    std::string wav = CoreFixtures::Write(dir, "a.wav", AudioFixtures::ToneWav(440.0, 2.0));
    {
        CPlaylist playlist;
        EXPECT_EQ(playlist.AddFile(sid.c_str()), 1);
        EXPECT_EQ(playlist.GetCount(), 0u);
    }
    for (int round = 0; round < 2; ++round)
    {
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        ASSERT_EQ(playlist.AddFile(sid.c_str()), 0);
        ASSERT_EQ(playlist.AddFile(wav.c_str()), 0);
        playlist.Play(0);
        playlist.Play(1);
        ASSERT_NE(CSidPlayer::GetFeederThread(), nullptr);
        // Leaves with both playing.
    }
    EXPECT_EQ(CSidPlayer::GetCurrentSong(), nullptr);
    EXPECT_EQ(CSidPlayer::GetFeederThread(), nullptr);
}

// Files that are not tunes of their kind are left out, each with the reason it is told with.
TEST(CPlaylistTest, FilesThatAreNotTunesAreLeftOutWithTheirReason)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    std::mt19937 random(20261216u);
    Bytes noise(4000);
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>(random());
    Bytes psid = AudioFixtures::PsidTone(440.0);
    const std::string words = "my own tune, honestly\n";
    struct Case
    {
        const char* m_Name;
        Bytes m_Data;
        bool m_Written;
        const char* m_Reason;
    };
    const Case cases[] = {
        {"empty.sid", Bytes(), true, "not a SID tune"},
        {"text.sid", Bytes(words.begin(), words.end()), true, "not a SID tune"},
        {"noise.SID", noise, true, "not a SID tune"},
        {"header-only.sid", Bytes(psid.begin(), psid.begin() + 0x7C), true, "not a SID tune"},
        {"missing.sid", Bytes(), false, "there is no such file"},
        {"text.mod", Bytes(words.begin(), words.end()), true, "not a tracker module"},
        {"noise.ogg", noise, true, "not an mp3, ogg or wav stream"},
        {"missing.wav", Bytes(), false, "there is no such file"},
        {"fifo.sid", Bytes(), false, "not a regular file"},
        {"fifo.ogg", Bytes(), false, "not a regular file"},
        {"folder.mod", Bytes(), false, "or it is a folder"},
    };
    ASSERT_EQ(mkfifo((dir + "/fifo.sid").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo.ogg").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder.mod").c_str(), 0700), 0);
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        std::string path = c.m_Written ? CoreFixtures::Write(dir, c.m_Name, c.m_Data) : dir + "/" + c.m_Name;
        const char* reason = nullptr;
        ASSERT_EQ(playlist.AddFile(path.c_str(), &reason), 1);
        EXPECT_EQ(playlist.GetCount(), 0u);
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.m_Reason), std::string::npos) << reason;
        ::testing::internal::CaptureStderr();
        ReportTuneNotOpened(path.c_str(), reason);
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, path + ": the tune could not be opened: " + reason + "\n");
    }
    // A real tune after them is taken.
    EXPECT_EQ(playlist.AddFile(CoreFixtures::Write(dir, "tone.sid", psid).c_str()), 0);
}

// A tune that no longer loads when its turn comes (deleted, replaced by a FIFO, garbled) does not
// play: the first failure gives the reason, the entry has ended at once, and a tune that loads
// again plays again.
TEST(CPlaylistTest, TunesThatFailWhenPlayedEndAtOnceWithTheirReason)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    const Bytes psid = AudioFixtures::PsidTone(440.0);
    const Bytes ogg = AudioFixtures::ToneOgg(440.0, 5.0);
    const std::string garbage = "no longer a tune";
    enum EChange
    {
        Deleted,
        Fifo,
        Garbled
    };
    const struct
    {
        const char* m_Name;
        EChange m_Change;
        const char* m_Reason;
    } cases[] = {
        {"deleted.sid", Deleted, "there is no such file"}, {"deleted.ogg", Deleted, "there is no such file"},
        {"fifo.sid", Fifo, "not a regular file"},           {"fifo.ogg", Fifo, "not a regular file"},
        {"garbled.sid", Garbled, "not a SID tune"},         {"garbled.ogg", Garbled, "not an mp3, ogg or wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        const bool sid = std::string(c.m_Name).find(".sid") != std::string::npos;
        std::string path = CoreFixtures::Write(dir, c.m_Name, sid ? psid : ogg);
        ASSERT_EQ(playlist.AddFile(path.c_str()), 0);
        remove(path.c_str());
        if (c.m_Change == Fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else if (c.m_Change == Garbled)
            CoreFixtures::Write(dir, c.m_Name, Bytes(garbage.begin(), garbage.end()));
        playlist.GetEntry(0)->SetLength("5:00");
        const char* reason = nullptr;
        EXPECT_FALSE(playlist.Play(0, &reason));
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.m_Reason), std::string::npos) << reason;
        EXPECT_TRUE(playlist.HasEnded(0, 0.0));
        EXPECT_EQ(CSidPlayer::GetCurrentSong(), nullptr);
        EXPECT_EQ(playlist.GetBassPlayer()->GetCurrentSong(), nullptr);
        ::testing::internal::CaptureStderr();
        ReportTuneNotPlayed(path.c_str(), reason);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  path + ": the tune cannot be played: " + reason + "; the player moves on\n");
        // Tried again, it fails without a new reason.
        EXPECT_FALSE(playlist.Play(0, &reason));
        EXPECT_EQ(reason, nullptr);
        EXPECT_TRUE(playlist.HasEnded(0, 0.0));
        // Back as a tune, it plays and runs its length again.
        remove(path.c_str());
        CoreFixtures::Write(dir, c.m_Name, sid ? psid : ogg);
        EXPECT_TRUE(playlist.Play(0, &reason));
        EXPECT_EQ(reason, nullptr);
        EXPECT_FALSE(playlist.HasEnded(0, 1.0));
        playlist.Stop(0);
        remove(path.c_str());
    }
}

// Length texts: m:ss gives seconds; "Unknown" is no length, silently; anything else is told on
// standard error with the file and is no length either. The text itself is kept for display.
TEST(CPlaylistTest, LengthsThatAreNotMinutesAndSecondsAreTold)
{
    struct Case
    {
        const char* m_Text;
        long m_Seconds;
        bool m_Told;
    };
    const Case cases[] = {
        {"0:30", 30, false},    {"3:06", 186, false},   {" 2:05 ", 125, false}, {"1:5", 65, false},
        {"0:75", 75, false},    {"0:00", 0, false},     {"Unknown", -1, false}, {"uNkNoWn", -1, false},
        {"0.40", -1, true},     {"five", -1, true},     {"", -1, true},         {"1:", -1, true},
        {":30", -1, true},      {"-1:30", -1, true},    {"1:30x", -1, true},    {"3:06.8", -1, true},
        {"1:2:3", -1, true},    {"99999999999:00", -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.m_Text + "\"");
        for (EEntryType type : {ENTRY_BASS, ENTRY_SID})
        {
            CPlaylistEntry* entry = new CPlaylistEntry(type, "albums/tune.x");
            EXPECT_EQ(entry->GetLengthSeconds(), -1);
            ::testing::internal::CaptureStderr();
            entry->SetLength(c.m_Text);
            std::string told = ::testing::internal::GetCapturedStderr();
            EXPECT_STREQ(entry->GetLength(), c.m_Text);
            EXPECT_EQ(entry->GetLengthSeconds(), c.m_Seconds);
            if (c.m_Told)
            {
                EXPECT_EQ(told, std::string("albums/tune.x: the length \"") + c.m_Text +
                                    "\" is not minutes and seconds (m:ss); the tune plays " +
                                    (type == ENTRY_BASS ? "to its own end" : "until another tune is chosen") + "\n");
            }
            else
            {
                EXPECT_EQ(told, "");
            }
            entry->Release();
        }
    }
}

// A tune without a length ends where its song ends by itself, and one with a length when the
// time played reaches it; a paused, stopped or SID tune does not end by itself.
TEST_F(ManualOutput, TunesWithoutALengthEndWithTheirSong)
{
    std::string dir = TestSupport::TempDir();
    // A 10-row module and the short streams last 0.2 s; the long one 3 s.
    struct Case
    {
        const char* m_Name;
        Bytes m_Data;
        const char* m_Length; // null: the entry's default
        bool m_Pause;
        bool m_EndsAtOnce;
        bool m_EndsLater;
    };
    const Case cases[] = {
        {"a.mod", AudioFixtures::Module(10), nullptr, false, false, true},
        {"b.xm", AudioFixtures::Module(10), "Unknown", false, false, true},
        {"c.wav", AudioFixtures::ToneWav(440.0, 0.2), "0.40", false, false, true},
        {"d.ogg", AudioFixtures::ToneOgg(440.0, 0.2), nullptr, false, false, true},
        {"e.wav", AudioFixtures::ToneWav(440.0, 0.2), "0:05", false, false, false},
        {"f.wav", AudioFixtures::ToneWav(440.0, 3.0), "0:01", false, false, true},
        {"g.wav", AudioFixtures::ToneWav(440.0, 3.0), nullptr, false, false, false},
        {"h.mod", AudioFixtures::Module(10), "0:00", false, true, true},
        {"i.mod", AudioFixtures::Module(10), nullptr, true, false, false},
        {"j.sid", AudioFixtures::PsidTone(440.0), nullptr, false, false, false},
    };
    CPlaylist playlist;
    ASSERT_EQ(playlist.Init(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_Name);
        unsigned index = playlist.GetCount();
        ASSERT_EQ(playlist.AddFile(CoreFixtures::Write(dir, c.m_Name, c.m_Data).c_str()), 0);
        CPlaylistEntry* entry = playlist.GetEntry(index);
        ::testing::internal::CaptureStderr();
        if (c.m_Length)
            entry->SetLength(c.m_Length);
        ::testing::internal::GetCapturedStderr();
        playlist.Play(index);
        if (c.m_Pause)
            playlist.TogglePause(index);
        EXPECT_EQ(playlist.HasEnded(index, 0.0), c.m_EndsAtOnce);
        Render(0.05);
        EXPECT_EQ(playlist.HasEnded(index, 0.05), c.m_EndsAtOnce);
        Render(1.5);
        EXPECT_EQ(playlist.HasEnded(index, 1.55), c.m_EndsLater);
        if (c.m_Pause)
        {
            // Resumed, it plays on to its end.
            playlist.TogglePause(index);
            Render(0.5);
            EXPECT_TRUE(playlist.HasEnded(index, 2.05));
        }
        if (entry->GetLengthSeconds() < 0 && entry->GetType() == ENTRY_BASS)
        {
            // Played again (loop on), it starts over; stopped, it has not ended.
            playlist.Play(index);
            EXPECT_FALSE(playlist.HasEnded(index, 0.0));
            Render(0.05);
            playlist.Stop(index);
            Render(1.0);
            EXPECT_FALSE(playlist.HasEnded(index, 1.0));
        }
        playlist.Stop(index);
    }
    EXPECT_FALSE(playlist.HasEnded(playlist.GetCount(), 100.0));
}

// The songs held do not grow with the list: adding checks each file and lets it go, and
// walking the list holds one song at a time. Two lists of ten and a hundred entries (streams,
// modules and SID tunes) differ in heap by a small constant per entry, far below one song.
TEST(CPlaylistTest, HeldSongsDoNotGrowWithTheList)
{
    AudioFixtures::UseDiskOutput();
    std::string dir = TestSupport::TempDir();
    const std::string files[] = {CoreFixtures::Write(dir, "tone.wav", AudioFixtures::ToneWav(440.0, 0.5)),
                                 CoreFixtures::Write(dir, "song.mod", AudioFixtures::Module()),
                                 CoreFixtures::Write(dir, "tone.sid", AudioFixtures::PsidTone(440.0))};
    auto held = [&](unsigned count) {
        CPlaylist* playlist = new CPlaylist;
        EXPECT_EQ(playlist->Init(), 0);
        long long before = HeapInUse();
        for (unsigned i = 0; i < count; ++i)
            EXPECT_EQ(playlist->AddFile(files[i % 3].c_str()), 0);
        EXPECT_EQ(playlist->GetLoadedCount(), 0u);
        for (unsigned i = 0; i < count; ++i)
        {
            EXPECT_TRUE(playlist->Load(i));
            EXPECT_EQ(playlist->GetLoadedCount(), 1u);
            EXPECT_NE(playlist->GetEntry(i)->GetMedia(), nullptr);
            if (i)
            {
                EXPECT_EQ(playlist->GetEntry(i - 1)->GetMedia(), nullptr);
            }
        }
        // One more load of each kind, as the list's last songs.
        EXPECT_TRUE(playlist->Load(count - 3));
        EXPECT_TRUE(playlist->Load(count - 2));
        long long bytes = HeapInUse() - before;
        delete playlist;
        return bytes;
    };
    held(3);
    {
        // Entries of one file hand the song over rather than read the file again.
        CPlaylist playlist;
        ASSERT_EQ(playlist.Init(), 0);
        ASSERT_EQ(playlist.AddFile(files[1].c_str()), 0);
        ASSERT_EQ(playlist.AddFile(files[1].c_str()), 0);
        ASSERT_TRUE(playlist.Load(0));
        Quendral::Kernal::CRefCounter* song = playlist.GetEntry(0)->GetMedia();
        ASSERT_TRUE(playlist.Load(1));
        EXPECT_EQ(playlist.GetEntry(1)->GetMedia(), song);
        EXPECT_EQ(playlist.GetEntry(0)->GetMedia(), nullptr);
        EXPECT_EQ(playlist.GetLoadedCount(), 1u);
    }
    long long small = held(10);
    long long large = held(100);
    long long perEntry = (large - small) / 90;
    // An entry keeps its texts and path; one song alone is tens of kilobytes or more.
    EXPECT_LT(perEntry, 4096) << small << " bytes for 10 entries, " << large << " for 100";
}
