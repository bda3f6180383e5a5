// user32 message boxes: a window of the layer's own, centred over its owner and kept on the
// screen, with the text drawn by FreeType in the system's sans-serif face and the Win32 buttons
// and answers. Enter answers the default button, Escape Cancel (or the only button).
#include "win32_user.h"
#include "win32_dialog.h"
#include "win32_window.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>
#include <string.h>
#include <string>
#include <vector>

namespace
{
// Process-wide test hook; set by tests before any box is shown.
Win32MessageBoxHook g_Hook = nullptr;

// The box on screen, for Win32Dialog_GetOpenMessageBox from any thread.
std::mutex g_OpenLock;
bool g_Open = false;
RECT g_OpenRect = {0, 0, 0, 0};
unsigned g_OpenWindowId = 0;

// Layout in pixels, after the classic dialog's proportions.
const int Margin = 12;
const int ButtonWidth = 75;
const int ButtonHeight = 23;
const int ButtonGap = 6;
const int FontPixels = 13;
// The frame a window manager adds, as the layer counts it for a captioned window.
const DWORD BoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

struct Button
{
    int id;
    const char* text;
    SDL_Rect rect;
};

std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort", {}}, {IDRETRY, "Retry", {}}, {IDIGNORE, "Ignore", {}}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes", {}}, {IDNO, "No", {}}, {IDCANCEL, "Cancel", {}}};
    case MB_YESNO:
        return {{IDYES, "Yes", {}}, {IDNO, "No", {}}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry", {}}, {IDCANCEL, "Cancel", {}}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Cancel", {}}, {IDTRYAGAIN, "Try Again", {}}, {IDCONTINUE, "Continue", {}}};
    default:
        return {{IDOK, "OK", {}}};
    }
}

// The sans-serif face at the box's size; without one the box shows its frame and buttons only.
class CBoxFont
{
public:
    CBoxFont()
    {
        if (FT_Init_FreeType(&m_Library) != 0)
        {
            m_Library = nullptr;
            return;
        }
        std::string path = SansSerifFile();
        if (path.empty() || FT_New_Face(m_Library, path.c_str(), 0, &m_Face) != 0)
        {
            m_Face = nullptr;
            return;
        }
        FT_Set_Pixel_Sizes(m_Face, 0, FontPixels);
    }
    ~CBoxFont()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
    int LineHeight() const { return m_Face ? static_cast<int>(m_Face->size->metrics.height >> 6) : FontPixels + 3; }
    int Ascent() const { return m_Face ? static_cast<int>(m_Face->size->metrics.ascender >> 6) : FontPixels; }
    // Width of a line of Latin-1 text.
    int Width(const std::string& text)
    {
        int width = 0;
        for (unsigned char c : text)
            width += Load(c, false) ? static_cast<int>(m_Face->glyph->advance.x >> 6) : FontPixels / 2;
        return width;
    }
    // Draws a line with its baseline at y into 32-bit ARGB pixels.
    void Draw(SDL_Surface* target, const std::string& text, int x, int y, Uint32 rgb)
    {
        for (unsigned char c : text)
        {
            if (!Load(c, true))
            {
                x += FontPixels / 2;
                continue;
            }
            const FT_Bitmap& b = m_Face->glyph->bitmap;
            Win32Dialog_BlendGlyph(target, b.buffer, b.pitch, b.width, b.rows, b.pixel_mode, b.num_grays,
                                   x + m_Face->glyph->bitmap_left, y - m_Face->glyph->bitmap_top, rgb);
            x += static_cast<int>(m_Face->glyph->advance.x >> 6);
        }
    }

private:
    static std::string SansSerifFile()
    {
        std::string path;
        if (!FcInit())
            return path;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
        return path;
    }
    bool Load(unsigned char c, bool render)
    {
        return m_Face && FT_Load_Char(m_Face, c, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) == 0;
    }

    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

void Blend(SDL_Surface* s, int x, int y, Uint32 rgb, unsigned coverage)
{
    if (x < 0 || y < 0 || x >= s->w || y >= s->h || coverage == 0)
        return;
    Uint32* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch) + x;
    Uint32 out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        unsigned d = (*p >> shift) & 0xFF, f = (rgb >> shift) & 0xFF;
        out |= ((d * (255 - coverage) + f * coverage + 127) / 255) << shift;
    }
    *p = out;
}

