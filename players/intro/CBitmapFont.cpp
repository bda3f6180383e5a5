/*
 * Draws 8x8 text from a built-in glyph strip into a target image. The strip is expanded once, on
 * first use, into 8 rows of 512 ARGB pixels with a bit mask of ink for each cell row. The
 * constructor maps character codes to cell offsets in that strip, and DrawChar looks up a code's
 * cell and writes the palette colour into the inked pixels of an 8x8 block. DrawText places
 * characters 8 pixels apart, optionally centred on column 160, and GetFontPixel reads the expanded
 * strip directly.
 */
#include "CBitmapFont.h"
#include "CImage.h"
#include "CPalette.h"

#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// 64 cells of 8 columns make the 512-pixel strip.
const int kStripWidth = 512;
const int kGlyphCount = 64;

// Glyph cells of the strip, 8 rows each, '#' is ink. Cells 51 to 63 are blank.
const char* const kGlyphs[kGlyphCount][8] = {
    {" #####  ", "##   ## ", "##   ## ", "####### ", "##   ## ", "##   ## ", "##   ## ", "        "}, // A
    {"######  ", "##   ## ", "##   ## ", "######  ", "##   ## ", "##   ## ", "######  ", "        "}, // B
    {" #####  ", "##   ## ", "##      ", "##      ", "##      ", "##   ## ", " #####  ", "        "}, // C
    {"######  ", "##   ## ", "##   ## ", "##   ## ", "##   ## ", "##   ## ", "######  ", "        "}, // D
    {"####### ", "##      ", "##      ", "#####   ", "##      ", "##      ", "####### ", "        "}, // E
    {"####### ", "##      ", "##      ", "#####   ", "##      ", "##      ", "##      ", "        "}, // F
    {" #####  ", "##   ## ", "##      ", "## #### ", "##   ## ", "##   ## ", " #####  ", "        "}, // G
    {"##   ## ", "##   ## ", "##   ## ", "####### ", "##   ## ", "##   ## ", "##   ## ", "        "}, // H
    {" ####   ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", " ####   ", "        "}, // I
    {"    ### ", "     ## ", "     ## ", "     ## ", "##   ## ", "##   ## ", " #####  ", "        "}, // J
    {"##   ## ", "##  ##  ", "## ##   ", "####    ", "## ##   ", "##  ##  ", "##   ## ", "        "}, // K
    {"##      ", "##      ", "##      ", "##      ", "##      ", "##      ", "####### ", "        "}, // L
    {"##   ## ", "### ### ", "####### ", "## # ## ", "##   ## ", "##   ## ", "##   ## ", "        "}, // M
    {"##   ## ", "###  ## ", "#### ## ", "## #### ", "##  ### ", "##   ## ", "##   ## ", "        "}, // N
    {" #####  ", "##   ## ", "##   ## ", "##   ## ", "##   ## ", "##   ## ", " #####  ", "        "}, // O
    {"######  ", "##   ## ", "##   ## ", "######  ", "##      ", "##      ", "##      ", "        "}, // P
    {" #####  ", "##   ## ", "##   ## ", "##   ## ", "## # ## ", "##  ##  ", " ### ## ", "        "}, // Q
    {"######  ", "##   ## ", "##   ## ", "######  ", "## ##   ", "##  ##  ", "##   ## ", "        "}, // R
    {" #####  ", "##   ## ", "##      ", " #####  ", "     ## ", "##   ## ", " #####  ", "        "}, // S
    {"######  ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "        "}, // T
    {"##   ## ", "##   ## ", "##   ## ", "##   ## ", "##   ## ", "##   ## ", " #####  ", "        "}, // U
    {"##   ## ", "##   ## ", "##   ## ", "##   ## ", " ## ##  ", "  ###   ", "   #    ", "        "}, // V
    {"##   ## ", "##   ## ", "##   ## ", "## # ## ", "####### ", "### ### ", "##   ## ", "        "}, // W
    {"##   ## ", " ## ##  ", "  ###   ", "  ###   ", "  ###   ", " ## ##  ", "##   ## ", "        "}, // X
    {"##  ##  ", "##  ##  ", "##  ##  ", " ####   ", "  ##    ", "  ##    ", "  ##    ", "        "}, // Y
    {"####### ", "    ##  ", "   ##   ", "  ##    ", " ##     ", "##      ", "####### ", "        "}, // Z
    {" ####   ", " ##     ", " ##     ", " ##     ", " ##     ", " ##     ", " ####   ", "        "}, // [
    {"  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "        "}, // |
    {" ####   ", "   ##   ", "   ##   ", "   ##   ", "   ##   ", "   ##   ", " ####   ", "        "}, // ]
    {"        ", "        ", "        ", "        ", "        ", "  ##    ", "  ##    ", " ##     "}, // ,
    {"        ", "        ", "        ", "        ", "        ", "  ##    ", "  ##    ", "        "}, // .
    {"        ", "        ", "        ", " #####  ", "        ", "        ", "        ", "        "}, // -
    {" #####  ", "##  ### ", "## #### ", "#### ## ", "###  ## ", "##   ## ", " #####  ", "        "}, // 0
    {"  ##    ", " ###    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", " ####   ", "        "}, // 1
    {" #####  ", "##   ## ", "     ## ", "  ####  ", " ##     ", "##      ", "####### ", "        "}, // 2
    {" #####  ", "##   ## ", "     ## ", "  ####  ", "     ## ", "##   ## ", " #####  ", "        "}, // 3
    {"   ###  ", "  ####  ", " ## ##  ", "##  ##  ", "####### ", "    ##  ", "    ##  ", "        "}, // 4
    {"####### ", "##      ", "######  ", "     ## ", "     ## ", "##   ## ", " #####  ", "        "}, // 5
    {" #####  ", "##      ", "##      ", "######  ", "##   ## ", "##   ## ", " #####  ", "        "}, // 6
    {"####### ", "     ## ", "    ##  ", "   ##   ", "  ##    ", "  ##    ", "  ##    ", "        "}, // 7
    {" #####  ", "##   ## ", "##   ## ", " #####  ", "##   ## ", "##   ## ", " #####  ", "        "}, // 8
    {" #####  ", "##   ## ", "##   ## ", " ###### ", "     ## ", "     ## ", " #####  ", "        "}, // 9
    {"  ##    ", "  ##    ", "  ##    ", "  ##    ", "  ##    ", "        ", "  ##    ", "        "}, // !
    {" #####  ", "##   ## ", "    ##  ", "   ##   ", "   ##   ", "        ", "   ##   ", "        "}, // ?
    {"      # ", "     ## ", "    ##  ", "   ##   ", "  ##    ", " ##     ", "##      ", "        "}, // /
    {"#       ", "##      ", " ##     ", "  ##    ", "   ##   ", "    ##  ", "     ## ", "        "}, // backslash
    {"   ##   ", "  ##    ", " ##     ", " ##     ", " ##     ", "  ##    ", "   ##   ", "        "}, // (
    {" ##     ", "  ##    ", "   ##   ", "   ##   ", "   ##   ", "  ##    ", " ##     ", "        "}, // )
    {"        ", "  ##    ", "  ##    ", "        ", "        ", "  ##    ", "  ##    ", "        "}, // :
    {"        ", "  ##    ", "  ##    ", "######  ", "  ##    ", "  ##    ", "        ", "        "}, // +
    {" ###    ", "## ##   ", " ###    ", " ### ## ", "## ###  ", "##  ##  ", " ### ## ", "        "}, // &
};

// The strip as ARGB words, expanded once from the cells above, and each cell's rows as bit masks
// of the pixels DrawChar writes (bit c for column c).
struct CGlyphStrip
{
    // Strip row first, then column cell x 8 + c.
    uint32_t pixels[8][kStripWidth];
    uint8_t ink[kGlyphCount][8];

    CGlyphStrip()
    {
        for (int cell = 0; cell < kGlyphCount; ++cell)
            for (int r = 0; r < 8; ++r)
            {
                ink[cell][r] = 0;
                for (int c = 0; c < 8; ++c)
                {
                    const char* row = kGlyphs[cell][r];
                    // '#' gives opaque white, anything else opaque black; table entries past those
                    // written out are null pointers, so their rows come out black.
                    uint32_t p = row && row[c] == '#' ? 0xFFFFFFFFu : 0xFF000000u;
                    pixels[r][cell * 8 + c] = p;
                    // Only pixels with all three colour bytes set count as ink, so DrawChar writes
                    // the strokes and leaves the target's pixels under the black ones as they
                    // were.
                    if ((p & 0xFF0000u) && (p & 0xFF00u) && (p & 0xFFu))
                        ink[cell][r] |= static_cast<uint8_t>(1u << c);
                }
            }
    }
};

const CGlyphStrip& Strip()
{
    // Built on the first call to Strip and shared from then on; C++ makes this first construction
    // happen once even across threads.
    static const CGlyphStrip strip;
    return strip;
}
}

uint32_t GetFontPixel(int x, int y)
{
    // Outside the strip the answer is 0, which no strip pixel has, since every one is opaque.
    if (x < 0 || y < 0 || x >= kStripWidth || y >= 8)
        return 0;
    return Strip().pixels[y][x];
}

CBitmapFont::CBitmapFont() : m_Target(nullptr)
{
    // Every code not set below keeps offset 0, the first cell.
    for (int& offset : m_Offsets)
        offset = 0;
    // Lower case first, then upper case over the same glyphs, then the single entries.
    for (int code = 'a'; code <= '}'; ++code)
        m_Offsets[code] = (code - 'a') * 8;
    // 'a' to '}' and 'A' to ']' both span offsets 0 to 224, so 'e' and 'E' start at 32, and '{',
    // '|', '}' share 208, 216, 224 with '[', '\\', ']' until '\\' is moved to 360 below.
    for (int code = 'A'; code <= ']'; ++code)
        m_Offsets[code] = (code - 'A') * 8;
    m_Offsets[static_cast<int>(',')] = 232;
    m_Offsets[static_cast<int>('.')] = 240;
    m_Offsets[static_cast<int>('-')] = 248;
    // Digits take cells 32 to 41: '0' at 256, '9' at 328.
    for (int code = '0'; code <= '9'; ++code)
        m_Offsets[code] = 256 + (code - '0') * 8;
    m_Offsets[static_cast<int>('/')] = 352;
    m_Offsets[static_cast<int>('\\')] = 360;
    m_Offsets[static_cast<int>(':')] = 384;
    m_Offsets[static_cast<int>('+')] = 392;
    m_Offsets[static_cast<int>('&')] = 400;
    // 408 is cell 51, past the written-out glyphs, so a space writes no ink.
    m_Offsets[static_cast<int>(' ')] = 408;
}

CBitmapFont::~CBitmapFont()
{
}

int CBitmapFont::GetGlyphOffset(char code) const
{
    // Codes are read unsigned; 255 has no entry and draws the first glyph like other unlisted codes.
    unsigned index = static_cast<unsigned char>(code);
    return index < 255 ? m_Offsets[index] : 0;
}

void CBitmapFont::DrawChar(char code, int x, int y, int colour)
{
    if (!m_Target)
        return;
    // One palette, built on the first DrawChar and shared by every font object.
    static const CPalette palette;
    int glyph = GetGlyphOffset(code);
    uint32_t argb = palette.GetArgb(colour);
    // Every offset is the start of a cell.
    const uint8_t* ink = Strip().ink[glyph / 8];
    // With a block pointer the rows are written directly, width pixels apart; when Block gives
    // null, the per-pixel path at the end is used.
    if (uint32_t* row = m_Target->Block(x, y, 8, 8))
    {
        const int width = m_Target->GetWidth();
#if defined(__SSE2__)
        // Each row's ink bits become lane masks: the colour where a bit is set, the old pixel elsewhere.
        const __m128i colour = _mm_set1_epi32(static_cast<int>(argb));
        // Lane i of low tests bit i and lane i of high bit i + 4; (bits & lane) == lane gives an
        // all-ones lane for an inked column. Ink 0x06 makes m0 lanes 0, -1, -1, 0, so columns 1
        // and 2 take the colour.
        const __m128i low = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i high = _mm_setr_epi32(16, 32, 64, 128);
        for (int r = 0; r < 8; ++r, row += width)
        {
            const __m128i bits = _mm_set1_epi32(ink[r]);
            const __m128i m0 = _mm_cmpeq_epi32(_mm_and_si128(bits, low), low);
            const __m128i m1 = _mm_cmpeq_epi32(_mm_and_si128(bits, high), high);
            __m128i* p0 = reinterpret_cast<__m128i*>(row);
            __m128i* p1 = reinterpret_cast<__m128i*>(row + 4);
            // Unaligned loads and stores, since a row need not start on a 16-byte boundary.
            __m128i a = _mm_loadu_si128(p0);
            __m128i b = _mm_loadu_si128(p1);
            _mm_storeu_si128(p0, _mm_or_si128(_mm_andnot_si128(m0, a), _mm_and_si128(m0, colour)));
            _mm_storeu_si128(p1, _mm_or_si128(_mm_andnot_si128(m1, b), _mm_and_si128(m1, colour)));
        }
#else
        for (int r = 0; r < 8; ++r, row += width)
            for (unsigned bits = ink[r]; bits; bits &= bits - 1)
                row[__builtin_ctz(bits)] = argb;
#endif
        return;
    }
    // Pixel by pixel through SetPixel; bit c is column x + c, as in the paths above.
    for (int r = 0; r < 8; ++r)
        for (unsigned bits = ink[r], c = 0; bits; bits >>= 1, ++c)
            if (bits & 1)
                m_Target->SetPixel(x + static_cast<int>(c), y + r, argb);
}

long CBitmapFont::DrawText(const char* text, int x, int y, int colour, bool centre)
{
    if (!text)
        return 0;
    int length = static_cast<int>(strlen(text));
    // Centred text sits around column 160 past x: 10 characters are 80 pixels wide and start 120
    // past x, while 41 characters start 4 before x.
    int offset = centre ? static_cast<int>(160 - length * 0.5 * 8) : 0;
    for (int i = 0; i < length; ++i)
        DrawChar(text[i], x + offset + 8 * i, y, colour);
    // Always 0; nothing is measured or reported.
    return 0;
}
