/*
 * Drives the player application end to end. CPlayerSession starts a CPlayerApp from a config tree
 * that the fixtures write. The tests then push SDL key and window events, call ExecuteAction and
 * RenderFrame directly, or read the playlist, timers, splash window and captured standard error.
 * Hooks set through the Win32 layer stand in for the open-file dialog and the message boxes, so no
 * person has to answer them. Some tests run the built player as a separate process or time real
 * frames, so they depend on an offscreen video driver and on the machine's scheduling.
 */
#include "CPlayerApp.h"

#include "AudioFixtures.h"
#include "audio_mixer.h"
#include "CBassPlayer.h"
#include "CPlaylistEntry.h"
#include "CProperty.h"
#include "CRandomize.h"
#include "CScroller.h"
#include "CSplashWindow.h"
#include "CXmlDocument.h"
#include "PlayerFixtures.h"
#include "TestSupport.h"

#include <commdlg.h>
#include <win32_dialog.h>
#include <win32_window.h>

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <thread>

using namespace PlayerFixtures;
using Quendral::Kernal::CXmlDocument;

namespace
{
// The standard skin wrapped in a skin element with a splash image, so sessions started from it
// open the splash window that StartPlaying closes.
std::string StandardConfig()
{
    return CPlayerTree::Config("", "<skin splashimage=\"splash.tga\">" + CPlayerTree::StandardSkin() + "</skin>",
                               CPlayerTree::StandardTunes());
}

// Opens levels elements and closes none, giving a document that is unterminated and nested as deep
// as asked; 200000 levels is far past the 512-level limit the start-up messages report.
std::string Deep(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    return text;
}

// Title of playlist entry i; GetEntry's result is used without a check, so i must be below the
// playlist count.
const char* Title(CPlayerApp* app, unsigned i)
{
    return app->GetPlaylist().GetEntry(i)->GetTitle();
}
}

TEST(CPlayerAppTest, SettingsAreReadByNameIgnoringCase)
{
    struct
    {
        const char* xml;
        int width;
        const char* skinDir;
    } cases[] = {
        {"<c><settings><property name=\"WIDTH\" value=\"800\"/></settings></c>", 800, "skins/stdskin/"},
        {"<c><settings><property name=\"nosuch\" value=\"1\"/><property name=\"skindir\" value=\"a,b/\"/>"
         "</settings></c>",
         640, "a"},
        {"<c><settings><property name=\"width\"/><property value=\"9\"/></settings></c>", 640, "skins/stdskin/"},
        {"<?xml version=\"1.0\"?><c><settings><property name=\"width\" value=\"800\"/></settings></c>", 800,
         "skins/stdskin/"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- mine -->\n<c><settings><property name=\"skindir\" "
         "value=\"s/\"/></settings></c>",
         640, "s/"},
        {"<!-- only a comment -->", 640, "skins/stdskin/"},
        {"<c><SETTINGS><Property Name=\"width\" Value=\"320\"/></SETTINGS><settings><property name=\"width\" "
         "value=\"330\"/></settings></c>",
         330, "skins/stdskin/"},
        {"not a document <<", 640, "skins/stdskin/"},
    };
    // Expected defaults are width 640 and skindir skins/stdskin/; property names match in any
    // case; a property that lacks a name or a value changes nothing; text that does not parse
    // leaves every default; and "a,b/" reads back as "a" at index 0.
    for (const auto& c : cases)
    {
        // A fresh application for each case, so no setting carries over from the case before.
        CPlayerApp* app = new CPlayerApp;
        CXmlDocument* document = ParseXml(c.xml);
        // All three loaders run even on the broken document, and Release is called on it
        // unconditionally, so ParseXml hands back a document for every case here.
        app->LoadSettings(document);
        app->LoadSkin(document);
        app->LoadTunes(document);
        document->Release();
        EXPECT_EQ(app->Property("width")->AsInt(0), c.width) << c.xml;
        // With two settings blocks the expected width is 330, the value in the lower-case block.
        EXPECT_STREQ(app->Property("skindir")->AsString(0), c.skinDir) << c.xml;
        app->Release();
    }
}

TEST(CPlayerAppTest, TunesKeepTheirOwnTextsAndSkipWhatDoesNotLoad)
{
    CPlayerTree tree;
    tree.Enter();
    CPlayerApp* app = new CPlayerApp;
    // No session starts this application, so the playlist is initialised by hand; 0 means success.
    ASSERT_EQ(app->GetPlaylist().Init(), 0);
    CXmlDocument* document = ParseXml(
        "<c><settings><property name=\"albumdir\" value=\"albums/\"/></settings>"
        "<tune file=\"missing.wav\" title=\"Gone\" author=\"x\" length=\"1:00\" info=\"x\"/>"
        "<tune file=\"one.wav\" title=\"A, with comma\" author=\"Me\" length=\"0:30\" info=\"Info, text\"/>"
        "<tune title=\"No file\"/>"
        "<tune file=\"two.wav\"/></c>");
    app->LoadSettings(document);
    app->LoadTunes(document);
    document->Release();
    CPlaylist& playlist = app->GetPlaylist();
    // Only two of the four tunes load: missing.wav has no file on disk and the third has no file
    // attribute.
    ASSERT_EQ(playlist.GetCount(), 2u);
    // Commas inside the title and info survive whole rather than splitting the text.
    EXPECT_STREQ(playlist.GetEntry(0)->GetTitle(), "A, with comma");
    EXPECT_STREQ(playlist.GetEntry(0)->GetInfo(), "Info, text");
    EXPECT_STREQ(playlist.GetEntry(0)->GetLength(), "0:30");
    // two.wav gives no texts, so its entry reports the defaults Untitled, Unknown and Undefined.
    EXPECT_STREQ(playlist.GetEntry(1)->GetTitle(), "Untitled");
    EXPECT_STREQ(playlist.GetEntry(1)->GetAuthor(), "Unknown");
    EXPECT_STREQ(playlist.GetEntry(1)->GetInfo(), "Undefined");
    app->Release();
}

TEST(CPlayerAppTest, StartupFailuresEndWithExitCodeOne)
{
#ifndef QUENDRAL_MUSICDISK
    GTEST_SKIP() << "MusicDisk is not built";
#else
    struct
    {
        const char* name;
        bool config;
        bool cover;
    } cases[] = {{"no config.xml", false, true}, {"no album cover", true, false}};
    for (const auto& c : cases)
    {
        CPlayerTree tree;
        // Without WriteStandardConfig the tree has no config.xml, which is the first failing case.
        if (c.config)
            tree.WriteStandardConfig();
        if (!c.cover)
            remove(tree.Path("skins/stdskin/album_cover.jpg").c_str());
        // Unseen: on the display the reason would wait in a message box for a person.
        std::string command = "cd '" + tree.Dir() +
                              "' && SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout 60 '" +
                              QUENDRAL_MUSICDISK + "' > /dev/null 2>&1";
        // system returns a wait status; timeout would give 124 if the player hung, and an
        // AddressSanitizer report would give 99 through ASAN_OPTIONS, so only exit code 1 shows
        // the intended start-up failure.
        int status = system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.name;
    }
#endif
}

