#ifndef PLAYER_CSKINFONT_H
#define PLAYER_CSKINFONT_H

#include "CRefCounter.h"
#include "CString.h"

#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
class CTexture;
class CXmlNode;
}
}

// The skin's bitmap font: glyphs 16 pixels high in an image 1024 pixels wide, with a table of
// {left edge, width} for the character codes 0 to 254.
class CSkinFont : public Quendral::Kernal::CRefCounter
{
public:
    enum
    {
        GlyphCount = 255,
        GlyphHeight = 16,
        ImageWidth = 1024
    };

    struct CGlyph
    {
        int x;
        int width;
    };

    CSkinFont();
    ~CSkinFont() override;

    // The image skin directory + "file" with its alpha image, "charspace" and the "char" children.
    void Load(const Quendral::Kernal::CString& skinDir, Quendral::Kernal::CXmlNode* node);
    // Codes outside the table (255 and up) have no glyph: {0, 0}.
    CGlyph GetGlyph(unsigned char c) const;
    void SetGlyph(int code, int x, int width);
    int GetCharSpace() const { return m_CharSpace; }
    void SetCharSpace(int space) { m_CharSpace = space; }
    Quendral::Kernal::CTexture* GetTexture() const { return m_Texture; }

    void DrawChar(unsigned char c, float x, float y, uint32_t color);
    void DrawString(const char* text, float x, float y, uint32_t color);
    void GetAlphaFileName(const Quendral::Kernal::CString& path, Quendral::Kernal::CString& alphaPath) const;

private:
    Quendral::Kernal::CTexture* m_Texture;
    int m_CharSpace;
    CGlyph m_Glyphs[GlyphCount];
};

#endif
