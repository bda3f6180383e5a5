/*
 * Builds a complete player data folder and drives a running player as a user would. CPlayerTree
 * writes generated skin images, a font, a cover picture and three tone files into a temporary
 * folder. It also composes config.xml text from fixed settings, a skin and a tune list.
 * CPlayerSession enters that folder, writes a config and creates the CPlayerApp. The input helpers
 * push SDL key and mouse events and move the real cursor, and RunFrames advances the app so it
 * handles them. ParseXml, TargetPixel and WindowsTitled read back parsed documents, rendered
 * pixels and open windows.
 */
#include "PlayerFixtures.h"

#include <sndfile.h>

#include "AudioFixtures.h"
#include "CPlayerApp.h"
#include "TestSupport.h"
#include "TextureImage.h"

#include <win32_window.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <string.h>
#include <unistd.h>

namespace PlayerFixtures
{
namespace
{
// Errors from mkdir, an existing folder among them, are ignored.
void Directory(const std::string& path)
{
    mkdir(path.c_str(), 0755);
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    return TestSupport::WriteFile(path, bytes.data(), bytes.size());
}

// The font image: one solid box per printable character, transparent elsewhere.
std::vector<uint32_t> FontImage()
{
    // The image is 1024 by 16 and fully transparent except for the glyph boxes. Character c fills
    // GlyphWidth columns starting at (c - 32) * GlyphStride, on rows 2 to 13; for example, 'A'
    // (65) starts at 33 * GlyphStride.
    std::vector<uint32_t> pixels(1024 * 16, 0x00000000);
    for (int c = 33; c < 127; ++c)
        for (int y = 2; y < 14; ++y)
            for (int x = 0; x < GlyphWidth; ++x)
                pixels[y * 1024 + (c - 32) * GlyphStride + x] = 0xFFFFFFFF;
    return pixels;
}

std::string FontElement()
{
    // Space gets no box, only an entry starting at column 0 with width 4. Every other printable
    // character points at its box using FontImage's offset and width.
    std::string text = "<font file=\"font.tga\" charspace=\"1\"><char ascii=\"32\" value=\"0,4\"/>";
    for (int c = 33; c < 127; ++c)
        text += "<char ascii=\"" + std::to_string(c) + "\" value=\"" + std::to_string((c - 32) * GlyphStride) + "," +
                std::to_string(GlyphWidth) + "\"/>";
    return text + "</font>";
}
}

bool WriteTga(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels, bool alpha)
{
    // The 18-byte header: image type 2 is uncompressed true colour, width and height are stored
    // low byte first, and byte 16 gives 32 or 24 bits per pixel. The descriptor byte stays 0,
    // which puts the first stored row at the bottom of the image.
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<unsigned char>(width & 255);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height & 255);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = alpha ? 32 : 24;
    // Rows from the bottom, blue, green, red (and alpha).
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
        {
            // Input is ARGB in rows from the top; the alpha byte is dropped when the file has no
            // alpha.
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            bytes.push_back(p & 255);
            bytes.push_back((p >> 8) & 255);
            bytes.push_back((p >> 16) & 255);
            if (alpha)
                bytes.push_back(p >> 24);
        }
    return WriteBytes(path, bytes);
}

std::vector<uint32_t> Fill(int width, int height, uint32_t argb)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, argb);
}

void WriteEmptyEffectScenes(const std::string& dir)
{
    // Each of the three effect folders gets the same short scene file, so those scenes find a file
    // in the temporary tree.
    const char* scene = "LWSC\r\n3\r\n";
    for (const char* name : {"rotball", "reflection", "blobb"})
    {
        std::string folder = dir + "/effects/" + name;
        // Creating the parent on every pass does no harm, because mkdir on an existing folder
        // simply fails.
        mkdir((dir + "/effects").c_str(), 0755);
        mkdir(folder.c_str(), 0755);
        TestSupport::WriteFile(folder + "/" + name + ".lws", scene, strlen(scene));
    }
}