TEST(CPlayerAppTest, WindowHasTheSkinsSizeAndShapeAndTheSplashClosesWhenPlayStarts)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig(), false), 0);
    CPlayerApp* app = session.App();
    HWND window = session.Window();
    RECT client = {};
    GetClientRect(window, &client);
    // The client area equals the skin's window image, Width by Height.
    EXPECT_EQ(client.right, Width);
    EXPECT_EQ(client.bottom, Height);

    // An empty region that GetWindowRgn fills with the window's shape.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, region), ERROR);
    // The top corners are cut: (1, 1) and the point two pixels in from the right just above
    // CornerCut lie outside, while the centre and the left edge at CornerCut lie inside.
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, Width - 2, CornerCut - 1));
    EXPECT_TRUE(PtInRegion(region, Width / 2, Height / 2));
    EXPECT_TRUE(PtInRegion(region, 1, CornerCut));
    DeleteObject(region);

    // Before StartPlaying a splash window exists with its own class name, 64 pixels wide and
    // centred across the screen.
    ASSERT_NE(app->GetSplashWindow(), nullptr);
    char className[64] = {};
    GetClassNameA(app->GetSplashWindow()->GetWindow(), className, sizeof(className));
    EXPECT_STREQ(className, "SKORVEL.SPLASH");
    EXPECT_EQ(WindowsTitled("Skorvel Plonkivar"), 1);
    RECT splash = {};
    GetWindowRect(app->GetSplashWindow()->GetWindow(), &splash);
    EXPECT_EQ(splash.right - splash.left, 64);
    // For a 1024-pixel-wide screen the left edge is (1024 - 64) / 2 = 480.
    EXPECT_EQ(splash.left, (GetSystemMetrics(SM_CXSCREEN) - 64) / 2);

    // After StartPlaying the splash window is gone, the hardware cursor is on, the scroller runs
    // at speed 60, and it shows the first tune's info.
    app->StartPlaying();
    EXPECT_EQ(app->GetSplashWindow(), nullptr);
    EXPECT_EQ(WindowsTitled("Skorvel Plonkivar"), 0);
    EXPECT_TRUE(app->HasHardwareCursor());
    EXPECT_EQ(app->GetScroller()->GetSpeed(), 60.0f);
    EXPECT_STREQ(app->GetScrollerText(), "one info");
}

TEST(CPlayerAppTest, SecondSplashImageReplacesTheFirstWindow)
{
    CPlayerSession session;
    std::string skin = CPlayerTree::StandardSkin();
    ASSERT_EQ(session.Start(CPlayerTree::Config("", "<skin splashimage=\"splash.tga\">" + skin +
                                                        "</skin><skin splashimage=\"splash.tga\">" + skin + "</skin>",
                                                CPlayerTree::StandardTunes()),
                            false),
              0);
    // Two skin elements, each with a splash image, still leave a single titled splash window, and
    // a skin is loaded.
    EXPECT_EQ(WindowsTitled("Skorvel Plonkivar"), 1);
    EXPECT_NE(session.App()->GetSkin(), nullptr);
}

TEST(CPlayerAppTest, KeysRunTheirActions)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    CPlayerApp* app = session.App();
    HWND window = session.Window();
    struct
    {
        int scancode;
        int sym;
        unsigned index;
        float volume;
        bool songInfo;
        bool scroller;
        bool effects;
    } steps[] = {
        {SDL_SCANCODE_N, SDLK_n, 1, 1.0f, true, true, true},
        {SDL_SCANCODE_N, SDLK_n, 2, 1.0f, true, true, true},
        {SDL_SCANCODE_N, SDLK_n, 0, 1.0f, true, true, true},
        {SDL_SCANCODE_B, SDLK_b, 2, 1.0f, true, true, true},
        {SDL_SCANCODE_UP, SDLK_UP, 2, 1.0f, true, true, true},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 2, 0.98f, true, true, true},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 2, 0.98f, true, true, true},
        {SDL_SCANCODE_I, SDLK_i, 2, 0.98f, false, true, true},
        {SDL_SCANCODE_S, SDLK_s, 2, 0.98f, false, false, true},
        {SDL_SCANCODE_E, SDLK_e, 2, 0.98f, false, false, false},
        {SDL_SCANCODE_X, SDLK_x, 2, 0.98f, false, false, false},
    };
    // Each row is the state after one key and two frames. N steps forward and wraps from 2 to 0,
    // and B steps back from 0 to 2. UP at full volume stays at 1.0 and DOWN lowers it by one step
    // to 0.98. Keypad 8 leaves it there. I, S and E turn off song info, the scroller and the
    // effects in turn, and X changes none of these.
    for (const auto& step : steps)
    {
        PushKey(window, step.scancode, step.sym);
        // Two frames are enough for the pushed key to be pumped and its action run.
        RunFrames(app, 2);
        EXPECT_EQ(app->GetCurrentIndex(), step.index) << "key " << step.scancode;
        EXPECT_FLOAT_EQ(app->GetVolume(), step.volume) << "key " << step.scancode;
        EXPECT_EQ(app->GetSongInfoOn(), step.songInfo) << "key " << step.scancode;
        EXPECT_EQ(app->GetScrollerOn(), step.scroller) << "key " << step.scancode;
        EXPECT_EQ(app->GetEffectsOn(), step.effects) << "key " << step.scancode;
    }
    // The last N, then B, leave index 2, the third tune, so the scroller shows its info.
    EXPECT_STREQ(app->GetScrollerText(), "three info");

    // Two F1 presses leave a single credits item, as a second request adds nothing while one is
    // showing.
    PushKey(window, SDL_SCANCODE_F1, SDLK_F1);
    PushKey(window, SDL_SCANCODE_F1, SDLK_F1);
    RunFrames(app, 2);
    EXPECT_EQ(app->GetCreditsTimeline().GetCount(), 1u);
    EXPECT_FALSE(app->IsQuitting());
    // Escape sets quitting within a single frame.
    PushKey(window, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    RunFrames(app, 1);
    EXPECT_TRUE(app->IsQuitting());
}

