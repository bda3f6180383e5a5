// The OpenGL side of the player's frame benchmark, apart from the Win32 names of the player.
#include <epoxy/gl.h>

void FinishDrawing()
{
    glFinish();
}
