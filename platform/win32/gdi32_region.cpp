// gdi32 regions as row bands of column spans, and window regions as SDL window shapes.
//
// Combining with a small region only rebuilds the bands it touches, so cutting a skin out of
// a bitmap one pixel at a time stays linear in the bitmap size.
#include "win32_user.h"
#include "win32_gdi.h"
#include "winbase.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <algorithm>
#include <string.h>

namespace
{
using Win32Gdi::Band;
using Win32Gdi::Region;
typedef std::vector<int> Spans;

// Truth table for one elementary interval: a and b say whether each input covers it. Any mode not
// listed drops everything, so RGN_COPY must be handled before reaching here.
bool Apply(bool a, bool b, int mode)
{
    switch (mode)
    {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return false;
    }
}

// The cursor i persists between calls and only moves forward, so successive x values must not
// decrease. It skips spans ending at or before x, then tests s[i] <= x < s[i+1]; with s = {2,5}, x
// = 5 moves i to 2 and returns false.
bool Covers(const Spans& s, size_t& i, int x)
{
    while (i < s.size() && s[i + 1] <= x)
        i += 2;
    return i < s.size() && s[i] <= x;
}

// Every edge of either input splits the row into intervals inside which neither input changes, so
// testing each interval at its left end is enough. Example: a = {0,4}, b = {2,6} give points
// {0,2,4,6}; OR keeps all three intervals and joins them into {0,6}, while XOR keeps [0,2) and
// [4,6) as {0,2,4,6}. std::merge needs both inputs sorted.
Spans CombineSpans(const Spans& a, const Spans& b, int mode)
{
    Spans points(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), points.begin());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    Spans out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        int x0 = points[i], x1 = points[i + 1];
        bool inA = Covers(a, ia, x0);
        bool inB = Covers(b, ib, x0);
        if (!Apply(inA, inB, mode))
            continue;
        // An interval starting where the last kept span ends extends it, so output spans never
        // touch.
        if (!out.empty() && out.back() == x0)
            out.back() = x1;
        else
        {
            out.push_back(x0);
            out.push_back(x1);
        }
    }
    return out;
}

// Empty rows and zero-height strips are dropped, and a strip matching the band just above it
// extends that band. EqualRgn compares band lists field by field, which relies on this merging.
void Append(std::vector<Band>& out, int top, int bottom, Spans&& xs)
{
    if (xs.empty() || bottom <= top)
        return;
    if (!out.empty() && out.back().bottom == top && out.back().xs == xs)
        out.back().bottom = bottom;
    else
        out.push_back(Band{top, bottom, std::move(xs)});
}

// Like Covers, the cursor only moves forward, so y must not decrease between calls. Returns null
// when y lies in a gap between bands or past the last one.
const Spans* BandAt(const std::vector<Band>& bands, size_t& i, int y)
{
    while (i < bands.size() && bands[i].bottom <= y)
        ++i;
    return i < bands.size() && bands[i].top <= y ? &bands[i].xs : nullptr;
}

// Every band edge of either input bounds a strip in which both inputs are constant; each strip's
// spans are combined and Append re-merges equal neighbours. Example: a = [0,10) {0,10}, b = [5,15)
// {5,15}, OR gives [0,5) {0,10}, [5,10) {0,15}, [10,15) {5,15}.
std::vector<Band> CombineBands(const std::vector<Band>& a, const std::vector<Band>& b, int mode)
{
    std::vector<int> ys;
    ys.reserve((a.size() + b.size()) * 2);
    for (const Band& band : a)
    {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b)
    {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Stands in for a row one input does not cover, so DIFF and XOR still see the other input's
    // spans.
    static const Spans kEmpty;
    std::vector<Band> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i)
    {
        const Spans* sa = BandAt(a, ia, ys[i]);
        const Spans* sb = BandAt(b, ib, ys[i]);
        // A row neither input covers is empty under every mode.
        if (!sa && !sb)
            continue;
        Append(out, ys[i], ys[i + 1], CombineSpans(sa ? *sa : kEmpty, sb ? *sb : kEmpty, mode));
    }
    return out;
}