TEST(CPlayerAppTest, ClosingTheWindowEndsThePlayerLikeQuit)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event must name the SDL window behind the player's HWND so that the application takes
    // the close as its own.
    event.window.windowID = SDL_GetWindowID(Win32Window_GetSDLWindow(session.Window()));
    SDL_PushEvent(&event);
    RunFrames(session.App(), 3);
    EXPECT_TRUE(session.App()->IsQuitting());
    // The main loop ends after its frame; the window goes with the application.
    session.App()->Run();
    EXPECT_TRUE(IsWindow(session.Window()));
}

TEST(CPlayerAppTest, PlaylistMovesWrapAndVolumeStepsStayInSinglePrecision)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    CPlayerApp* app = session.App();
    // From index 0, PREV wraps to the last of three entries and NEXT wraps back to 0.
    app->ExecuteAction(PREV);
    EXPECT_EQ(app->GetCurrentIndex(), 2u);
    app->ExecuteAction(NEXT);
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
    for (int i = 0; i < 20; ++i)
    {
        app->ExecuteAction(RANDOMPLAY);
        ASSERT_LT(app->GetCurrentIndex(), 3u);
        // Each random pick also loads that entry's info into the scroller.
        EXPECT_STREQ(app->GetScrollerText(), app->GetPlaylist().GetEntry(app->GetCurrentIndex())->GetInfo());
    }

    // Starting from 0, fifty VOLUMEUP steps of 0.02 stay below 1.0 in float, and the fifty-first
    // clamps to exactly 1.0 instead of overshooting.
    app->SetVolume(0.0f);
    for (int i = 0; i < 50; ++i)
        app->ExecuteAction(VOLUMEUP);
    EXPECT_LT(app->GetVolume(), 1.0f);
    app->ExecuteAction(VOLUMEUP);
    EXPECT_EQ(app->GetVolume(), 1.0f);
    for (int i = 0; i < 51; ++i)
        app->ExecuteAction(VOLUMEDOWN);
    // Fifty-one steps down from 1.0 land exactly on 0 without going negative.
    EXPECT_EQ(app->GetVolume(), 0.0f);
    app->SetVolume(0.01f);
    // A step down from 0.01, less than a whole step, clamps at 0.
    app->ExecuteAction(VOLUMEDOWN);
    EXPECT_EQ(app->GetVolume(), 0.0f);

    // INFO shows one credits overlay at a time, and again once it has ended.
    app->ExecuteAction(INFO);
    app->ExecuteAction(INFO);
    EXPECT_EQ(app->GetCreditsTimeline().GetCount(), 1u);
    // Six seconds after its start the credits item has ended, which matches the credits alpha of 0
    // at 6.0 in the overlay tests; INFO then shows exactly one item again.
    app->GetCreditsTimeline().Update(app->GetCreditsTimeline().GetItem(0)->start + 6.0f, 0.0f);
    app->ExecuteAction(INFO);
    EXPECT_EQ(app->GetCreditsTimeline().GetCount(), 1u);
}

TEST(CPlayerAppTest, RandomPlayPicksEveryEntryEvenly)
{
    // Chi-square bounds at p = 0.001 for 2 and 6 degrees of freedom.
    const struct
    {
        int entries;
        double bound;
    } cases[] = {{3, 13.82}, {7, 22.46}};
    // 4200 divides evenly: 1400 expected per entry for 3 entries and 600 for 7.
    const int draws = 4200;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.entries);
        std::string tunes;
        for (int i = 0; i < c.entries; ++i)
            tunes += "<tune file=\"one.wav\" title=\"t" + std::to_string(i) + "\" length=\"Unknown\"/>";
        CPlayerSession session;
        ASSERT_EQ(session.Start(CPlayerTree::Config("", "", tunes)), 0);
        CPlayerApp* app = session.App();
        ASSERT_EQ(app->GetPlaylist().GetCount(), static_cast<unsigned>(c.entries));
        // Seeding for each case makes the draws repeatable, so the statistical checks give the
        // same verdict on every run.
        Quendral::Kernal::CRandomize::Seed(20261215u + static_cast<unsigned>(c.entries));
        std::vector<int> counts(c.entries, 0);
        int repeats = 0;
        unsigned last = app->GetCurrentIndex();
        for (int i = 0; i < draws; ++i)
        {
            app->ExecuteAction(RANDOMPLAY);
            unsigned index = app->GetCurrentIndex();
            ASSERT_LT(index, static_cast<unsigned>(c.entries));
            ++counts[index];
            // A repeat is a pick equal to the one before it; the first draw is compared with the
            // index the session started on.
            repeats += index == last;
            last = index;
        }
        // With 3 entries the expected count is 1400; counts of 1450, 1380 and 1370 give (2500 +
        // 400 + 900) / 1400 ≈ 2.71, well under 13.82.
        double expected = static_cast<double>(draws) / c.entries, chi = 0.0;
        for (int n : counts)
            chi += (n - expected) * (n - expected) / expected;
        EXPECT_LT(chi, c.bound) << "counts from the first entry: " << ::testing::PrintToString(counts);
        // Consecutive picks are independent: the same entry again about one time in n.
        EXPECT_NEAR(static_cast<double>(repeats) / draws, 1.0 / c.entries, 0.03);
    }
}

TEST(CPlayerAppTest, FrameScheduleSleepsWhatTheFrameLeftOfItsPeriod)
{
    // A 50 Hz display (20 ms frames) on a clock that the test moves.
    const double period = 0.020;
    // The time the next frame is due. ScheduleFrame keeps it from call to call, so each step
    // depends on the ones before.
    double next = 100.0;
    struct
    {
        double frameMs; // time the frame took since the last wait ended
        unsigned wait;
    } steps[] = {
        {0.0, 20},  {0.0, 20},  {5.0, 15},  {19.6, 0}, // under half a millisecond left: no sleep
        {20.0, 0},  {25.0, 0},  {10.0, 5},             // behind by less than a period: on schedule
        {60.0, 0},  {0.0, 20},  {12.0, 8},             // behind by more: the schedule starts again
        {500.0, 0}, {1.0, 19},
    };
    // The test's own clock, starting on the first due time.
    double now = 100.0;
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        SCOPED_TRACE(i);
        now += steps[i].frameMs / 1000.0;
        // A trace of the rows. Row 0 returns 20 because the next frame is due 20 ms ahead. Row 3
        // leaves 0.4 ms unslept, and row 4 also ends 0.4 ms before its slot. The 25 ms frame then
        // ends 4.6 ms late but keeps its slot, so the 10 ms frame after it is 5.4 ms early and
        // waits 5. The 60 ms frame is 34.6 ms late, more than one period, so the next 0 ms frame
        // waits a full 20.
        unsigned wait = CPlayerApp::ScheduleFrame(now, period, next);
        EXPECT_EQ(wait, steps[i].wait);
        // The clock moves by the returned wait as if the sleep were exact.
        now += wait / 1000.0;
    }
}

