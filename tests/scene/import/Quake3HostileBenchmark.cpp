// Hostile level files against the loader's bounds: patch faces that share one control grid,
// patch faces on overlapping grids, one patch of an oversized grid, one shader named by every
// texture entry, faces that share one mesh range or fan, a shader of a million stages, a level
// of a draw per face and one image named many ways; with an ordinary level of many small
// patches and the most patch pieces a level may hold beside them. Each form runs
// in a process of its own (the program runs itself with the form's name), so that its peak
// memory is its own: load time, first-frame time, peak resident size and what the level kept.
// Run under a display (xvfb-run).
#include "CQuake3Bsp.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CVector.h"
#include "Quake3LevelWriter.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CVector;
using Quake3LevelWriter::Level;
using Quake3LevelWriter::MakeVertex;

namespace
{
class CProbe : public Quendral::Sylvarin::CQuake3Bsp
{
public:
    using CQuake3Bsp::m_PatchFaceCount;
    using CQuake3Bsp::m_PatchFaces;
    using CQuake3Bsp::m_ShaderList;
};

double Now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

bool Put(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// One leaf over every face.
void OneLeaf(Level& level)
{
    level.planes.push_back({{0, 0, 1}, 0});
    level.nodes.push_back({0, -1, -1});
    level.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, static_cast<int>(level.faces.size())});
    for (size_t f = 0; f < level.faces.size(); ++f)
        level.leafFaces.push_back(static_cast<int>(f));
}

// A width x height control grid, gently curved, from vertex first on.
void Grid(Level& level, int width, int height)
{
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            level.vertices.push_back(MakeVertex(0.01f * c, 0.01f * r, ((r + c) & 1) ? 0.02f : 0.0f,
                                                c / 4.0f, r / 4.0f));
}

Quake3LevelWriter::Face Patch(int first, int width, int height)
{
    Quake3LevelWriter::Face face;
    face.type = 2;
    face.firstVertex = first;
    face.vertexCount = width * height;
    face.patchWidth = width;
    face.patchHeight = height;
    return face;
}

// 400 patch faces that all name one 33 x 33 grid.
Level SharedGrid()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    Grid(level, 33, 33);
    for (int f = 0; f < 400; ++f)
        level.faces.push_back(Patch(0, 33, 33));
    OneLeaf(level);
    return level;
}

// 400 patch faces on 33 x 33 grids that start one vertex apart.
Level OverlappingGrids()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    Grid(level, 33, 33);
    for (int i = 0; i < 399; ++i)
        level.vertices.push_back(MakeVertex(0, 0, 0));
    for (int f = 0; f < 400; ++f)
        level.faces.push_back(Patch(f, 33, 33));
    OneLeaf(level);
    return level;
}

// The most a level may hold: 8 patch faces of 65 x 65 (1024 pieces each), on one grid.
Level WholeBudget()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    Grid(level, 65, 65);
    for (int f = 0; f < 8; ++f)
        level.faces.push_back(Patch(0, 65, 65));
    OneLeaf(level);
    return level;
}

// One patch face of a 1025 x 1025 grid.
Level HugePatch()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    Grid(level, 1025, 1025);
    level.faces.push_back(Patch(0, 1025, 1025));
    OneLeaf(level);
    return level;
}

// 512 texture entries that all name one shader (the script is written beside).
Level SharedShader()
{
    Level level;
    for (int i = 0; i < 512; ++i)
        level.textures.push_back(i & 1 ? "textures/hostile/SHADER" : "textures/hostile/shader");
    for (int i = 0; i < 4; ++i)
        level.vertices.push_back(MakeVertex(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, 0));
    Quake3LevelWriter::Face face;
    face.type = 1;
    face.vertexCount = 4;
    for (int i = 0; i < 512; ++i)
    {
        face.texture = i;
        level.faces.push_back(face);
    }
    OneLeaf(level);
    return level;
}

// A shader of many stages whose images are missing, so that each parse looks each one up.
std::string SharedShaderScript()
{
    std::string text = "textures/hostile/shader\n{\n\tsurfaceparm trans\n";
    for (int s = 0; s < 400; ++s)
        text += "\t{\n\t\tmap textures/hostile/missing" + std::to_string(s) +
                "\n\t\tblendFunc add\n\t\ttcmod scroll 0.5 0\n\t}\n";
    return text + "}\n";
}

