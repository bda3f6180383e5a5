// Reading and triangulating LightWave objects as a program that loads them one after another
// sees it. Every read happens in a new process of this program (run with --read), so that each
// case starts from a fresh heap as such a program does and no case changes the next one's; the
// objects are files read through the importer's file callback. Beside the time, "faults" gives
// the page faults per read (minor faults from getrusage). The objects: a set of generated objects
// of the size modelling tools write (12 KB to 70 KB), the objects among the project's assets and
// a generated grid of about 100,000 quads.
//
// Cases:
//   Sequence               the small objects in turn, 100 rounds: the median read, per object
//   Object/<name>          one object's median read in that sequence (the grid after one object)
//   Repeat/<name>          one object read again and again, 100 rounds: the median read
//   FreshProcess/<name>    the first read of a new process
//   Growth/<kind>/<n>      in this process, a file whose cost would outgrow it, at two sizes
//                          four times apart; the rate (items/s) stays when the time grows with n.
//                          SceneLinks and Surfaces also convert what they read (the latter on a
//                          device of its own), ConcaveCombs triangulates it
//
// On a shared machine, run with --benchmark_repetitions=N: the "min" row is the steadiest time;
// the fault counts do not depend on the machine's load.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CImportLwo.h"
#include "CImportLws.h"
#include "CHelper.h"
#include "CMesh.h"
#include "CNode.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CScene.h"
#include "LightWaveConvert.h"
#include "LightWaveHostile.h"
#include "LightWaveSamples.h"
#include "LightWaveWriter.h"
#include "lwo.h"
#include "lws.h"

using LightWaveWriter::Lwo;

namespace
{
const char* const kRead = "--read";

double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

long Faults()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Seconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec * 1e-9;
}

std::vector<unsigned char> Grid(int side)
{
    Lwo w;
    w.Tags({"Ground"});
    w.Layer(0, 0, 0, 0, "Grid");
    std::vector<std::vector<float>> points, uv;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
        {
            points.push_back({(float)x, (float)((x * 7 + y * 3) % 5) * 0.1f, (float)y});
            uv.push_back({(float)points.size() - 1, (float)x / side, (float)y / side});
        }
    w.Points(points);
    w.VertexMap("VMAP", "TXUV", "UV", 2, uv);
    std::vector<std::vector<uint32_t>> quads;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            uint32_t a = (uint32_t)(y * (side + 1) + x);
            quads.push_back({a, a + (uint32_t)side + 1, a + (uint32_t)side + 2, a + 1});
        }
    w.Polygons(quads);
    std::vector<std::pair<uint32_t, unsigned>> tags;
    for (size_t i = 0; i < quads.size(); ++i)
        tags.push_back({(uint32_t)i, 0});
    w.PolygonTags("SURF", tags);
    w.Chunk("SURF", [&] {
        w.S0("Ground");
        w.S0("");
        w.Sub("SMAN", [&] { w.F4(1.0f); });
        w.Block("IMAP", "\x80", "COLR", [&] {
            w.Sub("PROJ", [&] { w.U2(5); });
            w.Sub("VMAP", [&] { w.S0("UV"); });
        });
    });
    return w.File();
}

bool ImportCallback(const char* name, int mode, char** data, int* size)
{
    static char* block = nullptr;
    return Quendral::Sylvarin::LightWaveConvert::LoadFile(name, mode, data, size, &block);
}

// Reads the object file and triangulates every layer; false when something is missing.
bool ReadObject(const char* path)
{
    LWLIB_MODEL* model = nullptr;
    if (!lwo_read_object(path, &model))
        return false;
    bool ok = true;
    for (LWLIB_LAYER* layer = model->layers; layer; layer = layer->next)
    {
        if (layer->npolygons == 0)
            continue;
        LWLIB_TRIANGLES* triangles = lwo_build_triangles(model, layer);
        if (!triangles)
            ok = false;
        else
            benchmark::DoNotOptimize(triangles->triangles[0]);
        lwo_free_triangles(triangles);
    }
    lwo_free_object(model);
    return ok;
}

struct SObject
{
    std::string name;
    std::string path;
    size_t bytes;
};

std::string g_Folder;
std::vector<SObject> g_Objects;

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

size_t FileSize(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fclose(f);
    return size > 0 ? (size_t)size : 0;
}

void AddAssets(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> entries;
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            entries.push_back(entry->d_name);
    closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries)
    {
        std::string path = folder + "/" + entry;
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".lwo") == 0)
            g_Objects.push_back({entry.substr(0, entry.size() - 4), path, FileSize(path)});
        else
            AddAssets(path);
    }
}