TEST(CPlayerAppTest, MainLoopKeepsToTheDisplaysRefreshAndSleepsMeanwhile)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    CPlayerApp* app = session.App();
    auto wallMs = [] {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
    };
    auto threadCpuMs = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
    };
    // How often this thread has given up the processor of its own accord: each time it blocked.
    auto blocked = [] {
        rusage usage;
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };
    // A first call settles the schedule, so the timed calls below measure only steady frames.
    app->WaitForNextFrame();
    // Frames that take no time are spaced a refresh period apart (at most 75 Hz under Xvfb),
    // not by a fixed pause, and the waiting is sleeping, which costs no CPU.
    double wall = wallMs(), cpu = threadCpuMs();
    long sleeps = blocked();
    for (int i = 0; i < 10; ++i)
        app->WaitForNextFrame();
    double waited = wallMs() - wall;
    // Ten frames at the fastest 75 Hz take about 133 ms; 5 ms of slack gives a floor near 128 ms.
    EXPECT_GE(waited, 10 * 1000.0 / 75.0 - 5.0);
    // At least one voluntary context switch shows that the wait blocked rather than spun.
    EXPECT_GT(blocked() - sleeps, 0);
    // Thread CPU time under a quarter of the wall time rules out busy-waiting.
    EXPECT_LT(threadCpuMs() - cpu, waited / 4);

    // A frame that took longer than the period is followed at once: the wait does not block.
    Sleep(60);
    sleeps = blocked();
    app->WaitForNextFrame();
    // No voluntary switch: the late frame returned without sleeping.
    EXPECT_EQ(blocked() - sleeps, 0);
}

TEST(CPlayerAppTest, TuneEndFollowsLoopRandomAndNext)
{
    // Lengths written as unknown in any case, as unreadable text or left empty never end a tune,
    // and 5:00 has not passed after 1.1 s. A 0:01 length has passed, so the tune moves on as NEXT
    // would, with 2 wrapping to 0. Loop keeps the same index even with random on, and random alone
    // may land on any entry.
    struct
    {
        const char* length;
        bool loop;
        bool random;
        unsigned from;
        int expected; // -1: any valid index
        bool ends;
    } cases[] = {
        {"uNkNoWn", false, false, 0, 0, false}, {"garbage", false, false, 0, 0, false},
        {"", false, false, 0, 0, false},        {"5:00", false, false, 0, 0, false},
        {"0:01", false, false, 0, 1, true},     {"0:01", false, false, 1, 2, true},
        {"0:01", false, false, 2, 0, true},     {"0:00", true, false, 1, 1, true},
        {"0:00", true, true, 1, 1, true},       {"0:01", true, false, 2, 2, true},
        {"0:00", false, true, 1, -1, true},
    };
    // The mixer runs only when a test renders: a tune without a length plays no sound, so it
    // cannot reach the end of its sound however long a case takes on a busy machine.
    struct ManualMixing
    {
        ManualMixing()
        {
            // The destructor switches manual mixing off again even when an assertion leaves the
            // test early.
            AudioMixer::SetManual(true);
        }
        ~ManualMixing()
        {
            AudioMixer::SetManual(false);
        }
    } manual;
    // Each case's song timer has run for more than a second: a tune that ends restarts it, so
    // it then reads well under a second, and one that goes on leaves it running. A frame drawn
    // inside the message pump (an expose under load) checks the end too, so a tune that moves on
    // is one that cannot end again at once; "0:00" is seen where any number of ends gives one result.
    Quendral::Kernal::CTimer oldTimer;
    // One timer started 1.1 s before the cases is copied into each session, so every case begins
    // past a second of play.
    oldTimer.Start();
    Sleep(1100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.length) + (c.loop ? " loop" : "") + (c.random ? " random" : ""));
        CPlayerSession session;
        ASSERT_EQ(session.Start(StandardConfig()), 0);
        CPlayerApp* app = session.App();
        // Settle the first paints: a frame drawn inside the message pump also ends tunes.
        RunFrames(app, 5);
        // The length is set on all three entries, so the entry the tune moves to has the same
        // length as the one it left.
        for (unsigned i = 0; i < 3; ++i)
            app->GetPlaylist().GetEntry(i)->SetLength(c.length);
        app->SetCurrentIndex(c.from);
        if (c.loop)
            app->ExecuteAction(TOGGLELOOP);
        if (c.random)
            app->ExecuteAction(TOGGLERANDOMPLAY);
        app->GetSongTimer() = oldTimer;
        // A single frame runs the end check once.
        app->RenderFrame();
        if (c.expected < 0)
            EXPECT_LT(app->GetCurrentIndex(), 3u);
        else
            EXPECT_EQ(app->GetCurrentIndex(), static_cast<unsigned>(c.expected));
        if (c.ends)
            EXPECT_LT(app->GetSongTimer().GetTime(), 0.5);
        else
            EXPECT_GE(app->GetSongTimer().GetTime(), 1.0);
    }
}

TEST(CPlayerAppTest, PauseHoldsPastTheTunesLength)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    CPlayerApp* app = session.App();
    RunFrames(app, 2);
    // The first tune has run its length at once: only the pause keeps it on. The next one never
    // ends, so a frame drawn inside the message pump cannot move past it.
    app->GetPlaylist().GetEntry(0)->SetLength("0:00");
    for (unsigned i = 1; i < 3; ++i)
        app->GetPlaylist().GetEntry(i)->SetLength("59:00");
    app->ExecuteAction(PAUSE);
    ASSERT_TRUE(app->IsPaused());
    // The time at the pause, for comparison after frames: a paused timer must not advance.
    double pausedAt = app->GetSongTimer().GetTime();
    RunFrames(app, 5);
    // The paused player stays on its tune with the output held, and its play time stands still.
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
    // m_Paused belongs to CBassPlayer as a whole, so it tells whether the audio output is held.
    EXPECT_TRUE(CBassPlayer::m_Paused);
    EXPECT_FALSE(app->GetSongTimer().IsRunning());
    EXPECT_EQ(app->GetSongTimer().GetTime(), pausedAt);

    // Resumed, the tune goes on from where it was and ends as its length says.
    app->ExecuteAction(PAUSE);
    EXPECT_FALSE(app->IsPaused());
    // With the pause lifted, one frame is enough for the 0:00 tune to end and move to entry 1,
    // which its 59:00 length then holds.
    app->RenderFrame();
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    EXPECT_FALSE(CBassPlayer::m_Paused);

    // Playing another tune while paused plays it, and the pause is over.
    for (unsigned i = 0; i < 3; ++i)
        app->GetPlaylist().GetEntry(i)->SetLength("59:00");
    app->ExecuteAction(PAUSE);
    // NEXT while paused plays the next tune, ends the pause and starts the song timer again.
    app->ExecuteAction(NEXT);
    EXPECT_FALSE(app->IsPaused());
    EXPECT_TRUE(app->GetSongTimer().IsRunning());
    EXPECT_FALSE(CBassPlayer::m_Paused);
    RunFrames(app, 2);
    // After entry 1, NEXT lands on entry 2.
    EXPECT_EQ(app->GetCurrentIndex(), 2u);
}

