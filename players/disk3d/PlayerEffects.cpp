#include "PlayerEffects.h"

// The background effects are not built yet: the player starts without them and the frame's
// effect step draws nothing.
bool InitEffects()
{
    return true;
}

void RenderEffects(float time, float delta)
{
}
