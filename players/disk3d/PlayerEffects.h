#ifndef PLAYER_PLAYEREFFECTS_H
#define PLAYER_PLAYEREFFECTS_H

// The six background effects behind the skin, one at a time: the wire first, then every eight
// seconds one picked at random, each fading in from white over its first second.
enum EEffect
{
    EffectWire = 0,
    EffectRotball = 1,
    EffectReflection = 2,
    EffectWarpGrid = 3,
    EffectSwirlGrid = 4,
    EffectBlobb = 5,
    EffectCount = 6
};

// Seconds each effect runs before the next is picked.
const float EffectDuration = 8.0f;

// Reads the window size and builds every effect once at start-up; false (a scene effect that
// could not be built) ends the start-up.
bool InitEffects();
// Draws the current effect and its fade; once per frame while the effects are on.
void RenderEffects(float time, float delta);
// Releases what the grid and wire effects hold; the program leaves them to its end.
void ExitEffects();

// The effect a random value from 0 to 6 picks; 6 picks the wire.
int EffectFromRandom(float value);
int GetCurrentEffect();
// Makes the given effect current as if it had run for effectTime seconds (tests and benchmarks).
void SelectEffect(int effect, float effectTime);
// Seconds since the current effect started.
float GetEffectTime();
// The window size read by InitEffects; the fade covers it.
int GetEffectWindowWidth();
int GetEffectWindowHeight();

#endif