namespace
{
std::string g_Chosen;
// A copy of the last OPENFILENAMEA the player passed in, for checking its flags, buffer size and
// title.
OPENFILENAMEA g_Seen;
std::string g_SeenFile;

BOOL ChooseFile(OPENFILENAMEA* ofn)
{
    // The path already in the buffer is read before it is overwritten, which shows what the dialog
    // would open with.
    g_Seen = *ofn;
    g_SeenFile = ofn->lpstrFile ? ofn->lpstrFile : "";
    if (g_Chosen.empty())
        return FALSE;
    // Copies at most nMaxFile - 1 characters, so the last byte of the player's buffer is not
    // written.
    strncpy(ofn->lpstrFile, g_Chosen.c_str(), ofn->nMaxFile - 1);
    return TRUE;
}
}

TEST(CPlayerAppTest, OpenFileAddsTheChosenTuneAndPlaysIt)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    CPlayerApp* app = session.App();
    // The previous hook is kept so it can be put back at the end of the test.
    Win32OpenFileHook previous = Win32Dialog_SetOpenFileHook(ChooseFile);

    // On Cancel the playlist, the index and the main timer stay as they were, and the parameters
    // carry must-exist, a 512-byte buffer and the dialog title.
    g_Chosen.clear();
    app->ExecuteAction(OPENFILE);
    EXPECT_EQ(app->GetPlaylist().GetCount(), 3u);
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
    EXPECT_TRUE(app->GetMainTimer().IsRunning());
    EXPECT_EQ(g_Seen.Flags & OFN_FILEMUSTEXIST, static_cast<DWORD>(OFN_FILEMUSTEXIST));
    EXPECT_EQ(g_Seen.nMaxFile, 512u);
    EXPECT_STREQ(g_Seen.lpstrTitle, "Add music to playlist");

    g_Chosen = session.Tree().Path("albums/two.wav");
    app->ExecuteAction(OPENFILE);
    // The chosen file is appended as entry 3 and played at once; with no texts of its own it is
    // titled Untitled.
    ASSERT_EQ(app->GetPlaylist().GetCount(), 4u);
    EXPECT_EQ(app->GetCurrentIndex(), 3u);
    EXPECT_STREQ(app->GetScrollerText(), "Skorvel Plonkivar - ");
    EXPECT_STREQ(Title(app, 3), "Untitled");

    g_Chosen = session.Tree().Path("albums/missing.wav");
    // A path that does not exist is refused: the count stays 4 and the index 3.
    app->ExecuteAction(OPENFILE);
    EXPECT_EQ(app->GetPlaylist().GetCount(), 4u);
    EXPECT_EQ(app->GetCurrentIndex(), 3u);
    // The dialog opens with the last chosen path.
    EXPECT_EQ(g_SeenFile, session.Tree().Path("albums/two.wav"));
    Win32Dialog_SetOpenFileHook(previous);
}

TEST(CPlayerAppTest, HostileConfigurationsDoNotStopThePlayer)
{
    const std::string skin = CPlayerTree::StandardSkin();
    const std::string tunes = CPlayerTree::StandardTunes();
    struct
    {
        const char* name;
        std::string config;
    } cases[] = {
        {"no tunes", CPlayerTree::Config("", "<skin>" + skin + "</skin>", "")},
        {"only missing tunes", CPlayerTree::Config("", "<skin>" + skin + "</skin>", "<tune file=\"x.wav\"/>")},
        {"declaration first", "<?xml version=\"1.0\"?>" + CPlayerTree::Config("", "<skin>" + skin + "</skin>", tunes)},
        {"nothing parses", "<<< not xml"},
        {"no skin", CPlayerTree::Config("", "", tunes)},
        {"skin without font", CPlayerTree::Config("", "<skin><window image=\"window.tga\"/></skin>", tunes)},
        {"attributes missing",
         CPlayerTree::Config("<property/><property name=\"width\"/>",
                             "<skin splashimage=\"nosuch.tga\"><font/><font file=\"font.tga\"><char/><char ascii=\"65\"/>"
                             "</font><cursor/><buttonctrl hoover=\"next.tga\"/><buttonctrl/><volumectrl/>"
                             "<volumectrl image=\"volume.tga\"/><infopanel/><songinfo/><scroller/><window/>"
                             "<region/><region image=\"nosuch.tga\"/></skin>",
                             "<tune/><tune file=\"one.wav\"/>")},
        {"font codes out of range",
         CPlayerTree::Config("",
                             "<skin><font file=\"font.tga\" charspace=\"1\"><char ascii=\"300\" value=\"0,8\"/>"
                             "<char ascii=\"-7\" value=\"0,8\"/><char ascii=\"255\" value=\"0,8\"/></font></skin>",
                             "<tune file=\"one.wav\" title=\"\xE9\xFF\x80\" author=\"\xC3\xA9\" length=\"Unknown\" "
                             "info=\"\xFE\xFF\"/>")},
        {"slot counts",
         CPlayerTree::Config("", "<skin>" + skin + "<scroller numchars=\"-3\"/></skin><skin>" + skin +
                                     "<scroller numchars=\"1\"/></skin>",
                             tunes)},
        {"huge slot count",
         CPlayerTree::Config("", "<skin>" + skin + "<scroller numchars=\"2000000000\"/></skin>", tunes)},
        {"unreadable lengths",
         CPlayerTree::Config("", "<skin>" + skin + "</skin>",
                             "<tune file=\"one.wav\" length=\":\"/><tune file=\"two.wav\" length=\"-1:x\"/>")},
    };
    // The cases include scroller numchars of -3, 1 and two billion, font codes outside 0 to 255,
    // high-byte texts in tune fields, missing attributes everywhere and lengths that do not parse;
    // each must start, survive the actions and a click, and not quit.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPlayerSession session;
        // Every case must still start; 0 means success.
        ASSERT_EQ(session.Start(c.config), 0);
        CPlayerApp* app = session.App();
        // A fixed run of actions, with PAUSE twice to enter and leave the pause, ending with PLAY.
        const EAction actions[] = {PLAY, NEXT, PREV, RANDOMPLAY, PAUSE, PAUSE, STOP, INFO, VOLUMEDOWN, PLAY};
        for (EAction action : actions)
            app->ExecuteAction(action);
        RunFrames(app, 2);
        // A button where the standard skin has one, else a press that drags the window.
        Click(app, session.Window(), NextX + 5, NextY + 5);
        EXPECT_FALSE(app->IsQuitting());
    }
}

