/*
 * Drives the intro player end to end inside a scratch folder: each test writes a config.xml and
 * one-second tone files, starts the app, feeds it keys by posting WM_KEYDOWN and running one
 * Frame, then checks the playlist, current index, volume, pause and quit state. SDL is pointed at
 * its disk driver, so audio goes to a file whose growth can be measured. Dialog hooks replace the
 * message box and the open-file dialog with recording functions, and stderr is captured to check
 * the wording of each reported problem. TearDown clears the hooks, releases whatever app Start
 * left in m_App and returns to the saved folder.
 */
#include "CBassPlayer.h"
#include "CIntroPlayerApp.h"
#include "IntroScreen.h"
#include "TestSupport.h"
#include "win32_dialog.h"

#include <commdlg.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// A mono 16-bit PCM wave of a short tone.
std::vector<unsigned char> MakeWave(int samples)
{
    std::vector<unsigned char> w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { w.push_back(v & 0xFF); w.push_back(v >> 8); };
    // The RIFF size counts the 36 header bytes after it plus the data: for 22050 samples, 36 +
    // 44100 = 44136.
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    u32(36 + samples * 2);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The fmt chunk is 16 bytes: format 1 (PCM), 1 channel, 22050 samples per second, 44100 bytes
    // per second, 2-byte blocks and 16 bits.
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(samples * 2);
    // A square wave that flips every 25 samples, so its period is 50 samples, 441 Hz at 22050 Hz;
    // the cast stores -6000 as its two's-complement 16-bit pattern.
    for (int i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>((i / 25) % 2 ? 6000 : -6000));
    return w;
}

// Runs each test in a fresh working directory with its own audio output file.
class IntroApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saves the starting folder so TearDown can return to it.
        getcwd(m_OldDir, sizeof(m_OldDir));
        m_Dir = TestSupport::TempDir();
        ASSERT_EQ(chdir(m_Dir.c_str()), 0);
        // These are set before Start creates the app, so SDL's disk driver writes audio to
        // audio.raw in the test folder; TuneWithoutALengthMovesOnAtItsOwnEnd measures that file's
        // size.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (m_Dir + "/audio.raw").c_str(), 1);
        mkdir("tunes", 0755);
        // 22050 samples is one second of tone, and all three tune files share it.
        std::vector<unsigned char> wave = MakeWave(22050);
        for (const char* name : {"tunes/one.wav", "tunes/two.wav", "tunes/three.wav"})
            TestSupport::WriteFile(name, wave.data(), wave.size());
    }

    void TearDown() override
    {
        // The hooks are global, so they are cleared here or a later test would still see this
        // test's functions.
        Win32Dialog_SetMessageBoxHook(nullptr);
        Win32Dialog_SetOpenFileHook(nullptr);
        // Only the app stored by Start is released; tests that release it themselves set m_App to
        // null first, so it is not released twice.
        if (m_App)
            m_App->Release();
        // Returning here also brings PlaysTheBundledAssets back out of the source assets folder.
        chdir(m_OldDir);
    }

    void WriteConfig(const std::string& tunes, const std::string& settings = "")
    {
        // albumdir ends in a slash because it is put directly in front of each tune file name; the
        // settings text goes inside <settings>, and the tune lines come after it.
        std::string text = "<config>\n<settings>\n<property name=\"albumdir\" value=\"tunes/\"/>\n" + settings +
                           "</settings>\n" + tunes + "</config>\n";
        TestSupport::WriteFile("config.xml", text.data(), text.size());
    }

    // The default length "Unknown" gives a tune its length does not end; info becomes "info of
    // <title>", so entries can be told apart.
    static std::string Tune(const char* file, const char* title, const char* length = "Unknown")
    {
        return std::string("<tune file=\"") + file + "\" title=\"" + title + "\" author=\"me\" length=\"" + length +
               "\" info=\"info of " + title + "\"/>\n";
    }

    void Key(unsigned vk)
    {
        // The key only joins the window's queue; the following Frame is expected to handle it, so
        // each call is one key and one frame.
        PostMessageA(m_App->GetWindow(), WM_KEYDOWN, vk, 0);
        m_App->Frame();
    }

    CIntroPlayerApp* Start()
    {
        m_App = new CIntroPlayerApp;
        // Create must return 0, and StartPlaying then starts the first tune; the pointer stays in
        // m_App for TearDown.
        EXPECT_EQ(m_App->Create(), 0);
        m_App->StartPlaying();
        return m_App;
    }

    char m_OldDir[4096];
    std::string m_Dir;
    CIntroPlayerApp* m_App = nullptr;
};

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

