// Starts the window layer's video in a process of its own, with the environment it was given,
// and tells how it went on standard output:
//     started DRIVER          exit code 0
//     failed: REASON          exit code 1
#include <win32_window.h>

#include <SDL.h>
#include <stdio.h>

int main()
{
    if (Win32Window_InitVideo() != 0)
    {
        const char* reason = Win32Window_GetVideoError();
        printf("failed: %s\n", reason ? reason : "(no reason)");
        fflush(stdout);
        return 1;
    }
    printf("started %s\n", SDL_GetCurrentVideoDriver());
    fflush(stdout);
    return 0;
}
