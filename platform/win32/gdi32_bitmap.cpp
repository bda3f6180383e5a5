// gdi32 device contexts, bitmaps, DIB sections, brushes and blits. A window's DC draws into the
// SDL window surface, which is presented at once; memory DCs draw into their selected bitmap.
#include "win32_user.h"
#include "win32_gdi.h"
#include "winbase.h"

#include <SDL.h>
#include <algorithm>
#include <mutex>
#include <set>
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// Pixel store behind every bitmap handle: height rows of stride bytes, each pixel blue, green, red
// and, at 32 bits, a fourth byte. Row takes rows counted from the top; for a bottom-up DIB of
// height 4, row 0 is the fourth row in storage.
struct Bitmap : Win32Gdi::Object
{
    int width = 0;
    int height = 0;
    int bpp = 32;
    int stride = 0;
    bool bottomUp = false; // DIB sections made with a positive height
    // Marks DIB sections: only these expose bmBits and a DIBSECTION through GetObjectA.
    bool dib = false;
    // The creator's header, kept for GetObjectA's DIBSECTION.
    BITMAPINFOHEADER header = {};
    std::vector<BYTE> storage;
    BYTE* Row(int y) { return storage.data() + static_cast<size_t>(bottomUp ? height - 1 - y : y) * stride; }
};

struct Brush : Win32Gdi::Object
{
    COLORREF color = 0;
    bool hollow = false;
};

// Window DCs draw to their window's surface, the screen DC draws nothing, and memory DCs
// (OBJ_MEMDC) draw into their selected bitmap.
struct DC : Win32Gdi::Object
{
    HWND window = nullptr; // window DC
    bool screen = false;   // the screen's DC: draws nothing
    HGDIOBJ bitmap = nullptr;
    // The stock 1x1 bitmap a memory DC starts with.
    HGDIOBJ defaultBitmap = nullptr;
    // Null until a brush is selected; SelectObject then reports the white stock brush as the
    // previous one.
    HGDIOBJ brush = nullptr;
};

// Process-wide object set; a mutex guards it because handles may be looked up from any thread.
std::mutex g_Lock;
// Allocated once and never destroyed, so lookups keep working during static destruction at exit.
std::set<Win32Gdi::Object*>& Objects()
{
    static std::set<Win32Gdi::Object*>* objects = new std::set<Win32Gdi::Object*>;
    return *objects;
}

// Indexed by GetSysColor's index; ColorOf also reads it for brush values of index + 1.
const COLORREF kSysColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),  RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),      RGB(212, 208, 200),
    RGB(255, 255, 255),
};
const int kSysColorCount = static_cast<int>(sizeof(kSysColors) / sizeof(kSysColors[0]));

// Bitmaps larger than this many bytes are refused.
const size_t kMaxBitmapBytes = size_t(1) << 30;

// Stock brushes survive DeleteObject, which reports success and keeps them.
HGDIOBJ StockBrush(COLORREF color, bool hollow)
{
    Brush* b = new Brush;
    b->type = OBJ_BRUSH;
    b->stock = true;
    b->color = color;
    b->hollow = hollow;
    return Win32Gdi::Register(b);
}

// Made on first use and shared by every memory DC, so a new memory DC has a 1x1 target; being
// stock, it is never marked held and DeleteObject leaves it.
HGDIOBJ DefaultBitmap()
{
    static HGDIOBJ bitmap = nullptr;
    if (!bitmap)
    {
        Bitmap* b = new Bitmap;
        b->type = OBJ_BITMAP;
        b->stock = true;
        b->width = b->height = 1;
        b->stride = 4;
        b->storage.assign(4, 0);
        bitmap = Win32Gdi::Register(b);
    }
    return bitmap;
}

// A place pixels are read from and written to: a bitmap or a window surface.
struct Target
{
    // bitmap is set for memory DCs; surface, window and record for window DCs. A default Target's
    // zero sizes make Valid false.
    Bitmap* bitmap = nullptr;
    SDL_Surface* surface = nullptr;
    SDL_Window* window = nullptr;
    Win32User::Window* record = nullptr;
    int width = 0;
    int height = 0;

    bool Valid() const { return width > 0 && height > 0; }

