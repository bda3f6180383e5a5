// ID3DXFont: glyphs of a fontconfig-chosen face rendered by FreeType into one texture, drawn as quads.
#include <d3dx8core.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Side of the square A8R8G8B8 atlas texture in pixels; also used to turn atlas pixel positions
// into texture coordinates, e.g. a glyph at x 64 gets u = 64 / 512 = 0.125.
const int AtlasSize = 512;
// Only codes FirstGlyph..LastGlyph are rasterized, so m_Glyphs holds 224 entries indexed by code
// minus 32.
const int FirstGlyph = 32;
const int LastGlyph = 255;

// Where one glyph's bitmap sits in the atlas and how to place it; an entry that was never filled
// stays all zero, so it draws nothing and advances 0.
struct Glyph
{
    int x, y, width, height; // in the atlas
    // left and top are FreeType's bitmap bearings; top counts upward from the baseline, so Draw
    // subtracts it from the ascent.
    int left, top, advance;  // pen offsets in pixels
};

// Pre-transformed vertex matching TextFvf: screen x and y, rhw 1, a diffuse colour and one texture
// coordinate pair.
struct TextVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
const DWORD TextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Asks fontconfig for the file of the closest face to the LOGFONT's name, weight and slant;
// returns an empty string if fontconfig fails or no file is found, which makes Init fail.
std::string FontFile(const LOGFONTA& font)
{
    std::string path;
    if (!FcInit())
    {
        return path;
    }
    FcPattern* pattern = FcPatternCreate();
    // lfFaceName need not be NUL-terminated, so it is copied into a zeroed buffer one byte longer.
    char face[LF_FACESIZE + 1] = {};
    memcpy(face, font.lfFaceName, LF_FACESIZE);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face[0] ? face : "sans-serif"));
    // Weights of 600 and up map to bold; anything else, including 0, maps to regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, font.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitution steps must run before FcFontMatch so that configured aliases and defaults
    // such as size fill the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    {
        path = reinterpret_cast<const char*>(file);
    }
    if (match)
    {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

// COM object behind ID3DXFont. Init must succeed before use, since Draw indexes m_Glyphs and
// samples m_Texture that only Rasterize fills.
class CFont : public ID3DXFont
{
public:
    CFont(IDirect3DDevice8* device, const LOGFONTA& font) : m_Device(device), m_LogFont(font)
    {
        // The font holds a reference on the device for its whole life; the destructor drops it
        // last, after freeing the texture and state block that belong to the device.
        m_Device->AddRef();
    }

    virtual ~CFont()
    {
        if (m_Texture)
        {
            m_Texture->Release();
        }
        if (m_SavedState)
        {
            m_Device->DeleteStateBlock(m_SavedState);
        }
        m_Device->Release();
    }

    // Loads the face only for the time it takes to rasterize the atlas; the FreeType library and
    // face are both freed before returning, so only the texture and glyph table are kept.
    bool Init()
    {
        std::string path = FontFile(m_LogFont);
        FT_Library library;
        if (path.empty() || FT_Init_FreeType(&library) != 0)
        {
            return false;
        }
        FT_Face face;
        bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0;
        if (ok)
        {
            ok = Rasterize(face);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return ok;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override
    {
        if (!ppvObj)
        {
            return E_POINTER;
        }
        // Both IUnknown and ID3DXFont hand out the same pointer, with an added reference.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ID3DXFont))
        {
            AddRef();
            *ppvObj = static_cast<ID3DXFont*>(this);
            return S_OK;
        }
        *ppvObj = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_Count; }

    // The count starts at 1 from construction, so the creator's single Release deletes the object.
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = --m_Count;
        if (count == 0)
        {
            delete this;
        }
        return count;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE8* ppDevice) override
    {
        if (!ppDevice)
        {
            return D3DERR_INVALIDCALL;
        }
        m_Device->AddRef();
        *ppDevice = m_Device;
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE GetLogFont(LOGFONTA* pLogFont) override
    {
        if (!pLogFont)
        {
            return D3DERR_INVALIDCALL;
        }
        *pLogFont = m_LogFont;
        return D3D_OK;
    }

    // A Begin/End pair saves device state once around many DrawText calls; without it each drawing
    // Draw saves and restores state by itself.
    HRESULT STDMETHODCALLTYPE Begin() override
    {
        if (m_InBegin)
        {
            return D3DERR_INVALIDCALL;
        }
        m_InBegin = true;
        SaveState();
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE End() override
    {
        if (!m_InBegin)
        {
            return D3DERR_INVALIDCALL;
        }
        m_InBegin = false;
        RestoreState();
        return D3D_OK;
    }

    // Both succeed without work; the atlas texture is in D3DPOOL_MANAGED.
    HRESULT STDMETHODCALLTYPE OnLostDevice() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return D3D_OK; }

    INT STDMETHODCALLTYPE DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format, D3DCOLOR Color) override
    {
        if (!pString || !pRect)
        {
            return 0;
        }
        // A negative Count means NUL-terminated; a positive Count still stops at an embedded NUL.
        size_t length = Count < 0 ? strlen(pString) : (size_t)Count;
        std::vector<int> codes;
        for (size_t i = 0; i < length && pString[i]; ++i)
        {
            // The unsigned char cast keeps bytes 128 to 255 as codes 128 to 255 instead of
            // negative values.
            codes.push_back((unsigned char)pString[i]);
        }
        return Draw(codes, pRect, Format, Color);
    }

    INT STDMETHODCALLTYPE DrawTextW(const WCHAR* pString, INT Count, LPRECT pRect, DWORD Format,
        D3DCOLOR Color) override
    {
        if (!pString || !pRect)
        {
            return 0;
        }
        std::vector<int> codes;
        for (INT i = 0; (Count < 0 || i < Count) && pString[i]; ++i)
        {
            // Code units above 255 are kept here and drawn as '?' by Find.
            codes.push_back((int)pString[i]);
        }
        return Draw(codes, pRect, Format, Color);
    }

private:
    // Sizes the face, then packs each glyph left to right in rows with a one-pixel gap and border,
    // writing coverage as alpha into the locked atlas.
    bool Rasterize(FT_Face face)
    {
        LONG height = m_LogFont.lfHeight;
        if (height == 0)
        {
            // Zero becomes a 16-pixel character height.
            height = -16;
        }
        if (height < 0)
        {
            FT_Set_Pixel_Sizes(face, 0, (FT_UInt)-height);
        }
        else
        {
            // A positive height is the whole cell: scale the em so ascent plus descent fits it.
            double cell = (double)(face->ascender - face->descender) / face->units_per_EM;
            // With ascender 1900, descender -500 and 2048 units per em, cell is about 1.172; a
            // cell height of 20 gives 20 / 1.172 + 0.5 = 17.57, so a 17-pixel em.
            FT_Set_Pixel_Sizes(face, 0, (FT_UInt)(height / (cell > 0 ? cell : 1.0) + 0.5));
        }
        // Size metrics are 26.6 fixed point, so shifting by 6 gives whole pixels; for example 1088
        // becomes 17.
        m_Ascent = (int)(face->size->metrics.ascender >> 6);
        m_LineHeight = (int)((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        if (m_Device->CreateTexture(AtlasSize, AtlasSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_Texture) != D3D_OK)
        {
            return false;
        }
        D3DLOCKED_RECT locked;
        if (m_Texture->LockRect(0, &locked, nullptr, 0) != D3D_OK)
        {
            return false;
        }
        // Clearing the whole atlas leaves gaps and unused areas fully transparent, so quads never
        // pick up stray texels.
        memset(locked.pBits, 0, (size_t)locked.Pitch * AtlasSize);
        int penX = 1;
        int penY = 1;
        int rowHeight = 0;
        m_Glyphs.assign(LastGlyph - FirstGlyph + 1, Glyph{0, 0, 0, 0, 0, 0, 0});
        for (int code = FirstGlyph; code <= LastGlyph; ++code)
        {
            if (FT_Load_Char(face, (FT_ULong)code, FT_LOAD_RENDER) != 0)
            {
                continue;
            }
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            int w = (int)bitmap.width;
            int h = (int)bitmap.rows;
            // Wraps to a new row when the glyph plus its gap would pass the edge; penX 500 with w
            // 12 gives 513 > 512.
            if (penX + w + 1 > AtlasSize)
            {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            if (penY + h + 1 > AtlasSize)
            {
                // When the atlas is full, the remaining codes keep their zeroed entries.
                break;
            }
            Glyph& glyph = m_Glyphs[code - FirstGlyph];
            glyph = {penX, penY, w, h, slot->bitmap_left, slot->bitmap_top, (int)(slot->advance.x >> 6)};
            for (int y = 0; y < h; ++y)
            {
                DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + (size_t)(penY + y) *
                    locked.Pitch) + penX;
                const unsigned char* src = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
                for (int x = 0; x < w; ++x)
                {
                    // Monochrome bitmaps pack 8 pixels per byte, most significant bit first: x 10
                    // reads bit 5 of byte 1, scaled to 0 or 255.
                    DWORD coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x / 8] >> (7 - x % 8)) & 1) * 255
                                                                             : src[x];
                    // RGB is white and alpha is coverage, so modulating by the diffuse colour
                    // gives text in that colour with antialiased edges.
                    row[x] = (coverage << 24) | 0x00ffffffu;
                }
            }
            penX += w + 1;
            rowHeight = h > rowHeight ? h : rowHeight;
        }
        // The texture is unlocked only on success; the earlier return happens only when the lock
        // itself failed.
        m_Texture->UnlockRect(0);
        return true;
    }

    // Codes outside the rasterized range fall back to the '?' entry.
    const Glyph* Find(int code) const
    {
        if (code < FirstGlyph || code > LastGlyph)
        {
            code = '?';
        }
        return &m_Glyphs[code - FirstGlyph];
    }

    int Width(const std::vector<int>& codes, size_t begin, size_t end) const
    {
        int width = 0;
        for (size_t i = begin; i < end; ++i)
        {
            // A tab is as wide as four spaces, the same rule Draw uses when it places glyphs.
            width += codes[i] == '\t' ? Find(' ')->advance * 4 : Find(codes[i])->advance;
        }
        return width;
    }

    // Splits the text into lines, breaking at newlines and, with DT_WORDBREAK, between words.
    std::vector<std::pair<size_t, size_t>> Lines(const std::vector<int>& codes, int maxWidth, DWORD format) const
    {
        // Each pair is a half-open [begin, end) range of codes; a text ending in '\n' yields a
        // final empty line.
        std::vector<std::pair<size_t, size_t>> lines;
        size_t start = 0;
        size_t i = 0;
        bool single = (format & DT_SINGLELINE) != 0;
        // Running to i == size lets the end of text close the last line through the same branch as
        // a newline.
        while (i <= codes.size())
        {
            bool endOfText = i == codes.size();
            if (endOfText || (!single && codes[i] == '\n'))
            {
                size_t end = i;
                // A '\r' before '\n' is dropped so CRLF text does not draw it.
                if (end > start && codes[end - 1] == '\r')
                {
                    --end;
                }
                lines.push_back({start, end});
                start = i + 1;
                ++i;
                continue;
            }
            // With advance 10 and maxWidth 35, "ab cd" overflows at 'c' (width 40); breakAt backs
            // up to the space at 2, giving line "ab", then the spaces are skipped and "cd" starts
            // at 3.
            if ((format & DT_WORDBREAK) && !single && Width(codes, start, i + 1) > maxWidth && i > start)
            {
                size_t breakAt = i;
                while (breakAt > start && codes[breakAt] != ' ')
                {
                    --breakAt;
                }
                if (breakAt == start)
                {
                    // A word longer than the line stays whole.
                    while (i < codes.size() && codes[i] != ' ' && codes[i] != '\n')
                    {
                        ++i;
                    }
                    breakAt = i;
                }
                lines.push_back({start, breakAt});
                start = breakAt;
                while (start < codes.size() && codes[start] == ' ')
                {
                    ++start;
                }
                // Rescanning from the new start lets the next line wrap again.
                i = start;
                continue;
            }
            ++i;
        }
        return lines;
    }

    INT Draw(const std::vector<int>& codes, LPRECT rect, DWORD format, D3DCOLOR color);

    // The first call creates an all-state block, which records the current state; later calls
    // recapture into the same block, deleted in the destructor.
    void SaveState()
    {
        if (!m_SavedState)
        {
            m_Device->CreateStateBlock(D3DSBT_ALL, &m_SavedState);
        }
        else
        {
            m_Device->CaptureStateBlock(m_SavedState);
        }
    }

    void RestoreState()
    {
        if (m_SavedState)
        {
            m_Device->ApplyStateBlock(m_SavedState);
        }
    }

    // Sets every state the text quads depend on: blending by texture alpha, no depth, lighting,
    // fog or culling, point sampling so glyph texels map one to one, and stage 1 off so only the
    // atlas and diffuse colour count.
    void SetDrawState()
    {
        IDirect3DDevice8* d = m_Device;
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        d->SetTexture(0, m_Texture);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        d->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Device version 8 takes an FVF code as the vertex shader handle for fixed-function
        // drawing.
        d->SetVertexShader(TextFvf);
    }

    std::atomic<ULONG> m_Count{1};
    IDirect3DDevice8* m_Device;
    LOGFONTA m_LogFont;
    IDirect3DTexture8* m_Texture = nullptr;
    std::vector<Glyph> m_Glyphs;
    int m_Ascent = 0;
    int m_LineHeight = 0;
    DWORD m_SavedState = 0;
    bool m_InBegin = false;
};
} // namespace

