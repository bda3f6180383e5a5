#ifndef PLAYER_CSPLASHWINDOW_H
#define PLAYER_CSPLASHWINDOW_H

#include "CRefCounter.h"

#include <windows.h>

// The splash image in a centred popup window of its own while the player starts.
class CSplashWindow : public Quendral::Kernal::CRefCounter
{
public:
    CSplashWindow();
    // Deletes the memory DC and destroys the window; the bitmap stays with its owner.
    ~CSplashWindow() override;

    // False for a null bitmap or when the window cannot be made.
    bool Create(HBITMAP bitmap, int width, int height);
    void Show();
    HWND GetWindow() const { return m_Window; }

    static LRESULT CALLBACK m_WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Paint();

    HWND m_Window;
    HDC m_WindowDC;
    HDC m_MemoryDC;
    HBITMAP m_Bitmap;
    HGDIOBJ m_PreviousBitmap;
    int m_Width;
    int m_Height;
};

#endif