int g_MessageBoxes;
std::string g_MessageCaption;
// Replaces the message box through a plain function hook, so it reports through the globals; it
// requires the information icon and a text that mentions ".nfo file.".
int CountMessageBox(HWND, const char* text, const char* caption, UINT type)
{
    ++g_MessageBoxes;
    g_MessageCaption = caption ? caption : "";
    EXPECT_EQ(type & MB_ICONINFORMATION, (UINT)MB_ICONINFORMATION);
    EXPECT_NE(strstr(text, ".nfo file."), nullptr);
    return IDOK;
}

const char* g_ChosenFile;
// Replaces the open-file dialog: it checks the title and OFN_FILEMUSTEXIST, returns FALSE as a
// cancel when g_ChosenFile is null, and otherwise copies the path while leaving room for the
// terminator.
BOOL ChooseFile(OPENFILENAMEA* ofn)
{
    EXPECT_STREQ(ofn->lpstrTitle, "Add music to playlist");
    EXPECT_EQ(ofn->Flags & OFN_FILEMUSTEXIST, (DWORD)OFN_FILEMUSTEXIST);
    if (!g_ChosenFile)
        return FALSE;
    strncpy(ofn->lpstrFile, g_ChosenFile, ofn->nMaxFile - 1);
    return TRUE;
}
}