    // Pixels as 0x00RRGGBB.
    DWORD Get(int x, int y) const
    {
        if (bitmap)
        {
            // Bitmap bytes run blue, green, red, so they are reassembled as 0x00RRGGBB; surfaces
            // go through SDL's pixel format instead.
            BYTE* p = bitmap->Row(y) + x * (bitmap->bpp / 8);
            return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
        }
        Uint8 r, g, b;
        Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        Uint32 v;
        int bytes = surface->format->BytesPerPixel;
        memcpy(&v, row + x * bytes, std::min(bytes, 4));
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b;
    }

    void Set(int x, int y, DWORD rgb)
    {
        if (bitmap)
        {
            BYTE* p = bitmap->Row(y) + x * (bitmap->bpp / 8);
            p[0] = static_cast<BYTE>(rgb);
            p[1] = static_cast<BYTE>(rgb >> 8);
            p[2] = static_cast<BYTE>(rgb >> 16);
            if (bitmap->bpp == 32)
                p[3] = 0;
            return;
        }
        Uint32 v = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                              static_cast<Uint8>(rgb));
        Uint8* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        int bytes = surface->format->BytesPerPixel;
        memcpy(row + x * bytes, &v, std::min(bytes, 4));
    }

    // Sends the whole surface and records whether the update succeeded; a null shownSurface makes
    // the next partial Present send everything again.
    void Present()
    {
        if (window)
            record->shownSurface = SDL_UpdateWindowSurface(window) == 0 ? surface : nullptr;
    }

    // Sends the parts of the surface that changed; the whole of it when X may not show the
    // rest (a new surface, a failed update).
    void Present(const SDL_Rect* rects, int count)
    {
        if (!window)
            return;
        if (record->shownSurface != surface)
            Present();
        else if (count > 0 && SDL_UpdateWindowSurfaceRects(window, rects, count) != 0)
            record->shownSurface = nullptr;
    }

    // Where the target holds 32-bit words laid out as a 32-bit DIB's (blue, green, red, then a
    // fourth byte): the first row, the bytes from one row to the next and the fourth byte every
    // written pixel gets. False for other layouts, which take Set pixel by pixel.
    bool Rows32(BYTE** first, long* pitch, DWORD* fourth) const
    {
        if (bitmap)
        {
            if (bitmap->bpp != 32)
                return false;
            *fourth = 0;
            *first = bitmap->Row(0);
            *pitch = bitmap->bottomUp ? -static_cast<long>(bitmap->stride) : bitmap->stride;
            return true;
        }
        const SDL_PixelFormat* f = surface->format;
        // Only 4-byte pixels whose masks place red, green and blue as the DIB word does take the
        // word path.
        if (f->BytesPerPixel != 4 || f->Rmask != 0x00FF0000u || f->Gmask != 0x0000FF00u || f->Bmask != 0x000000FFu)
            return false;
        // What SDL_MapRGB gives a format's other bits (an alpha channel's opaque value).
        *fourth = SDL_MapRGB(f, 0, 0, 0);
        *first = static_cast<BYTE*>(surface->pixels);
        *pitch = surface->pitch;
        return true;
    }
};

// Gives an invalid Target (zero size) for an unknown handle, the screen DC, a window without an
// SDL window or surface, or a memory DC without a bitmap; callers check Valid before drawing.
Target TargetOf(HDC hdc)
{
    Target t;
    DC* dc = Win32Gdi::As<DC>(hdc);
    if (!dc || dc->screen)
        return t;
    if (dc->window)
    {
        Win32User::Window* w = Win32User::Find(dc->window);
        if (!w || !w->sdl)
            return t;
        // The surface is fetched on each call, not kept: SDL invalidates a window surface when the
        // window is resized.
        SDL_Surface* s = SDL_GetWindowSurface(w->sdl);
        if (!s)
            return t;
        // Marks that GDI has drawn to this window's surface.
        w->gdiSurface = true;
        t.surface = s;
        t.window = w->sdl;
        t.record = w;
        t.width = s->w;
        t.height = s->h;
        return t;
    }
    Bitmap* b = Win32Gdi::As<Bitmap>(dc->bitmap);
    if (!b)
        return t;
    t.bitmap = b;
    t.width = b->width;
    t.height = b->height;
    return t;
}

int DibStride(int width, int bpp)
{
    // Rows round up to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, nine pixel bytes
    // and three of padding. The product is taken in 64 bits.
    return static_cast<int>(((static_cast<long long>(width) * bpp + 31) / 32) * 4);
}

