// The level loader on an arbitrary level file beside the tiny level's script and images, on a
// real device; what loads is drawn.
#include "FuzzSupport.h"
#include "Quake3Fixture.h"

#include <limits.h>

using Quake3LevelWriter::Level;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = Quake3Fixture::Dir();
    TestSupport::WriteFile(dir + "/level.bsp", data, size);
    Quake3Fixture::LoadAndDraw();
    return 0;
}

namespace FuzzSupport
{
// The tiny level, a few variants, and the files of earlier findings.
void WriteSeeds(const std::string& dir)
{
    struct Seed
    {
        const char* name;
        void (*change)(Level&);
    } seeds[] = {
        {"tiny.bsp", [](Level&) {}},
        // Without the lightmap most of the file is structure, which is where the mutations
        // should go.
        {"no-lightmap.bsp", [](Level& l) { l.lightmaps.clear(); }},
        {"no-visibility.bsp",
         [](Level& l) { l.lightmaps.clear(), l.visibility.clear(), l.visibilityVectors = l.visibilityBytes = 0; }},
        {"wide-patch.bsp",
         [](Level& l) {
             for (int i = 0; i < 6; ++i)
                 l.vertices.push_back(Quake3TestLevel::SceneVertex(0.2f * i, 0.1f * i, 0.5f));
             l.faces[2].patchWidth = 5, l.faces[2].patchHeight = 3, l.faces[2].vertexCount = 15;
             l.faces[2].firstVertex = static_cast<int>(l.vertices.size()) - 15;
             l.lightmaps.clear();
         }},
        {"leaf-box-int-min.bsp", [](Level& l) { l.lightmaps.clear(), l.leaves[0].mins[0] = INT_MIN; }},
    };
    for (const Seed& seed : seeds)
    {
        Level level = Quake3TestLevel::TinyLevel();
        seed.change(level);
        std::vector<uint8_t> bytes = level.Write();
        WriteSeed(dir, seed.name, std::string(bytes.begin(), bytes.end()));
    }
}
}
