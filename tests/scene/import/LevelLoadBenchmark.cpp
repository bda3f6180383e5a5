// Loading a generated level of 600 faces, 40 textures and 10 lightmaps with 500 KB of shader
// scripts: line reading of a 1 MB file, the script passes of a level load, and the whole load on
// a device with texture decoding and upload. Drawing a generated level of 4,000 faces (polygons,
// meshes and patches) through 48 shaders of one to two stages, opaque and blended, at 640 x 480:
// the steady frame, the first frame after a load on a fresh device (with the load's own time),
// and a frame of a level whose 20,000 leaves each list the same 20,000 leaf faces; with each frame
// the GL calls and draws it takes (counted by the Direct3D layer of the benchmark build) and the
// machine's load average. Run under a display (xvfb-run); each figure is the median of the
// repetitions.
#include <benchmark/benchmark.h>

#include "CFile.h"
#include "CQuake3Bsp.h"
#include "CRenderDevice.h"
#include "CString.h"
#include "CVector.h"
#include "Quake3LevelWriter.h"
#include "d3d8_counters.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>

#include <string>
#include <vector>

using Quendral::Kernal::CFile;
using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CString;
using Quendral::Kernal::CVector;

namespace
{
const int TextureCount = 40;
// Textures 0, 2, 4, ... name script shaders; the others are plain images.
const int FaceCount = 600;
const int LightmapCount = 10;
const int ScriptFiles = 5;
const size_t ScriptBytes = 500 * 1024;

bool Put(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

std::string TextureName(int i)
{
    return "textures/bench/wall" + std::to_string(i);
}

// One shader block in the style level tools write: tabs, comments after code, two stages.
std::string ShaderText(const std::string& name, int image)
{
    std::string image1 = TextureName(image % TextureCount) + ".tga";
    return name + "\r\n{\r\n\tqer_editorimage " + image1 + "\r\n\tsurfaceparm\tmetalsteps\r\n" +
           "\t{ // base\r\n\t\tmap " + image1 + "\r\n\t\trgbGen identity\r\n\t}\r\n" +
           "\t{\r\n\t\tmap $lightmap\r\n\t\tblendFunc GL_DST_COLOR GL_ZERO // lit\r\n" +
           "\t\ttcmod scroll 0.5 0\r\n\t}\r\n}\r\n\r\n";
}

struct SBenchLevel
{
    std::string dir;
    std::string scripts;
};

// The level, its images and its scripts in a fresh folder, written once per run.
const SBenchLevel& Level()
{
    static SBenchLevel level;
    if (!level.dir.empty())
        return level;
    char pattern[] = "/tmp/levelbenchXXXXXX";
    level.dir = mkdtemp(pattern);
    mkdir((level.dir + "/textures").c_str(), 0755);
    mkdir((level.dir + "/textures/bench").c_str(), 0755);
    mkdir((level.dir + "/scripts").c_str(), 0755);

    Quake3LevelWriter::Level data;
    for (int i = 0; i < TextureCount; ++i)
    {
        data.textures.push_back(TextureName(i));
        std::vector<uint8_t> tga = Quake3LevelWriter::SolidTga(128, 128, 24, static_cast<uint8_t>(i * 6), 128, 64);
        Put(level.dir + "/" + TextureName(i) + ".tga", tga.data(), tga.size());
    }
    data.planes.push_back({{0, 0, 1}, 0});
    data.nodes.push_back({0, -1, -1});
    data.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, FaceCount});
    for (int f = 0; f < FaceCount; ++f)
    {
        float x = static_cast<float>(f % 30), y = static_cast<float>(f / 30);
        int first = static_cast<int>(data.vertices.size());
        data.vertices.push_back(Quake3LevelWriter::MakeVertex(x, y, 0, 0, 0));
        data.vertices.push_back(Quake3LevelWriter::MakeVertex(x + 1, y, 0, 1, 0));
        data.vertices.push_back(Quake3LevelWriter::MakeVertex(x + 1, y + 1, 0, 1, 1));
        data.vertices.push_back(Quake3LevelWriter::MakeVertex(x, y + 1, 0, 0, 1));
        Quake3LevelWriter::Face face;
        face.type = 1;
        face.texture = f % TextureCount;
        face.firstVertex = first;
        face.vertexCount = 4;
        face.firstMeshVertex = static_cast<int>(data.meshVertices.size());
        face.meshVertexCount = 6;
        face.lightmap = f % LightmapCount;
        for (int m : {0, 1, 2, 0, 2, 3})
            data.meshVertices.push_back(m);
        data.faces.push_back(face);
        data.leafFaces.push_back(f);
    }
    for (int l = 0; l < LightmapCount; ++l)
    {
        data.lightmaps.push_back(std::vector<uint8_t>());
        for (int i = 0; i < 128 * 128; ++i)
            data.lightmaps.back().insert(data.lightmaps.back().end(),
                                         {static_cast<uint8_t>(i), static_cast<uint8_t>(l * 20), 90});
    }
    std::vector<uint8_t> bsp = data.Write();
    Put(level.dir + "/level.bsp", bsp.data(), bsp.size());

