#ifndef INTRO_CGDIDEVICE_H
#define INTRO_CGDIDEVICE_H

#include <windows.h>
#include "CRefCounter.h"

class CImage;

// A GDI window with a 32-bit bottom-up DIB section that software frames are copied into.
class CGdiDevice : public Quendral::Kernal::CRefCounter
{
public:
    CGdiDevice();
    ~CGdiDevice() override;

    // A null window makes the device create its own 320 x 200 window; a given one is adopted.
    virtual long Open(HWND window);
    virtual void Close();
    // The base handles nothing and returns 0, which sends the message on to DefWindowProcA.
    virtual long MessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Pumps the pending messages of an own window.
    void UpdateMsg();
    // Copies the image (at most 320 x 200, upright) into the DIB and draws it into the window.
    void Present(const CImage* image);

    HWND GetWindow() const { return m_Window; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const uint32_t* GetBits() const { return m_Bits; }

    static LRESULT CALLBACK m_WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool m_OwnWindow;
    HWND m_Window;
    int m_Width;
    int m_Height;
    HDC m_DC;
    BITMAPINFO m_BitmapInfo;
    HBITMAP m_DibSection;
    uint32_t* m_Bits;
};

#endif
