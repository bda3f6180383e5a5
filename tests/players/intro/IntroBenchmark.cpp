// The intro's frames as its player makes them: the 320 x 200 frame composed and presented through
// GDI into its own window. IntroFrame times one frame (compose and present, a new picture every
// frame) and IntroPresent the present of an unchanged frame, each with its CPU per presented frame.
// IntroPlay runs the player's loop (a frame at the time of the clock, the message pump, a 2 ms
// sleep) for two seconds a repetition and gives the CPU the process spent per second of play (the
// tune's mixing aside); IntroSleep is the same loop with nothing but the sleep, the part of
// IntroPlay no frame work can take away. IntroPlayer is the player itself on the bundled assets:
// its start-up from their config.xml, then its main loop's steps with the first tune playing,
// and the CPU of the whole process (the audio thread's mixing and decoding included) per second
// of play. Run under a display (xvfb-run), with SDL_AUDIODRIVER=dummy where there is no sound.
#include "CBitmapFont.h"
#include "CGdiDevice.h"
#include "CIntroPlayerApp.h"
#include "CImage.h"
#include "CPalette.h"
#include "CRasterBar.h"
#include "IntroScreen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace
{
double ProcessCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double WallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The player's screen: its window, frame, bar, font and scroller.
struct SIntro
{
    CGdiDevice device;
    CImage frame;
    CRasterBar bar;
    CBitmapFont font;
    bool open = false;

    SIntro()
    {
        if (device.Open(nullptr) != 0 || frame.Create(320, 200) != 0)
            return;
        CPalette palette;
        static const int cycle[16] = {8, 8, 9, 9, 9, 1, 1, 1, 1, 1, 1, 9, 9, 9, 8, 8};
        uint32_t colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] = palette.GetArgb(cycle[i]);
        SetScrollerColourTable(colours);
        SetScrollerText("THE SCROLLER OF THE BENCHMARK RUNS ALONG THE BOTTOM OF THE SCREEN    ");
        font.SetTarget(&frame);
        ResetScroller();
        open = true;
    }

    void Compose(float t, float delta = 1.0f / 60)
    {
        ComposeIntroFrame(&frame, &bar, &font, "benchmark tune", t, delta);
    }
};

SIntro& Intro()
{
    static SIntro* intro = new SIntro();
    return *intro;
}

void IntroFrame(benchmark::State& state, bool compose)
{
    SIntro& intro = Intro();
    if (!intro.open)
    {
        state.SkipWithError("no window (run under a display)");
        return;
    }
    float t = 0;
    intro.Compose(t);
    for (auto _ : state)
    {
        if (compose)
            intro.Compose(t += 1.0f / 60);
        intro.device.Present(&intro.frame);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void Frame(benchmark::State& state)
{
    IntroFrame(state, true);
}

void PresentOnly(benchmark::State& state)
{
    IntroFrame(state, false);
}

// Runs step for 2 s per iteration and reports the process's CPU per second and per step.
template <typename Step> void MeasurePlay(benchmark::State& state, Step step)
{
    double cpu = 0;
    double wall = 0;
    double frames = 0;
    for (auto _ : state)
    {
        double cpuStart = ProcessCpuSeconds();
        double start = WallSeconds();
        double last = start;
        while (WallSeconds() - start < 2.0 && step(start, last))
        {
            ++frames;
        }
        cpu += ProcessCpuSeconds() - cpuStart;
        wall += WallSeconds() - start;
    }
    state.counters["CPU s/s"] = benchmark::Counter(wall > 0 ? cpu / wall : 0);
    state.counters["CPU ms/frame"] = benchmark::Counter(frames > 0 ? cpu * 1e3 / frames : 0);
    state.counters["frames/s"] = benchmark::Counter(wall > 0 ? frames / wall : 0);
}

void Loop(benchmark::State& state, bool frame)
{
    SIntro& intro = Intro();
    if (!intro.open)
    {
        state.SkipWithError("no window (run under a display)");
        return;
    }
    MeasurePlay(state, [&](double start, double& last) {
        if (frame)
        {
            // The animation follows the clock, as the player's frame timer does.
            double now = WallSeconds();
            intro.Compose(static_cast<float>(now - start), static_cast<float>(now - last));
            last = now;
            intro.device.Present(&intro.frame);
            intro.device.UpdateMsg();
        }
        Sleep(2);
        return true;
    });
}

BENCHMARK(Frame)->Name("IntroFrame")->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(PresentOnly)->Name("IntroPresent")->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5)
    ->ReportAggregatesOnly(true);
void Play(benchmark::State& state)
{
    Loop(state, true);
}

void SleepOnly(benchmark::State& state)
{
    Loop(state, false);
}

// The player of the bundled assets, started once and kept for the process.
CIntroPlayerApp* StartedPlayer()
{
    static CIntroPlayerApp* app = [] {
        std::string assets = std::string(QUENDRAL_SOURCE_DIR) + "/assets";
        CIntroPlayerApp* started = nullptr;
        if (chdir(assets.c_str()) == 0)
        {
            started = new CIntroPlayerApp;
            if (started->Create() == 0)
            {
                started->StartPlaying();
                // Past the start of the tune and the first frames, as a player is after a while.
                double start = WallSeconds();
                while (WallSeconds() - start < 1.0)
                    started->Frame();
            }
            else
            {
                started->Release();
                started = nullptr;
            }
        }
        return started;
    }();
    return app;
}

void Player(benchmark::State& state)
{
    CIntroPlayerApp* app = StartedPlayer();
    if (!app)
    {
        state.SkipWithError("the player does not start on the bundled assets (run under a display)");
        return;
    }
    MeasurePlay(state, [&](double, double&) {
        if (app->IsQuitting())
            return false;
        app->Frame();
        return true;
    });
}

BENCHMARK(Play)->Name("IntroPlay")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(SleepOnly)->Name("IntroSleep")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(Player)->Name("IntroPlayer")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ReportAggregatesOnly(true);
}

BENCHMARK_MAIN();