    // Filler shaders fill each file; the level's shaders are spread over the files, some last.
    int filler = 0;
    for (int s = 0; s < ScriptFiles; ++s)
    {
        std::string text = "// generated shaders\r\n\r\n";
        std::vector<std::string> own;
        for (int t = 0; t < TextureCount; t += 2)
            if ((t / 2) % ScriptFiles == s)
                own.push_back(ShaderText(TextureName(t), t + 1));
        text += own[0];
        size_t tail = 0;
        for (size_t i = 1; i < own.size(); ++i)
            tail += own[i].size();
        while (text.size() + tail < ScriptBytes / ScriptFiles)
        {
            text += ShaderText("textures/other/filler" + std::to_string(filler), filler);
            ++filler;
        }
        for (size_t i = 1; i < own.size(); ++i)
            text += own[i];
        std::string name = "scripts/bench" + std::to_string(s) + ".shader";
        Put(level.dir + "/" + name, text.data(), text.size());
        level.scripts += (s ? " " : "") + name;
    }

    // A 1 MB text of short lines for the line reader.
    std::string lines;
    for (int i = 0; lines.size() < 1024 * 1024; ++i)
        lines += "\t\tmap textures/line" + std::to_string(i) + ".tga\r\n";
    lines.resize(1024 * 1024);
    Put(level.dir + "/lines.txt", lines.data(), lines.size());
    return level;
}

class CBenchLevel : public Quendral::Sylvarin::CQuake3Bsp
{
public:
    using CQuake3Bsp::LoadShaderFile;
    using CQuake3Bsp::m_ShaderInfo;
    using CQuake3Bsp::m_ShaderList;
};

void LineReading(benchmark::State& state)
{
    std::string path = Level().dir + "/lines.txt";
    for (auto _ : state)
    {
        CFile file;
        if (file.Open(path.c_str(), true) != 0)
        {
            state.SkipWithError("no file");
            break;
        }
        CString line;
        unsigned lineCount = 0;
        while (!file.Eof())
        {
            file.ReadString(line);
            ++lineCount;
        }
        benchmark::DoNotOptimize(lineCount);
        state.counters["lines"] = lineCount;
    }
}
BENCHMARK(LineReading)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

// The two script passes of a level load: every file for the shader names, then each level
// texture that names a shader parsed from its file (stage textures are not loaded without a
// device).
void ScriptParsing(benchmark::State& state)
{
    const SBenchLevel& level = Level();
    for (auto _ : state)
    {
        CBenchLevel* bsp = new CBenchLevel();
        bsp->SetBaseDir(level.dir.c_str());
        std::string scripts = level.scripts + " ";
        for (size_t start = 0, end; (end = scripts.find(' ', start)) != std::string::npos; start = end + 1)
            bsp->LoadShaderFile((level.dir + "/" + scripts.substr(start, end - start)).c_str(), true, nullptr);
        for (int t = 0; t < TextureCount; ++t)
        {
            std::string name = TextureName(t);
            for (const auto* info : bsp->m_ShaderInfo)
            {
                if (strcasecmp(info->Name, name.c_str()) == 0)
                {
                    CString file = info->File;
                    CString shader = info->Name;
                    bsp->LoadShaderFile(file, false, shader);
                    break;
                }
            }
        }
        state.counters["names"] = static_cast<double>(bsp->m_ShaderInfo.size());
        state.counters["shaders"] = static_cast<double>(bsp->m_ShaderList.size());
        bsp->Release();
    }
}
BENCHMARK(ScriptParsing)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