TEST_F(IntroApp, FixedWindowKeysAndPlaylistWrap)
{
    // Four tunes: missing.wav does not exist and TWO.WAV differs from two.wav only in case; WIDTH
    // and height are set to 1024 and 768.
    WriteConfig(Tune("one.wav", "first") + Tune("missing.wav", "gone") + Tune("TWO.WAV", "second") +
                    Tune("three.wav", "third"),
                "<property name=\"WIDTH\" value=\"1024\"/><property name=\"height\" value=\"768\"/>\n");
    CIntroPlayerApp* app = Start();
    ASSERT_NE(app->GetWindow(), (HWND)NULL);
    RECT client;
    ASSERT_TRUE(GetClientRect(app->GetWindow(), &client));
    // The client area stays 320 by 200 even though width is 1024, and the width property still
    // reads back 1024 through a lowercase name.
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 200);
    EXPECT_EQ(app->Property("width")->AsInt(0), 1024);

    // The missing tune is left out; the case of a file name does not matter.
    ASSERT_EQ(app->GetPlaylist().GetCount(), 3u);
    EXPECT_STREQ(app->GetPlaylist().GetEntry(1)->GetTitle(), "second");
    EXPECT_STREQ(app->GetPlaylist().GetEntry(1)->GetInfo(), "info of second");

    // Each key is paired with the index expected after it: N wraps from 2 to 0, B wraps from 0
    // back to 2, and the remaining keys leave index 0 and must not quit.
    struct Step
    {
        unsigned key;
        unsigned index;
    } steps[] = {{'N', 1}, {'N', 2}, {'N', 0}, {'B', 2}, {'B', 1}, {'R', 0}, {'E', 0}, {'I', 0}, {'S', 0},
                 {VK_NUMPAD4, 0}};
    for (const Step& s : steps)
    {
        Key(s.key);
        EXPECT_EQ(app->GetCurrentIndex(), s.index) << s.key;
        EXPECT_FALSE(app->IsQuitting());
    }
    // None of the keys above may leave loop or random play switched on.
    EXPECT_FALSE(app->GetLoop());
    EXPECT_FALSE(app->GetRandom());

    for (int i = 0; i < 3; ++i)
        Key(VK_DOWN);
    // Three steps of 0.02 down from 1.0 give 0.94; the ten steps up end at exactly 1.0, so the
    // volume is capped there.
    EXPECT_FLOAT_EQ(app->GetVolume(), 1.0f - 3 * 0.02f);
    for (int i = 0; i < 10; ++i)
        Key(VK_UP);
    EXPECT_EQ(app->GetVolume(), 1.0f);

    // The screen shows the frame upright in the DIB, bottom row first.
    const uint32_t* bits = app->GetBits();
    ASSERT_NE(bits, nullptr);
    // Row y of the frame is row 199 - y of the bits, so y 0 starts at offset 199 * 320 = 63680.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(bits[(199 - y) * 320 + x], app->GetFrame()->GetPixel(x, y)) << x << "," << y;

    // The frame as a picture in the build folder, for a person to look at.
    std::string ppm = "P6\n320 200\n255\n";
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
        {
            uint32_t p = app->GetFrame()->GetPixel(x, y);
            ppm += static_cast<char>((p >> 16) & 0xFF);
            ppm += static_cast<char>((p >> 8) & 0xFF);
            ppm += static_cast<char>(p & 0xFF);
        }
    TestSupport::WriteFile(std::string(QUENDRAL_BINARY_DIR) + "/intro-screen.ppm", ppm.data(), ppm.size());

    // Esc is the one key in this test expected to set the quitting state.
    Key(VK_ESCAPE);
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(IntroApp, InfoBoxAndOpenFile)
{
    WriteConfig(Tune("one.wav", "first"));
    CIntroPlayerApp* app = Start();
    // The counter is reset after Start, so only the box opened by F1 is counted.
    g_MessageBoxes = 0;
    Win32Dialog_SetMessageBoxHook(CountMessageBox);
    Key(VK_F1);
    EXPECT_EQ(g_MessageBoxes, 1);
    EXPECT_EQ(g_MessageCaption, "Skorvel Plonkivar");

    Win32Dialog_SetOpenFileHook(ChooseFile);
    // With no chosen file the hook cancels: the playlist keeps its one tune and the frame timer
    // keeps running.
    g_ChosenFile = nullptr;
    Key('L');
    EXPECT_EQ(app->GetPlaylist().GetCount(), 1u);
    EXPECT_TRUE(app->GetFrameTimer().IsRunning());

    // An absolute path inside the test folder; the added tune becomes index 1 and current, and
    // gets default info and title because no config line describes it.
    std::string chosen = m_Dir + "/tunes/three.wav";
    g_ChosenFile = chosen.c_str();
    Key('L');
    ASSERT_EQ(app->GetPlaylist().GetCount(), 2u);
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    EXPECT_STREQ(app->GetPlaylist().GetEntry(1)->GetInfo(), "Skorvel Plonkivar - ");
    EXPECT_STREQ(app->GetPlaylist().GetEntry(1)->GetTitle(), "Untitled");
    EXPECT_TRUE(app->GetFrameTimer().IsRunning());
}

TEST_F(IntroApp, TuneEndAdvancesUnlessUnknown)
{
    // 0:00 ends at once, so the first Frame moves to index 1; the lowercase "unknown" keeps tune 1
    // through five frames, and after N, "bad" keeps tune 2.
    WriteConfig(Tune("one.wav", "a", "0:00") + Tune("two.wav", "b", "unknown") + Tune("three.wav", "c", "bad"));
    CIntroPlayerApp* app = Start();
    app->Frame();
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    for (int i = 0; i < 5; ++i)
        app->Frame();
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    Key('N');
    for (int i = 0; i < 5; ++i)
        app->Frame();
    EXPECT_EQ(app->GetCurrentIndex(), 2u);
}

