// Both player programs started as a user starts them, on a prepared folder: what ends their
// start-up is told on standard error with the place it was looked for, and without a display
// they end unless a video driver was asked for by name.
#include "PlayerFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

using namespace PlayerFixtures;

namespace
{
struct CRun
{
    int status = -1; // exit code, or -1 when the program did not exit by itself
    std::string told;
};

// Runs the program in the folder with the environment changes (each "-u NAME" or "NAME=value",
// as env takes them). A program still running after the given seconds is stopped.
CRun RunProgram(const std::string& program, const std::string& dir, const std::string& environment, int seconds)
{
    std::string told = dir + "/told.txt";
    std::string command = "cd '" + dir + "' && env " + environment +
                          " ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout -s KILL " + std::to_string(seconds) +
                          " '" + program + "' > /dev/null 2> '" + told + "'";
    int status = system(command.c_str());
    CRun run;
    // timeout says 137 when it had to stop the program.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 137)
        run.status = WEXITSTATUS(status);
    std::vector<unsigned char> text;
    if (TestSupport::ReadFile(told, text))
        run.told.assign(text.begin(), text.end());
    return run;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

const char* const NoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
// A failure with a display shows a box that waits for a person; on the offscreen driver it does
// not, and standard error tells the same.
// The hint names the README the tree holds (a checkout's here) under its heading.
const char* const Readme = "\"Your own tunes\" in ";
const char* const Unseen = "SDL_VIDEODRIVER=offscreen";
// ALSA without a single device: its own configuration file is empty.
const char* const AlsaWithoutDevices = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=\"$PWD/alsa.conf\"";
}

TEST(PlayerProgramsTest, EveryStartupFailureSaysWhatIsMissingAndWhere)
{
#if !defined(QUENDRAL_MUSICDISK) || !defined(QUENDRAL_MUSICDISKINTRO)
    GTEST_SKIP() << "the player programs are not built";
#else
    enum EPrepare
    {
        Everything,
        NoConfig,
        ConfigFifo,
        NoCover,
        CoverNotAnImage,
        NoEffects,
        NoEffectScene
    };
    const struct
    {
        const char* name;
        const char* program;
        EPrepare prepare;
        const char* environment;
        std::vector<std::string> told; // "@" stands for the folder
    } cases[] = {
        {"3D: no config.xml", QUENDRAL_MUSICDISK, NoConfig, Unseen,
         {"@/config.xml: the file cannot be opened for reading; the player ends", "skins/stdskin/album_cover.jpg",
          Readme, "musicdisk.nfo"}},
        // Nothing ever writes to it: an open that waited for a writer would hold the player.
        {"3D: config.xml a FIFO", QUENDRAL_MUSICDISK, ConfigFifo, Unseen,
         {"@/config.xml: the file cannot be opened for reading; the player ends"}},
        {"3D: no album cover", QUENDRAL_MUSICDISK, NoCover, Unseen,
         {"@/skins/stdskin/album_cover.jpg: the album cover is missing or is not an image; the player ends",
          Readme}},
        {"3D: album cover not an image", QUENDRAL_MUSICDISK, CoverNotAnImage, Unseen,
         {"@/skins/stdskin/album_cover.jpg: the album cover is missing or is not an image; the player ends"}},
        {"3D: no effects folder", QUENDRAL_MUSICDISK, NoEffects, Unseen,
         {"@/effects: the effects folder is missing; the player ends", "the effects/ folder"}},
        {"3D: an effect scene missing", QUENDRAL_MUSICDISK, NoEffectScene, Unseen,
         {"@/effects/blobb/blobb.lws: the effect scene is missing or cannot be read",
          "a background effect cannot be built; the player ends"}},
        {"3D: no audio output", QUENDRAL_MUSICDISK, Everything, "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=nosuchdriver",
         {"the audio output cannot be started: no sound device answers (SDL_AUDIODRIVER=dummy", "; the player ends"}},
        {"3D: ALSA without devices", QUENDRAL_MUSICDISK, Everything, AlsaWithoutDevices,
         {"the audio output cannot be started: no sound device answers (SDL_AUDIODRIVER=dummy", "; the player ends"}},
        {"3D: no display", QUENDRAL_MUSICDISK, Everything, NoDisplay,
         {"the window or its Direct3D device cannot be opened: no display: neither DISPLAY nor WAYLAND_DISPLAY is set",
          "; the player ends"}},
        {"3D: a display that does not answer", QUENDRAL_MUSICDISK, Everything,
         "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9876",
         {"the window or its Direct3D device cannot be opened: no display answers at DISPLAY \":9876\"",
          "; the player ends"}},
        {"intro: no config.xml", QUENDRAL_MUSICDISKINTRO, NoConfig, Unseen,
         {"@/config.xml: the file cannot be opened for reading; the player ends", Readme, "musicdisk.nfo"}},
        {"intro: config.xml a FIFO", QUENDRAL_MUSICDISKINTRO, ConfigFifo, Unseen,
         {"@/config.xml: the file cannot be opened for reading; the player ends"}},
        {"intro: no audio output", QUENDRAL_MUSICDISKINTRO, Everything,
         "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=nosuchdriver",
         {"the audio output cannot be started: no sound device answers", "; the player ends"}},
        {"intro: ALSA without devices", QUENDRAL_MUSICDISKINTRO, Everything, AlsaWithoutDevices,
         {"the audio output cannot be started: no sound device answers", "; the player ends"}},
        {"intro: no display", QUENDRAL_MUSICDISKINTRO, Everything, NoDisplay,
         {"the window cannot be opened: no display: neither DISPLAY nor WAYLAND_DISPLAY is set", "; the player ends"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPlayerTree tree;
        if (c.prepare != NoConfig && c.prepare != ConfigFifo)
            tree.WriteStandardConfig();
        if (c.prepare == ConfigFifo)
        {
            ASSERT_EQ(mkfifo(tree.Path("config.xml").c_str(), 0600), 0);
        }
        if (c.prepare == NoCover)
            remove(tree.Path("skins/stdskin/album_cover.jpg").c_str());
        if (c.prepare == CoverNotAnImage)
            TestSupport::WriteFile(tree.Path("skins/stdskin/album_cover.jpg"), "no picture", 10);
        if (c.prepare == NoEffects)
        {
            ASSERT_EQ(system(("rm -rf '" + tree.Path("effects") + "'").c_str()), 0);
        }
        if (c.prepare == NoEffectScene)
            remove(tree.Path("effects/blobb/blobb.lws").c_str());
        TestSupport::WriteFile(tree.Path("alsa.conf"), "", 0);
        CRun run = RunProgram(c.program, tree.Dir(), c.environment, 120);
        EXPECT_EQ(run.status, 1) << run.told;
        std::string folder = RealPath(tree.Dir());
        for (std::string line : c.told)
        {
            if (line[0] == '@')
                line = folder + line.substr(1);
            EXPECT_NE(run.told.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << run.told;
        }
        // The sound libraries' own lines stay out of it: the player's reason is what is read.
        EXPECT_EQ(run.told.find("ALSA lib"), std::string::npos) << run.told;
    }
#endif
}

TEST(PlayerProgramsTest, VideoDriverAskedForByNameRunsWithoutADisplay)
{
#if !defined(QUENDRAL_MUSICDISK) || !defined(QUENDRAL_MUSICDISKINTRO)
    GTEST_SKIP() << "the player programs are not built";
#else
    // Started on purpose without a display, both get past their start-up and play until they are
    // stopped; a start-up failure would end them with exit code 1 long before.
    for (const char* program : {QUENDRAL_MUSICDISK, QUENDRAL_MUSICDISKINTRO})
    {
        SCOPED_TRACE(program);
        CPlayerTree tree;
        tree.WriteStandardConfig();
        CRun run = RunProgram(program, tree.Dir(), "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen", 15);
        EXPECT_EQ(run.status, -1) << run.told;
        EXPECT_EQ(run.told.find("the player ends"), std::string::npos) << run.told;
    }
#endif
}
