#ifndef QUAKE3_FUZZ_FIXTURE_H
#define QUAKE3_FUZZ_FIXTURE_H

// The tiny level's folder with its script and images, and a real device open on a small
// window, once per process; each input then loads a level from that folder and draws it.
#include "CQuake3Bsp.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CVector.h"
#include "Quake3TestLevel.h"
#include "TestSupport.h"

#include <stdlib.h>

#include <string>

namespace Quake3Fixture
{
inline const std::string& Dir()
{
    static std::string dir;
    if (dir.empty())
    {
        dir = TestSupport::TempDir();
        Quake3TestLevel::WriteFiles(dir, Quake3TestLevel::TinyLevel(), true);
        static Quendral::Kernal::CRenderDevice device;
        Quendral::Kernal::CRenderMode mode;
        mode.width = 64;
        mode.height = 64;
        if (device.Open(&mode, "level", nullptr) != 0)
            abort();
    }
    return dir;
}

// Loads level.bsp with the script from the fixture folder; a loaded level is drawn from two
// places at two times.
inline void LoadAndDraw()
{
    using Quendral::Kernal::CVector;
    Quake3TestLevel::CLevelProbe* level = new Quake3TestLevel::CLevelProbe();
    level->SetBaseDir(Dir().c_str());
    if (level->LoadBsp("level.bsp", "scripts/test.shader", "textures/test/white"))
    {
        IDirect3DDevice8* device = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
        device->BeginScene();
        level->RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
        level->RenderLevel(CVector(0, 10, -3), 2.5f, 0.5f);
        device->EndScene();
    }
    level->Release();
}
}

#endif
