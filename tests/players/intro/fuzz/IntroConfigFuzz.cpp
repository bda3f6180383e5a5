// The intro player's start-up on an arbitrary config.xml, in a folder with the tunes it may
// name (generated tones): Create as the program runs it, then, when it succeeds, the start of
// playing and two steps of its main loop.
#include "AudioFixtures.h"
#include "CIntroPlayerApp.h"
#include "FuzzSupport.h"
#include "engine/foundation/fuzz/XmlSeeds.h"
#include "TestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Builds one self-closing tune element. Its arguments are pasted in unescaped, so callers pass
// only plain text.
std::string Tune(const char* file, const char* title, const char* length)
{
    return std::string("<tune file=\"") + file + "\" title=\"" + title + "\" author=\"me\" length=\"" + length +
           "\" info=\"info of " + title + "\"/>\n";
}

// Every config sets albumdir to "tunes/", the folder the one-time setup fills, and places extra
// settings after it.
std::string Config(const std::string& settings, const std::string& tunes)
{
    return "<config>\n<settings>\n<property name=\"albumdir\" value=\"tunes/\"/>\n" + settings + "</settings>\n" +
           tunes + "</config>\n";
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static lambda runs once per process. It moves into a temporary folder and writes a
    // one-second 440 Hz tone as three wav files that all later inputs reuse.
    static const bool entered = [] {
        // An overwrite flag of 0 keeps any SDL_AUDIODRIVER the caller set. Otherwise the dummy
        // driver lets audio start without a device.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string dir = TestSupport::TempDir();
        // The relative paths config.xml and tunes/ depend on this chdir, so a failure aborts the
        // run.
        if (chdir(dir.c_str()) != 0)
            abort();
        mkdir("tunes", 0755);
        std::vector<unsigned char> wave = AudioFixtures::ToneWav(440.0, 1.0);
        for (const char* name : {"tunes/one.wav", "tunes/two.wav", "tunes/three.wav"})
            TestSupport::WriteFile(name, wave.data(), wave.size());
        return true;
    }();
    (void)entered;
    // Each input overwrites config.xml before Create reads it.
    TestSupport::WriteFile("config.xml", data, size);
    CIntroPlayerApp* app = new CIntroPlayerApp;
    // Create returns 0 on success, and only then does playing start with two Frame steps. Release
    // runs in both cases.
    if (app->Create() == 0)
    {
        app->StartPlaying();
        app->Frame();
        app->Frame();
    }
    app->Release();
    return 0;
}

namespace FuzzSupport
{
void WriteSeeds(const std::string& dir)
{
    // The three different length strings, "Unknown", "0:01" and "1:05", give the fuzzer varied
    // length values to start from.
    const std::string tunes = Tune("one.wav", "First", "Unknown") + Tune("two.wav", "Second", "0:01") +
                              Tune("three.wav", "Third", "1:05");
    WriteSeed(dir, "three-tunes.xml", Config("", tunes));
    WriteSeed(dir, "settings.xml",
              Config("<property name=\"width\" value=\"320\"/><property name=\"height\" value=\"200\"/>"
                     "<property name=\"title\" value=\"Intro &amp; more\"/><property name=\"loop\" value=\"1\"/>"
                     "<property name=\"random\" value=\"1\"/>\n",
                     tunes));
    // Names a file absent from tunes/ and adds an empty tune and a skin element.
    WriteSeed(dir, "missing-tune.xml", Config("", Tune("gone.wav", "Gone", "Unknown") + "<tune/>\n<skin/>\n"));
    for (const auto& seed : XmlSeeds::Hostile())
        WriteSeed(dir, seed.first, seed.second);
}
}