// Sizes whose rows and whole fit the limit.
bool SizeFits(int width, int height, int bpp)
{
    if (width <= 0 || height <= 0)
        return false;
    // At 32 bits, 16384 x 16384 makes exactly 1 << 30 bytes and fits; one more row does not.
    long long stride = ((static_cast<long long>(width) * bpp + 31) / 32) * 4;
    return stride * height <= static_cast<long long>(kMaxBitmapBytes);
}

bool ReadDibHeader(const BITMAPINFO* bmi, int* width, int* height, int* bpp, bool* bottomUp)
{
    // biSize may exceed BITMAPINFOHEADER, so longer header versions are read through their common
    // start.
    if (!bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // Only uncompressed 24- and 32-bit DIBs are taken. A positive height means bottom-up rows;
    // INT32_MIN is refused because its negation overflows.
    if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN)
        return false;
    *width = h.biWidth;
    *height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    *bpp = h.biBitCount;
    *bottomUp = h.biHeight > 0;
    return SizeFits(*width, *height, *bpp);
}

DWORD ColorOf(HBRUSH brush, bool* ok)
{
    // Gives 0x00RRGGBB. ok is false for a hollow or unknown brush, and callers then draw nothing.
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    *ok = true;
    // A class background may name a system colour as (HBRUSH)(COLOR_x + 1).
    if (value > 0 && value <= static_cast<uintptr_t>(kSysColorCount))
    {
        // Value 6, for example, reads kSysColors[5].
        COLORREF c = kSysColors[value - 1];
        return (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
    }
    Brush* b = Win32Gdi::As<Brush>(brush);
    if (!b || b->hollow)
    {
        *ok = false;
        return 0;
    }
    return (static_cast<DWORD>(GetRValue(b->color)) << 16) | (static_cast<DWORD>(GetGValue(b->color)) << 8) |
           GetBValue(b->color);
}

void Fill(Target& t, const RECT& rect, DWORD rgb)
{
    // The rectangle is clipped to the target; an empty or inverted one leaves both loops without a
    // pass.
    int x0 = std::max<int>(0, rect.left), x1 = std::min<int>(t.width, rect.right);
    int y0 = std::max<int>(0, rect.top), y1 = std::min<int>(t.height, rect.bottom);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            t.Set(x, y, rgb);
}

Bitmap* NewBitmap(int width, int height, int bpp, bool dib, bool bottomUp)
{
    if (!SizeFits(width, height, bpp))
        return nullptr;
    // DIB rows are padded by DibStride, others packed; at 32 bits both give width * 4.
    int stride = dib ? DibStride(width, bpp) : width * (bpp / 8);
    Bitmap* b = new Bitmap;
    b->type = OBJ_BITMAP;
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->stride = stride;
    b->dib = dib;
    b->bottomUp = bottomUp;
    b->storage.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
    return b;
}

// A DIB's 32-bit word as a target word: the colour bytes as they are, the fourth as the target's.
inline DWORD TargetWord(const BYTE* in, DWORD fourth)
{
    // With a fourth of 0xFF000000, the DIB word 0x7F112233 becomes 0xFF112233.
    DWORD v;
    memcpy(&v, in, 4);
    return (v & 0x00FFFFFFu) | fourth;
}

#if defined(__x86_64__) || defined(__i386__)
// WordsDiffer's test 32 words at a time; returns the words found equal.
__attribute__((target("avx2"))) size_t EqualWordsAvx2(const BYTE* in, const DWORD* to, size_t count, DWORD fourth)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i top = _mm256_set1_epi32(static_cast<int>(fourth));
    // Each block of 32 words is tested as four 8-word loads whose XOR differences are ORed
    // together; the loop stops at the first block with any difference, so the returned count is
    // where the slower paths resume, and fewer than 32 trailing words are left to them.
    size_t j = 0;
    for (; j + 32 <= count; j += 32)
    {
        __m256i diff = _mm256_setzero_si256();
        for (size_t k = j; k < j + 32; k += 8)
        {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + k * 4));
            __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + k));
            diff = _mm256_or_si256(diff, _mm256_xor_si256(_mm256_or_si256(_mm256_and_si256(v, colour), top), w));
        }
        if (!_mm256_testz_si256(diff, diff))
            break;
    }
    return j;
}