TEST_F(IntroApp, TuneWithoutALengthMovesOnAtItsOwnEnd)
{
    // A tenth of a second of sound without a length: it ends with its sound, as a length would
    // end it, moving to the next tune, or with loop on starting again.
    std::vector<unsigned char> wave = MakeWave(2205);
    TestSupport::WriteFile("tunes/short.wav", wave.data(), wave.size());
    // Size of the disk driver's output file, or 0 while the file does not exist.
    auto outputBytes = [this] {
        struct stat st;
        return stat((m_Dir + "/audio.raw").c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0L;
    };
    for (bool loop : {false, true})
    {
        SCOPED_TRACE(loop ? "loop" : "next");
        // short.wav has no length attribute at all, unlike the lines Tune writes, which always
        // carry one.
        WriteConfig("<tune file=\"short.wav\" title=\"short\"/>" + Tune("one.wav", "one"));
        CIntroPlayerApp* app = Start();
        if (loop)
            app->ExecuteAction(TOGGLELOOP);
        // Frames until the tune moves on or starts again, for at most two seconds of output.
        long start = outputBytes();
        bool restarted = false;
        // Stops when the index leaves 0, when the same tune restarts, when the output has grown by
        // 2 * 44100 * 8 = 705600 bytes, or after 20000 frames.
        for (int frames = 0; frames < 20000 && app->GetCurrentIndex() == 0 && !restarted &&
                             outputBytes() < start + 2L * 44100 * 8;
             ++frames)
        {
            // A song time that drops while the index is still 0 is taken as a restart.
            double before = app->GetSongTimer().GetTime();
            app->Frame();
            // Moving on starts the song timer again too; on the same tune it is the loop.
            restarted = app->GetCurrentIndex() == 0 && app->GetSongTimer().GetTime() < before;
        }
        EXPECT_EQ(app->GetCurrentIndex(), loop ? 0u : 1u);
        EXPECT_EQ(restarted, loop);
        // Released here with m_App cleared, because the next pass calls Start again and TearDown
        // must not release it twice.
        m_App->Release();
        m_App = nullptr;
    }
}

TEST_F(IntroApp, TunesThatAreFifosAreToldAndLeftWithoutWaiting)
{
    // A FIFO in the tune list at start-up is left out with its reason.
    {
        // The FIFO takes a tune file's name; WasOpened must stay false, since opening a FIFO for
        // reading waits for a writer.
        TestSupport::CFifo fifo(m_Dir + "/tunes/pipe.wav");
        ASSERT_TRUE(fifo.Made());
        // Lengths of 59:00 keep every tune from ending during the test, so only the FIFO decides
        // what moves.
        WriteConfig(Tune("pipe.wav", "pipe", "59:00") + Tune("one.wav", "one", "59:00"));
        ::testing::internal::CaptureStderr();
        CIntroPlayerApp* app = Start();
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fifo.WasOpened());
        EXPECT_NE(told.find("tunes/pipe.wav: the tune could not be opened: the file cannot be read: it is not a "
                            "regular file (a pipe, socket or device)"),
                  std::string::npos)
            << told;
        ASSERT_EQ(app->GetPlaylist().GetCount(), 1u);
        EXPECT_STREQ(app->GetPlaylist().GetEntry(0)->GetTitle(), "one");
        m_App->Release();
        m_App = nullptr;
    }
    // A tune replaced by a FIFO while the intro runs: the switch to it tells why it does not
    // play and moves on, and Esc still ends the intro.
    WriteConfig(Tune("one.wav", "one", "59:00") + Tune("two.wav", "two", "59:00") + Tune("three.wav", "three", "59:00"));
    CIntroPlayerApp* app = Start();
    app->Frame();
    // two.wav is swapped for a FIFO after start-up, so it passed the start-up check and is only
    // met when N switches to it.
    ASSERT_EQ(remove("tunes/two.wav"), 0);
    TestSupport::CFifo fifo(m_Dir + "/tunes/two.wav");
    ASSERT_TRUE(fifo.Made());
    ::testing::internal::CaptureStderr();
    Key('N');
    for (int i = 0; i < 3; ++i)
        app->Frame();
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fifo.WasOpened());
    EXPECT_NE(told.find("tunes/two.wav: the tune cannot be played: the file cannot be read: it is not a regular "
                        "file (a pipe, socket or device); the player moves on"),
              std::string::npos)
        << told;
    // The player skipped past the FIFO to tune 2 and is still running.
    EXPECT_EQ(app->GetCurrentIndex(), 2u);
    EXPECT_FALSE(app->IsQuitting());
    Key(VK_ESCAPE);
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(IntroApp, ConfigurationAfterADeclarationOrComment)
{
    // As editors write it: a declaration and a comment before the root element.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- my tunes -->\n<config>\n<settings>\n"
                       "<property name=\"albumdir\" value=\"tunes/\"/>\n</settings>\n" +
                       Tune("one.wav", "first") + Tune("two.wav", "second") + "</config>\n";
    // For this layout, the check below requires that no message names config.xml.
    TestSupport::WriteFile("config.xml", text.data(), text.size());
    ::testing::internal::CaptureStderr();
    CIntroPlayerApp* app = Start();
    std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(app->GetPlaylist().GetCount(), 2u);
    EXPECT_STREQ(app->GetPlaylist().GetEntry(1)->GetTitle(), "second");
    EXPECT_EQ(told.find("config.xml"), std::string::npos) << told;
}

