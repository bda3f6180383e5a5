#ifndef WINDOW_TEST_SUPPORT_H
#define WINDOW_TEST_SUPPORT_H

// Windows under test: a class whose procedure records every message, the pump, and views of
// the windows through a connection of the test's own to the X server.
#include <windows.h>

#include <string>
#include <vector>

union SDL_Event;

namespace WindowTest
{
struct Message
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages the recording procedure saw, in order; Clear() empties the list.
std::vector<Message>& Log();
void Clear();
// Only the messages with these ids, in order.
std::vector<Message> Only(const std::vector<UINT>& ids);
std::vector<UINT> Ids(const std::vector<Message>& messages);

// Registers (once per name) a class with the recording procedure, which passes everything on
// to DefWindowProcA.
void RegisterRecorder(const char* name, UINT style = 0, int extraBytes = 0, HBRUSH background = nullptr);
// A visible borderless popup of the recording class at (x, y), client size w x h.
HWND CreatePopup(int x, int y, int w, int h);

// Pumps for a while: translates and dispatches every message of the thread.
void Pump(int milliseconds = 50);
// Pushes an SDL event addressed to a window's SDL window.
void PushToWindow(HWND window, SDL_Event event);

// Through X: top-left corner in root coordinates and size of the window's X window.
bool XGeometry(HWND window, int* x, int* y, int* w, int* h);
// Whether the bounding shape of the X window covers (x, y), window coordinates.
bool XShapeCovers(HWND window, int x, int y);
// The pixel of the X window at (x, y) as 0x00RRGGBB.
bool XPixel(HWND window, int x, int y, DWORD* rgb);
void XWarpPointerTo(int x, int y);
// Real pointer input through the XTEST extension (libXtst loaded at run time); false when missing.
bool FakeInputAvailable();
void FakeMotion(int x, int y);
void FakeButton(bool down);
}

#endif