bool WriteObjects()
{
    char folder[] = "/tmp/LightWaveBenchmark.XXXXXX";
    if (!mkdtemp(folder))
        return false;
    g_Folder = folder;
    const auto& sizes = LightWaveSamples::Sizes();
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        std::string name = "torus" + std::to_string(i);
        std::string path = g_Folder + "/" + name + ".lwo";
        if (!WriteFile(path, LightWaveSamples::Torus(sizes[i])))
            return false;
        g_Objects.push_back({name, path, FileSize(path)});
    }
#ifdef QUENDRAL_ASSETS_DIR
    AddAssets(QUENDRAL_ASSETS_DIR);
#endif
    std::string path = g_Folder + "/grid.lwo";
    if (!WriteFile(path, Grid(317)))
        return false;
    g_Objects.push_back({"grid", path, FileSize(path)});
    return true;
}

void RemoveObjects()
{
    if (g_Folder.empty())
        return;
    for (const SObject& object : g_Objects)
        if (object.path.compare(0, g_Folder.size(), g_Folder) == 0)
            remove(object.path.c_str());
    rmdir(g_Folder.c_str());
}

// Child mode: reads the files in turn for a number of rounds and prints, per file, the median
// time of one read and the page faults per read. With one round that is the process's first
// read of each file, else the first round warms up and is not counted.
int ReadFiles(const std::vector<const char*>& paths, int rounds)
{
    lwo_set_file_callback(ImportCallback);
    size_t n = paths.size();
    std::vector<std::vector<double>> times(n);
    std::vector<long> faults(n, 0);
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < n; ++i)
        {
            long before = Faults();
            double start = Seconds();
            bool ok = ReadObject(paths[i]);
            double time = Seconds() - start;
            long after = Faults();
            if (!ok)
                return 1;
            if (round == 0 && rounds > 1)
                continue;
            times[i].push_back(time);
            faults[i] += after - before;
        }
    for (size_t i = 0; i < n; ++i)
    {
        std::vector<double>& t = times[i];
        std::sort(t.begin(), t.end());
        printf("%.9f %.6f\n", t[t.size() / 2], (double)faults[i] / t.size());
    }
    return 0;
}

struct SRead
{
    double time;
    double faults;
};