TEST_F(IntroApp, PauseHoldsPastTheTunesLength)
{
    // Every tune has run its length at once: only the pause keeps the first one on.
    WriteConfig(Tune("one.wav", "a", "0:00") + Tune("two.wav", "b", "0:00"));
    CIntroPlayerApp* app = Start();
    // The pause comes before any frame, while tune 0 is still current even though its 0:00 length
    // is already over.
    Key('C');
    ASSERT_TRUE(app->IsPaused());
    double pausedAt = app->GetSongTimer().GetTime();
    for (int i = 0; i < 10; ++i)
        app->Frame();
    // The paused player stays on its tune with the output held, and its play time stands still.
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
    EXPECT_TRUE(CBassPlayer::m_Paused);
    EXPECT_FALSE(app->GetSongTimer().IsRunning());
    EXPECT_EQ(app->GetSongTimer().GetTime(), pausedAt);

    // Resumed, the tune goes on from where it was and ends as its length says.
    Key('C');
    EXPECT_FALSE(app->IsPaused());
    // Once resumed, the 0:00 length ends tune 0 at once.
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    EXPECT_FALSE(CBassPlayer::m_Paused);

    // Playing another tune while paused plays it, and the pause is over.
    app->GetPlaylist().GetEntry(0)->SetLength("Unknown");
    app->GetPlaylist().GetEntry(1)->SetLength("Unknown");
    Key('C');
    Key('N');
    EXPECT_FALSE(app->IsPaused());
    EXPECT_TRUE(app->GetSongTimer().IsRunning());
    EXPECT_FALSE(CBassPlayer::m_Paused);
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
}

TEST_F(IntroApp, EmptyTuneListAndClosingTheWindow)
{
    WriteConfig("");
    CIntroPlayerApp* app = Start();
    EXPECT_EQ(app->GetPlaylist().GetCount(), 0u);
    // Every move, play or pause key on an empty list must leave index 0.
    for (unsigned key : {'N', 'B', 'R', 'X', 'C'})
    {
        Key(key);
        EXPECT_EQ(app->GetCurrentIndex(), 0u);
    }
    // The window manager's close destroys the window, and the program ends with it.
    PostMessageA(app->GetWindow(), WM_CLOSE, 0, 0);
    app->Frame();
    EXPECT_TRUE(app->IsQuitting());
}

