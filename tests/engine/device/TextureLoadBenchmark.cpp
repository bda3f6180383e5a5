// Generated JPEG and TGA images of 256 to 4096 pixels a side through the device's whole texture
// loading (decode, level 0, full mipmap chain), in Mtexel/s of level 0, beside what the same files
// cost on their own: a plain libjpeg-turbo decode of the file's bytes in memory into a kept BGRA
// buffer, and for TGA reading the file into a kept buffer plus one copy of its pixels. Each image
// is loaded back to back, then also with the texture drawn once on a few pixels inside the timing
// (a texture's driver storage and uploads come at its first draw), and up to 1024 pixels with
// frames drawn between the loads (the frames draw the last texture, outside the timing; the benchmark
// build counts the sub-image uploads and the GL calls of a load, frames included). With QUENDRAL_TEXTURE_DIR naming a folder of real textures
// (searched with its subfolders), the same rows run once over all its JPEG and all its TGA files
// per iteration. Run under a display (xvfb-run); each figure is the median of the repetitions.
// Beside the rate, the page faults of a load, frames included: memory mapped and unmapped for
// every load shows there.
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

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include <d3d8_counters.h>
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

// One scene that draws the texture over w x h pixels from the corner, filtered through its mips.
void DrawQuad(CTexture* texture, float w, float h)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    const SVertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {w, 0, 0.5f, 1, 1, 0}, {0, h, 0.5f, 1, 0, 1},
        {w, h, 0.5f, 1, 1, 1}};
    device->BeginScene();
    device->SetTexture(0, texture != nullptr ? texture->GetTexture() : nullptr);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
    device->EndScene();
}

// Frames that draw the texture over the window, as a level's first frames do.
void DrawFrames(CTexture* texture)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    for (int frame = 0; frame < FramesBetweenLoads; ++frame)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        DrawQuad(texture, static_cast<float>(WindowWidth), static_cast<float>(WindowHeight));
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    device->SetTexture(0, nullptr);
}

// The texture drawn once on a few pixels, with no frame shown: what its first use asks of the
// driver (storage, uploads) and little else.
void DrawOnce(CTexture* texture)
{
    DrawQuad(texture, 4, 4);
    CRenderDevice::GetDirect3DDevice()->SetTexture(0, nullptr);
}

// The sub-image uploads and all GL calls the layer has made (none counted outside the benchmark build).
long Uploads()
{
    return static_cast<long>(D3D8GL_GLCalls("glTexSubImage2D"));
}

long GLCalls()
{
    return static_cast<long>(D3D8GL_GLCalls(nullptr));
}

long MinorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The files of a folder and its subfolders with the extension (any case), in name order.
void FindFiles(const std::string& folder, const char* extension, std::vector<std::string>& found)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "/" + name;
        struct stat status;
        if (stat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            FindFiles(path, extension, found);
        else if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, extension) == 0)
            found.push_back(path);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
}

// The real textures of one format under QUENDRAL_TEXTURE_DIR; empty when it is unset.
const std::vector<std::string>& RealFiles(const char* extension)
{
    static std::vector<std::string> jpeg, tga;
    static bool searched = false;
    if (!searched)
    {
        searched = true;
        if (const char* folder = getenv("QUENDRAL_TEXTURE_DIR"))
        {
            FindFiles(folder, ".jpg", jpeg);
            FindFiles(folder, ".tga", tga);
        }
    }
    return std::string(extension) == "jpg" ? jpeg : tga;
}

// The files of a row: the generated image of its size, or with no size the real files.
std::vector<std::string> RowFiles(benchmark::State& state, const char* extension)
{
    if (state.range(0) == 0)
    {
        if (RealFiles(extension).empty())
            state.SkipWithError("no real textures (set QUENDRAL_TEXTURE_DIR)");
        return RealFiles(extension);
    }
    std::string path = ImagePath(extension, static_cast<unsigned>(state.range(0)));
    if (path.empty())
    {
        state.SkipWithError("the image could not be written");
        return {};
    }
    return {path};
}

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::vector<unsigned char> data;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return data;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    data.resize(size > 0 ? static_cast<size_t>(size) : 0);
    if (fread(data.data(), 1, data.size(), file) != data.size())
        data.clear();
    fclose(file);
    return data;
}

