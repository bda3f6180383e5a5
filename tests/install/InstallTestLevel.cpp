// Writes a one-wall Quake 3 level for the install test's scene example: an unpacked base folder
// with maps/wall.bsp and the wall's texture, the wall straight ahead of the level's player start,
// where the example looks from.
// Usage: InstallTestLevel <base folder>
#include "Quake3LevelWriter.h"

#include <stdio.h>
#include <sys/stat.h>

#include <string>

using namespace Quake3LevelWriter;

namespace
{
// A point of the scene's axes as the level file stores it: the loader turns (x, y, z) into
// (-x, z, -y).
Vertex SceneVertex(float x, float y, float z, float u, float v)
{
    return MakeVertex(-x, -z, y, u, v, 0.5f, 0.5f);
}

bool Write(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(data.data(), 1, data.size(), file) == data.size();
    return fclose(file) == 0 && written;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <base folder>\n", argv[0]);
        return 2;
    }
    std::string base = argv[1];
    for (const char* folder : {"", "/maps", "/textures", "/textures/wall"})
        mkdir((base + folder).c_str(), 0755);

    Level level;
    level.textures = {"textures/wall/red"};
    level.planes.push_back({{0, 0, 1}, 5});
    level.nodes.push_back({0, -1, -2});
    level.leaves.push_back({0, {1, 2, 3}, {4, 5, 6}, 0, 1});
    level.leaves.push_back({1, {0, 0, 0}, {1, 1, 1}, 1, 0});
    level.leafFaces = {0};
    // Clockwise as the camera sees it, 300 units ahead of the eye at (64, 64, -128).
    const float left = -100, right = 200, bottom = 0, top = 150, depth = 300;
    level.vertices.push_back(SceneVertex(left, top, depth, 0, 0));
    level.vertices.push_back(SceneVertex(right, top, depth, 1, 0));
    level.vertices.push_back(SceneVertex(right, bottom, depth, 1, 1));
    level.vertices.push_back(SceneVertex(left, bottom, depth, 0, 1));
    Face wall;
    wall.type = 1, wall.texture = 0, wall.firstVertex = 0, wall.vertexCount = 4, wall.lightmap = -1;
    level.faces.push_back(wall);
    level.visibilityVectors = 2;
    level.visibilityBytes = 1;
    level.visibility = {0x01, 0x03};
    // Eyes 40 units above the start are at (64, 64, -128) here, facing +z (the file's -y). A
    // light comes first: the example looks for a player start.
    const std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n\"origin\" \"0 0 "
                                 "300\"\n}\n{\n\"origin\" \"-64 128 24\"\n\"angle\" \"270\"\n\"classname\" "
                                 "\"info_player_deathmatch\"\n}\n";
    std::vector<uint8_t> text(entities.begin(), entities.end());
    text.push_back(0);
    level.rawLumps.push_back({Entities, text});
    if (!Write(base + "/maps/wall.bsp", level.Write()) ||
        !Write(base + "/textures/wall/red.tga", SolidTga(2, 2, 24, 255, 0, 0)))
    {
        fprintf(stderr, "cannot write the level under %s\n", base.c_str());
        return 1;
    }
    return 0;
}
