/*
 * Both entry points run PlayerMain; main forwards to WinMain, whose arguments go unused.
 */
#include "CPlayerApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return PlayerMain();
}

int main()
{
    return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT);
}
