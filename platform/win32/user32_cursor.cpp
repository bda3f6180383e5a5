// user32 cursors and icons on SDL cursors, and the Direct3D device's own cursor.
#include "win32_user.h"
#include "win32_window.h"

#include <SDL.h>
#include <map>
#include <set>

namespace
{
struct Cursor
{
    // Stays null for a standard cursor loaded without a display, and UpdateCursor then hides the
    // pointer.
    SDL_Cursor* sdl = nullptr;
    bool shared = false; // a standard cursor; DestroyCursor leaves it alone
};

// LoadIconA hands out the address of one of g_Icons's entries as the icon handle.
struct Icon
{
    int id;
};

// Process-wide cursor state, touched by the pumping thread. The tables live until the process
// ends, so cursors still set at exit stay reachable.
std::set<Cursor*>& g_Cursors = *new std::set<Cursor*>;
// One shared cursor per standard id, made on the first load and returned by every later one.
std::map<int, Cursor*>& g_Standard = *new std::map<int, Cursor*>;
Cursor* g_Current = nullptr;
// At zero or above the current cursor shows. Each ShowCursor(FALSE) lowers the count, so two hides
// need two shows.
int g_ShowCount = 0;
// Set by the Direct3D device; while it is shown it takes precedence over g_Current and the show
// count.
Cursor* g_Device = nullptr;
bool g_DeviceShown = false;

Icon g_Icons[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32517}};

Cursor* Valid(HCURSOR h)
{
    Cursor* c = reinterpret_cast<Cursor*>(h);
    return g_Cursors.count(c) ? c : nullptr;
}

bool SystemCursorOf(int id, SDL_SystemCursor* out)
{
    struct Entry
    {
        int id;
        SDL_SystemCursor cursor;
    };
    static const Entry kEntries[] = {
        {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},   {32514, SDL_SYSTEM_CURSOR_WAIT},
        {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, {32516, SDL_SYSTEM_CURSOR_ARROW},   {32642, SDL_SYSTEM_CURSOR_SIZENWSE},
        {32643, SDL_SYSTEM_CURSOR_SIZENESW}, {32644, SDL_SYSTEM_CURSOR_SIZEWE},  {32645, SDL_SYSTEM_CURSOR_SIZENS},
        {32646, SDL_SYSTEM_CURSOR_SIZEALL},  {32648, SDL_SYSTEM_CURSOR_NO},      {32649, SDL_SYSTEM_CURSOR_HAND},
        {32650, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    for (const Entry& e : kEntries)
    {
        if (e.id == id)
        {
            *out = e.cursor;
            return true;
        }
    }
    return false;
}
}

namespace Win32User
{
// Does nothing without SDL video. Otherwise it sets and shows the chosen cursor, or hides the
// pointer when none applies or the chosen cursor has no SDL cursor.
void UpdateCursor()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    Cursor* shown = nullptr;
    if (g_Device && g_DeviceShown)
        shown = g_Device;
    else if (g_ShowCount >= 0)
        shown = g_Current;
    if (shown && shown->sdl)
    {
        SDL_SetCursor(shown->sdl);
        SDL_ShowCursor(SDL_ENABLE);
    }
    else
    {
        SDL_ShowCursor(SDL_DISABLE);
    }
}
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    // Programs here carry no cursor resources: only the standard cursors load.
    SDL_SystemCursor system;
    // Only standard cursors named by an integer id, with no module, are loaded; anything else
    // gives null.
    if (hInstance || !IS_INTRESOURCE(lpCursorName))
        return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(lpCursorName));
    if (!SystemCursorOf(id, &system))
        return nullptr;
    auto it = g_Standard.find(id);
    if (it != g_Standard.end())
        return reinterpret_cast<HCURSOR>(it->second);
    Cursor* c = new Cursor;
    c->shared = true;
    // Without a display the handle still exists, so classes can name it; it shows nothing.
    if (Win32User::EnsureVideo())
        c->sdl = SDL_CreateSystemCursor(system);
    g_Cursors.insert(c);
    g_Standard[id] = c;
    return reinterpret_cast<HCURSOR>(c);
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName)
{
    // The standard icons exist; a program's own icon resources do not.
    if (hInstance || !IS_INTRESOURCE(lpIconName))
        return nullptr;
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(lpIconName));
    for (Icon& icon : g_Icons)
    {
        if (icon.id == id)
            return reinterpret_cast<HICON>(&icon);
    }
    return nullptr;
}

HCURSOR Win32Cursor_CreateFromARGB(const DWORD* pixels, int width, int height, int pitch, int hotX, int hotY)
{
    // pitch is in bytes and must cover width ARGB pixels, so a 32-pixel row needs at least 128.
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4 || !Win32User::EnsureVideo())
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<DWORD*>(pixels), width, height, 32, pitch,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* sdl = SDL_CreateColorCursor(surface, hotX, hotY);
    // The surface only wraps the caller's pixels and is freed once the cursor is made; the caller
    // keeps its pixel buffer.
    SDL_FreeSurface(surface);
    if (!sdl)
        return nullptr;
    Cursor* c = new Cursor;
    c->sdl = sdl;
    g_Cursors.insert(c);
    return reinterpret_cast<HCURSOR>(c);
}

void Win32Cursor_SetDeviceCursor(HCURSOR cursor)
{
    g_Device = Valid(cursor);
    Win32User::UpdateCursor();
}

BOOL Win32Cursor_ShowDeviceCursor(BOOL show)
{
    BOOL previous = g_DeviceShown ? TRUE : FALSE;
    g_DeviceShown = show != FALSE;
    Win32User::UpdateCursor();
    return previous;
}

BOOL WINAPI DestroyCursor(HCURSOR hCursor)
{
    Cursor* c = Valid(hCursor);
    if (!c)
        return FALSE;
    // Standard cursors are shared by every loader and are not freed; destroying one still reports
    // success.
    if (c->shared)
        return TRUE;
    // References are cleared and the display updated before the SDL cursor is freed, so SDL is
    // never left showing the freed cursor.
    if (g_Current == c)
        g_Current = nullptr;
    if (g_Device == c)
        g_Device = nullptr;
    Win32User::UpdateCursor();
    g_Cursors.erase(c);
    if (c->sdl)
        SDL_FreeCursor(c->sdl);
    delete c;
    return TRUE;
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    HCURSOR previous = reinterpret_cast<HCURSOR>(g_Current);
    // An unknown handle clears the current cursor, which hides the pointer; the previous handle is
    // returned either way.
    g_Current = Valid(hCursor);
    Win32User::UpdateCursor();
    return previous;
}

HCURSOR WINAPI GetCursor(void)
{
    return reinterpret_cast<HCURSOR>(g_Current);
}

int WINAPI ShowCursor(BOOL bShow)
{
    // Returns the new count; the current cursor shows when the result is zero or above.
    g_ShowCount += bShow ? 1 : -1;
    Win32User::UpdateCursor();
    return g_ShowCount;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    int x = 0, y = 0;
    // Without SDL video the position reads as 0,0 and the call still succeeds.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&x, &y);
    lpPoint->x = x;
    lpPoint->y = y;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y)
{
    if (!Win32User::EnsureVideo())
        return FALSE;
    // SDL returns zero when the warp succeeds.
    return SDL_WarpMouseGlobal(X, Y) == 0;
}
