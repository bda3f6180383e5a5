#ifndef D3DX8CORE_H
#define D3DX8CORE_H

// The D3DX 8 font: text drawn with the device from glyphs of a system font.
#include <d3d8.h>

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
typedef struct tagLOGFONTA
{
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;
#endif

#ifndef DT_WORDBREAK
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#endif

#ifdef __cplusplus
// {89FAD6A5-024D-49AF-8FE7-F51123B85E25}
static const IID IID_ID3DXFont = {0x89fad6a5, 0x024d, 0x49af, {0x8f, 0xe7, 0xf5, 0x11, 0x23, 0xb8, 0x5e, 0x25}};

struct ID3DXFont : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE8* ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLogFont(LOGFONTA* pLogFont) = 0;
    virtual HRESULT STDMETHODCALLTYPE Begin() = 0;
    // Returns the height of the text in pixels, 0 on failure.
    virtual INT STDMETHODCALLTYPE DrawTextA(LPCSTR pString, INT Count, LPRECT pRect, DWORD Format,
        D3DCOLOR Color) = 0;
    virtual INT STDMETHODCALLTYPE DrawTextW(const WCHAR* pString, INT Count, LPRECT pRect, DWORD Format,
        D3DCOLOR Color) = 0;
    virtual HRESULT STDMETHODCALLTYPE End() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLostDevice() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnResetDevice() = 0;
};
typedef ID3DXFont* LPD3DXFONT;

// A height below 0 is the character height, above 0 the cell height, 0 the default of 16 pixels.
PLATFORM_EXTERN_C PLATFORM_API HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE8 pDevice,
    CONST LOGFONTA* pLogFont, LPD3DXFONT* ppFont);
#endif

#endif