TEST_F(IntroApp, StartupProblemsAreToldOnStandardError)
{
    // Each config comes with a text that stderr must contain; every case must also report that no
    // tune could be opened.
    const struct
    {
        const char* name;
        std::string config;
        const char* told;
    } cases[] = {
        {"cut in half", "<config>\n<settings>\n</settings>\n<tune file=\"one.wav\"", "config.xml: line 4: "},
        {"missing tune", "<config><tune file=\"nosuch.wav\"/></config>", "nosuch.wav: the tune could not be opened"},
        {"nested too deep", "<config>\n" + Repeat("<a>", 200000), "config.xml: line 2: Elements nested deeper than"},
        {"plain text", "just some words", "config.xml: Not an XML document."},
        {"setting misspelt", "<config>\n<settings>\n<property name=\"albumdri\" value=\"x/\"/>\n</settings>\n</config>",
         "config.xml: line 3: no setting is named \"albumdri\" (width, height, title, albumdir, skindir); the property "
         "is ignored"},
        {"tune file misspelt", "<config>\n\n<tune title=\"Typo\" fiel=\"one.wav\"/>\n</config>",
         "config.xml: line 3: the tune has no \"file\" attribute (not known: \"fiel\"); the tune is left out"},
        {"tune texts misspelt beside its file",
         "<config>\n<tune file=\"nosuch.wav\" titel=\"Tone\" autor=\"Me\" lenght=\"0:05\"/>\n</config>",
         "config.xml: line 2: the tune has attributes no tune knows: \"titel\", \"autor\", \"lenght\" (it knows file, "
         "title, author, length and info); they are ignored"},
        {"property with an attribute it does not know",
         "<config>\n<settings>\n<property name=\"title\" value=\"Mine\" colour=\"red\"/>\n</settings>\n</config>",
         "config.xml: line 3: the property has attributes no property knows: \"colour\" (it knows name and value); "
         "they are ignored"},
        {"albumdir without its closing separator",
         "<config><settings><property name=\"albumdir\" value=\"mine\"/></settings><tune file=\"one.wav\"/></config>",
         "config.xml: the albumdir \"mine\" is a folder but lacks its closing \"/\": the text goes directly in front "
         "of each file name, so \"one.wav\" was looked for as \"mineone.wav\"; write \"mine/\""},
    };
    // mine exists as a folder for the albumdir case, whose message depends on it being a folder.
    mkdir("mine", 0755);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::WriteFile("config.xml", c.config.data(), c.config.size());
        // Only Create runs here, without StartPlaying; the app is released inside the loop and
        // never stored in m_App.
        CIntroPlayerApp* app = new CIntroPlayerApp;
        ::testing::internal::CaptureStderr();
        long created = app->Create();
        std::string told = ::testing::internal::GetCapturedStderr();
        // The intro still starts, with an empty tune list.
        EXPECT_EQ(created, 0);
        EXPECT_EQ(app->GetPlaylist().GetCount(), 0u);
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_NE(told.find("config.xml: no tune could be opened"), std::string::npos) << told;
        app->Release();
    }
    rmdir("mine");
}

namespace
{
std::vector<std::string> g_FailureBoxes;
int RecordFailureBox(HWND, const char* text, const char*, UINT type)
{
    EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    g_FailureBoxes.push_back(text ? text : "");
    return IDOK;
}
}

TEST_F(IntroApp, MissingConfigEndsWithExitCodeOneAndSaysWhy)
{
    // On the test's display the reason is also shown in a box, as standard error tells it.
    g_FailureBoxes.clear();
    // The hook is set before IntroMain, so its failure box is recorded rather than shown.
    Win32Dialog_SetMessageBoxHook(RecordFailureBox);
    // No config.xml, and one that is a folder: neither can be read.
    for (bool folder : {false, true})
    {
        SCOPED_TRACE(folder ? "a folder" : "missing");
        if (folder)
        {
            // A folder named config.xml exists but cannot be read as the file; the rmdir after the
            // loop removes it.
            ASSERT_EQ(mkdir("config.xml", 0755), 0);
        }
        g_FailureBoxes.clear();
        ::testing::internal::CaptureStderr();
        int code = IntroMain();
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(told.find("config.xml: the file cannot be opened for reading; the player ends"), std::string::npos)
            << told;
        ASSERT_EQ(g_FailureBoxes.size(), 1u);
        // The box text must be exactly what went to stderr.
        EXPECT_EQ(g_FailureBoxes[0], told);
        CIntroPlayerApp* app = new CIntroPlayerApp;
        // A second app built directly fails the same way: Create returns 1 and no window is made.
        EXPECT_EQ(app->Create(), 1);
        EXPECT_EQ(app->GetWindow(), (HWND)NULL);
        app->Release();
    }
    rmdir("config.xml");
}

TEST_F(IntroApp, PlaysTheBundledAssets)
{
    std::string assets = TestSupport::SourceDir() + "/assets";
    // The assets folder of the source tree; TearDown returns to the saved folder afterwards.
    ASSERT_EQ(chdir(assets.c_str()), 0);
    CIntroPlayerApp* app = Start();
    EXPECT_EQ(app->GetPlaylist().GetCount(), 3u);
    for (int i = 0; i < 20; ++i)
        app->Frame();
    Key('N');
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    EXPECT_FALSE(app->IsQuitting());
}
