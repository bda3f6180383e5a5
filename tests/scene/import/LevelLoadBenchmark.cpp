// Loading a generated level of 600 faces, 40 textures and 10 lightmaps with 500 KB of shader
// scripts: line reading of a 1 MB file, the script passes of a level load, and the whole load on
// a device with texture decoding and upload. Run under a display (xvfb-run); each figure is the
// median of the repetitions.
#include <benchmark/benchmark.h>

#include "CFile.h"
#include "CQuake3Bsp.h"
#include "CRenderDevice.h"
#include "CString.h"
#include "Quake3LevelWriter.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

using Quendral::Kernal::CFile;
using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CString;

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
}

BENCHMARK_MAIN();
