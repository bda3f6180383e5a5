/*
 * Gives software frames a window on screen. Open either adopts a given window or registers a class
 * and creates its own centred popup, then makes a 32-bit DIB section of the window's client size.
 * Present copies up to 320 x 200 pixels of a CImage into the DIB bits and draws them into the
 * window's device context. The window's extra bytes hold the device pointer, through which the
 * static m_WinProc routes messages to the virtual MessageHandler. Open calls Close first, and the
 * destructor calls it again.
 */
#include "CGdiDevice.h"
#include "CImage.h"

#include <string.h>

namespace
{
const char* const kClassName = "KVR.RULEZ";
const char* const kCaption = "Skorvel Plonkivar / Quendral";
// AdjustWindowRect uses the same style, so the caption and borders are added outside the requested
// client area.
const DWORD kStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION;
}

CGdiDevice::CGdiDevice()
    : m_OwnWindow(false), m_Window(NULL), m_Width(0), m_Height(0), m_DC(NULL), m_DibSection(NULL), m_Bits(nullptr)
{
    memset(&m_BitmapInfo, 0, sizeof(m_BitmapInfo));
}

CGdiDevice::~CGdiDevice()
{
    Close();
}

long CGdiDevice::Open(HWND window)
{
    // Any earlier window and DIB section are let go first, so Open can be called again.
    Close();
    // Defaults for an own window, and for an adopted one whose client rectangle cannot be read.
    m_Width = 320;
    m_Height = 200;
    if (window)
    {
        m_Window = window;
        m_OwnWindow = false;
        RECT client;
        if (GetClientRect(window, &client))
        {
            m_Width = client.right - client.left;
            m_Height = client.bottom - client.top;
        }
    }
    else
    {
        m_OwnWindow = true;
        WNDCLASSA wc;
        memset(&wc, 0, sizeof(wc));
        // CS_OWNDC gives the window a private device context, so the one taken by GetDC below can
        // be kept across frames.
        wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = m_WinProc;
        wc.cbClsExtra = 0;
        // One pointer-sized slot at offset 0, holding the device pointer that m_WinProc reads.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hIcon = LoadIconA(wc.hInstance, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
        wc.lpszMenuName = NULL;
        wc.lpszClassName = kClassName;
        // The result is not used: on a second Open the class already exists and CreateWindowExA
        // uses it.
        RegisterClassA(&wc);

        RECT rect = {0, 0, m_Width, m_Height};
        AdjustWindowRect(&rect, kStyle, FALSE);
        // Placed from the client size, not the adjusted size.
        int x = (GetSystemMetrics(SM_CXSCREEN) - m_Width) >> 1;
        int y = (GetSystemMetrics(SM_CYSCREEN) - m_Height) >> 1;
        m_Window = CreateWindowExA(0, kClassName, kCaption, kStyle, x, y, rect.right - rect.left,
                                   rect.bottom - rect.top, NULL, NULL, wc.hInstance, NULL);
        if (!m_Window)
            return 1;
        // The window keeps a pointer: pointer-wide extra bytes on 64-bit.
        SetWindowLongPtrA(m_Window, 0, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(m_Window, SW_SHOWDEFAULT);
        UpdateWindow(m_Window);
    }

    memset(&m_BitmapInfo, 0, sizeof(m_BitmapInfo));
    m_BitmapInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_BitmapInfo.bmiHeader.biWidth = m_Width;
    // A positive height makes the DIB bottom-up: its first row in memory is the bottom row of the
    // picture.
    m_BitmapInfo.bmiHeader.biHeight = m_Height;
    m_BitmapInfo.bmiHeader.biPlanes = 1;
    // 32 bits per pixel with BI_RGB hold the same words as the CImage pixels, so rows are copied
    // word for word.
    m_BitmapInfo.bmiHeader.biBitCount = 32;
    m_BitmapInfo.bmiHeader.biCompression = BI_RGB;

    m_DC = GetDC(m_Window);
    if (!m_DC)
        return 1;
    void* bits = nullptr;
    m_DibSection = CreateDIBSection(m_DC, &m_BitmapInfo, DIB_RGB_COLORS, &bits, NULL, 0);
    m_Bits = static_cast<uint32_t*>(bits);
    // 0 on success, 1 when the DIB section could not be made; m_Bits is then null and Present does
    // nothing.
    return m_DibSection ? 0 : 1;
}

void CGdiDevice::Close()
{
    // Only a window this device created is destroyed; an adopted one stays with its owner.
    if (m_OwnWindow && m_Window)
        DestroyWindow(m_Window);
    m_Window = NULL;
    m_OwnWindow = false;
    if (m_DibSection)
    {
        DeleteObject(m_DibSection);
        m_DibSection = NULL;
    }
    // The bits belonged to the DIB section: a later Present must not write into them.
    m_Bits = nullptr;
    m_DC = NULL;
}

long CGdiDevice::MessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return 0;
}

void CGdiDevice::UpdateMsg()
{
    // An adopted window's messages are left to its owner's loop.
    if (!m_OwnWindow || !m_Window)
        return;
    MSG msg;
    // Only this window's messages are taken, and the loop ends once none are pending, so a frame
    // never waits for input.
    while (m_Window && PeekMessageA(&msg, m_Window, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CGdiDevice::Present(const CImage* image)
{
    if (!image || !m_Bits || !m_DC)
        return;
    // Example: a 640 x 480 image gives width 320 and rows 200, both then cut to the DIB's own
    // size.
    int width = image->GetWidth() < 320 ? image->GetWidth() : 320;
    int rows = image->GetHeight() < 200 ? image->GetHeight() : 200;
    if (width <= 0 || rows <= 0)
        return;
    if (width > m_Width)
        width = m_Width;
    if (rows > m_Height)
        rows = m_Height;
    if (width <= 0 || rows <= 0)
        return;
    // The DIB is bottom-up: row i of the image goes to DIB row height - i - 1. Rows that hold
    // the image's pixels already are left as they are. The image is read from its last row up,
    // where it was written last, and the DIB so is left most recently read where
    // SetDIBitsToDevice starts reading it.
    const uint32_t* pixels = image->GetPixels();
    for (int i = rows - 1; i >= 0; --i)
    {
        // With m_Height 200 and m_Width 320, image row 0 starts at word 199 x 320 = 63680.
        uint32_t* to = m_Bits + static_cast<size_t>(m_Height - i - 1) * m_Width;
        // Source rows step by the image's own width, which can exceed the copied width.
        const uint32_t* from = pixels + static_cast<size_t>(i) * image->GetWidth();
        if (memcmp(to, from, static_cast<size_t>(width) * 4) != 0)
            memcpy(to, from, static_cast<size_t>(width) * 4);
    }
    // The whole DIB is drawn at the window's origin, including any part no image wrote.
    SetDIBitsToDevice(m_DC, 0, 0, m_Width, m_Height, 0, 0, 0, m_Height, m_Bits, &m_BitmapInfo, DIB_RGB_COLORS);
    GdiFlush();
}

LRESULT CALLBACK CGdiDevice::m_WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // 0 until Open stores the pointer after CreateWindowExA returns, so messages sent during
    // creation go straight to DefWindowProcA.
    CGdiDevice* device = reinterpret_cast<CGdiDevice*>(GetWindowLongPtrA(window, 0));
    if (device)
    {
        long result = device->MessageHandler(window, message, wParam, lParam);
        // A nonzero result counts as handled; 0 always falls through to DefWindowProcA.
        if (result)
            return result;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
