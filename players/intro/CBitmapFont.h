#ifndef INTRO_CBITMAPFONT_H
#define INTRO_CBITMAPFONT_H

#include <stdint.h>

class CImage;

// The 8 by 8 font of the intro screen, drawn from a 512 by 8 glyph strip.
class CBitmapFont
{
public:
    CBitmapFont();
    virtual ~CBitmapFont();

    void SetTarget(CImage* target) { m_Target = target; }
    // Draws the ink pixels of one glyph in a palette colour; the background stays.
    void DrawChar(char code, int x, int y, int colour);
    // Characters 8 pixels apart; centred texts start at 160 - 4 x length. Returns 0.
    long DrawText(const char* text, int x, int y, int colour, bool centre);
    // The glyph x of a character code.
    int GetGlyphOffset(char code) const;

private:
    CImage* m_Target;
    int m_Offsets[255];
};

// The glyph-strip pixel at column x, row y: opaque white ink or opaque black; 0 outside.
uint32_t GetFontPixel(int x, int y);

#endif
