// CEffectRender: the console font and its text line.
#include "CEffectRender.h"

#include "CColor.h"
#include "CProperty.h"

#include <d3dx8.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace Quendral
{
namespace Kernal
{
void CEffectRender::MakeConsoleFont()
{
    // Releasing first means an empty face or a missing device leaves no font, and Render then
    // prints no console line.
    ReleaseFont();
    const char* face = Property("consolefont")->AsString(0);
    if (!face || !*face || !GetRenderDevice())
        return;
    LOGFONTA font;
    memset(&font, 0, sizeof(font));
    font.lfWeight = 400;
    font.lfOutPrecision = 5;
    font.lfQuality = 1;
    // At most 31 characters go into the zeroed buffer, so the face name stays terminated even when
    // the setting is longer.
    strncpy(font.lfFaceName, face, 31);
    ID3DXFont* created = nullptr;
    if (FAILED(D3DXCreateFontIndirect(GetDirect3DDevice(), &font, &created)))
        return;
    // On failure m_Font stays null from ReleaseFont.
    m_Font = created;
}

void CEffectRender::ReleaseFont()
{
    if (m_Font)
        m_Font->Release();
    m_Font = nullptr;
}

void CEffectRender::Print(float x, float y, CColor* color, const char* format, ...)
{
    CRenderDevice* device = GetRenderDevice();
    if (!format || !color || !m_Font || !device)
        return;
    const D3DDISPLAYMODE* mode = device->GetDisplayMode();

    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);

    RECT rect;
    // E.g. 0.01 on a 640x480 mode starts the text at 6, 4; the rectangle reaches the bottom-right
    // corner, so word wrapping uses the rest of the screen.
    rect.left = static_cast<LONG>(static_cast<float>(mode->Width) * x);
    rect.top = static_cast<LONG>(static_cast<float>(mode->Height) * y);
    rect.right = static_cast<LONG>(mode->Width);
    rect.bottom = static_cast<LONG>(mode->Height);
    D3DCOLOR argb = static_cast<DWORD>(*color);
    m_Font->Begin();
    m_Font->DrawTextA(text, static_cast<INT>(strlen(text)), &rect, DT_WORDBREAK, argb);
    m_Font->End();
}
}
}
