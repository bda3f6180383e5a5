// Start-up module for the runtime tests: records each hook call in a log that the test
// reads through TestStartupLog. EffectRenderInit fails when the title setting is "fail".
#include "CEffectRender.h"
#include "CProperty.h"

#include <stdio.h>
#include <string.h>
#include <string>

using namespace Quendral::Kernal;

namespace
{
std::string g_Log;
CEffectRender* g_Render = nullptr;
}

extern "C" QUENDRAL_API const char* TestStartupLog()
{
    return g_Log.c_str();
}

extern "C" QUENDRAL_API void TestStartupReset()
{
    g_Log.clear();
    g_Render = nullptr;
}

extern "C" QUENDRAL_API long EffectRenderInit(CEffectRender* render)
{
    g_Render = render;
    char line[64];
    snprintf(line, sizeof(line), "init(%u);", render->GetResourceCount());
    g_Log += line;
    return strcmp(render->Property("title")->AsString(0), "fail") == 0 ? 1 : 0;
}

extern "C" QUENDRAL_API void EffectRenderProgress(unsigned total, unsigned index)
{
    char line[64];
    snprintf(line, sizeof(line), "progress(%u,%u);", total, index);
    g_Log += line;
}

extern "C" QUENDRAL_API void EffectRenderExit()
{
    char line[64];
    snprintf(line, sizeof(line), "exit(%u,%u,%u);", g_Render ? g_Render->GetLayerCount() : 0,
             g_Render ? g_Render->GetResourceCount() : 0, g_Render ? g_Render->GetPluginFactoryCount() : 0);
    g_Log += line;
}