// a = a op b for the modes that leave a unchanged outside b's rows.
void CombineInPlace(std::vector<Band>& a, const std::vector<Band>& b, int mode)
{
    // An empty b leaves a as it is, which is the result for OR, XOR and DIFF.
    if (b.empty())
        return;
    // b's rows reach from its first band's top to its last band's bottom; i0..i1 below select a's
    // bands overlapping that range.
    int top = b.front().top, bottom = b.back().bottom;
    size_t i0 = 0;
    while (i0 < a.size() && a[i0].bottom <= top)
        ++i0;
    size_t i1 = i0;
    while (i1 < a.size() && a[i1].top < bottom)
        ++i1;
    // A band of a reaching past b's range is taken whole; its outer rows come back unchanged,
    // since a row without b keeps a's spans under these modes.
    std::vector<Band> middle(a.begin() + static_cast<long>(i0), a.begin() + static_cast<long>(i1));
    std::vector<Band> result = CombineBands(middle, b, mode);
    // Splice, merging equal touching bands at both seams.
    std::vector<Band> tail(std::make_move_iterator(a.begin() + static_cast<long>(i1)),
                           std::make_move_iterator(a.end()));
    // The untouched prefix stays in place. Result and tail go through Append rather than an
    // insert, so bands can merge across both seams.
    a.resize(i0);
    for (Band& band : result)
        Append(a, band.top, band.bottom, std::move(band.xs));
    for (Band& band : tail)
        Append(a, band.top, band.bottom, std::move(band.xs));
}

int Kind(const Region* r)
{
    if (r->bands.empty())
        return NULLREGION;
    // One band holding one span is a rectangle.
    return r->bands.size() == 1 && r->bands[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

void SetRectBands(Region* r, int left, int top, int right, int bottom)
{
    // Corners may come in either order. Zero width or height yields an empty region:
    // CreateRectRgn(10,5,0,5) is empty.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    r->bands.clear();
    if (left < right && top < bottom)
        r->bands.push_back(Band{top, bottom, Spans{left, right}});
}
}

namespace Win32User
{
// Builds an ARGB mask the size of the client area, opaque where the window region covers it, and
// hands it to SDL; region coordinates are taken as client pixels. Windows not marked shaped are
// left alone.
void ApplyShape(Window* w)
{
    if (!w || !w->shaped)
        return;
    int width, height;
    ClientSize(w, &width, &height);
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    // Without a surface the window keeps whatever shape it had.
    if (!mask)
        return;
    Region* region = Win32Gdi::As<Region>(w->region);
    for (int y = 0; y < height; ++y)
    {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(mask->pixels) + y * mask->pitch);
        // No region, or a handle that does not resolve to one, means the whole client area shows.
        if (!region)
        {
            std::fill(row, row + width, 0xFFFFFFFFu);
            continue;
        }
        std::fill(row, row + width, 0u);
        size_t i = 0;
        const Spans* spans = BandAt(region->bands, i, y);
        if (!spans)
            continue;
        for (size_t k = 0; k < spans->size(); k += 2)
        {
            // Spans are clipped to the mask, so region parts outside the client area are ignored.
            int x0 = std::max(0, (*spans)[k]), x1 = std::min(width, (*spans)[k + 1]);
            if (x0 < x1)
                std::fill(row + x0, row + x1, 0xFFFFFFFFu);
        }
    }
    SDL_WindowShapeMode mode;
    // Fully opaque pixels (alpha 255) show and cleared ones (alpha 0) are cut, so any cutoff
    // between them would work.
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    // Setting a shape may move the window back to where it was created: keep it where it is.
    int x, y;
    SDL_GetWindowPosition(w->sdl, &x, &y);
    SDL_SetWindowShape(w->sdl, mask, &mode);
    SDL_SetWindowPosition(w->sdl, x, y);
    SDL_FreeSurface(mask);
}

void DeleteRegion(HRGN region)
{
    if (Region* r = Win32Gdi::As<Region>(region))
        Win32Gdi::Destroy(r);
}

bool RegionContains(HRGN region, int x, int y)
{
    return PtInRegion(region, x, y) != FALSE;
}
}

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2)
{
    Region* r = new Region;
    r->type = OBJ_REGION;
    SetRectBands(r, x1, y1, x2, y2);
    return reinterpret_cast<HRGN>(Win32Gdi::Register(r));
}

