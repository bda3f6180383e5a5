/*
 * Draws text from a strip image of glyphs. A table indexed by byte code holds each glyph's x
 * offset and width in the image and is filled from the font element's char children. DrawChar cuts
 * that span from the texture onto a quad of fixed height, and DrawString places characters left to
 * right with the font's extra spacing between them.
 */
#include "CSkinFont.h"
#include "StartupReport.h"

#include "CRenderDevice.h"
#include "CTexture.h"
#include "CXmlNode.h"
#include "CXmlAttribute.h"
#include "DrawQuad.h"
#include "SkinImagePath.h"

#include <windows.h>
#include <d3dx8.h>

using namespace Quendral::Kernal;

CSkinFont::CSkinFont() : m_Texture(nullptr), m_CharSpace(1)
{
    // Codes without a char element keep width 0, so they draw an empty quad and take up only the
    // spacing.
    for (CGlyph& glyph : m_Glyphs)
        glyph = {0, 0};
}

CSkinFont::~CSkinFont()
{
    if (m_Texture)
        m_Texture->Release();
}

void CSkinFont::GetAlphaFileName(const CString& path, CString& alphaPath) const
{
    alphaPath = AlphaFileName(path);
}

void CSkinFont::Load(const CString& skinDir, CXmlNode* node)
{
    if (!node)
        return;
    // A font without "file" keeps no image and draws untextured glyphs.
    CXmlAttribute* file = node->GetAttribute("file");
    const char* name = file ? file->GetValueAsString(0) : nullptr;
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (name && device)
    {
        CString path = skinDir + CString(name);
        CString alpha;
        GetAlphaFileName(path, alpha);
        CTexture* texture = nullptr;
        if (device->LoadTexture(&texture, path, alpha, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 1,
                                D3DX_DEFAULT) == 0 && texture)
        {
            // The old image is released only after a new one loads; a failure is reported and
            // keeps the old one.
            if (m_Texture)
                m_Texture->Release();
            m_Texture = texture;
        }
        else
            ReportSkinImage(path);
    }
    if (CXmlAttribute* space = node->GetAttribute("charspace"))
        m_CharSpace = space->GetValueAsInt(0);

    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        CXmlNode* child = node->GetChild(i);
        if (child->GetType() != CXmlNode::XmlNodeElement || _stricmp(child->GetName(), "char") != 0)
            continue;
        CXmlAttribute* ascii = child->GetAttribute("ascii");
        CXmlAttribute* value = child->GetAttribute("value");
        // A "char" without its code or glyph is left out.
        if (!ascii || !value)
            continue;
        // A later char element with the same code overwrites the earlier glyph.
        SetGlyph(ascii->GetValueAsInt(0), value->GetValueAsInt(0), value->GetValueAsInt(1));
    }
}

void CSkinFont::SetGlyph(int code, int x, int width)
{
    // Codes outside the table are ignored.
    if (code < 0 || code >= GlyphCount)
        return;
    m_Glyphs[code] = {x, width};
}

CSkinFont::CGlyph CSkinFont::GetGlyph(unsigned char c) const
{
    if (c >= GlyphCount)
        return {0, 0};
    return m_Glyphs[c];
}

void CSkinFont::DrawChar(unsigned char c, float x, float y, uint32_t color)
{
    // A space draws nothing, but DrawString still advances by its glyph width.
    if (c == ' ')
        return;
    CGlyph glyph = GetGlyph(c);
    // The span's u coordinates are the pixel positions divided by 1024: a glyph at 512 with width
    // 16 covers 0.5 to 0.515625, and v covers the whole image height.
    DrawQuad(m_Texture, x, y, x + glyph.width, y + GlyphHeight, glyph.x / 1024.0f, 0.0f,
             (glyph.x + glyph.width) / 1024.0f, 1.0f, BLEND_ALPHA, color);
}

void CSkinFont::DrawString(const char* text, float x, float y, uint32_t color)
{
    if (!text)
        return;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
    {
        DrawChar(*c, x, y, color);
        // Each step adds the glyph width and the spacing: widths 8 and 6 with spacing 1 put the
        // third character 16 units after the first.
        x += GetGlyph(*c).width + m_CharSpace;
    }
}