CPlayerTree::CPlayerTree() : m_Dir(TestSupport::TempDir())
{
    // The working folder is recorded so the destructor can return to it; Enter, not this
    // constructor, moves into the tree.
    WriteEmptyEffectScenes(m_Dir);
    char cwd[4096] = {};
    if (getcwd(cwd, sizeof(cwd)))
        m_Previous = cwd;
    Directory(Path("skins"));
    Directory(Path("skins/stdskin"));
    Directory(Path("albums"));
    const std::string skin = Path("skins/stdskin/");

    // Window image: an opaque blue frame around a see-through middle.
    std::vector<uint32_t> window = Fill(Width, Height, 0xFF3050A0);
    // Only a 6-pixel border stays opaque; the middle gets alpha 0x20.
    for (int y = 6; y < Height - 6; ++y)
        for (int x = 6; x < Width - 6; ++x)
            window[y * Width + x] = 0x20102040;
    WriteTga(skin + "window.tga", Width, Height, window, true);

    std::vector<uint32_t> region = Fill(Width, Height, 0xFFFFFFFF);
    // The region image is white, except for two CornerCut by CornerCut black squares at the top
    // left and top right.
    for (int y = 0; y < CornerCut; ++y)
        for (int x = 0; x < CornerCut; ++x)
        {
            region[y * Width + x] = 0xFF000000;
            region[y * Width + Width - 1 - x] = 0xFF000000;
        }
    WriteTga(skin + "region.tga", Width, Height, region, false);

    // The next button: its first column has alpha 25 and is not part of it.
    std::vector<uint32_t> next = Fill(NextW, NextH, 0xFF20E040);
    for (int y = 0; y < NextH; ++y)
        next[y * NextW] = 0x1920E040;
    WriteTga(skin + "next.tga", NextW, NextH, next, true);
    WriteTga(skin + "next_check.tga", NextW, NextH, Fill(NextW, NextH, 0xFFE0E020), true);
    WriteTga(skin + "volume.tga", VolumeW, VolumeH, Fill(VolumeW, VolumeH, 0xFFE04020), true);
    WriteTga(skin + "font.tga", 1024, 16, FontImage(), true);
    WriteTga(skin + "panel.tga", PanelW, PanelH, Fill(PanelW, PanelH, 0xC0402060), true);
    WriteTga(skin + "cursor.tga", 16, 16, Fill(16, 16, 0xFFFFFF00), true);
    WriteTga(skin + "splash.tga", 64, 32, Fill(64, 32, 0xFF808080), false);

    // Every 3-byte pixel is 220, 120, 40, in the byte order given to WriteJpegFile at PanelW by
    // PanelH.
    std::vector<unsigned char> cover(static_cast<size_t>(PanelW) * PanelH * 3);
    for (size_t i = 0; i < cover.size(); i += 3)
    {
        cover[i] = 220;
        cover[i + 1] = 120;
        cover[i + 2] = 40;
    }
    Quendral::Kernal::WriteJpegFile((skin + "album_cover.jpg").c_str(), cover.data(), PanelW, PanelH, 90);

    // Tunes without a length end with their sound: these outlast a test's few frames (a
    // minute, 8-bit at 8 kHz to stay small), made once per program.
    static const AudioFixtures::Bytes tones[] = {
        AudioFixtures::Tone(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 440.0, 60.0, 0.5),
        AudioFixtures::Tone(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 660.0, 60.0, 0.5),
        AudioFixtures::Tone(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 880.0, 60.0, 0.5)};
    WriteBytes(Path("albums/one.wav"), tones[0]);
    WriteBytes(Path("albums/two.wav"), tones[1]);
    WriteBytes(Path("albums/three.wav"), tones[2]);
}

CPlayerTree::~CPlayerTree()
{
    // If the return fails, the working folder stays where it is.
    if (!m_Previous.empty() && chdir(m_Previous.c_str()) != 0)
        m_Previous.clear();
}

