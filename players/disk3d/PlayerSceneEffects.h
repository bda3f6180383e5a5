#ifndef PLAYER_PLAYERSCENEEFFECTS_H
#define PLAYER_PLAYERSCENEEFFECTS_H

// The three background effects that are imported scenes: rotball, reflection and blobb.
// Each init builds its scene once at start-up; false ends the start-up.
bool InitRotballEffect();
bool InitReflectionEffect();
bool InitBlobbEffect();
// Releases the three scenes; the program keeps them to its end.
void ExitSceneEffects();

// One frame each, on the main timer's time and delta; the reflection also takes the effect time.
void RenderRotballEffect(float time, float delta);
void RenderReflectionEffect(float time, float delta, float effectTime);
void RenderBlobbEffect(float time, float delta);

#endif
