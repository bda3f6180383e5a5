#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "CBassPlayer.h"
#include "CBassSong.h"
#include "CPlaylist.h"
#include "CSidPlayer.h"
#include "CSidSong.h"
#include "CoreFixtures.h"
#include "TestSupport.h"

using AudioFixtures::Bytes;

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
        // A garbage tune is still an entry: its Play finds out.
        {"garbage.sid", Bytes(69, 'x'), 0, ENTRY_SID, SONG_MODULE},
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