bool HasAvx2()
{
    // Queried once, in the static initializer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

// Whether count target words differ from what the DIB words at in would make of them.
bool WordsDiffer(const BYTE* in, const DWORD* to, size_t count, DWORD fourth)
{
    // With 50 words and AVX2: if words 0 to 31 match, j is 32; with SSE2 built in, words 32 to 47
    // are tested next and the scalar loop takes the last two.
    size_t j = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (HasAvx2())
        j = EqualWordsAvx2(in, to, count, fourth);
#endif
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i top = _mm_set1_epi32(static_cast<int>(fourth));
    for (; j + 16 <= count; j += 16)
    {
        __m128i diff = _mm_setzero_si128();
        for (size_t k = j; k < j + 16; k += 4)
        {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * 4));
            __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + k));
            diff = _mm_or_si128(diff, _mm_xor_si128(_mm_or_si128(_mm_and_si128(v, colour), top), w));
        }
        // The byte compare against zero gives a 0xFFFF mask only when every byte of diff is zero.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xFFFF)
            return true;
    }
#endif
    // The tail ORs every difference and tests once at the end.
    DWORD changed = 0;
    for (; j < count; ++j)
        changed |= to[j] ^ TargetWord(in + j * 4, fourth);
    return changed != 0;
}

void CopyWords(const BYTE* in, DWORD* to, size_t count, DWORD fourth)
{
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i top = _mm_set1_epi32(static_cast<int>(fourth));
    // Four words per store; the scalar loop writes what is left.
    for (; j + 4 <= count; j += 4)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), _mm_or_si128(_mm_and_si128(v, colour), top));
    }
#endif
    for (; j < count; ++j)
        to[j] = TargetWord(in + j * 4, fourth);
}
}

namespace Win32Gdi
{
HGDIOBJ Register(Object* object)
{
    // The handle is the object's own address; the set records which addresses are live.
    std::lock_guard<std::mutex> lock(g_Lock);
    Objects().insert(object);
    return static_cast<HGDIOBJ>(object);
}

Object* Lookup(HGDIOBJ handle)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    Object* object = static_cast<Object*>(handle);
    // Membership is checked before the pointer is used, so a deleted or foreign handle gives null.
    return Objects().count(object) ? object : nullptr;
}

void Destroy(Object* object)
{
    {
        // Erased under the lock before deletion, so the handle stops resolving before its memory
        // is freed.
        std::lock_guard<std::mutex> lock(g_Lock);
        Objects().erase(object);
    }
    delete object;
}
}

namespace Win32User
{
HDC WindowDC(Window* w)
{
    if (!w)
        return nullptr;
    // Each window gets one DC, made on first request and cached in its record; later calls return
    // the same handle.
    if (!w->dc)
    {
        DC* dc = new DC;
        dc->type = OBJ_DC;
        dc->window = w->handle;
        w->dc = reinterpret_cast<HDC>(Win32Gdi::Register(dc));
    }
    return w->dc;
}

void DeleteWindowDC(HDC hdc)
{
    if (DC* dc = Win32Gdi::As<DC>(hdc))
        Win32Gdi::Destroy(dc);
}

// False only when the brush gives no colour; a target that cannot be drawn on counts as done.
bool FillWithBrush(HDC hdc, const RECT& rect, HBRUSH brush)
{
    bool ok;
    DWORD rgb = ColorOf(brush, &ok);
    if (!ok)
        return false;
    Target t = TargetOf(hdc);
    if (!t.Valid())
        return true;
    Fill(t, rect, rgb);
    t.Present();
    return true;
}
}

HDC WINAPI GetDC(HWND hWnd)
{
    // A null or desktop window gets the screen DC, on which drawing has no effect.
    if (!hWnd || hWnd == GetDesktopWindow())
        return GetWindowDC(nullptr);
    return Win32User::WindowDC(Win32User::Find(hWnd));
}

HDC WINAPI GetWindowDC(HWND hWnd)
{
    if (hWnd && hWnd != GetDesktopWindow())
        return Win32User::WindowDC(Win32User::Find(hWnd));
    // The screen DC is made once and marked stock.
    static HDC screen = nullptr;
    if (!screen)
    {
        DC* dc = new DC;
        dc->type = OBJ_DC;
        dc->screen = true;
        dc->stock = true;
        screen = reinterpret_cast<HDC>(Win32Gdi::Register(dc));
    }
    return screen;
}

// Nothing is freed; 1 for any live DC, 0 otherwise.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC)
{
    // Every window keeps its own DC for its lifetime, as with CS_OWNDC.
    return Win32Gdi::As<DC>(hDC) ? 1 : 0;
}

