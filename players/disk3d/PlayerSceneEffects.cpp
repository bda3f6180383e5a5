#include "PlayerSceneEffects.h"

// The scene effects wait for the scene import: until then they build nothing, report success
// and draw nothing, so the effect rotation runs with the player's own effects.
bool InitRotballEffect()
{
    return true;
}

bool InitReflectionEffect()
{
    return true;
}

bool InitBlobbEffect()
{
    return true;
}

void RenderRotballEffect(float time, float delta)
{
}

void RenderReflectionEffect(float time, float delta, float effectTime)
{
}

void RenderBlobbEffect(float time, float delta)
{
}