// The whole load on an open device; the texture cache is emptied after each load so that every
// load decodes and uploads its images.
void LoadBsp(benchmark::State& state)
{
    const SBenchLevel& level = Level();
    CRenderDevice device;
    CRenderMode mode;
    mode.width = 64;
    mode.height = 64;
    if (device.Open(&mode, "level benchmark", nullptr) != 0)
    {
        state.SkipWithError("no device (run under a display)");
        return;
    }
    for (auto _ : state)
    {
        CBenchLevel* bsp = new CBenchLevel();
        bsp->SetBaseDir(level.dir.c_str());
        if (!bsp->LoadBsp("level.bsp", level.scripts.c_str(), nullptr))
            state.SkipWithError("the level did not load");
        state.counters["shaders"] = static_cast<double>(bsp->m_ShaderList.size());
        state.counters["textures"] = static_cast<double>(device.GetTextureCount());
        bsp->Release();
        device.ReleaseAllTextures();
    }
    device.Close();
}
BENCHMARK(LoadBsp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

// The drawn level: FrameFaces faces on a grid that fills the screen under identity transforms,
// one in ten a mesh and one in ten a patch of two pieces; textures 0 to 15 are images (the
// default shader), 16 to 39 shaders of a texture and a lightmap stage (every third scrolling),
// 40 to 45 blended shaders of one stage and 46, 47 of two; 16 lightmaps. Leaves list eight faces
// each, every face in two leaves.
const int FrameFaces = 4000;
const int FrameTextures = 48;
const int FrameLightmaps = 16;
const unsigned FrameWidth = 640;
const unsigned FrameHeight = 480;
// The hostile level: HostileFaces quads, HostileLeaves leaves that each list the same
// HostileLeafFaces leaf faces.
const int HostileFaces = 2000;
const int HostileLeaves = 20000;
const int HostileLeafFaces = 20000;

// Scene point (X, Y, Z) as a file vertex: the loader turns (x, y, z) into (-x, z, -y).
Quake3LevelWriter::Vertex ScreenVertex(float X, float Y, float Z, float u, float v)
{
    return Quake3LevelWriter::MakeVertex(-X, -Z, Y, u, v, 0.5f + 0.4f * X, 0.5f + 0.4f * Y);
}

std::string FrameShaders()
{
    std::string text;
    for (int t = 16; t < FrameTextures; ++t)
    {
        std::string image = TextureName(t % 16) + ".tga";
        text += TextureName(t) + "\r\n{\r\n";
        if (t < 40)
        {
            text += "\t{\r\n\t\tmap " + image + "\r\n";
            if (t % 3 == 0)
                text += "\t\ttcmod scroll 0.5 0\r\n";
            text += "\t}\r\n\t{\r\n\t\tmap $lightmap\r\n\t\tblendFunc filter\r\n\t}\r\n";
        }
        else
        {
            text += "\tcull none\r\n\t{\r\n\t\tmap " + image + "\r\n\t\tblendFunc " +
                    (t % 2 ? "add" : "blend") + "\r\n\t}\r\n";
            if (t >= 46)
                text += "\t{\r\n\t\tmap $lightmap\r\n\t\tblendFunc filter\r\n\t}\r\n";
        }
        text += "}\r\n\r\n";
    }
    return text;
}

// Writes the textures, the script and the level as name.bsp into dir.
void WriteFrameLevel(const std::string& dir)
{
    mkdir((dir + "/textures").c_str(), 0755);
    mkdir((dir + "/textures/bench").c_str(), 0755);
    mkdir((dir + "/scripts").c_str(), 0755);
    Quake3LevelWriter::Level data;
    for (int i = 0; i < FrameTextures; ++i)
    {
        data.textures.push_back(TextureName(i));
        if (i < 16)
        {
            std::vector<uint8_t> tga = Quake3LevelWriter::SolidTga(
                64, 64, i % 4 == 3 ? 32 : 24, static_cast<uint8_t>(40 + i * 12), static_cast<uint8_t>(200 - i * 9),
                static_cast<uint8_t>(90 + i * 5), static_cast<uint8_t>(100 + i * 8));
            Put(dir + "/" + TextureName(i) + ".tga", tga.data(), tga.size());
        }
    }
    std::string shaders = FrameShaders();
    Put(dir + "/scripts/frame.shader", shaders.data(), shaders.size());
    data.planes.push_back({{0, 0, 1}, 0});
    data.nodes.push_back({0, -1, -2});
    const int columns = 64;
    const int rows = (FrameFaces + columns - 1) / columns;
    const float w = 2.0f / columns, h = 2.0f / rows;
    for (int f = 0; f < FrameFaces; ++f)
    {
        float x0 = -1.0f + w * (f % columns), y0 = -1.0f + h * (f / columns);
        // Blended faces lie over their neighbours, half a cell across.
        int texture = (f * 7) % FrameTextures;
        bool blended = texture >= 40;
        float z = blended ? 0.2f : 0.3f + 0.5f * static_cast<float>((f * 37) % 100) / 100.0f;
        float x1 = x0 + (blended ? 1.5f : 1.0f) * w, y1 = y0 + (blended ? 1.5f : 1.0f) * h;
        Quake3LevelWriter::Face face;
        face.texture = texture;
        face.lightmap = f % 9 == 0 ? -1 : f % FrameLightmaps;
        face.firstVertex = static_cast<int>(data.vertices.size());
        face.firstMeshVertex = static_cast<int>(data.meshVertices.size());
        if (f % 10 == 9)
        {
            face.type = 2;
            face.patchWidth = 5;
            face.patchHeight = 3;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 5; ++c)
                    data.vertices.push_back(ScreenVertex(x0 + (x1 - x0) * c / 4, y0 + (y1 - y0) * r / 2,
                                                         z + (c % 2) * 0.05f, c * 0.25f, r * 0.5f));
            face.vertexCount = 15;
        }
        else if (f % 10 == 8)
        {
            face.type = 3;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    data.vertices.push_back(ScreenVertex(x0 + (x1 - x0) * c / 2, y1 - (y1 - y0) * r / 2,
                                                         z + (r == 1 && c == 1 ? 0.05f : 0.0f), c * 0.5f, r * 0.5f));
            face.vertexCount = 9;
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                {
                    int a = r * 3 + c;
                    for (int m : {a, a + 1, a + 4, a, a + 4, a + 3})
                        data.meshVertices.push_back(m);
                }
            face.meshVertexCount = 24;
        }
        else
        {
            face.type = 1;
            data.vertices.push_back(ScreenVertex(x0, y1, z, 0, 0));
            data.vertices.push_back(ScreenVertex(x1, y1, z, 1, 0));
            data.vertices.push_back(ScreenVertex(x1, y0, z, 1, 1));
            data.vertices.push_back(ScreenVertex(x0, y0, z, 0, 1));
            face.vertexCount = 4;
            for (int m : {0, 1, 2, 0, 2, 3})
                data.meshVertices.push_back(m);
            face.meshVertexCount = 6;
        }
        data.faces.push_back(face);
    }
    for (int l = 0; l < FrameFaces / 4; ++l)
    {
        data.leaves.push_back({l, {0, 0, 0}, {1, 1, 1}, static_cast<int>(data.leafFaces.size()), 8});
        for (int k = 0; k < 8; ++k)
            data.leafFaces.push_back((4 * l + k) % FrameFaces);
    }
    for (int l = 0; l < FrameLightmaps; ++l)
    {
        data.lightmaps.push_back(std::vector<uint8_t>());
        for (int i = 0; i < 128 * 128; ++i)
            data.lightmaps.back().insert(data.lightmaps.back().end(),
                                         {static_cast<uint8_t>(60 + l * 4), static_cast<uint8_t>(i >> 7), 90});
    }
    std::vector<uint8_t> bsp = data.Write();
    Put(dir + "/frame.bsp", bsp.data(), bsp.size());

    Quake3LevelWriter::Level hostile;
    hostile.textures = {TextureName(0), TextureName(16)};
    hostile.planes.push_back({{0, 0, 1}, 0});
    hostile.nodes.push_back({0, -1, -2});
    for (int f = 0; f < HostileFaces; ++f)
    {
        float x0 = -1.0f + 0.04f * (f % 50), y0 = -1.0f + 0.05f * (f / 50);
        Quake3LevelWriter::Face face;
        face.texture = f % 2;
        face.lightmap = -1;
        face.firstVertex = static_cast<int>(hostile.vertices.size());
        face.vertexCount = 4;
        face.meshVertexCount = 6;
        hostile.vertices.push_back(ScreenVertex(x0, y0 + 0.05f, 0.5f, 0, 0));
        hostile.vertices.push_back(ScreenVertex(x0 + 0.04f, y0 + 0.05f, 0.5f, 1, 0));
        hostile.vertices.push_back(ScreenVertex(x0 + 0.04f, y0, 0.5f, 1, 1));
        hostile.vertices.push_back(ScreenVertex(x0, y0, 0.5f, 0, 1));
        hostile.faces.push_back(face);
    }
    hostile.meshVertices = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < HostileLeafFaces; ++i)
        hostile.leafFaces.push_back(i % HostileFaces);
    for (int l = 0; l < HostileLeaves; ++l)
        hostile.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, HostileLeafFaces});
    bsp = hostile.Write();
    Put(dir + "/hostile.bsp", bsp.data(), bsp.size());
}