HDC WINAPI CreateCompatibleDC(HDC hdc)
{
    // A null hdc is accepted; a non-null one must be a live DC.
    if (hdc && !Win32Gdi::As<DC>(hdc))
        return nullptr;
    DC* dc = new DC;
    dc->type = OBJ_MEMDC;
    // The default bitmap gives the new DC a 1x1 target until a bitmap is selected.
    dc->defaultBitmap = DefaultBitmap();
    dc->bitmap = dc->defaultBitmap;
    return reinterpret_cast<HDC>(Win32Gdi::Register(dc));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
    DC* dc = Win32Gdi::As<DC>(hdc);
    // Window and screen DCs are refused; only memory DCs are deleted here.
    if (!dc || dc->type != OBJ_MEMDC)
        return FALSE;
    // The selected bitmap loses its hold so DeleteObject can free it afterwards.
    if (Bitmap* b = Win32Gdi::As<Bitmap>(dc->bitmap))
        b->held = false;
    Win32Gdi::Destroy(dc);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    DC* dc = Win32Gdi::As<DC>(hdc);
    Win32Gdi::Object* object = Win32Gdi::Lookup(h);
    if (!dc || !object)
        return nullptr;
    if (Bitmap* b = dynamic_cast<Bitmap*>(object))
    {
        // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
        if (dc->type != OBJ_MEMDC || (b->held && dc->bitmap != h))
            return nullptr;
        // Reselecting the bitmap a DC already holds is allowed. The previous bitmap loses its hold
        // and is returned so the caller can select it back before DeleteDC or DeleteObject.
        HGDIOBJ previous = dc->bitmap;
        if (Bitmap* old = Win32Gdi::As<Bitmap>(previous))
            old->held = false;
        dc->bitmap = h;
        // Stock bitmaps are never marked held, so the default bitmap can sit in many DCs.
        if (!b->stock)
            b->held = true;
        return previous;
    }
    if (dynamic_cast<Brush*>(object))
    {
        // The brush is only recorded; FillRect takes its brush as an argument.
        HGDIOBJ previous = dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH);
        dc->brush = h;
        return previous;
    }
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
    Win32Gdi::Object* object = Win32Gdi::Lookup(ho);
    // DCs are refused here; memory DCs go through DeleteDC.
    if (!object || dynamic_cast<DC*>(object))
        return FALSE;
    // Stock objects report success and stay alive; a held bitmap, one selected into a memory DC,
    // is refused until selected out or its DC deleted.
    if (object->stock)
        return TRUE;
    if (object->held)
        return FALSE;
    Win32Gdi::Destroy(object);
    return TRUE;
}

int WINAPI GetObjectA(HGDIOBJ h, int c, LPVOID pv)
{
    Bitmap* b = Win32Gdi::As<Bitmap>(h);
    if (!b)
        return 0;
    // With no buffer, the return is the size the call would write for this c.
    if (!pv)
        return b->dib && c >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION) : sizeof(BITMAP);
    // A buffer smaller than BITMAP gets nothing.
    if (c < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP bm = {};
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = b->stride;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b->bpp);
    // Only DIB sections expose their pixels' address.
    bm.bmBits = b->dib ? b->storage.data() : nullptr;
    if (b->dib && c >= static_cast<int>(sizeof(DIBSECTION)))
    {
        DIBSECTION ds = {};
        ds.dsBm = bm;
        ds.dsBmih = b->header;
        memcpy(pv, &ds, sizeof(ds));
        return sizeof(DIBSECTION);
    }
    memcpy(pv, &bm, sizeof(bm));
    return sizeof(BITMAP);
}

DWORD WINAPI GetObjectType(HGDIOBJ h)
{
    Win32Gdi::Object* object = Win32Gdi::Lookup(h);
    return object ? object->type : 0;
}

HGDIOBJ WINAPI GetStockObject(int i)
{
    static HGDIOBJ brushes[6] = {};
    static const COLORREF kColors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                        RGB(64, 64, 64),    RGB(0, 0, 0),       0};
    // The stock indices WHITE_BRUSH to NULL_BRUSH index the six-slot caches directly; NULL_BRUSH
    // is the hollow one, which fills nothing.
    if (i < WHITE_BRUSH || i > NULL_BRUSH)
        return nullptr;
    if (!brushes[i])
        brushes[i] = StockBrush(kColors[i], i == NULL_BRUSH);
    return brushes[i];
}