std::vector<std::string> LinesOf(const char* text)
{
    std::vector<std::string> lines(1);
    for (const char* c = text ? text : ""; *c; ++c)
    {
        if (*c == '\r')
            continue;
        if (*c == '\n')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    return lines;
}

// The screen area a box may use: the owner's display, else the first.
SDL_Rect ScreenOf(SDL_Window* owner)
{
    int display = owner ? SDL_GetWindowDisplayIndex(owner) : 0;
    SDL_Rect r = {0, 0, 0, 0};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0)
        SDL_GetDisplayBounds(display < 0 ? 0 : display, &r);
    return r;
}

// Left or top of a length centred over another, then moved back inside [low, low + room).
int CentreWithin(int ownerStart, int ownerLength, int length, int low, int room)
{
    int start = ownerStart + (ownerLength - length) / 2;
    start = std::min(start, low + room - length);
    return std::max(start, low);
}

void SetOpen(bool open, SDL_Window* box)
{
    std::lock_guard<std::mutex> lock(g_OpenLock);
    g_Open = open;
    if (!open || !box)
        return;
    RECT nc = Win32User::NonClient(BoxStyle, 0);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(box, &x, &y);
    SDL_GetWindowSize(box, &w, &h);
    g_OpenRect = {x - nc.left, y - nc.top, x + w + nc.right, y + h + nc.bottom};
    g_OpenWindowId = SDL_GetWindowID(box);
}

class CMessageBox
{
public:
    CMessageBox(const char* text, std::vector<Button> buttons, size_t defaultButton)
        : m_Lines(LinesOf(text)), m_Buttons(std::move(buttons)), m_Selected(defaultButton)
    {
    }

    // Client size from the text and the buttons.
    void Layout(int& width, int& height)
    {
        int textWidth = 0;
        for (const std::string& line : m_Lines)
            textWidth = std::max(textWidth, m_Font.Width(line));
        int rowWidth = 0;
        for (Button& b : m_Buttons)
        {
            b.rect.w = std::max(ButtonWidth, m_Font.Width(b.text) + 2 * Margin);
            b.rect.h = ButtonHeight;
            rowWidth += b.rect.w + (rowWidth ? ButtonGap : 0);
        }
        width = std::max({textWidth, rowWidth, 120}) + 2 * Margin;
        m_TextHeight = static_cast<int>(m_Lines.size()) * m_Font.LineHeight();
        height = Margin + m_TextHeight + Margin + ButtonHeight + Margin;
        // The buttons centred in a row under the text.
        int x = (width - rowWidth) / 2;
        for (Button& b : m_Buttons)
        {
            b.rect.x = x;
            b.rect.y = height - Margin - ButtonHeight;
            x += b.rect.w + ButtonGap;
        }
        m_Width = width;
        m_Height = height;
    }

    void Paint(SDL_Window* window)
    {
        SDL_Surface* target = SDL_GetWindowSurface(window);
        if (!target)
            return;
        SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, m_Width, m_Height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!canvas)
            return;
        SDL_FillRect(canvas, nullptr, 0xFFF0F0F0u);
        int y = Margin + m_Font.Ascent();
        for (const std::string& line : m_Lines)
        {
            m_Font.Draw(canvas, line, Margin, y, 0x000000);
            y += m_Font.LineHeight();
        }
        for (size_t i = 0; i < m_Buttons.size(); ++i)
        {
            const SDL_Rect& r = m_Buttons[i].rect;
            SDL_FillRect(canvas, &r, i == m_Selected ? 0xFF0078D7u : 0xFFADADADu);
            SDL_Rect face = {r.x + (i == m_Selected ? 2 : 1), r.y + (i == m_Selected ? 2 : 1),
                             r.w - (i == m_Selected ? 4 : 2), r.h - (i == m_Selected ? 4 : 2)};
            SDL_FillRect(canvas, &face, 0xFFE1E1E1u);
            int labelWidth = m_Font.Width(m_Buttons[i].text);
            m_Font.Draw(canvas, m_Buttons[i].text, r.x + (r.w - labelWidth) / 2,
                        r.y + (r.h - m_Font.LineHeight()) / 2 + m_Font.Ascent(), 0x000000);
        }
        SDL_BlitSurface(canvas, nullptr, target, nullptr);
        SDL_FreeSurface(canvas);
        SDL_UpdateWindowSurface(window);
    }

    // Keys down as the box opens: their presses began before it, so they answer nothing until
    // released and pressed again.
    void NoteHeldKeys()
    {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        for (int i = 0; state && i < count; ++i)
            if (state[i])
                m_Held.push_back(static_cast<SDL_Scancode>(i));
    }

    // The answer an event gives, or -1 while the box stays.
    int Answer(const SDL_Event& e, unsigned id, int escape)
    {
        switch (e.type)
        {
        case SDL_KEYUP:
            m_Held.erase(std::remove(m_Held.begin(), m_Held.end(), e.key.keysym.scancode), m_Held.end());
            return -1;
        case SDL_KEYDOWN:
            if (e.key.windowID != id || e.key.repeat ||
                std::find(m_Held.begin(), m_Held.end(), e.key.keysym.scancode) != m_Held.end())
                return -1;
            switch (e.key.keysym.sym)
            {
            case SDLK_ESCAPE:
                return escape;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                return m_Buttons[m_Selected].id;
            case SDLK_LEFT:
            case SDLK_RIGHT:
            case SDLK_TAB:
            {
                bool back = e.key.keysym.sym == SDLK_LEFT || (e.key.keysym.mod & KMOD_SHIFT);
                size_t n = m_Buttons.size();
                m_Selected = back ? (m_Selected + n - 1) % n : (m_Selected + 1) % n;
                m_Dirty = true;
                return -1;
            }
            default:
                return -1;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT)
                return -1;
            SDL_Point p = {e.button.x, e.button.y};
            int hit = -1;
            for (size_t i = 0; i < m_Buttons.size(); ++i)
                if (SDL_PointInRect(&p, &m_Buttons[i].rect))
                    hit = static_cast<int>(i);
            if (e.type == SDL_MOUSEBUTTONDOWN)
            {
                m_Pressed = hit;
                return -1;
            }
            int pressed = m_Pressed;
            m_Pressed = -1;
            return hit >= 0 && hit == pressed ? m_Buttons[hit].id : -1;
        }
        case SDL_WINDOWEVENT:
            if (e.window.windowID != id)
                return -1;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                return escape;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                m_Dirty = true;
            return -1;
        default:
            return -1;
        }
    }

    bool TakeDirty()
    {
        bool dirty = m_Dirty;
        m_Dirty = false;
        return dirty;
    }