void SetCounters(benchmark::State& state, double texels, size_t loads, long faults, long uploads, long calls)
{
    state.counters["Mtexel/s"] = benchmark::Counter(texels * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    double count = static_cast<double>(state.iterations()) * static_cast<double>(loads);
    state.counters["faults/load"] = benchmark::Counter(count > 0 ? static_cast<double>(faults) / count : 0.0);
    if (uploads >= 0 && D3D8GL_CountsGLCalls())
    {
        state.counters["uploads/load"] = benchmark::Counter(count > 0 ? static_cast<double>(uploads) / count : 0.0);
        state.counters["GL calls/load"] = benchmark::Counter(count > 0 ? static_cast<double>(calls) / count : 0.0);
    }
}

enum EAfterLoad
{
    NoDraw,
    FirstDrawTimed,
    FramesUntimed
};

void LoadTextures(benchmark::State& state, const char* extension, EAfterLoad after)
{
    std::vector<std::string> files = RowFiles(state, extension);
    if (files.empty())
        return;
    if (!DeviceOpen())
    {
        state.SkipWithError("no device (run under a display)");
        return;
    }
    CRenderDevice& device = Device();
    double texels = 0;
    long faults = MinorFaults();
    long uploads = Uploads();
    long calls = GLCalls();
    for (auto _ : state)
    {
        texels = 0;
        for (const std::string& path : files)
        {
            CTexture* texture = nullptr;
            if (device.LoadTexture(&texture, path.c_str(), nullptr, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                   0, D3DX_DEFAULT) != 0)
                continue;
            D3DSURFACE_DESC desc;
            static_cast<IDirect3DTexture8*>(*texture)->GetLevelDesc(0, &desc);
            texels += static_cast<double>(desc.Width) * desc.Height;
            if (after == FirstDrawTimed)
                DrawOnce(texture);
            state.PauseTiming();
            if (after == FramesUntimed)
                DrawFrames(texture);
            texture->Release();
            device.ReleaseAllTextures();
            state.ResumeTiming();
        }
    }
    if (texels == 0)
        state.SkipWithError("no image loaded");
    SetCounters(state, texels, files.size(), MinorFaults() - faults, Uploads() - uploads, GLCalls() - calls);
}

// The decoder alone: each file's bytes in memory decoded to BGRA into one kept buffer.
void DecodeJpegs(benchmark::State& state)
{
    std::vector<std::string> files = RowFiles(state, "jpg");
    std::vector<std::vector<unsigned char>> data;
    for (const std::string& path : files)
        data.push_back(ReadFile(path));
    static std::vector<unsigned char> image;
    double texels = 0;
    long faults = MinorFaults();
    for (auto _ : state)
    {
        texels = 0;
        for (const std::vector<unsigned char>& file : data)
        {
            jpeg_decompress_struct info;
            jpeg_error_mgr errors;
            info.err = jpeg_std_error(&errors);
            jpeg_create_decompress(&info);
            jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
            jpeg_read_header(&info, TRUE);
            info.out_color_space = JCS_EXT_BGRA;
            jpeg_start_decompress(&info);
            size_t pitch = static_cast<size_t>(info.output_width) * 4;
            if (image.size() < pitch * info.output_height)
                image.resize(pitch * info.output_height);
            while (info.output_scanline < info.output_height)
            {
                JSAMPROW rows[16];
                unsigned count = std::min(16u, info.output_height - info.output_scanline);
                for (unsigned i = 0; i < count; ++i)
                    rows[i] = &image[(info.output_scanline + i) * pitch];
                jpeg_read_scanlines(&info, rows, count);
            }
            texels += static_cast<double>(info.output_width) * info.output_height;
            jpeg_finish_decompress(&info);
            jpeg_destroy_decompress(&info);
        }
        benchmark::DoNotOptimize(image.data());
    }
    SetCounters(state, texels, files.size(), MinorFaults() - faults, -1, -1);
}

// A kept buffer that starts on a page and only grows; nothing in it is filled.
class CPageBuffer
{
public:
    ~CPageBuffer() { free(m_Data); }
    unsigned char* Reserve(size_t bytes)
    {
        if (bytes > m_Size)
        {
            free(m_Data);
            size_t rounded = (bytes + 4095) / 4096 * 4096;
            m_Data = static_cast<unsigned char*>(aligned_alloc(4096, rounded));
            m_Size = m_Data != nullptr ? rounded : 0;
        }
        return m_Data;
    }

private:
    unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
};

// Each file read into one kept buffer and its pixels copied once into another. Both start on a
// page: the string copies of the read and the copy are several times slower on some processors
// when the destination lies a few bytes past the source within a page, which heap blocks placed
// by chance may give.
void ReadAndCopyTgas(benchmark::State& state)
{
    std::vector<std::string> files = RowFiles(state, "tga");
    static CPageBuffer data;
    static CPageBuffer image;
    double texels = 0;
    long faults = MinorFaults();
    for (auto _ : state)
    {
        texels = 0;
        for (const std::string& path : files)
        {
            FILE* file = fopen(path.c_str(), "rb");
            if (file == nullptr)
                continue;
            fseek(file, 0, SEEK_END);
            size_t size = static_cast<size_t>(ftell(file));
            fseek(file, 0, SEEK_SET);
            unsigned char* bytesRead = data.Reserve(size);
            size_t read = bytesRead != nullptr ? fread(bytesRead, 1, size, file) : 0;
            fclose(file);
            if (read < 18)
                continue;
            size_t pixels = static_cast<size_t>(bytesRead[12] | (bytesRead[13] << 8)) *
                            (bytesRead[14] | (bytesRead[15] << 8));
            size_t bytes = std::min(read - 18, pixels * (bytesRead[16] / 8));
            unsigned char* copy = image.Reserve(bytes);
            if (copy == nullptr)
                continue;
            memcpy(copy, bytesRead + 18, bytes);
            benchmark::DoNotOptimize(copy);
            texels += static_cast<double>(pixels);
        }
    }
    SetCounters(state, texels, files.size(), MinorFaults() - faults, -1, -1);
}

void Jpeg(benchmark::State& state)
{
    LoadTextures(state, "jpg", NoDraw);
}

void JpegFirstDraw(benchmark::State& state)
{
    LoadTextures(state, "jpg", FirstDrawTimed);
}

void JpegWithFrames(benchmark::State& state)
{
    LoadTextures(state, "jpg", FramesUntimed);
}

void Tga(benchmark::State& state)
{
    LoadTextures(state, "tga", NoDraw);
}

void TgaFirstDraw(benchmark::State& state)
{
    LoadTextures(state, "tga", FirstDrawTimed);
}

void TgaWithFrames(benchmark::State& state)
{
    LoadTextures(state, "tga", FramesUntimed);
}

// Size 0 stands for the real textures.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
        ->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
}
void SmallSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(256)->Arg(512)->Arg(1024)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3)
        ->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(DecodeJpegs)->Name("JpegPlainDecode")->Apply(Sizes);
BENCHMARK(Jpeg)->Apply(Sizes);
BENCHMARK(JpegFirstDraw)->Apply(Sizes);
BENCHMARK(JpegWithFrames)->Apply(SmallSizes);
BENCHMARK(ReadAndCopyTgas)->Name("TgaReadAndCopy")->Apply(Sizes);
BENCHMARK(Tga)->Apply(Sizes);
BENCHMARK(TgaFirstDraw)->Apply(Sizes);
BENCHMARK(TgaWithFrames)->Apply(SmallSizes);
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
