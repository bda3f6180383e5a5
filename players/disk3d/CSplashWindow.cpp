/*
 * Shows a bitmap in a frameless popup centred on the screen. Create registers the window class,
 * makes the window and selects the caller's bitmap into a memory DC. Show then stores the object's
 * pointer in the window's extra bytes, which is how the static window procedure reaches Paint on
 * WM_PAINT. Paint copies the bitmap to the window's DC.
 */
#include "CSplashWindow.h"

namespace
{
const char* const SplashClassName = "SKORVEL.SPLASH";
}

CSplashWindow::CSplashWindow()
    : m_Window(nullptr), m_WindowDC(nullptr), m_MemoryDC(nullptr), m_Bitmap(nullptr), m_PreviousBitmap(nullptr),
      m_Width(0), m_Height(0)
{
}

CSplashWindow::~CSplashWindow()
{
    if (m_MemoryDC)
    {
        // The original bitmap goes back into the DC before it is deleted, so the caller's bitmap
        // is left unselected and stays usable by its owner.
        if (m_PreviousBitmap)
            SelectObject(m_MemoryDC, m_PreviousBitmap);
        DeleteDC(m_MemoryDC);
    }
    if (m_Window)
    {
        // Clearing the pointer first means a WM_PAINT arriving while the window is destroyed goes
        // to DefWindowProcA instead of reaching this object.
        SetWindowLongPtrA(m_Window, 0, 0);
        DestroyWindow(m_Window);
    }
}

LRESULT CALLBACK CSplashWindow::m_WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The image is copied again when the window is uncovered.
    if (message == WM_PAINT)
    {
        CSplashWindow* splash = reinterpret_cast<CSplashWindow*>(GetWindowLongPtrA(window, 0));
        if (splash)
        {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            splash->Paint();
            EndPaint(window, &paint);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool CSplashWindow::Create(HBITMAP bitmap, int width, int height)
{
    if (!bitmap)
        return false;
    m_Bitmap = bitmap;
    HINSTANCE instance = GetModuleHandleA(nullptr);

    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = m_WinProc;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(32512));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    windowClass.lpszClassName = SplashClassName;
    RegisterClassA(&windowClass);

    const DWORD style = WS_POPUP | WS_VISIBLE;
    RECT rect = {0, 0, width, height};
    AdjustWindowRect(&rect, style, FALSE);
    // Centred on the primary screen: a 640-pixel image on a 1920-pixel screen starts at x = 640.
    // AdjustWindowRect adds no frame to a plain popup, so the outer size stays width by height.
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    m_Window = CreateWindowExA(0, SplashClassName, "Skorvel Plonkivar", style, x, y, rect.right - rect.left,
                               rect.bottom - rect.top, GetDesktopWindow(), nullptr, instance, nullptr);
    if (!m_Window)
        return false;
    m_WindowDC = GetDC(m_Window);
    m_MemoryDC = CreateCompatibleDC(nullptr);
    if (m_MemoryDC)
        m_PreviousBitmap = SelectObject(m_MemoryDC, m_Bitmap);
    m_Width = width;
    m_Height = height;
    return true;
}

void CSplashWindow::Show()
{
    if (!m_Window)
        return;
    SetWindowLongPtrA(m_Window, 0, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(m_Window, SW_SHOWDEFAULT);
    Paint();
    UpdateWindow(m_Window);
}

void CSplashWindow::Paint()
{
    if (m_WindowDC && m_MemoryDC)
        BitBlt(m_WindowDC, 0, 0, m_Width, m_Height, m_MemoryDC, 0, 0, SRCCOPY);
}