std::string CPlayerTree::StandardSkin()
{
    // Positions come from the fixture's layout constants, so tests can aim clicks and pixel checks
    // at the same places. The font element is appended after the formatted controls.
    char text[2048];
    snprintf(text, sizeof(text),
             "<window image=\"window.tga\"/><region image=\"region.tga\"/>"
             "<buttonctrl action=\"NEXT\" pos=\"%d,%d\" hoover=\"next.tga\" check=\"next_check.tga\"/>"
             "<volumectrl pos=\"%d,%d\" image=\"volume.tga\"/>"
             "<infopanel image=\"panel.tga\" pos=\"%d,%d\"/><songinfo pos=\"%d,%d\"/>"
             "<scroller rect=\"%d,%d,%d,%d\" numchars=\"30\" speed=\"60\"/><cursor image=\"cursor.tga\"/>",
             NextX, NextY, VolumeX, VolumeY, PanelX, PanelY, SongInfoX, SongInfoY, ScrollLeft, ScrollTop,
             ScrollRight, ScrollBottom);
    return text + FontElement();
}

std::string CPlayerTree::StandardTunes()
{
    // A length no test reaches: the tunes move on only when a test moves them, however busy the
    // machine (without a length a tune would move on at the end of its sound).
    return "<tune file=\"one.wav\" title=\"First, tone\" author=\"Tester\" length=\"59:00\" info=\"one info\"/>"
           "<tune file=\"two.wav\" title=\"Second\" author=\"Tester\" length=\"59:00\" info=\"two info\"/>"
           "<tune file=\"three.wav\" title=\"Third\" author=\"Tester\" length=\"59:00\" info=\"three info\"/>";
}

std::string CPlayerTree::Config(const std::string& settings, const std::string& skin, const std::string& tunes)
{
    // Width, height, title and album folder always come first. The caller's settings follow inside
    // the same settings element, and the skin and tunes text come after it, unchanged.
    return "<config><settings><property name=\"width\" value=\"" + std::to_string(Width) +
           "\"/><property name=\"height\" value=\"" + std::to_string(Height) +
           "\"/><property name=\"title\" value=\"Player test\"/><property name=\"albumdir\" value=\"albums/\"/>" +
           settings + "</settings>" + skin + tunes + "</config>";
}

void CPlayerTree::WriteConfig(const std::string& text) const
{
    TestSupport::WriteFile(Path("config.xml"), text.data(), text.size());
}

void CPlayerTree::WriteStandardConfig() const
{
    // The standard skin is wrapped in a skin element that names splash.tga, which the constructor
    // wrote.
    WriteConfig(Config("", "<skin splashimage=\"splash.tga\">" + StandardSkin() + "</skin>", StandardTunes()));
}

void CPlayerTree::Enter()
{
    if (chdir(m_Dir.c_str()) != 0)
        m_Dir.clear();
}

POINT ToScreen(HWND window, int x, int y)
{
    POINT point = {x, y};
    ClientToScreen(window, &point);
    return point;
}

void PushKey(HWND window, int scancode, int sym)
{
    // Down and up are pushed back to back with the same key and window id, so the player sees one
    // complete press.
    SDL_Event event = {};
    event.key.windowID = SDL_GetWindowID(Win32Window_GetSDLWindow(window));
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = sym;
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

void MovePointer(HWND window, int x, int y)
{
    // The real cursor is moved to the client point converted to screen coordinates, so pointer
    // reads in the player match the pushed events.
    TestSupport::HoldPointer();
    POINT screen = ToScreen(window, x, y);
    SetCursorPos(screen.x, screen.y);
}

void PushButton(HWND window, int x, int y, bool down)
{
    MovePointer(window, x, y);
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(Win32Window_GetSDLWindow(window));
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    // Event coordinates stay in client space; only the cursor position is converted.
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

namespace
{
WNDPROC g_OriginalProc = nullptr;
std::atomic<bool> g_InMoveLoop(false);

// Sets the flag when a modal move or size loop starts, and passes every message on unchanged to
// the saved procedure.
LRESULT CALLBACK WatchMoveLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERSIZEMOVE)
        g_InMoveLoop = true;
    return g_OriginalProc(window, message, wParam, lParam);
}
}