// Runs this program in child mode over the objects; false when it failed.
bool RunReader(const std::vector<const SObject*>& objects, int rounds, std::vector<SRead>* reads)
{
    int pipes[2];
    if (pipe(pipes) != 0)
        return false;
    std::string count = std::to_string(rounds);
    std::vector<const char*> args = {"LightWaveBenchmark", kRead, count.c_str()};
    for (const SObject* object : objects)
        args.push_back(object->path.c_str());
    args.push_back(nullptr);
    pid_t child = fork();
    if (child == 0)
    {
        dup2(pipes[1], 1);
        close(pipes[0]);
        close(pipes[1]);
        execv("/proc/self/exe", (char* const*)args.data());
        _exit(127);
    }
    close(pipes[1]);
    std::string text;
    char buffer[512];
    ssize_t got;
    while ((got = read(pipes[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, (size_t)got);
    close(pipes[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    reads->clear();
    const char* at = text.c_str();
    SRead read;
    int used = 0;
    while (sscanf(at, "%lf %lf\n%n", &read.time, &read.faults, &used) == 2)
    {
        reads->push_back(read);
        at += used;
    }
    return reads->size() == objects.size();
}

std::vector<const SObject*> SmallObjects()
{
    std::vector<const SObject*> objects;
    for (const SObject& object : g_Objects)
        if (object.name != "grid")
            objects.push_back(&object);
    return objects;
}

void Report(benchmark::State& state, double faults, double reads, size_t bytes)
{
    state.counters["faults"] = reads > 0 ? faults / reads : 0;
    state.counters["KB"] = bytes / 1024.0;
}

const int kRounds = 100;

// Every small object in turn: the median read of each, averaged over the objects.
void Sequence(benchmark::State& state)
{
    std::vector<const SObject*> objects = SmallObjects();
    size_t bytes = 0;
    for (const SObject* object : objects)
        bytes += object->bytes;
    double faults = 0;
    std::vector<SRead> reads;
    for (auto _ : state)
    {
        if (!RunReader(objects, kRounds, &reads))
        {
            state.SkipWithError("the reading process failed");
            return;
        }
        double time = 0;
        for (const SRead& read : reads)
        {
            time += read.time;
            faults += read.faults;
        }
        state.SetIterationTime(time / reads.size());
    }
    Report(state, faults, (double)state.iterations() * objects.size(), bytes / objects.size());
}

// One object within the sequence of the small objects (the grid after one small object).
void Object(benchmark::State& state, size_t index)
{
    const SObject& object = g_Objects[index];
    std::vector<const SObject*> objects = SmallObjects();
    int rounds = kRounds;
    size_t at = 0;
    while (at < objects.size() && objects[at] != &object)
        ++at;
    if (at == objects.size())
    {
        objects = {objects[0], &object};
        at = 1;
        rounds = 5;
    }
    double faults = 0;
    std::vector<SRead> reads;
    for (auto _ : state)
    {
        if (!RunReader(objects, rounds, &reads))
        {
            state.SkipWithError("the reading process failed");
            return;
        }
        faults += reads[at].faults;
        state.SetIterationTime(reads[at].time);
    }
    Report(state, faults, (double)state.iterations(), object.bytes);
}

// One object read again and again.
void Repeat(benchmark::State& state, size_t index)
{
    const SObject& object = g_Objects[index];
    double faults = 0;
    std::vector<SRead> reads;
    for (auto _ : state)
    {
        if (!RunReader({&object}, object.name == "grid" ? 5 : kRounds, &reads))
        {
            state.SkipWithError("the reading process failed");
            return;
        }
        faults += reads[0].faults;
        state.SetIterationTime(reads[0].time);
    }
    Report(state, faults, (double)state.iterations(), object.bytes);
}

// The first read of a new process, as a program that loads one object sees it.
void FreshProcess(benchmark::State& state, size_t index)
{
    const SObject& object = g_Objects[index];
    double faults = 0;
    std::vector<SRead> reads;
    for (auto _ : state)
    {
        if (!RunReader({&object}, 1, &reads))
        {
            state.SkipWithError("the reading process failed");
            return;
        }
        faults += reads[0].faults;
        state.SetIterationTime(reads[0].time);
    }
    Report(state, faults, (double)state.iterations(), object.bytes);
}

// Files whose cost would outgrow them, each at two sizes four times apart: a reader whose time
// grows with its input reads both at about the same rate (items per second).
enum EGrowth
{
    GrowthLayers,
    GrowthFan,
    GrowthPolygonChunks,
    GrowthCombs,
    GrowthSceneKeys,
    GrowthSceneLinks,
    GrowthSurfaces
};

// Converts the scene file, then undoes its links so that the scene can go.
bool ConvertScene(const char* path)
{
    using namespace Quendral::Sylvarin;
    CImportLws* importer = new CImportLws;
    CScene* scene = nullptr;
    if (importer->Import(path) == 0)
        importer->Convert(&scene, 0, 1, 0, false);
    importer->Release();
    if (!scene)
        return false;
    for (unsigned i = 0; i < scene->GetHelperCount(); ++i)
    {
        CNode* node = scene->GetHelper(i);
        node->SetTarget(nullptr);
        // From the back: the last object holds every other as its child.
        while (node->GetChildCount())
            node->RemoveChild(node->GetChildCount() - 1);
    }
    scene->Release();
    return true;
}

// Converts the object's first layer into a scene of its own on the open device.
bool ConvertObject(const char* path)
{
    using namespace Quendral::Sylvarin;
    CImportLwo* importer = new CImportLwo;
    CScene* scene = new CScene;
    CMesh* mesh = importer->Import(path) == 0 ? importer->Convert(0, scene, false, 0, 1, 0, false) : nullptr;
    bool ok = mesh && scene->GetMaterialCount() > 0;
    if (mesh)
        mesh->Release();
    importer->Release();
    scene->Release();
    return ok;
}

void Growth(benchmark::State& state, EGrowth kind)
{
    int n = (int)state.range(0);
    std::vector<unsigned char> object;
    std::string scene;
    if (kind == GrowthLayers)
        object = LightWaveHostile::LayersAndTags(n / 100, n);
    else if (kind == GrowthFan)
        object = LightWaveHostile::Fan(n);
    else if (kind == GrowthPolygonChunks)
        object = LightWaveHostile::PolygonChunks(n);
    else if (kind == GrowthCombs)
        object = LightWaveHostile::Combs(n);
    else if (kind == GrowthSurfaces)
        object = LightWaveHostile::Surfaces(n);
    else if (kind == GrowthSceneLinks)
        scene = LightWaveHostile::SceneLinks(n);
    else
        scene = LightWaveHostile::SceneKeys(n);
    const bool isScene = kind == GrowthSceneKeys || kind == GrowthSceneLinks;
    if (isScene)
        LightWaveWriter::Put("growth.lws", scene);
    else
        LightWaveWriter::Put("growth.lwo", object);
    // The converting kinds read through the importers' own file access.
    const std::string path = g_Folder + (isScene ? "/growth.lws" : "/growth.lwo");
    Quendral::Kernal::CRenderDevice device;
    if (kind == GrowthSceneLinks || kind == GrowthSurfaces)
    {
        bool written = isScene ? WriteFile(path, std::vector<unsigned char>(scene.begin(), scene.end()))
                               : WriteFile(path, object);
        Quendral::Kernal::CRenderMode mode;
        mode.width = 64;
        mode.height = 64;
        if (!written || (kind == GrowthSurfaces && device.Open(&mode, "LightWaveBenchmark", nullptr) != 0))
        {
            state.SkipWithError("no file or no device");
            return;
        }
    }
    lwo_set_file_callback(LightWaveWriter::Callback);
    lws_set_file_callback(LightWaveWriter::Callback);
    for (auto _ : state)
    {
        bool ok;
        if (kind == GrowthSceneLinks)
            ok = ConvertScene(path.c_str());
        else if (kind == GrowthSurfaces)
        {
            ok = ConvertObject(path.c_str());
            lwo_set_file_callback(LightWaveWriter::Callback);
        }
        else if (kind == GrowthSceneKeys)
        {
            LWLIB_SCENE* read = nullptr;
            ok = lws_read_scene("growth.lws", &read);
            lws_free_scene(read);
        }
        else
        {
            LWLIB_MODEL* read = nullptr;
            ok = lwo_read_object("growth.lwo", &read);
            if (ok && kind == GrowthCombs)
            {
                LWLIB_TRIANGLES* triangles = lwo_build_triangles(read, read->layers);
                ok = triangles != nullptr;
                lwo_free_triangles(triangles);
            }
            lwo_free_object(read);
        }
        if (!ok)
        {
            state.SkipWithError("the file was not read");
            break;
        }
    }
    lwo_set_file_callback(ImportCallback);
    if (kind == GrowthSceneLinks || kind == GrowthSurfaces)
        remove(path.c_str());
    if (kind == GrowthSurfaces)
        device.Close();
    state.SetItemsProcessed((int64_t)state.iterations() * n);
    state.SetComplexityN(n);
    state.counters["KB"] = (isScene ? scene.size() : object.size()) / 1024.0;
}

void Register()
{
    benchmark::RegisterBenchmark("Sequence", Sequence)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", Fastest);
    for (size_t i = 0; i < g_Objects.size(); ++i)
        benchmark::RegisterBenchmark(("Object/" + g_Objects[i].name).c_str(), Object, i)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", Fastest);
    for (size_t i = 0; i < g_Objects.size(); ++i)
        benchmark::RegisterBenchmark(("Repeat/" + g_Objects[i].name).c_str(), Repeat, i)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", Fastest);
    for (size_t i = 0; i < g_Objects.size(); ++i)
        benchmark::RegisterBenchmark(("FreshProcess/" + g_Objects[i].name).c_str(), FreshProcess, i)
            ->UseManualTime()
            ->Iterations(g_Objects[i].name == "grid" ? 5 : 50)
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", Fastest);
    // The sizes: tags and surfaces (a layer per hundred), triangles round one point, POLS
    // chunks, combs (read and triangulated), keys.
    const struct
    {
        const char* name;
        EGrowth kind;
        int size;
    } growth[] = {{"Growth/LayersAndTags", GrowthLayers, 2500},
                  {"Growth/FanRoundOnePoint", GrowthFan, 16000},
                  {"Growth/PolygonChunks", GrowthPolygonChunks, 15000},
                  {"Growth/ConcaveCombs", GrowthCombs, 50},
                  {"Growth/SceneKeys", GrowthSceneKeys, 20000},
                  {"Growth/SceneLinks", GrowthSceneLinks, 4096},
                  {"Growth/Surfaces", GrowthSurfaces, 2000}};
    for (const auto& g : growth)
        benchmark::RegisterBenchmark(g.name, Growth, g.kind)
            ->Arg(g.size)
            ->Arg(4 * g.size)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMillisecond);
}
}

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], kRead) == 0)
        return ReadFiles(std::vector<const char*>(argv + 3, argv + argc), atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    lwo_set_file_callback(ImportCallback);
    if (!WriteObjects())
    {
        fprintf(stderr, "LightWaveBenchmark: cannot write the objects\n");
        RemoveObjects();
        return 1;
    }
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveObjects();
    return 0;
}