TEST(CPlayerAppTest, TunesThatAreFifosAreToldAndLeftWithoutWaiting)
{
    // A FIFO in the tune list at start-up is left out with its reason.
    {
        CPlayerSession session;
        // The FIFO is made before Start, so the tune list names it at start-up.
        TestSupport::CFifo fifo(session.Tree().Path("albums/pipe.wav"));
        ASSERT_TRUE(fifo.Made());
        ::testing::internal::CaptureStderr();
        long started = session.Start(CPlayerTree::Config(
            "", "<skin>" + CPlayerTree::StandardSkin() + "</skin>",
            "<tune file=\"pipe.wav\" title=\"Pipe\" length=\"59:00\"/>" + CPlayerTree::StandardTunes()));
        std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(started, 0);
        // Opening a FIFO for reading blocks until a writer appears, so WasOpened staying false
        // shows the file type was checked without opening it.
        EXPECT_FALSE(fifo.WasOpened());
        EXPECT_NE(told.find("albums/pipe.wav: the tune could not be opened: the file cannot be read: it is not a "
                            "regular file (a pipe, socket or device)"),
                  std::string::npos)
            << told;
        ASSERT_EQ(session.App()->GetPlaylist().GetCount(), 3u);
        // The FIFO's tune is left out, so entry 0 is the first standard tune.
        EXPECT_STREQ(Title(session.App(), 0), "First, tone");
    }
    // A tune replaced by a FIFO while the player runs: the switch to it tells why it does not
    // play and moves on, and Esc still ends the player.
    {
        CPlayerSession session;
        ASSERT_EQ(session.Start(StandardConfig()), 0);
        CPlayerApp* app = session.App();
        RunFrames(app, 2);
        // two.wav, the second tune, is swapped for a FIFO after start-up.
        ASSERT_EQ(remove(session.Tree().Path("albums/two.wav").c_str()), 0);
        TestSupport::CFifo fifo(session.Tree().Path("albums/two.wav"));
        ASSERT_TRUE(fifo.Made());
        ::testing::internal::CaptureStderr();
        // From index 0, N tries entry 1, reports why it cannot play and moves on to entry 2.
        PushKey(session.Window(), SDL_SCANCODE_N, SDLK_n);
        RunFrames(app, 3);
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fifo.WasOpened());
        EXPECT_NE(told.find("albums/two.wav: the tune cannot be played: the file cannot be read: it is not a "
                            "regular file (a pipe, socket or device); the player moves on"),
                  std::string::npos)
            << told;
        EXPECT_EQ(app->GetCurrentIndex(), 2u);
        EXPECT_FALSE(app->IsQuitting());
        PushKey(session.Window(), SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        RunFrames(app, 1);
        EXPECT_TRUE(app->IsQuitting());
    }
}