void Click(CPlayerApp* app, HWND window, int x, int y, int dx, int dy, bool awaitMoveLoop)
{
    if (awaitMoveLoop)
    {
        // The flag is reset and the watcher installed before the press, so a move loop that the
        // press starts is seen.
        g_InMoveLoop = false;
        g_OriginalProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchMoveLoop)));
    }
    PushButton(window, x, y, true);
    POINT screen = ToScreen(window, x, y);
    Uint32 windowId = SDL_GetWindowID(Win32Window_GetSDLWindow(window));
    // The release comes from a second thread because the main thread is busy in RunFrames,
    // possibly inside the move loop. The thread waits 300 ms, then, when asked, up to 1000 * 10 ms
    // more for the loop. It warps the pointer by dx, dy and waits again, then pushes the release
    // at the moved client point.
    std::thread releaser([=] {
        SDL_Delay(300);
        for (int wait = 0; awaitMoveLoop && !g_InMoveLoop && wait < 1000; ++wait)
            SDL_Delay(10);
        if (dx || dy)
        {
            SDL_WarpMouseGlobal(screen.x + dx, screen.y + dy);
            SDL_Delay(300);
        }
        SDL_Event up = {};
        up.type = SDL_MOUSEBUTTONUP;
        up.button.windowID = windowId;
        up.button.button = SDL_BUTTON_LEFT;
        up.button.state = SDL_RELEASED;
        up.button.x = x + dx;
        up.button.y = y + dy;
        SDL_PushEvent(&up);
    });
    // Frames before the join let the press be handled while the thread waits; frames after it let
    // the release be handled.
    RunFrames(app, 3);
    releaser.join();
    RunFrames(app, 3);
    // The saved procedure is put back only after the thread has finished and the final frames have
    // run.
    if (awaitMoveLoop)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_OriginalProc));
}

void RunFrames(CPlayerApp* app, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        app->RenderFrame();
        // Each frame is followed by a 10 ms pause, so 3 frames take at least 30 ms.
        Sleep(10);
    }
}
}

#include "CDataBuffer.h"
#include "CRenderDevice.h"
#include "CXmlDocument.h"

namespace PlayerFixtures
{
Quendral::Kernal::CXmlDocument* ParseXml(const std::string& text)
{
    // The buffer wraps the string's own bytes, and this function's reference to it is released
    // once the document is built. The caller receives the new document.
    Quendral::Kernal::CDataBuffer* buffer =
        new Quendral::Kernal::CDataBuffer(const_cast<char*>(text.data()), static_cast<unsigned>(text.size()), false);
    Quendral::Kernal::CXmlDocument* document = new Quendral::Kernal::CXmlDocument(buffer);
    buffer->Release();
    return document;
}

uint32_t TargetPixel(int x, int y)
{
    IDirect3DDevice8* device = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
    IDirect3DSurface8* target = nullptr;
    uint32_t value = 0;
    if (!device || FAILED(device->GetRenderTarget(&target)) || !target)
        return 0;
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        // Reads one 32-bit pixel, stepping to row y by Pitch. A missing device or target, or a
        // failed lock, gives 0.
        value = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        target->UnlockRect();
    }
    target->Release();
    return value;
}

int WindowsTitled(const char* title)
{
    int count = 0;
    // Window ids 1 to 255 are tried, and a window counts only when its title matches exactly.
    for (Uint32 id = 1; id < 256; ++id)
    {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window && strcmp(SDL_GetWindowTitle(window), title) == 0)
            ++count;
    }
    return count;
}
}

namespace PlayerFixtures
{
CPlayerSession::CPlayerSession() : m_App(nullptr)
{
    // m_Tree is built before this body runs, so the session works inside the fresh tree before any
    // app exists.
    m_Tree.Enter();
}

CPlayerSession::~CPlayerSession()
{
    if (m_App)
        m_App->Release();
}

long CPlayerSession::Start(const std::string& config, bool play)
{
    m_Tree.WriteConfig(config);
    m_App = new CPlayerApp;
    // The config is written before the app is created. StartPlaying runs only when Create returned
    // 0, and the result is passed back either way.
    long result = m_App->Create();
    if (result == 0 && play)
        m_App->StartPlaying();
    return result;
}

HWND CPlayerSession::Window() const
{
    // Null until Start has created the app.
    return m_App ? m_App->GetWindowHandle() : nullptr;
}
}