// A null rectangle yields a null handle, with no region created.
HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect)
{
    return lprect ? CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom) : nullptr;
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
    Region* r = Win32Gdi::As<Region>(hrgn);
    if (!r)
        return FALSE;
    SetRectBands(r, left, top, right, bottom);
    return TRUE;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
    Region* dst = Win32Gdi::As<Region>(hrgnDst);
    Region* a = Win32Gdi::As<Region>(hrgnSrc1);
    // The range check relies on RGN_AND through RGN_COPY being consecutive values.
    if (!dst || !a || iMode < RGN_AND || iMode > RGN_COPY)
        return ERROR;
    if (iMode == RGN_COPY)
    {
        // RGN_COPY never reads hrgnSrc2.
        if (dst != a)
            dst->bands = a->bands;
        return Kind(dst);
    }
    Region* b = Win32Gdi::As<Region>(hrgnSrc2);
    if (!b)
        return ERROR;
    // AND also drops a's rows outside b, so it cannot use CombineInPlace; it rebuilds from both
    // whole lists.
    if (iMode == RGN_AND)
    {
        dst->bands = CombineBands(a->bands, b->bands, iMode);
        return Kind(dst);
    }
    // When dst is b, b's bands must be copied before dst is overwritten with a's, or the combine
    // would read a as b.
    if (dst == b && dst != a)
    {
        std::vector<Band> copy = b->bands;
        dst->bands = a->bands;
        CombineInPlace(dst->bands, copy, iMode);
        return Kind(dst);
    }
    if (dst != a)
        dst->bands = a->bands;
    // When both sources are one object, b is copied first; if dst is that object too, the vector
    // being rewritten would otherwise be the one read.
    if (a == b)
    {
        std::vector<Band> copy = b->bands;
        CombineInPlace(dst->bands, copy, iMode);
    }
    else
    {
        CombineInPlace(dst->bands, b->bands, iMode);
    }
    return Kind(dst);
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y)
{
    Region* r = Win32Gdi::As<Region>(hrgn);
    if (!r)
        return ERROR;
    // Shifting every edge by the same amount keeps order and merging intact, so no rebuild is
    // needed.
    for (Band& band : r->bands)
    {
        band.top += y;
        band.bottom += y;
        for (int& v : band.xs)
            v += x;
    }
    return Kind(r);
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc)
{
    Region* r = Win32Gdi::As<Region>(hrgn);
    if (!r || !lprc)
        return ERROR;
    // The box is cleared first, so an empty region reports a zero rectangle.
    memset(lprc, 0, sizeof(*lprc));
    if (r->bands.empty())
        return NULLREGION;
    // Bands are sorted, so the first and last give top and bottom; left and right need every
    // band's outermost edges.
    lprc->top = r->bands.front().top;
    lprc->bottom = r->bands.back().bottom;
    lprc->left = r->bands[0].xs.front();
    lprc->right = r->bands[0].xs.back();
    for (const Band& band : r->bands)
    {
        lprc->left = std::min<LONG>(lprc->left, band.xs.front());
        lprc->right = std::max<LONG>(lprc->right, band.xs.back());
    }
    return Kind(r);
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y)
{
    Region* r = Win32Gdi::As<Region>(hrgn);
    if (!r)
        return FALSE;
    // Finds the first band whose bottom is below y; a top beyond y means y lies in a gap.
    auto band = std::upper_bound(r->bands.begin(), r->bands.end(), y,
                                 [](int value, const Band& b) { return value < b.bottom; });
    if (band == r->bands.end() || band->top > y)
        return FALSE;
    // Example: xs = {2,5,8,9}; x = 5 lands at index 2 (outside), x = 8 at index 3 (inside).
    auto it = std::upper_bound(band->xs.begin(), band->xs.end(), x);
    // Inside when x falls after a span's start and before its end.
    return ((it - band->xs.begin()) & 1) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2)
{
    Region* a = Win32Gdi::As<Region>(hrgn1);
    Region* b = Win32Gdi::As<Region>(hrgn2);
    if (!a || !b)
        return ERROR;
    // Band-by-band comparison is exact only because Append keeps equal regions in the same band
    // form.
    if (a->bands.size() != b->bands.size())
        return FALSE;
    for (size_t i = 0; i < a->bands.size(); ++i)
    {
        if (a->bands[i].top != b->bands[i].top || a->bands[i].bottom != b->bands[i].bottom ||
            a->bands[i].xs != b->bands[i].xs)
            return FALSE;
    }
    return TRUE;
}

int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    Region* r = Win32Gdi::As<Region>(hRgn);
    // Fails for an unknown window, a handle that is not a region, or a region held by a window
    // unless it is this window's current one.
    if (!w || (hRgn && !r) || (r && r->held && w->region != hRgn))
        return 0;
    // The window owns the region from now on and deletes the one it had.
    if (w->region && w->region != hRgn)
    {
        Region* old = Win32Gdi::As<Region>(w->region);
        if (old)
            Win32Gdi::Destroy(old);
    }
    // A null hRgn clears the region, and ApplyShape then makes the whole client area show.
    w->region = hRgn;
    if (r)
        r->held = true;
    Win32User::ApplyShape(w);
    if (bRedraw)
        InvalidateRect(hWnd, nullptr, TRUE);
    return 1;
}

int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn)
{
    Win32User::Window* w = Win32User::Find(hWnd);
    Region* dst = Win32Gdi::As<Region>(hRgn);
    Region* src = w ? Win32Gdi::As<Region>(w->region) : nullptr;
    // Fails when the window has no region; dst receives a copy and remains the caller's.
    if (!dst || !src)
        return ERROR;
    dst->bands = src->bands;
    return Kind(dst);
}