TEST(CPlayerAppTest, StartupProblemsAreToldOnStandardError)
{
    const std::string config = StandardConfig();
    const struct
    {
        const char* name;
        std::string config;
        std::vector<std::string> told;
    } cases[] = {
        {"plain text", "just some words", {"config.xml: Not an XML document.", "config.xml: no tune could be opened"}},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {"config.xml: Not an XML document."}},
        {"nested too deep", "<config>\n" + Deep(200000),
         {"config.xml: line 2: Elements nested deeper than 512 levels.", "config.xml: no tune could be opened"}},
        {"no element", "<!-- nothing but a note -->", {"config.xml: no element holds the settings"}},
        {"folders that do not exist",
         CPlayerTree::Config("<property name=\"skindir\" value=\"nosuch/skin/\"/>"
                             "<property name=\"albumdir\" value=\"gone/\"/>",
                             "<skin>" + CPlayerTree::StandardSkin() + "</skin>", CPlayerTree::StandardTunes()),
         {"config.xml: the skin folder \"nosuch/skin/\" (skindir) does not exist",
          "config.xml: the album folder \"gone/\" (albumdir) does not exist",
          "nosuch/skin/window.tga: the skin image is missing or cannot be decoded"}},
        {"skin images missing or broken",
         CPlayerTree::Config("",
                             "<skin splashimage=\"nosplash.tga\"><window image=\"broken.tga\"/>"
                             "<region image=\"noregion.tga\"/><buttonctrl action=\"NEXT\" pos=\"1,1\" "
                             "hoover=\"nobutton.tga\"/><volumectrl pos=\"1,1\" image=\"novolume.tga\"/>"
                             "<font file=\"nofont.tga\" charspace=\"1\"/><cursor image=\"nocursor.tga\"/>"
                             "<infopanel image=\"nopanel.tga\"/></skin>",
                             CPlayerTree::StandardTunes()),
         {"skins/stdskin/nosplash.tga: the skin image", "skins/stdskin/broken.tga: the skin image",
          "skins/stdskin/noregion.tga: the skin image", "skins/stdskin/nobutton.tga: the skin image",
          "skins/stdskin/novolume.tga: the skin image", "skins/stdskin/nofont.tga: the skin image",
          "skins/stdskin/nocursor.tga: the skin image", "skins/stdskin/nopanel.tga: the skin image"}},
        {"cut in half", config.substr(0, config.size() / 2), {"config.xml: line 1: "}},
        {"empty", "", {"config.xml: Error document empty."}},
        {"every tune missing",
         CPlayerTree::Config("", "<skin>" + CPlayerTree::StandardSkin() + "</skin>",
                             "<tune file=\"nosuch.wav\"/><tune file=\"gone.ogg\"/>"),
         {"albums/nosuch.wav: the tune could not be opened", "albums/gone.ogg: the tune could not be opened",
          "config.xml: no tune could be opened"}},
        {"one tune missing",
         CPlayerTree::Config("", "", CPlayerTree::StandardTunes() + "<tune file=\"nosuch.wav\"/>"),
         {"albums/nosuch.wav: the tune could not be opened"}},
        {"albumdir without its closing separator",
         CPlayerTree::Config("<property name=\"albumdir\" value=\"albums\"/>",
                             "<skin>" + CPlayerTree::StandardSkin() + "</skin>", CPlayerTree::StandardTunes()),
         {"albumsone.wav: the tune could not be opened", "albumsthree.wav: the tune could not be opened",
          "config.xml: the albumdir \"albums\" is a folder but lacks its closing \"/\": the text goes directly in "
          "front of each file name, so \"one.wav\" was looked for as \"albumsone.wav\"; write \"albums/\"",
          "config.xml: no tune could be opened"}},
        {"attributes no tune or property knows, beside the ones they need",
         CPlayerTree::Config("\n<property name=\"title\" valeu=\"Mine\"/>"
                             "\n<property name=\"title\" value=\"Mine\" colour=\"red\" size=\"2\"/>",
                             "<skin>" + CPlayerTree::StandardSkin() + "</skin>",
                             "\n<tune file=\"one.wav\" titel=\"Tone\" autor=\"Me\" lenght=\"0:05\"/>" +
                                 CPlayerTree::StandardTunes()),
         {"config.xml: line 2: the property has no \"value\" attribute (not known: \"valeu\"); the property is left "
          "out",
          "config.xml: line 3: the property has attributes no property knows: \"colour\", \"size\" (it knows name "
          "and value); they are ignored",
          "config.xml: line 4: the tune has attributes no tune knows: \"titel\", \"autor\", \"lenght\" (it knows "
          "file, title, author, length and info); they are ignored"}},
        {"a setting and a tune attribute misspelt",
         CPlayerTree::Config("\n<property name=\"skindri\" value=\"skins/stdskin/\"/>",
                             "<skin>" + CPlayerTree::StandardSkin() + "</skin>",
                             CPlayerTree::StandardTunes() + "\n\n<tune flie=\"one.wav\" title=\"Typo\" Info=\"i\"/>"
                                                            "<tune/>"),
         {"config.xml: line 2: no setting is named \"skindri\"",
          "config.xml: line 4: the tune has no \"file\" attribute (not known: \"flie\"); the tune is left out",
          "config.xml: line 4: the tune has no \"file\" attribute; the tune is left out"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPlayerSession session;
        // broken.tga is written for every case, so the skin case that names it meets a file that
        // exists but does not decode.
        const char garbage[] = "not an image at all, only words";
        FILE* broken = fopen(session.Tree().Path("skins/stdskin/broken.tga").c_str(), "wb");
        ASSERT_NE(broken, nullptr);
        fwrite(garbage, 1, sizeof(garbage), broken);
        fclose(broken);
        ::testing::internal::CaptureStderr();
        long started = session.Start(c.config);
        std::string told = ::testing::internal::GetCapturedStderr();
        // The player still starts and draws, as without the messages.
        ASSERT_EQ(started, 0);
        RunFrames(session.App(), 2);
        for (const std::string& line : c.told)
            EXPECT_NE(told.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << told;
        // One missing tune among good ones is no total failure, and albums/ keeps its separator,
        // so neither message may appear.
        if (std::string(c.name) == "one tune missing")
        {
            EXPECT_EQ(told.find("no tune could be opened"), std::string::npos) << told;
            EXPECT_EQ(told.find("lacks its closing"), std::string::npos) << told;
        }
        // The separator is told once, however many tunes it cost.
        if (std::string(c.name) == "albumdir without its closing separator")
        {
            // Searching again from one past the first hit must find nothing.
            EXPECT_EQ(told.find("lacks its closing", told.find("lacks its closing") + 1), std::string::npos) << told;
        }
        // The tune with unknown attributes still plays, with the texts it gave in known names.
        if (std::string(c.name).find("attributes no tune") == 0)
        {
            // Four tunes load: the one with misspelt attributes is kept, with the default title
            // since its title attribute was misspelt.
            EXPECT_EQ(session.App()->GetPlaylist().GetCount(), 4u);
            EXPECT_STREQ(Title(session.App(), 0), "Untitled");
        }
        // Each line is told once, and what is told does not stop the rest from loading.
        if (std::string(c.name) == "a setting and a tune attribute misspelt")
        {
            // The misspelt setting is told once; the tune with flie and the empty tune are left
            // out, leaving the three standard tunes.
            EXPECT_EQ(told.find("skindri", told.find("skindri") + 1), std::string::npos) << told;
            EXPECT_EQ(session.App()->GetPlaylist().GetCount(), 3u);
        }
    }
    // A configuration that loads tells nothing of its own (the audio driver may speak), also
    // when it begins as editors write it, with a declaration and a comment.
    for (const std::string& text :
         {config, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- my player -->\n" + config + "\n"})
    {
        CPlayerSession session;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(session.Start(text), 0);
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.find("config.xml"), std::string::npos) << told;
        EXPECT_EQ(told.find("could not be opened"), std::string::npos) << told;
        // Not even the word skin may appear, which rules out every skin-image message.
        EXPECT_EQ(told.find("skin"), std::string::npos) << told;
        EXPECT_EQ(session.App()->GetPlaylist().GetCount(), 3u);
        ASSERT_NE(session.App()->GetSkin(), nullptr);
        RECT client;
        GetClientRect(session.Window(), &client);
        // The window takes the skin's width when the configuration sets none.
        EXPECT_EQ(client.right, Width);
    }
}

TEST(CPlayerAppTest, WindowOfAnotherSizeThanTheSkinIsToldWithWhatThePlayerDoes)
{
    const struct
    {
        int width, height;
        bool told;
    } cases[] = {{Width * 2, Height * 2, true}, {Width, Height + 1, true}, {Width, Height, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CPlayerSession session;
        ::testing::internal::CaptureStderr();
        long started = session.Start(
            CPlayerTree::Config("<property name=\"width\" value=\"" + std::to_string(c.width) +
                                    "\"/><property name=\"height\" value=\"" + std::to_string(c.height) + "\"/>",
                                "<skin>" + CPlayerTree::StandardSkin() + "</skin>", CPlayerTree::StandardTunes()));
        std::string told = ::testing::internal::GetCapturedStderr();
        // The player starts with the window asked for all the same.
        ASSERT_EQ(started, 0);
        RECT client;
        GetClientRect(session.Window(), &client);
        // The window gets the width the configuration asks for, not the skin's.
        EXPECT_EQ(client.right, c.width);
        // The whole message, newline included, must match, with the suggested width and height
        // taken from the skin.
        std::string expected = "config.xml: the window is " + std::to_string(c.width) + " x " +
                               std::to_string(c.height) + " (width, height) but the skin's window image is " +
                               std::to_string(Width) + " x " + std::to_string(Height) +
                               ": the image is stretched to the window, while the buttons, the volume bar, the texts "
                               "and the window's shape keep the skin's pixels; set width and height to " +
                               std::to_string(Width) + " and " + std::to_string(Height) + " for this skin\n";
        if (c.told)
            EXPECT_NE(told.find(expected), std::string::npos) << told;
        else
            EXPECT_EQ(told.find("the window is"), std::string::npos) << told;
    }
}

namespace
{
// What the last message box was given, and how many boxes were shown.
struct SShownBox
{
    int count = 0;
    std::string text, caption;
    UINT type = 0;
};
SShownBox g_ShownBox;

// Stands in for the message box: records the call and answers OK at once.
int RecordBox(HWND, const char* text, const char* caption, UINT type)
{
    ++g_ShownBox.count;
    g_ShownBox.text = text ? text : "";
    g_ShownBox.caption = caption ? caption : "";
    g_ShownBox.type = type;
    return IDOK;
}

// Answers the message boxes of a scope without a person: the tests whose start-up fails on a
// display.
struct CAnsweredBoxes
{
    // Resets the record and installs the hook for the scope; the destructor removes it by setting
    // null.
    CAnsweredBoxes()
    {
        g_ShownBox = SShownBox();
        Win32Dialog_SetMessageBoxHook(RecordBox);
    }
    ~CAnsweredBoxes() { Win32Dialog_SetMessageBoxHook(nullptr); }
};
}

TEST(CPlayerAppTest, StartupFailureIsAlsoShownInAMessageBox)
{
    enum EPrepare
    {
        Nothing,
        NoConfig,
        NoCover
    };
    const struct
    {
        const char* name;
        EPrepare prepare;
        std::string config;
        std::vector<std::string> shown;
    } cases[] = {
        {"size not positive", Nothing,
         CPlayerTree::Config("<property name=\"width\" value=\"0\"/>", "", CPlayerTree::StandardTunes()),
         {"config.xml: the width and height must be positive numbers, not 0 and 120; the player ends\n"}},
        {"no config.xml", NoConfig, "",
         {"/config.xml: the file cannot be opened for reading; the player ends\n", "\"Your own tunes\" in ",
          "musicdisk.nfo"}},
        {"no album cover", NoCover, StandardConfig(),
         {"/skins/stdskin/album_cover.jpg: the album cover is missing or is not an image; the player ends\n",
          "A folder of one's own music holds config.xml, the effects/ folder"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAnsweredBoxes boxes;
        CPlayerSession session;
        if (c.prepare == NoCover)
            remove(session.Tree().Path("skins/stdskin/album_cover.jpg").c_str());
        ::testing::internal::CaptureStderr();
        long started = 0;
        // Creating the application directly, without session.Start, leaves the tree without a
        // config.xml.
        if (c.prepare == NoConfig)
        {
            CPlayerApp* app = new CPlayerApp;
            started = app->Create();
            app->Release();
        }
        else
            started = session.Start(c.config);
        std::string told = ::testing::internal::GetCapturedStderr();
        // 1 is the start-up failure result.
        EXPECT_EQ(started, 1);
        // One box with what the player told on standard error (after the audio driver's lines),
        // as an error.
        EXPECT_EQ(g_ShownBox.count, 1);
        ASSERT_GE(told.size(), g_ShownBox.text.size());
        // The box text must be exactly the tail of standard error, since lines from the audio
        // driver may come first.
        EXPECT_EQ(told.substr(told.size() - g_ShownBox.text.size()), g_ShownBox.text);
        // Shown as an error with a single OK button, and with a caption.
        EXPECT_EQ(g_ShownBox.type, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_FALSE(g_ShownBox.caption.empty());
        for (const std::string& line : c.shown)
            EXPECT_NE(g_ShownBox.text.find(line), std::string::npos) << g_ShownBox.text;
    }
}

TEST(CPlayerAppTest, StartupFailureBoxShowsOnTheDisplayUntilItIsAnswered)
{
    // The layer's own box on the test's display; another thread notes it and presses Enter.
    CPlayerSession session;
    remove(session.Tree().Path("skins/stdskin/album_cover.jpg").c_str());
    bool seen = false;
    RECT rect = {0, 0, 0, 0};
    // The answerer polls every 10 ms for up to 3000 tries, about 30 s, and gives up without
    // pressing anything if no box appears, so join cannot wait forever.
    std::thread answerer([&seen, &rect] {
        unsigned id = 0;
        for (int i = 0; i < 3000 && !seen; ++i)
        {
            if (Win32Dialog_GetOpenMessageBox(&rect, &id))
                seen = true;
            else
                SDL_Delay(10);
        }
        if (!seen)
            return;
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        // The key goes to the box's own window id, so the box, not the player, receives Enter.
        event.key.windowID = id;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = SDLK_RETURN;
        event.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&event);
    });
    ::testing::internal::CaptureStderr();
    // Start blocks in the box until the answerer presses Enter.
    long started = session.Start(StandardConfig());
    ::testing::internal::GetCapturedStderr();
    answerer.join();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(seen);
    EXPECT_GT(rect.right - rect.left, 0);
    // Once Enter was pressed, no box is left open.
    EXPECT_FALSE(Win32Dialog_GetOpenMessageBox(nullptr, nullptr));
}

TEST(CPlayerAppTest, SizeThatIsNotPositiveEndsTheStartupAndSaysSo)
{
    const struct
    {
        const char* width;
        const char* height;
        const char* told;
    } cases[] = {
        {"0", "120", "not 0 and 120"},
        {"160", "-5", "not 160 and -5"},
        {"wide", "tall", "not 0 and 0"},
    };
    // Text that is not a number reads as 0, so "wide" and "tall" are reported as 0 and 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.told);
        // Without the hook the failure would show a box that waits for a person.
        CAnsweredBoxes boxes;
        CPlayerSession session;
        ::testing::internal::CaptureStderr();
        long started = session.Start(CPlayerTree::Config(std::string("<property name=\"width\" value=\"") + c.width +
                                                             "\"/><property name=\"height\" value=\"" + c.height +
                                                             "\"/>",
                                                         "", CPlayerTree::StandardTunes()));
        std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(started, 1);
        EXPECT_NE(told.find(std::string("config.xml: the width and height must be positive numbers, ") + c.told +
                            "; the player ends"),
                  std::string::npos)
            << told;
    }
}

TEST(CPlayerAppTest, FirstTuneReachesTheAudioOutput)
{
    // Before the tree: both live in the test's folder, which a new tree empties.
    std::string output = AudioFixtures::UseDiskOutput();
    CPlayerSession session;
    ASSERT_EQ(session.Start(StandardConfig()), 0);
    // 80 frames give the first tune time to reach the disk output before STOP.
    RunFrames(session.App(), 80);
    session.App()->ExecuteAction(STOP);
    std::vector<float> stereo = AudioFixtures::ReadStereo(output);
    // More than 4410 stereo frames, a tenth of a second at 44100 Hz, must have been written.
    ASSERT_GT(stereo.size(), 2u * 4410u);
    long first = AudioFixtures::FirstSound(stereo, 0, 0.05, 44100);
    ASSERT_GE(first, 0);
    // Measured from 500 frames after the first sound in channel 0, over 4410 frames, the tone must
    // be 440 Hz within 10 Hz.
    EXPECT_NEAR(AudioFixtures::Frequency(stereo, 0, first + 500, 4410, 44100), 440.0, 10.0);
}