namespace
{
// Lays out lines in the rectangle, builds two triangles per visible glyph into one array, and
// issues one draw call; returns the total height, lines times line height, for example 3 × 19 =
// 57.
INT CFont::Draw(const std::vector<int>& codes, LPRECT rect, DWORD format, D3DCOLOR color)
{
    int maxWidth = rect->right - rect->left;
    std::vector<std::pair<size_t, size_t>> lines = Lines(codes, maxWidth, format);
    int textHeight = (int)lines.size() * m_LineHeight;
    // DT_CALCRECT only measures: it grows right and bottom to the widest line and total height and
    // draws nothing.
    if (format & DT_CALCRECT)
    {
        int widest = 0;
        for (auto& line : lines)
        {
            int w = Width(codes, line.first, line.second);
            widest = w > widest ? w : widest;
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    int y = rect->top;
    if (format & DT_BOTTOM)
    {
        y = rect->bottom - textHeight;
    }
    else if (format & DT_VCENTER)
    {
        // For a rect from 0 to 100 and 60 pixels of text, y becomes 20.
        y = rect->top + (rect->bottom - rect->top - textHeight) / 2;
    }
    bool clip = !(format & DT_NOCLIP);
    std::vector<TextVertex> vertices;
    const float texel = 1.f / AtlasSize;
    for (auto& line : lines)
    {
        int width = Width(codes, line.first, line.second);
        int x = rect->left;
        if (format & DT_RIGHT)
        {
            x = rect->right - width;
        }
        else if (format & DT_CENTER)
        {
            x = rect->left + (maxWidth - width) / 2;
        }
        for (size_t i = line.first; i < line.second; ++i)
        {
            const Glyph* g = Find(codes[i] == '\t' ? ' ' : codes[i]);
            int advance = codes[i] == '\t' ? g->advance * 4 : g->advance;
            float x1 = (float)(x + g->left);
            float y1 = (float)(y + m_Ascent - g->top);
            float x2 = x1 + (float)g->width;
            float y2 = y1 + (float)g->height;
            // With clipping on, a glyph partly outside the rect is skipped whole rather than cut.
            bool inside = !clip || (x1 >= rect->left && x2 <= rect->right && y1 >= rect->top && y2 <= rect->bottom);
            // Zero-width glyphs such as space emit no quad but still move the pen.
            if (g->width > 0 && inside)
            {
                float u1 = g->x * texel, v1 = g->y * texel;
                float u2 = (g->x + g->width) * texel, v2 = (g->y + g->height) * texel;
                // Pixel edges sit half a pixel before the centres.
                x1 -= 0.5f, x2 -= 0.5f, y1 -= 0.5f, y2 -= 0.5f;
                TextVertex quad[6] = {{x1, y1, 0.f, 1.f, color, u1, v1}, {x2, y1, 0.f, 1.f, color, u2, v1},
                    {x1, y2, 0.f, 1.f, color, u1, v2}, {x1, y2, 0.f, 1.f, color, u1, v2},
                    {x2, y1, 0.f, 1.f, color, u2, v1}, {x2, y2, 0.f, 1.f, color, u2, v2}};
                vertices.insert(vertices.end(), quad, quad + 6);
            }
            x += advance;
        }
        y += m_LineHeight;
    }
    if (!vertices.empty())
    {
        // Inside Begin/End the caller's state was already saved; otherwise this call saves and
        // restores around its own state changes.
        if (!m_InBegin)
        {
            SaveState();
        }
        SetDrawState();
        // Six vertices per glyph, three per triangle, so the primitive count is vertices divided
        // by 3.
        m_Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(vertices.size() / 3), vertices.data(),
            sizeof(TextVertex));
        if (!m_InBegin)
        {
            RestoreState();
        }
    }
    return textHeight;
}
} // namespace

HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE8 pDevice, CONST LOGFONTA* pLogFont, LPD3DXFONT* ppFont)
{
    if (!pDevice || !pLogFont || !ppFont)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppFont = nullptr;
    // The new font starts with one reference; if Init fails, Release deletes it and the destructor
    // returns the device reference.
    CFont* font = new CFont(pDevice, *pLogFont);
    if (!font->Init())
    {
        font->Release();
        return E_FAIL;
    }
    *ppFont = font;
    return D3D_OK;
}
