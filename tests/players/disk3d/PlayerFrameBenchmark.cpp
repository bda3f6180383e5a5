// Frame times of the 3D player on the default data (assets/, 640 x 480), the real application
// driven frame by frame on each background effect and with the effects off.
//
// For each case: the frame as the main loop draws it (wall and CPU milliseconds), the same frame
// split into its stages with the renderer flushed after each (CPU milliseconds), and the main
// loop's pass (frame plus its wait) as frames per second and CPU seconds per second.
// Usage: PlayerFrameBenchmark [frames per case]; under Xvfb for the software renderer.
#include "CPlayerApp.h"

#include "COverlayTimeline.h"
#include "CScroller.h"
#include "CSkin.h"
#include "CSkinFont.h"
#include "PlayerEffects.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

// Waits until the renderer has drawn everything asked of it.
void FinishDrawing();

namespace
{
double WallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double CpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1.0e6;
}

enum EStage
{
    StageClear,
    StageEffect,
    StageSongInfo,
    StageScroller,
    StageSkin,
    StageOverlays,
    StagePresent,
    StageMessages,
    StageCount
};
const char* const StageNames[StageCount] = {"clear", "effect", "info", "scroll", "skin", "overlay", "present", "msgs"};

// One frame in the order RenderFrame draws it, each stage's CPU time (all threads, so the
// renderer's too) taken up to the end of its drawing: steady on a busy machine.
void StagedFrame(CPlayerApp* app, double ms[StageCount])
{
    IDirect3DDevice8* device = CPlayerApp::GetDirect3DDevice();
    float now = static_cast<float>(app->GetMainTimer().GetTime());
    float delta = static_cast<float>(app->GetMainTimer().GetDelta());
    double t = CpuMs();
    auto lap = [&](EStage stage) {
        FinishDrawing();
        double n = CpuMs();
        ms[stage] += n - t;
        t = n;
    };
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    lap(StageClear);
    if (app->GetEffectsOn())
        RenderEffects(now, delta);
    lap(StageEffect);
    CSkin* skin = app->GetSkin();
    if (skin && skin->GetFont())
    {
        Quendral::Kernal::CString texts[4];
        app->GetSongInfoTexts(texts);
        int x = 0, y = 0;
        skin->GetSongInfoPos(x, y);
        for (int i = 0; i < 4; ++i)
            skin->GetFont()->DrawString(texts[i], static_cast<float>(x), static_cast<float>(y + 15 * i), 0xFFFFFFFF);
    }
    lap(StageSongInfo);
    if (app->GetScroller())
        app->GetScroller()->Render(now, delta);
    lap(StageScroller);
    if (skin)
        skin->Draw(-1, -1);
    lap(StageSkin);
    app->GetCreditsTimeline().Update(now, delta);
    app->GetCoverTimeline().Update(now, delta);
    lap(StageOverlays);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    lap(StagePresent);
    app->UpdateMsg();
    app->GetMainTimer().Update();
    app->GetSongTimer().Update();
    lap(StageMessages);
}

struct SResult
{
    double frameMs, frameCpuMs, fps, cpuPerSecond;
    double stageMs[StageCount];
};

SResult Measure(CPlayerApp* app, int effect, int frames)
{
    SResult r = {};
    bool effects = effect >= 0;
    if (app->GetEffectsOn() != effects)
        app->ExecuteAction(TOGGLEEFFECTS);
    // Past the white fade that opens each effect, and warmed up.
    SelectEffect(effects ? effect : EffectWire, 1.0f);
    for (int i = 0; i < 20; ++i)
        app->RenderFrame();

    SelectEffect(effects ? effect : EffectWire, 1.0f);
    double wall = WallMs(), cpu = CpuMs();
    for (int i = 0; i < frames; ++i)
        app->RenderFrame();
    FinishDrawing();
    r.frameMs = (WallMs() - wall) / frames;
    r.frameCpuMs = (CpuMs() - cpu) / frames;

    SelectEffect(effects ? effect : EffectWire, 1.0f);
    for (int i = 0; i < frames; ++i)
        StagedFrame(app, r.stageMs);
    for (double& ms : r.stageMs)
        ms /= frames;

    SelectEffect(effects ? effect : EffectWire, 1.0f);
    wall = WallMs();
    cpu = CpuMs();
    for (int i = 0; i < frames; ++i)
    {
        app->RenderFrame();
        app->WaitForNextFrame();
    }
    double seconds = (WallMs() - wall) / 1000.0;
    r.fps = frames / seconds;
    r.cpuPerSecond = (CpuMs() - cpu) / 1000.0 / seconds;
    return r;
}
}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? atoi(argv[1]) : 120;
    if (frames < 1)
        frames = 1;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(QUENDRAL_SOURCE_DIR "/assets") != 0)
    {
        fprintf(stderr, "cannot enter %s/assets\n", QUENDRAL_SOURCE_DIR);
        return 1;
    }
    CPlayerApp* app = new CPlayerApp;
    if (app->Create())
    {
        fprintf(stderr, "the player did not start\n");
        app->Release();
        return 1;
    }
    app->StartPlaying();
    // Past the album cover's four seconds.
    double start = WallMs();
    while (WallMs() - start < 4500.0)
        app->RenderFrame();

    const struct
    {
        const char* name;
        int effect;
    } cases[] = {{"wire", EffectWire},          {"rotball", EffectRotball},     {"reflection", EffectReflection},
                 {"warpgrid", EffectWarpGrid},  {"swirlgrid", EffectSwirlGrid}, {"blobb", EffectBlobb},
                 {"effects off", -1}};
    printf("%d frames per case at %dx%d\n", frames, GetEffectWindowWidth(), GetEffectWindowHeight());
    printf("%-12s %8s %8s %7s %7s |", "case", "frame ms", "cpu ms", "fps", "cpu s/s");
    for (const char* name : StageNames)
        printf(" %7s", name);
    printf("\n");
    for (const auto& c : cases)
    {
        SResult r = Measure(app, c.effect, frames);
        printf("%-12s %8.2f %8.2f %7.1f %7.2f |", c.name, r.frameMs, r.frameCpuMs, r.fps, r.cpuPerSecond);
        for (double ms : r.stageMs)
            printf(" %7.2f", ms);
        printf("\n");
        fflush(stdout);
    }
    app->Release();
    return 0;
}
