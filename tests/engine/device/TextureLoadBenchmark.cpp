// Generated JPEG and TGA images of 256 to 1024 pixels a side through the device's whole texture
// loading (decode, level 0, full mipmap chain), in Mtexel/s of level 0. Each image is loaded
// twice over: back to back, and with frames drawn between the loads (the frames draw the last
// texture, so its upload happens there, outside the timing). Run under a display (xvfb-run);
// each figure is the median of the repetitions. Beside the rate, the page faults of a load, frames
// included: memory mapped and unmapped for every load shows there.
#include <benchmark/benchmark.h>

#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CTexture.h"

#include <d3dx8.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <jpeglib.h>

using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CTexture;

namespace
{
const int FramesBetweenLoads = 3;
const unsigned WindowWidth = 800;
const unsigned WindowHeight = 600;

// A texture-like picture: smooth gradients with a brick pattern and a little noise.
std::vector<unsigned char> Picture(unsigned size)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(size) * size * 3);
    uint32_t seed = 12345;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            unsigned noise = (seed >> 16) & 15;
            bool mortar = (y % 32) < 3 || ((x + (y / 32 % 2) * 32) % 64) < 3;
            unsigned char* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
            p[0] = static_cast<unsigned char>(mortar ? 200 + noise : 120 + (x * 80) / size + noise);
            p[1] = static_cast<unsigned char>(mortar ? 200 + noise : 60 + (y * 60) / size + noise);
            p[2] = static_cast<unsigned char>(mortar ? 190 + noise : 40 + noise);
        }
    return rgb;
}

bool WriteJpeg(const std::string& path, unsigned size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> rgb = Picture(size);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = size;
    info.image_height = size;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < size)
    {
        JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * size * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return fclose(file) == 0;
}

// Uncompressed 24-bit TGA, rows from the bottom.
bool WriteTga(const std::string& path, unsigned size)
{
    std::vector<unsigned char> rgb = Picture(size);
    std::vector<unsigned char> data = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        static_cast<unsigned char>(size & 0xFF), static_cast<unsigned char>(size >> 8),
        static_cast<unsigned char>(size & 0xFF), static_cast<unsigned char>(size >> 8), 24, 0};
    for (unsigned row = 0; row < size; ++row)
    {
        const unsigned char* p = &rgb[static_cast<size_t>(size - 1 - row) * size * 3];
        for (unsigned x = 0; x < size; ++x, p += 3)
            data.insert(data.end(), {p[2], p[1], p[0]});
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), file) == data.size();
    return fclose(file) == 0 && ok;
}

// The folder of the images and the images written so far; removed at the end of the run.
std::string ImageDir;
std::vector<std::string> Written;

// The image of a format and size, written once per run.
std::string ImagePath(const char* extension, unsigned size)
{
    if (ImageDir.empty())
    {
        char pattern[] = "/tmp/texturebenchXXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return std::string();
        ImageDir = pattern;
    }
    std::string path = ImageDir + "/image" + std::to_string(size) + "." + extension;
    for (const std::string& done : Written)
        if (done == path)
            return path;
    bool written = std::string(extension) == "jpg" ? WriteJpeg(path, size) : WriteTga(path, size);
    if (!written)
        return std::string();
    Written.push_back(path);
    return path;
}

CRenderDevice& Device()
{
    static CRenderDevice device;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        CRenderMode mode;
        mode.width = WindowWidth;
        mode.height = WindowHeight;
        device.Open(&mode, "texture benchmark", nullptr);
    }
    return device;
}

bool DeviceOpen()
{
    Device();
    return CRenderDevice::GetDirect3DDevice() != nullptr;
}

struct SVertex
{
    float x, y, z, rhw, u, v;
};

// Frames that draw the texture over the window, as a level's first frames do.
void DrawFrames(CTexture* texture)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    const float w = static_cast<float>(WindowWidth);
    const float h = static_cast<float>(WindowHeight);
    const SVertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {w, 0, 0.5f, 1, 1, 0}, {0, h, 0.5f, 1, 0, 1},
        {w, h, 0.5f, 1, 1, 1}};
    for (int frame = 0; frame < FramesBetweenLoads; ++frame)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        device->BeginScene();
        device->SetTexture(0, texture != nullptr ? texture->GetTexture() : nullptr);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->SetTexture(0, nullptr);
}

long MinorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void LoadTextures(benchmark::State& state, const char* extension, bool frames)
{
    unsigned size = static_cast<unsigned>(state.range(0));
    std::string path = ImagePath(extension, size);
    if (path.empty())
    {
        state.SkipWithError("the image could not be written");
        return;
    }
    if (!DeviceOpen())
    {
        state.SkipWithError("no device (run under a display)");
        return;
    }
    CRenderDevice& device = Device();
    long faults = MinorFaults();
    for (auto _ : state)
    {
        CTexture* texture = nullptr;
        if (device.LoadTexture(&texture, path.c_str(), nullptr, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 0,
                               D3DX_DEFAULT) != 0)
        {
            state.SkipWithError("the image did not load");
            break;
        }
        state.PauseTiming();
        if (frames)
            DrawFrames(texture);
        texture->Release();
        device.ReleaseAllTextures();
        state.ResumeTiming();
    }
    state.counters["Mtexel/s"] = benchmark::Counter(static_cast<double>(size) * size * state.iterations() / 1e6,
                                                    benchmark::Counter::kIsRate);
    state.counters["faults/load"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults),
                                                       benchmark::Counter::kAvgIterations);
}

void Jpeg(benchmark::State& state)
{
    LoadTextures(state, "jpg", false);
}

void JpegWithFrames(benchmark::State& state)
{
    LoadTextures(state, "jpg", true);
}

void Tga(benchmark::State& state)
{
    LoadTextures(state, "tga", false);
}

void TgaWithFrames(benchmark::State& state)
{
    LoadTextures(state, "tga", true);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(Jpeg)->Apply(Sizes);
BENCHMARK(JpegWithFrames)->Apply(Sizes);
BENCHMARK(Tga)->Apply(Sizes);
BENCHMARK(TgaWithFrames)->Apply(Sizes);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (CRenderDevice::GetDirect3DDevice() != nullptr)
    {
        Device().ReleaseAllTextures();
        Device().Close();
    }
    for (const std::string& path : Written)
        remove(path.c_str());
    if (!ImageDir.empty())
        rmdir(ImageDir.c_str());
    return 0;
}
