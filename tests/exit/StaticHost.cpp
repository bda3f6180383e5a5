// A host that keeps what it uses in static storage and ends by returning from main. Each kind
// puts one object of the libraries or of the platform layer in a function-local static made
// before the libraries set up static state of their own, uses it once and leaves it to the
// exit-time destructors: it is destroyed after that state would be. The process must end with
// exit code 0.
//     StaticHost KIND      one kind
//     StaticHost           every kind, each in a process of its own
#include "AudioFixtures.h"
#include "CFile.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CTexture.h"

#include <bass.h>
#include <d3dx8.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using Quendral::Kernal::CFile;
using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CTexture;

namespace
{
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// An uncompressed 24-bit TGA of 4 by 4 grey pixels.
bool WriteTga(const std::string& path)
{
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 4;
    bytes[14] = 4;
    bytes[16] = 24;
    bytes.resize(18 + 4 * 4 * 3, 0x80);
    return WriteFile(path, bytes);
}

bool OpenDevice(CRenderDevice& device)
{
    CRenderMode mode;
    mode.width = 64;
    mode.height = 48;
    return device.Open(&mode, "static host", nullptr) == 0;
}

// A device that loaded one texture.
int Device(const std::string& dir)
{
    const std::string image = dir + "/image.tga";
    if (!WriteTga(image))
        return 2;
    static CRenderDevice device;
    if (!OpenDevice(device))
        return 3;
    CTexture* texture = nullptr;
    if (device.LoadTexture(&texture, image.c_str(), D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, 1,
                           D3DX_DEFAULT) != 0)
        return 4;
    texture->Release();
    return 0;
}

// A file opened after it was made, so the handle table is set up after it.
int File(const std::string& dir)
{
    const std::string path = dir + "/data.bin";
    if (!WriteFile(path, std::vector<unsigned char>(16, 1)))
        return 2;
    static CFile file;
    return file.Open(path.c_str(), true) == 0 ? 0 : 3;
}

// A font made on a device, each held in static storage: the device closes first, the font
// lets go of the Direct3D device after it.
struct FontHolder
{
    ID3DXFont* font = nullptr;
    ~FontHolder()
    {
        if (font)
            font->Release();
    }
};

int Font(const std::string&)
{
    static FontHolder holder;
    static CRenderDevice device;
    if (!OpenDevice(device))
        return 3;
    LOGFONTA face;
    memset(&face, 0, sizeof(face));
    face.lfHeight = -12;
    strcpy(face.lfFaceName, "sans-serif");
    if (FAILED(D3DXCreateFontIndirect(CRenderDevice::GetDirect3DDevice(), &face, &holder.font)))
        return 4;
    RECT rect = {0, 0, 64, 48};
    holder.font->DrawTextA("static", -1, &rect, 0, 0xFFFFFFFFu);
    return 0;
}

// The audio output with a stream and a module playing, given back at exit.
struct AudioHolder
{
    HSTREAM stream = 0;
    HMUSIC module = 0;
    bool open = false;
    ~AudioHolder()
    {
        if (stream)
            BASS_StreamFree(stream);
        if (module)
            BASS_MusicFree(module);
        if (open)
            BASS_Free();
    }
};

// The output goes to a file through SDL's disk driver.
bool OpenAudio(const std::string& dir)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
    return BASS_Init(-1, 44100, 0, nullptr) != FALSE;
}

bool Play(HSTREAM* stream, HMUSIC* module)
{
    static std::vector<unsigned char> tone = AudioFixtures::ToneWav(440.0, 2.0);
    static std::vector<unsigned char> tracker = AudioFixtures::Module(256);
    *stream = BASS_StreamCreateFile(TRUE, tone.data(), 0, static_cast<DWORD>(tone.size()), 0);
    *module = BASS_MusicLoad(TRUE, tracker.data(), 0, static_cast<DWORD>(tracker.size()), BASS_MUSIC_LOOP);
    return *stream && *module && BASS_StreamPlay(*stream, FALSE, 0) && BASS_MusicPlayEx(*module, 0, -1, TRUE);
}

int Audio(const std::string& dir)
{
    static AudioHolder holder;
    if (!OpenAudio(dir))
        return 3;
    holder.open = true;
    if (!Play(&holder.stream, &holder.module))
        return 4;
    return AudioFixtures::PlayFor(dir + "/out.raw", 0.05) ? 0 : 5;
}

// The audio output still playing when the process ends: nothing gives it back.
int AudioPlaying(const std::string& dir)
{
    if (!OpenAudio(dir))
        return 3;
    HSTREAM stream = 0;
    HMUSIC module = 0;
    if (!Play(&stream, &module))
        return 4;
    return AudioFixtures::PlayFor(dir + "/out.raw", 0.05) ? 0 : 5;
}

// A window of the host's own class, destroyed at exit with its messages still queued.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

struct WindowHolder
{
    HWND window = nullptr;
    ~WindowHolder()
    {
        if (window)
            DestroyWindow(window);
    }
};

int Window(const std::string&)
{
    static WindowHolder holder;
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "StaticHost";
    if (!RegisterClassA(&wc))
        return 2;
    holder.window = CreateWindowExA(0, "StaticHost", "static host", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr,
                                    nullptr, nullptr, nullptr);
    if (!holder.window)
        return 3;
    ShowWindow(holder.window, SW_SHOW);
    PostMessageA(holder.window, WM_USER, 0, 0);
    return 0;
}

const struct Kind
{
    const char* name;
    int (*run)(const std::string& dir);
} kKinds[] = {
    {"device", Device}, {"file", File}, {"font", Font}, {"audio", Audio}, {"audio-playing", AudioPlaying},
    {"window", Window},
};

// Runs every kind in a child process of its own; the failures are told on standard error.
int RunAll(const char* self)
{
    int failed = 0;
    for (const Kind& kind : kKinds)
    {
        pid_t child = fork();
        if (child == 0)
        {
            execl("/proc/self/exe", self, kind.name, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            fprintf(stderr, "%s: %s %d\n", kind.name, WIFSIGNALED(status) ? "signal" : "exit code",
                    WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return RunAll(argv[0]);
    for (const Kind& kind : kKinds)
    {
        if (strcmp(argv[1], kind.name) != 0)
            continue;
        std::string dir = std::string(QUENDRAL_BINARY_DIR) + "/static-host";
        mkdir(dir.c_str(), 0755);
        dir += std::string("/") + kind.name;
        mkdir(dir.c_str(), 0755);
        int status = kind.run(dir);
        if (status != 0)
            fprintf(stderr, "%s: set-up failed (%d)\n", kind.name, status);
        return status;
    }
    fprintf(stderr, "no kind %s\n", argv[1]);
    return 2;
}
