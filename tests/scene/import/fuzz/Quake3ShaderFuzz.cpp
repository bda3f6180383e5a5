// The shader-script reader on an arbitrary script for the tiny level, on a real device, so that
// stage images load; what loads is drawn, which runs the stages' waves and texture moves.
#include "FuzzSupport.h"
#include "Quake3Fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool written = false;
    const std::string& dir = Quake3Fixture::Dir();
    if (!written)
    {
        // Without its lightmap the level loads several times faster.
        Quake3LevelWriter::Level tiny = Quake3TestLevel::TinyLevel();
        tiny.lightmaps.clear();
        std::vector<uint8_t> level = tiny.Write();
        written = TestSupport::WriteFile(dir + "/level.bsp", level.data(), level.size());
    }
    TestSupport::WriteFile(dir + "/scripts/test.shader", data, size);
    Quake3Fixture::LoadAndDraw();
    return 0;
}

namespace FuzzSupport
{
void WriteSeeds(const std::string& dir)
{
    WriteSeed(dir, "tiny.shader", Quake3TestLevel::ShaderScript());
}
}
