#ifndef PLAYER_PLAYEREFFECTS_H
#define PLAYER_PLAYEREFFECTS_H

// The background effects behind the skin. Builds them once at start-up; false ends the start-up.
bool InitEffects();
// Draws the current effect; once per frame while the effects are on.
void RenderEffects(float time, float delta);

#endif
