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

namespace
{
// The patch face becomes faces on one width x height grid.
void SharedGrid(Level& l, int width, int height, int faces)
{
    l.lightmaps.clear();
    Quake3LevelWriter::Face patch = l.faces[2];
    patch.firstVertex = static_cast<int>(l.vertices.size());
    patch.vertexCount = width * height;
    patch.patchWidth = width, patch.patchHeight = height;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            l.vertices.push_back(Quake3TestLevel::SceneVertex(-0.9f + 1.8f * c / (width - 1),
                                                              -0.9f + 1.8f * r / (height - 1), 0.5f,
                                                              c / 4.0f, r / 4.0f));
    l.faces[2] = patch;
    for (int f = 1; f < faces; ++f)
    {
        l.leafFaces.push_back(static_cast<int>(l.faces.size()));
        l.faces.push_back(patch);
        ++l.leaves.back().leafFaceCount;
    }
}

// Faces that all name one mesh-vertex range of meshVertices entries, or without them one fan
// of fanVertices vertices.
void SharedRange(Level& l, int meshVertices, int fanVertices, int faces)
{
    l.lightmaps.clear();
    Quake3LevelWriter::Face face;
    face.firstVertex = static_cast<int>(l.vertices.size());
    face.firstMeshVertex = static_cast<int>(l.meshVertices.size());
    const int vertices = fanVertices ? fanVertices : 3;
    for (int v = 0; v < vertices; ++v)
        l.vertices.push_back(Quake3TestLevel::SceneVertex(0.001f * v, 0.5f - 0.0001f * v * v, 0.5f));
    for (int m = 0; m < meshVertices; ++m)
        l.meshVertices.push_back(m % 3);
    face.type = meshVertices ? 3 : 1;
    face.vertexCount = vertices;
    face.meshVertexCount = meshVertices;
    for (int f = 0; f < faces; ++f)
    {
        l.leafFaces.push_back(static_cast<int>(l.faces.size()));
        l.faces.push_back(face);
        ++l.leaves.back().leafFaceCount;
    }
}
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
        // Patch faces that share one control grid: 400 of 33 x 33 (past the level's pieces);
        // two of the widest grid, and one wider.
        {"shared-grid.bsp", [](Level& l) { SharedGrid(l, 33, 33, 400); }},
        {"widest-grid.bsp", [](Level& l) { SharedGrid(l, 65, 3, 2); }},
        {"too-wide-grid.bsp", [](Level& l) { SharedGrid(l, 67, 3, 1); }},
        // Faces that name one range of 30,000 mesh vertices, or one fan of 3,000 vertices, far
        // more triangles than the file's bytes.
        {"shared-mesh-range.bsp", [](Level& l) { SharedRange(l, 30000, 0, 20); }},
        {"shared-fan.bsp", [](Level& l) { SharedRange(l, 0, 3000, 80); }},
        // Blended faces whose lightmaps differ from their neighbours': a batch, so a draw, each.
        {"many-draws.bsp",
         [](Level& l) {
             l.lightmaps.clear();
             Quake3LevelWriter::Face blended = l.faces[5];
             for (int f = 0; f < 33000; ++f)
             {
                 blended.lightmap = f % 2 - 1;
                 l.leafFaces.push_back(static_cast<int>(l.faces.size()));
                 l.faces.push_back(blended);
                 ++l.leaves.back().leafFaceCount;
             }
         }},
        // One image named sixteen ways.
        {"one-image-many-names.bsp",
         [](Level& l) {
             l.lightmaps.clear();
             std::string name = "textures/test/red";
             for (int n = 0; n < 16; ++n)
             {
                 name.insert(9, "./");
                 l.textures.push_back(name);
                 Quake3LevelWriter::Face face = l.faces[0];
                 face.texture = static_cast<int>(l.textures.size()) - 1;
                 l.leafFaces.push_back(static_cast<int>(l.faces.size()));
                 l.faces.push_back(face);
                 ++l.leaves.back().leafFaceCount;
             }
         }},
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