DWORD WINAPI GetSysColor(int nIndex)
{
    return nIndex >= 0 && nIndex < kSysColorCount ? kSysColors[nIndex] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    static HGDIOBJ brushes[32] = {};
    if (nIndex < 0 || nIndex >= kSysColorCount)
        return nullptr;
    // Each index keeps one stock brush, made on first request.
    if (!brushes[nIndex])
        brushes[nIndex] = StockBrush(kSysColors[nIndex], false);
    return reinterpret_cast<HBRUSH>(brushes[nIndex]);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    Brush* b = new Brush;
    b->type = OBJ_BRUSH;
    // Only the low 24 bits, red, green and blue, are kept.
    b->color = color & 0x00FFFFFF;
    return reinterpret_cast<HBRUSH>(Win32Gdi::Register(b));
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
    // Returns 0 for a null rectangle, an unknown DC or a brush with no colour such as NULL_BRUSH.
    if (!lprc || !Win32Gdi::As<DC>(hDC))
        return 0;
    return Win32User::FillWithBrush(hDC, *lprc, hbr) ? 1 : 0;
}

BOOL WINAPI GdiFlush(void)
{
    // Drawing reaches the window when it is done; there is no batch to flush.
    return TRUE;
}

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    // Only single-plane 32-bit bitmaps are made.
    if (nPlanes != 1 || nBitCount != 32)
        return nullptr;
    Bitmap* b = NewBitmap(nWidth, nHeight, 32, false, false);
    if (!b)
        return nullptr;
    // lpBits must hold width * 4 * height bytes, the packed storage size.
    if (lpBits)
        memcpy(b->storage.data(), lpBits, b->storage.size());
    return reinterpret_cast<HBITMAP>(Win32Gdi::Register(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    if (!Win32Gdi::As<DC>(hdc))
        return nullptr;
    // The new bitmap is 32-bit whatever hdc's target is; hdc only has to be a live DC.
    Bitmap* b = NewBitmap(cx, cy, 32, false, false);
    return b ? reinterpret_cast<HBITMAP>(Win32Gdi::Register(b)) : nullptr;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset)
{
    if (ppvBits)
        *ppvBits = nullptr;
    int width, height, bpp;
    bool bottomUp;
    // File-mapping sections and palette-index colours are refused.
    if (hSection || usage != DIB_RGB_COLORS || !ReadDibHeader(pbmi, &width, &height, &bpp, &bottomUp))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Bitmap* b = NewBitmap(width, height, bpp, true, bottomUp);
    if (!b)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The stored header is normalized: biSize to the base header's size and biSizeImage to the
    // buffer's actual size.
    b->header = pbmi->bmiHeader;
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biSizeImage = static_cast<DWORD>(b->storage.size());
    // ppvBits points into the bitmap's storage, which stays put until DeleteObject frees the
    // bitmap.
    if (ppvBits)
        *ppvBits = b->storage.data();
    return reinterpret_cast<HBITMAP>(Win32Gdi::Register(b));
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage)
{
    Bitmap* b = Win32Gdi::As<Bitmap>(hbm);
    if (!b || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    // With no buffer and biBitCount 0 the header is filled with the bitmap's format; either way
    // the bitmap's height is returned.
    if (!lpvBits)
    {
        // Only the format is asked for.
        if (h.biBitCount == 0)
        {
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(b->bpp);
            h.biCompression = BI_RGB;
            h.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bpp) * b->height);
        }
        return b->height;
    }
    int width, height, bpp;
    bool bottomUp;
    // A buffer needs a header the DIB rules accept: 24 or 32 bits, uncompressed.
    if (!ReadDibHeader(lpbmi, &width, &height, &bpp, &bottomUp))
        return 0;
    // The rows are the bitmap's, cut to the width the caller's header gives.
    width = std::min(width, b->width);
    height = std::min(height, b->height);
    // Output rows are spaced by the caller's width, not the cut width.
    int stride = DibStride(h.biWidth, bpp);
    BYTE* out = static_cast<BYTE*>(lpvBits);
    int copied = 0;
    for (UINT s = start; s < start + cLines && s < static_cast<UINT>(height); ++s)
    {
        // Output scan s counts from the buffer's start; for a bottom-up header it comes from the
        // bitmap's bottom. With height 4 and start 0, scan 0 takes row 3.
        int row = bottomUp ? height - 1 - static_cast<int>(s) : static_cast<int>(s);
        BYTE* src = b->Row(row);
        BYTE* dst = out + static_cast<size_t>(s - start) * stride;
        for (int x = 0; x < width; ++x)
        {
            const BYTE* p = src + x * (b->bpp / 8);
            BYTE* q = dst + x * (bpp / 8);
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            if (bpp == 32)
                q[3] = 0;
        }
        ++copied;
    }
    // The count of rows written, which stops early at the smaller of the bitmap's and the header's
    // height.
    return copied;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    if (!Win32Gdi::As<DC>(hdc))
        return FALSE;
    Target dst = TargetOf(hdc);
    // BLACKNESS and WHITENESS need no source DC.
    if (rop == BLACKNESS || rop == WHITENESS)
    {
        RECT r = {x, y, x + cx, y + cy};
        if (dst.Valid())
        {
            Fill(dst, r, rop == BLACKNESS ? 0 : 0xFFFFFF);
            dst.Present();
        }
        return TRUE;
    }
    // Any raster operation other than SRCCOPY is refused.
    if (rop != SRCCOPY || !Win32Gdi::As<DC>(hdcSrc))
        return FALSE;
    Target src = TargetOf(hdcSrc);
    // Only the part inside both the source and the destination is copied.
    int left = std::max({0, -x, -x1}), top = std::max({0, -y, -y1});
    // The size is also cut to what remains of the destination and the source past their origins.
    cx = std::min({cx, dst.width - x, src.width - x1});
    cy = std::min({cy, dst.height - y, src.height - y1});
    if (!dst.Valid() || !src.Valid() || cx <= left || cy <= top)
        return TRUE;
    x += left;
    x1 += left;
    y += top;
    y1 += top;
    cx -= left;
    cy -= top;
    // Copy through a buffer so overlapping blits within one DC read the old pixels.
    std::vector<DWORD> buffer(static_cast<size_t>(cx) * cy, 0);
    // inside marks the buffered pixels that came from the source; only those are written.
    std::vector<char> inside(buffer.size(), 0);
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i)
        {
            int sx = x1 + i, sy = y1 + j;
            if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height)
            {
                buffer[static_cast<size_t>(j) * cx + i] = src.Get(sx, sy);
                inside[static_cast<size_t>(j) * cx + i] = 1;
            }
        }
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i)
        {
            int dx = x + i, dy = y + j;
            if (inside[static_cast<size_t>(j) * cx + i] && dx >= 0 && dy >= 0 && dx < dst.width && dy < dst.height)
                dst.Set(dx, dy, buffer[static_cast<size_t>(j) * cx + i]);
        }
    // The whole window surface is sent after every blit to a window DC.
    dst.Present();
    return TRUE;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse)
{
    int width, height, bpp;
    bool bottomUp;
    // Returns 0 for a bad DC, missing bits, palette colours, an unusable header or a StartScan
    // past the DIB's height; otherwise the number of scan lines in the band, even when nothing
    // lands in the target.
    if (!Win32Gdi::As<DC>(hdc) || !lpvBits || ColorUse != DIB_RGB_COLORS ||
        !ReadDibHeader(lpbmi, &width, &height, &bpp, &bottomUp) || StartScan >= static_cast<UINT>(height))
        return 0;
    // lpvBits holds only scans StartScan to StartScan + lines - 1: with height 100, StartScan 90
    // and cLines 20, lines is 10.
    UINT lines = std::min<UINT>(cLines, static_cast<UINT>(height) - StartScan);
    Target dst = TargetOf(hdc);
    if (dst.Valid())
    {
        int stride = DibStride(width, bpp);
        const BYTE* bits = static_cast<const BYTE*>(lpvBits);
        // Only rows and columns that land inside the target are visited.
        long long firstRow = std::max(0LL, -static_cast<long long>(yDest));
        // lastRow and lastColumn cut the w by h rectangle to the target's edges; 64-bit sums keep
        // large offsets from wrapping.
        long long lastRow = std::min(static_cast<long long>(h), static_cast<long long>(dst.height) - yDest);
        long long firstColumn = std::max(0LL, -static_cast<long long>(xDest));
        long long lastColumn = std::min(static_cast<long long>(w), static_cast<long long>(dst.width) - xDest);
        // Runs of window rows whose pixels changed: only those are sent.
        const int kMaxRuns = 8;
        SDL_Rect runs[kMaxRuns];
        int runCount = 0;
        BYTE* firstOut = nullptr;
        long pitch = 0;
        DWORD fourth = 0;
        // The word path needs a 32-bit DIB and a target that holds DIB-layout words; otherwise
        // every pixel goes through Set.
        const bool words = bpp == 32 && dst.Rows32(&firstOut, &pitch, &fourth);
        // Only a window target can send just the changed rows; any per-pixel row clears this so
        // the whole surface is sent.
        bool rowsOnly = dst.window != nullptr;
        // Whole rows of words: the columns that land inside both the target and the DIB.
        const long long begin = std::max(firstColumn, -static_cast<long long>(xSrc));
        const long long end = std::min(lastColumn, static_cast<long long>(width) - xSrc);
        for (long long k = firstRow; k < lastRow; ++k)
        {
            int dy = static_cast<int>(yDest + k);
            // The source rectangle starts at the DIB's origin: the lower-left corner of a
            // bottom-up DIB, the upper-left corner of a top-down one.
            long long scan = bottomUp ? static_cast<long long>(ySrc) + h - 1 - k : static_cast<long long>(ySrc) + k;
            // Scans outside the band held in lpvBits are skipped. With h 10, ySrc 0 and a
            // bottom-up DIB, row k = 0 reads scan 9.
            if (scan < StartScan || scan >= static_cast<long long>(StartScan) + lines)
                continue;
            // The band's first scan sits at the start of lpvBits.
            const BYTE* row = bits + static_cast<size_t>(scan - StartScan) * stride;
            if (words)
            {
                // No column is inside both the target and the DIB.
                if (end <= begin)
                    continue;
                const BYTE* in = row + (xSrc + begin) * 4;
                DWORD* to = reinterpret_cast<DWORD*>(firstOut + static_cast<long>(dy) * pitch) + xDest + begin;
                const size_t count = static_cast<size_t>(end - begin);
                // A row that holds its pixels already is left as it is.
                if (!WordsDiffer(in, to, count, fourth))
                    continue;
                CopyWords(in, to, count, fourth);
                if (rowsOnly)
                {
                    int left = static_cast<int>(xDest + begin), right = static_cast<int>(xDest + end);
                    // Changed rows 10 and 11 form one run of height 2, and a changed row 20 starts
                    // a second. Once eight runs exist, a ninth changed row stretches the eighth
                    // down to it.
                    SDL_Rect* last = runCount ? &runs[runCount - 1] : nullptr;
                    if (last && (last->y + last->h == dy || runCount == kMaxRuns))
                    {
                        // Joins the run above (or the last one, when there are enough runs).
                        int x0 = std::min(last->x, left), x1 = std::max(last->x + last->w, right);
                        last->x = x0;
                        last->w = x1 - x0;
                        last->h = dy + 1 - last->y;
                    }
                    else
                        runs[runCount++] = {left, dy, right - left, 1};
                }
                continue;
            }
            rowsOnly = false;
            // Per-pixel path for 24-bit DIBs and targets without DIB-layout words; source columns
            // outside the DIB are skipped.
            for (long long j = firstColumn; j < lastColumn; ++j)
            {
                long long sx = xSrc + j;
                int dx = static_cast<int>(xDest + j);
                if (sx < 0 || sx >= width)
                    continue;
                const BYTE* p = row + sx * (bpp / 8);
                dst.Set(dx, dy, static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
                                    (static_cast<DWORD>(p[2]) << 16));
            }
        }
        // With no changed rows on an already shown surface, Present sends nothing.
        if (rowsOnly)
            dst.Present(runs, runCount);
        else
            dst.Present();
    }
    return static_cast<int>(lines);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
    // Unknown DCs, the screen DC and points outside the target give CLR_INVALID.
    Target t = TargetOf(hdc);
    if (!t.Valid() || x < 0 || y < 0 || x >= t.width || y >= t.height)
        return 0xFFFFFFFF; // CLR_INVALID
    DWORD rgb = t.Get(x, y);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    Target t = TargetOf(hdc);
    if (!t.Valid() || x < 0 || y < 0 || x >= t.width || y >= t.height)
        return 0xFFFFFFFF;
    t.Set(x, y, (static_cast<DWORD>(GetRValue(color)) << 16) | (static_cast<DWORD>(GetGValue(color)) << 8) |
                    GetBValue(color));
    // The whole surface is sent after every pixel on a window DC.
    t.Present();
    // Returns the colour as set, top byte dropped.
    return color & 0x00FFFFFF;
}