const std::string& FrameLevelDir()
{
    static std::string dir;
    if (dir.empty())
    {
        char pattern[] = "/tmp/framebenchXXXXXX";
        dir = mkdtemp(pattern);
        WriteFrameLevel(dir);
    }
    return dir;
}

// The one-minute load average, beside each figure.
double LoadAverage()
{
    double load = -1.0;
    if (FILE* f = fopen("/proc/loadavg", "r"))
    {
        if (fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        fclose(f);
    }
    return load;
}

// GL calls and draws the layer has made so far.
struct SGLCalls
{
    unsigned long long calls;
    unsigned long long draws;
};

SGLCalls GLCalls()
{
    return {D3D8GL_GLCalls(nullptr), D3D8GL_GLCalls("glDrawArrays") + D3D8GL_GLCalls("glDrawElements") +
                                         D3D8GL_GLCalls("glDrawElementsBaseVertex")};
}

// The calls since `since`, per frame, as counters.
void CountGLCalls(benchmark::State& state, const SGLCalls& since, double frames)
{
    SGLCalls now = GLCalls();
    if (D3D8GL_CountsGLCalls() && frames > 0)
    {
        state.counters["gl_calls"] = static_cast<double>(now.calls - since.calls) / frames;
        state.counters["draws"] = static_cast<double>(now.draws - since.draws) / frames;
    }
    state.counters["load"] = LoadAverage();
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A device of the frame's size, with identity transforms.
bool OpenFrameDevice(CRenderDevice& device)
{
    CRenderMode mode;
    mode.width = FrameWidth;
    mode.height = FrameHeight;
    if (device.Open(&mode, "frame benchmark", nullptr) != 0)
        return false;
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    d3d->SetTransform(D3DTS_WORLD, &identity);
    d3d->SetTransform(D3DTS_VIEW, &identity);
    d3d->SetTransform(D3DTS_PROJECTION, &identity);
    return true;
}

// One whole frame: clear, the level, present.
void DrawFrame(CBenchLevel* level, float time)
{
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    d3d->BeginScene();
    level->RenderLevel(CVector(0, 0, 0), time, 0.0f);
    d3d->EndScene();
    d3d->Present(nullptr, nullptr, nullptr, nullptr);
}

CBenchLevel* LoadFrameLevel(const char* file)
{
    CBenchLevel* level = new CBenchLevel();
    level->SetBaseDir(FrameLevelDir().c_str());
    if (!level->LoadBsp(file, "scripts/frame.shader", nullptr))
    {
        level->Release();
        return nullptr;
    }
    return level;
}

// Frames after the first few, on one loaded level.
void SteadyFrame(benchmark::State& state)
{
    CRenderDevice device;
    if (!OpenFrameDevice(device))
    {
        state.SkipWithError("no device (run under a display)");
        return;
    }
    CBenchLevel* level = LoadFrameLevel("frame.bsp");
    if (!level)
    {
        state.SkipWithError("the level did not load");
        device.Close();
        return;
    }
    float time = 0.0f;
    for (int i = 0; i < 3; ++i)
        DrawFrame(level, time += 0.02f);
    SGLCalls before = GLCalls();
    for (auto _ : state)
        DrawFrame(level, time += 0.02f);
    CountGLCalls(state, before, static_cast<double>(state.iterations()));
    level->Release();
    device.ReleaseAllTextures();
    device.Close();
}
BENCHMARK(SteadyFrame)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);

// The first frame after a load on a fresh device, so that nothing of an earlier load is cached;
// the load's time is the counter load_ms.
void FirstFrame(benchmark::State& state)
{
    double loadTotal = 0.0, pictureTotal = 0.0;
    int loads = 0;
    unsigned long long calls = 0, draws = 0, links = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        CRenderDevice device;
        if (!OpenFrameDevice(device))
        {
            state.SkipWithError("no device (run under a display)");
            break;
        }
        unsigned long long linksBefore = D3D8GL_GLCalls("glLinkProgram");
        auto start = std::chrono::steady_clock::now();
        CBenchLevel* level = LoadFrameLevel("frame.bsp");
        loadTotal += Milliseconds(start);
        ++loads;
        if (!level)
        {
            state.SkipWithError("the level did not load");
            device.Close();
            break;
        }
        SGLCalls before = GLCalls();
        state.ResumeTiming();
        DrawFrame(level, 0.02f);
        state.PauseTiming();
        pictureTotal += Milliseconds(start);
        SGLCalls after = GLCalls();
        calls += after.calls - before.calls;
        draws += after.draws - before.draws;
        links += D3D8GL_GLCalls("glLinkProgram") - linksBefore;
        level->Release();
        device.ReleaseAllTextures();
        device.Close();
        state.ResumeTiming();
    }
    if (loads)
    {
        state.counters["load_ms"] = loadTotal / loads;
        // The load and the first frame: the time to the first picture.
        state.counters["first_picture_ms"] = pictureTotal / loads;
        if (D3D8GL_CountsGLCalls())
        {
            state.counters["gl_calls"] = static_cast<double>(calls) / loads;
            state.counters["draws"] = static_cast<double>(draws) / loads;
            // Programs the driver compiles for the load and the first frame.
            state.counters["programs"] = static_cast<double>(links) / loads;
        }
    }
    state.counters["load"] = LoadAverage();
}
BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

// A frame of the level whose leaves all list the same faces; its load as load_ms.
void SharedLeafFacesFrame(benchmark::State& state)
{
    CRenderDevice device;
    if (!OpenFrameDevice(device))
    {
        state.SkipWithError("no device (run under a display)");
        return;
    }
    auto start = std::chrono::steady_clock::now();
    CBenchLevel* level = LoadFrameLevel("hostile.bsp");
    double load = Milliseconds(start);
    if (!level)
    {
        state.SkipWithError("the level did not load");
        device.Close();
        return;
    }
    DrawFrame(level, 0.0f);
    SGLCalls before = GLCalls();
    for (auto _ : state)
        DrawFrame(level, 0.02f);
    CountGLCalls(state, before, static_cast<double>(state.iterations()));
    state.counters["load_ms"] = load;
    level->Release();
    device.ReleaseAllTextures();
    device.Close();
}
BENCHMARK(SharedLeafFacesFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK_MAIN();
