// The exit-time leak check of a test program (it links the test support) that drew with a GL
// device and let it go again, as a device test does:
//     LeakHost kept      the libraries of the system that a GL context loaded are all still
//                        loaded at exit, though video was given back whole, so the leak check
//                        can name (and suppress) their leaks
//     LeakHost planted   a block of ours is leaked: the leak check reports it, and only it
#include <d3d8.h>
#include <win32_window.h>

#include <SDL.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <set>
#include <string>

namespace
{
std::set<std::string> SystemLibraries()
{
    std::set<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name && name[0] == '/' && strncmp(name, QUENDRAL_BINARY_DIR "/", strlen(QUENDRAL_BINARY_DIR) + 1) != 0)
                static_cast<std::set<std::string>*>(data)->insert(name);
            return 0;
        },
        &loaded);
    return loaded;
}

// Opens a device on a GL window, clears and presents once, and gives everything back; the
// libraries of the system loaded meanwhile go to `loaded`.
bool UseDevice(std::set<std::string>* loaded)
{
    if (Win32Window_InitVideo() != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_Window* window = SDL_CreateWindow("leak host", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    IDirect3D8* d3d = window ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
    IDirect3DDevice8* device = nullptr;
    if (d3d)
    {
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = 32;
        pp.BackBufferHeight = 32;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.hDeviceWindow = reinterpret_cast<HWND>(window);
        d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                          &pp, &device);
    }
    bool drew = device && device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060u, 1.0f, 0) == D3D_OK &&
                device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
    if (loaded)
        *loaded = SystemLibraries();
    if (device)
        device->Release();
    if (d3d)
        d3d->Release();
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return drew;
}

std::set<std::string>& WhileDrawing()
{
    static std::set<std::string>* loaded = new std::set<std::string>;
    return *loaded;
}

// Runs after every exit handler registered later (the libraries' among them), just before the
// leak check.
void CheckKept()
{
    std::set<std::string> now = SystemLibraries();
    int gone = 0;
    for (const std::string& library : WhileDrawing())
    {
        if (!now.count(library))
        {
            fprintf(stderr, "unloaded before the leak check: %s\n", library.c_str());
            ++gone;
        }
    }
    fflush(stderr);
    if (gone)
        _exit(1);
}

// A GL context on a window of SDL's own, with video given back whole: SDL unloads the GL
// library, and closing the X connection makes Mesa close its driver.
bool UseContext(std::set<std::string>* loaded)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_Window* window = SDL_CreateWindow("leak host", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    using Clear = void (*)(unsigned int);
    Clear clear = context ? reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear")) : nullptr;
    if (clear)
    {
        clear(0x4000); // GL_COLOR_BUFFER_BIT
        SDL_GL_SwapWindow(window);
    }
    *loaded = SystemLibraries();
    if (context)
        SDL_GL_DeleteContext(context);
    if (window)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return clear != nullptr;
}

int Kept()
{
    atexit(CheckKept);
    return UseContext(&WhileDrawing()) && UseDevice(nullptr) ? 0 : 3;
}

// The block's only pointer dies with this frame.
__attribute__((noinline)) void PlantedLeak()
{
    void* block = malloc(4242);
    memset(block, 0x5a, 4242);
    asm volatile("" : : "r"(block) : "memory");
}

// Stale copies of the pointer below the caller's frame would keep the block reachable.
__attribute__((noinline)) void ClearStack()
{
    volatile char bytes[65536];
    for (size_t i = 0; i < sizeof(bytes); ++i)
        bytes[i] = 0;
}

int Planted()
{
    if (!UseDevice(nullptr))
        return 3;
    PlantedLeak();
    ClearStack();
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "kept") == 0)
        return Kept();
    if (argc == 2 && strcmp(argv[1], "planted") == 0)
        return Planted();
    fprintf(stderr, "usage: LeakHost kept|planted\n");
    return 2;
}
