// Time to read and triangulate a generated object of about 100,000 quads, and each of a set of
// objects of the size modelling tools write (12 KB to 68 KB), in microseconds per object. On a
// shared machine, run with --benchmark_repetitions=N: the "min" row is the steadiest figure.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "LightWaveSamples.h"
#include "LightWaveWriter.h"
#include "lwo.h"

using LightWaveWriter::Lwo;

namespace
{
double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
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

// Reads the object and triangulates every layer; false when something is missing.
bool ReadObject(const char* name, int* polygons)
{
    LWLIB_MODEL* model = nullptr;
    if (!lwo_read_object(name, &model))
        return false;
    bool ok = true;
    for (LWLIB_LAYER* layer = model->layers; layer; layer = layer->next)
    {
        LWLIB_TRIANGLES* triangles = lwo_build_triangles(model, layer);
        if (!triangles)
            ok = false;
        else
            benchmark::DoNotOptimize(triangles->ntriangles);
        *polygons += layer->npolygons;
        lwo_free_triangles(triangles);
    }
    lwo_free_object(model);
    return ok;
}

void ReadAndTriangulate(benchmark::State& state)
{
    LightWaveWriter::Put("grid.lwo", Grid(317));
    lwo_set_file_callback(LightWaveWriter::Callback);
    for (auto _ : state)
    {
        int polygons = 0;
        if (!ReadObject("grid.lwo", &polygons))
        {
            state.SkipWithError("no triangles");
            break;
        }
        state.counters["polygons"] = polygons;
    }
}
BENCHMARK(ReadAndTriangulate)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

void SmallObject(benchmark::State& state)
{
    const LightWaveSamples::SSize& size = LightWaveSamples::Sizes()[(size_t)state.range(0)];
    std::vector<unsigned char> file = LightWaveSamples::Torus(size);
    std::string name = "sample" + std::to_string(state.range(0)) + ".lwo";
    LightWaveWriter::Put(name, file);
    lwo_set_file_callback(LightWaveWriter::Callback);
    for (auto _ : state)
    {
        int polygons = 0;
        if (!ReadObject(name.c_str(), &polygons))
        {
            state.SkipWithError("no triangles");
            break;
        }
        state.counters["polygons"] = polygons;
    }
    state.counters["KB"] = file.size() / 1024.0;
}
BENCHMARK(SmallObject)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);

// The whole set, read in turn: the mean time per object.
void SmallObjectSet(benchmark::State& state)
{
    const auto& sizes = LightWaveSamples::Sizes();
    std::vector<std::string> names;
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        names.push_back("set" + std::to_string(i) + ".lwo");
        LightWaveWriter::Put(names.back(), LightWaveSamples::Torus(sizes[i]));
    }
    lwo_set_file_callback(LightWaveWriter::Callback);
    for (auto _ : state)
    {
        int polygons = 0;
        for (const std::string& name : names)
            if (!ReadObject(name.c_str(), &polygons))
            {
                state.SkipWithError("no triangles");
                return;
            }
    }
    state.counters["us_per_object"] = benchmark::Counter(
        (double)names.size() * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SmallObjectSet)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Fastest);
}
