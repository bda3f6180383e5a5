// user32 message boxes as SDL message boxes, answering with the Win32 button ids.
#include "win32_user.h"
#include "win32_dialog.h"
#include "win32_window.h"

#include <SDL.h>
#include <vector>

namespace
{
// Process-wide test hook; set by tests before any box is shown.
Win32MessageBoxHook g_Hook = nullptr;

struct Button
{
    int id;
    const char* text;
};

std::vector<Button> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}};
    default:
        return {{IDOK, "OK"}};
    }
}
}

Win32MessageBoxHook Win32Dialog_SetMessageBoxHook(Win32MessageBoxHook hook)
{
    Win32MessageBoxHook previous = g_Hook;
    g_Hook = hook;
    return previous;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    if (g_Hook)
        return g_Hook(hWnd, lpText, lpCaption, uType);
    if (!Win32User::EnsureVideo())
        return 0;
    std::vector<Button> buttons = ButtonsOf(uType);
    size_t defaultButton = ((uType & MB_DEFMASK) >> 8);
    if (defaultButton >= buttons.size())
        defaultButton = 0;
    // Escape answers Cancel when there is one, else the only button, as Win32 does.
    int escape = -1;
    for (const Button& b : buttons)
    {
        if (b.id == IDCANCEL)
            escape = IDCANCEL;
    }
    if (escape < 0 && buttons.size() == 1)
        escape = buttons[0].id;
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        Uint32 flags = 0;
        if (i == defaultButton)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == escape)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, buttons[i].text});
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (uType & MB_ICONMASK)
    {
    case MB_ICONHAND:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONEXCLAMATION:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    SDL_MessageBoxData box = {flags,
                              Win32Window_GetSDLWindow(hWnd),
                              lpCaption ? lpCaption : "Error",
                              lpText ? lpText : "",
                              static_cast<int>(data.size()),
                              data.data(),
                              nullptr};
    Win32User::Window* owner = Win32User::Find(hWnd);
    if (owner)
        owner->enabled = false;
    int answer = -1;
    int result = SDL_ShowMessageBox(&box, &answer);
    if ((owner = Win32User::Find(hWnd)))
        owner->enabled = true;
    if (result != 0)
        return 0;
    return answer < 0 ? (escape < 0 ? 0 : escape) : answer;
}