// What an ordinary level holds: 600 disjoint 9 x 7 patch faces (12 pieces each).
Level OrdinaryPatches()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    for (int f = 0; f < 600; ++f)
    {
        int first = static_cast<int>(level.vertices.size());
        Grid(level, 9, 7);
        level.faces.push_back(Patch(first, 9, 7));
    }
    OneLeaf(level);
    return level;
}

// 4,000 mesh faces that all name one range of 30,000 mesh vertices over 360 vertices.
Level SharedMeshRange()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    for (int v = 0; v < 360; ++v)
        level.vertices.push_back(MakeVertex(0.01f * (v % 20), 0.01f * (v / 20), 0.001f * (v % 7)));
    for (int m = 0; m < 30000; ++m)
        level.meshVertices.push_back((m * 7 + m / 3) % 360);
    Quake3LevelWriter::Face face;
    face.type = 3;
    face.vertexCount = 360;
    face.meshVertexCount = 30000;
    for (int f = 0; f < 4000; ++f)
        level.faces.push_back(face);
    OneLeaf(level);
    return level;
}

// 4,000 polygon faces that all name one fan of 3,000 vertices.
Level SharedFan()
{
    Level level;
    level.textures.push_back("textures/hostile/wall");
    for (int v = 0; v < 3000; ++v)
        level.vertices.push_back(MakeVertex(cosf(v * 0.002f), sinf(v * 0.002f), 0));
    Quake3LevelWriter::Face face;
    face.type = 1;
    face.vertexCount = 3000;
    for (int f = 0; f < 4000; ++f)
        level.faces.push_back(face);
    OneLeaf(level);
    return level;
}

// One quad of the shader of many stages.
Level OneStagedFace()
{
    Level level;
    level.textures.push_back("textures/hostile/stages");
    for (int i = 0; i < 4; ++i)
        level.vertices.push_back(MakeVertex(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, 0));
    Quake3LevelWriter::Face face;
    face.type = 1;
    face.vertexCount = 4;
    level.faces.push_back(face);
    OneLeaf(level);
    return level;
}

// A 4 MB script: one shader of 1,000,000 empty stages.
void ManyStagesFiles(const std::string& dir)
{
    std::string text = "textures/hostile/stages\n{\n";
    text.reserve(4u << 20);
    for (int s = 0; s < 1000000; ++s)
        text += "{\n}\n";
    text += "}\n";
    Put(dir + "/scripts/hostile.shader", text.data(), text.size());
}

// 33,000 faces of a blended shader whose neighbours' lightmaps differ: a batch each.
Level ManyDraws()
{
    Level level;
    level.textures.push_back("textures/hostile/glow");
    for (int i = 0; i < 4; ++i)
        level.vertices.push_back(MakeVertex(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, 0));
    Quake3LevelWriter::Face face;
    face.type = 1;
    face.vertexCount = 4;
    for (int f = 0; f < 33000; ++f)
    {
        face.lightmap = f % 2 - 1;
        level.faces.push_back(face);
    }
    OneLeaf(level);
    return level;
}

void GlowFiles(const std::string& dir)
{
    std::string text = "textures/hostile/glow\n{\n\t{\n\t\tmap $lightmap\n\t\tblendFunc add\n\t}\n}\n";
    Put(dir + "/scripts/hostile.shader", text.data(), text.size());
}

// One 2048 x 2048 image named 24 ways ("textures/./big", "textures/././big", ...), each way
// its own entry in the device's cache: the level's texture budget stops it.
Level ManyNamesOfOneImage()
{
    Level level;
    std::string name = "textures/big";
    for (int i = 0; i < 24; ++i)
    {
        level.textures.push_back(name);
        name.insert(9, "./");
    }
    for (int i = 0; i < 4; ++i)
        level.vertices.push_back(MakeVertex(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f, 0));
    Quake3LevelWriter::Face face;
    face.type = 1;
    face.vertexCount = 4;
    for (int i = 0; i < 24; ++i)
    {
        face.texture = i;
        level.faces.push_back(face);
    }
    OneLeaf(level);
    return level;
}

void BigImageFiles(const std::string& dir)
{
    mkdir((dir + "/textures").c_str(), 0755);
    std::vector<uint8_t> tga = Quake3LevelWriter::CheckerTga(2048, 2048, 24, 0xFF806040u, 0xFF204080u, 64);
    Put(dir + "/textures/big.tga", tga.data(), tga.size());
}