private:
    CBoxFont m_Font;
    std::vector<std::string> m_Lines;
    std::vector<Button> m_Buttons;
    std::vector<SDL_Scancode> m_Held;
    size_t m_Selected;
    int m_Pressed = -1;
    int m_Width = 0, m_Height = 0, m_TextHeight = 0;
    bool m_Dirty = true;
};
}

void Win32Dialog_BlendGlyph(SDL_Surface* target, const unsigned char* buffer, int pitch, unsigned width,
                            unsigned rows, int pixelMode, unsigned grays, int left, int top, unsigned rgb)
{
    if (!target || !buffer)
        return;
    // Pixels across and down: the subpixel modes store three values per pixel.
    unsigned across = pixelMode == FT_PIXEL_MODE_LCD ? width / 3 : width;
    unsigned down = pixelMode == FT_PIXEL_MODE_LCD_V ? rows / 3 : rows;
    unsigned stride = static_cast<unsigned>(pitch < 0 ? -pitch : pitch);
    // A negative pitch stores the bottom row first.
    auto rowAt = [&](unsigned row) { return buffer + static_cast<size_t>(pitch < 0 ? rows - 1 - row : row) * stride; };
    for (unsigned y = 0; y < down; ++y)
        for (unsigned x = 0; x < across; ++x)
        {
            unsigned coverage = 0;
            const unsigned char* r = rowAt(y);
            switch (pixelMode)
            {
            case FT_PIXEL_MODE_MONO:
                coverage = (r[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_GRAY:
                coverage = grays > 1 && grays != 256 ? std::min(255u, r[x] * 255u / (grays - 1)) : r[x];
                break;
            case FT_PIXEL_MODE_GRAY2:
                coverage = ((r[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 85;
                break;
            case FT_PIXEL_MODE_GRAY4:
                coverage = ((r[x >> 1] >> (x & 1 ? 0 : 4)) & 15) * 17;
                break;
            case FT_PIXEL_MODE_LCD:
                coverage = (r[3 * x] + r[3 * x + 1] + r[3 * x + 2] + 1) / 3;
                break;
            case FT_PIXEL_MODE_LCD_V:
                coverage = (rowAt(3 * y)[x] + rowAt(3 * y + 1)[x] + rowAt(3 * y + 2)[x] + 1) / 3;
                break;
            case FT_PIXEL_MODE_BGRA:
                // Premultiplied colour: the text's colour at the glyph's opacity.
                coverage = r[4 * x + 3];
                break;
            default:
                return;
            }
            Blend(target, left + static_cast<int>(x), top + static_cast<int>(y), rgb, coverage);
        }
}

Win32MessageBoxHook Win32Dialog_SetMessageBoxHook(Win32MessageBoxHook hook)
{
    Win32MessageBoxHook previous = g_Hook;
    g_Hook = hook;
    return previous;
}

BOOL Win32Dialog_GetOpenMessageBox(RECT* windowRect, unsigned* sdlWindowId)
{
    std::lock_guard<std::mutex> lock(g_OpenLock);
    if (!g_Open)
        return FALSE;
    if (windowRect)
        *windowRect = g_OpenRect;
    if (sdlWindowId)
        *sdlWindowId = g_OpenWindowId;
    return TRUE;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    if (g_Hook)
        return g_Hook(hWnd, lpText, lpCaption, uType);
    if (!Win32User::EnsureVideo())
        return 0;
    // On a driver without a screen (offscreen, dummy) nobody could see or answer the box: it
    // fails as it does without a display, rather than wait for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)
        return 0;
    std::vector<Button> buttons = ButtonsOf(uType);
    size_t defaultButton = ((uType & MB_DEFMASK) >> 8);
    if (defaultButton >= buttons.size())
        defaultButton = 0;
    // Escape answers Cancel when there is one, else the only button, as Win32 does.
    int escape = -1;
    for (const Button& b : buttons)
    {
        if (b.id == IDCANCEL)
            escape = IDCANCEL;
    }
    if (escape < 0 && buttons.size() == 1)
        escape = buttons[0].id;

    CMessageBox box(lpText, buttons, defaultButton);
    box.NoteHeldKeys();
    int width = 0, height = 0;
    box.Layout(width, height);

    // The whole box, frame included, centred over the owner's window and kept on its screen.
    Win32User::Window* owner = Win32User::Find(hWnd);
    SDL_Window* ownerSdl = owner ? owner->sdl : nullptr;
    SDL_Rect screen = ScreenOf(ownerSdl);
    RECT nc = Win32User::NonClient(BoxStyle, 0);
    int outerWidth = width + nc.left + nc.right, outerHeight = height + nc.top + nc.bottom;
    RECT ownerRect = {screen.x, screen.y, screen.x + screen.w, screen.y + screen.h};
    if (owner)
        GetWindowRect(hWnd, &ownerRect);
    int left = CentreWithin(ownerRect.left, ownerRect.right - ownerRect.left, outerWidth, screen.x, screen.w);
    int top = CentreWithin(ownerRect.top, ownerRect.bottom - ownerRect.top, outerHeight, screen.y, screen.h);

    SDL_Window* window = SDL_CreateWindow(lpCaption ? lpCaption : "Error", left + nc.left, top + nc.top, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (!window)
        return 0;
    SDL_SetWindowPosition(window, left + nc.left, top + nc.top);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // Keys go to the box also where no window manager gives it the focus.
    SDL_SetWindowInputFocus(window);
    unsigned id = SDL_GetWindowID(window);

    if (owner)
        owner->enabled = false;
    SetOpen(true, window);
    // Other windows' events wait until the box has gone; the owner takes no input meanwhile, so
    // a close asked of a window that is disabled (the owner) is dropped, as Win32 ignores it.
    std::vector<SDL_Event> others;
    int answer = -1;
    while (answer < 0)
    {
        if (box.TakeDirty())
            box.Paint(window);
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100))
        {
            SetOpen(true, window);
            continue;
        }
        // A key's release counts wherever it lands: it frees a key held since before the box.
        bool own = e.type == SDL_KEYUP     ? true
                   : e.type == SDL_KEYDOWN ? e.key.windowID == id
                   : (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) ? e.button.windowID == id
                   : e.type == SDL_MOUSEMOTION ? e.motion.windowID == id
                   : e.type == SDL_WINDOWEVENT ? e.window.windowID == id
                   : e.type == SDL_TEXTINPUT ? e.text.windowID == id
                                             : false;
        if (own)
            answer = box.Answer(e, id, escape);
        else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)
        {
            Win32User::Window* w = Win32User::FindSDL(e.window.windowID);
            if (!w || w->enabled)
                others.push_back(e);
        }
        else if (e.type == SDL_QUIT || e.type == SDL_WINDOWEVENT)
            others.push_back(e);
    }
    SetOpen(false, nullptr);
    SDL_DestroyWindow(window);
    for (SDL_Event& e : others)
        SDL_PushEvent(&e);
    if ((owner = Win32User::Find(hWnd)))
    {
        owner->enabled = true;
        if (owner->sdl && !(SDL_GetWindowFlags(owner->sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))
            SDL_SetWindowInputFocus(owner->sdl);
    }
    return answer;
}
