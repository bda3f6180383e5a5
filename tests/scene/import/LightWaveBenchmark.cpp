// Time to read and triangulate a generated object of about 100,000 quads.
#include <benchmark/benchmark.h>

#include "LightWaveWriter.h"
#include "lwo.h"

using LightWaveWriter::Lwo;

namespace
{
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

void ReadAndTriangulate(benchmark::State& state)
{
    LightWaveWriter::Put("grid.lwo", Grid(317));
    lwo_set_file_callback(LightWaveWriter::Callback);
    for (auto _ : state)
    {
        LWLIB_MODEL* model = nullptr;
        lwo_read_object("grid.lwo", &model);
        LWLIB_TRIANGLES* triangles = lwo_build_triangles(model, model->layers);
        if (!triangles)
        {
            state.SkipWithError("no triangles");
            break;
        }
        benchmark::DoNotOptimize(triangles->ntriangles);
        state.counters["polygons"] = model->layers->npolygons;
        lwo_free_triangles(triangles);
        lwo_free_object(model);
    }
}
BENCHMARK(ReadAndTriangulate)->Unit(benchmark::kMillisecond);
}