struct SForm
{
    const char* name;
    Level (*make)();
    // Files beside the level in place of the shared-shader script.
    void (*files)(const std::string& dir);
};

const SForm Forms[] = {
    {"ordinary-patches", OrdinaryPatches, nullptr},
    {"whole-budget", WholeBudget, nullptr},
    {"shared-grid", SharedGrid, nullptr},
    {"overlapping-grids", OverlappingGrids, nullptr},
    {"huge-patch", HugePatch, nullptr},
    {"shared-shader", SharedShader, nullptr},
    {"shared-mesh-range", SharedMeshRange, nullptr},
    {"shared-fan", SharedFan, nullptr},
    {"many-stages", OneStagedFace, ManyStagesFiles},
    {"many-draws", ManyDraws, GlowFiles},
    {"one-image-24-names", ManyNamesOfOneImage, BigImageFiles},
};

// Writes the form's files, loads the level on a device and draws one frame.
int RunForm(const SForm& form)
{
    char pattern[] = "/tmp/q3hostileXXXXXX";
    std::string dir = mkdtemp(pattern);
    mkdir((dir + "/scripts").c_str(), 0755);
    std::vector<uint8_t> bytes = form.make().Write();
    Put(dir + "/level.bsp", bytes.data(), bytes.size());
    if (form.files)
    {
        form.files(dir);
    }
    else
    {
        std::string script = SharedShaderScript();
        Put(dir + "/scripts/hostile.shader", script.data(), script.size());
    }
    size_t fileBytes = bytes.size();
    bytes = std::vector<uint8_t>();

    CRenderDevice device;
    CRenderMode mode;
    mode.width = 320;
    mode.height = 240;
    if (device.Open(&mode, "hostile level", nullptr) != 0)
    {
        printf("%-18s no device (run under a display)\n", form.name);
        return 1;
    }
    CProbe* level = new CProbe();
    level->SetBaseDir(dir.c_str());
    double start = Now();
    clock_t cpuStart = clock();
    bool loaded = level->LoadBsp("level.bsp", "scripts/hostile.shader", nullptr);
    double load = Now() - start;
    double loadCpu = static_cast<double>(clock() - cpuStart) / CLOCKS_PER_SEC;
    int pieces = 0;
    for (int i = 0; i < level->m_PatchFaceCount; ++i)
        pieces += level->m_PatchFaces[i].m_PieceCount;
    size_t shaders = level->m_ShaderList.size();
    double frame = 0;
    if (loaded)
    {
        IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
        start = Now();
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        d3d->BeginScene();
        level->RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
        d3d->EndScene();
        d3d->Present(nullptr, nullptr, nullptr, nullptr);
        frame = Now() - start;
    }
    printf("%-18s file %8.1f KB  %-7s load %8.1f ms (cpu %8.1f ms)  first frame %8.1f ms  pieces %7d  shaders %4zu",
           form.name, fileBytes / 1024.0, loaded ? "loaded" : "refused", load * 1e3, loadCpu * 1e3, frame * 1e3,
           pieces, shaders);
    fflush(stdout);
    level->Release();
    device.Close();
    std::string clean = "rm -rf '" + dir + "'";
    if (system(clean.c_str()) != 0)
        return 1;
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--form") == 0)
    {
        for (const SForm& form : Forms)
            if (strcmp(form.name, argv[2]) == 0)
                return RunForm(form);
        return 2;
    }
    int failed = 0;
    for (const SForm& form : Forms)
    {
        if (argc > 1)
        {
            bool wanted = false;
            for (int i = 1; i < argc; ++i)
                wanted = wanted || strcmp(argv[i], form.name) == 0;
            if (!wanted)
                continue;
        }
        pid_t child = fork();
        if (child == 0)
        {
            execl("/proc/self/exe", argv[0], "--form", form.name, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage;
        memset(&usage, 0, sizeof(usage));
        if (child < 0 || wait4(child, &status, 0, &usage) != child)
            return 1;
        printf("  peak %7.1f MB\n", usage.ru_maxrss / 1024.0);
        fflush(stdout);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            printf("%s: failed with status %d\n", form.name, status);
            failed = 1;
        }
    }
    return failed;
}
