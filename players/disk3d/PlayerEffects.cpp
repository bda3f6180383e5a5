/*
 * Runs the background effects as a timed rotation. InitEffects reads the window size from the
 * application's properties and builds each effect. RenderEffects advances the shared effect clock,
 * picks a new random effect when the clock reaches EffectDuration, draws it through RenderEffect
 * and lays the white fade over the window. SelectEffect and the getters let other code set or read
 * the same clock and choice.
 */
#include "PlayerEffects.h"

#include "CColor.h"
#include "CPlayerApp.h"
#include "CProperty.h"
#include "CRandomize.h"
#include "DrawQuad.h"
#include "GridEffects.h"
#include "PlayerSceneEffects.h"
#include "WireEffect.h"

using namespace Quendral::Kernal;

namespace
{
// Process-wide, main thread only: the manager's window size, current effect and its time.
int m_WindowWidth = 640;
int m_WindowHeight = 480;
int m_CurrentEffect = EffectWire;
float m_EffectTime = 0.0f;

int WindowSetting(const char* name, int fallback)
{
    CProperty* property = g_pApp ? g_pApp->Property(name) : nullptr;
    // Falls back when there is no application or no such property, so the defaults 640 and 480
    // hold.
    return property ? property->AsInt(0) : fallback;
}

void RenderEffect(int effect, float time, float delta)
{
    switch (effect)
    {
    case EffectWire:
        RenderWireEffect(time, delta, m_EffectTime);
        break;
    case EffectRotball:
        RenderRotballEffect(time, delta);
        break;
    case EffectReflection:
        RenderReflectionEffect(time, delta, m_EffectTime);
        break;
    case EffectWarpGrid:
        RenderWarpGridEffect(time);
        break;
    case EffectSwirlGrid:
        RenderSwirlGridEffect(time);
        break;
    case EffectBlobb:
        RenderBlobbEffect(time, delta);
        break;
    default:
        break;
    }
}
}

bool InitEffects()
{
    m_WindowWidth = WindowSetting("width", 640);
    m_WindowHeight = WindowSetting("height", 480);
    m_CurrentEffect = EffectWire;
    m_EffectTime = 0.0f;
    // The && stops at the first failing builder, so the ones after it are never built.
    return InitRotballEffect() && InitReflectionEffect() && InitWireEffect() && InitGridEffects() &&
           InitBlobbEffect();
}

void RenderEffects(float time, float delta)
{
    m_EffectTime += delta;
    if (m_EffectTime >= EffectDuration)
    {
        // The clock restarts at zero on the same frame, so the new effect is first drawn under
        // fully opaque white.
        m_CurrentEffect = EffectFromRandom(CRandomize::Rnd(0.0f, static_cast<float>(EffectCount)));
        m_EffectTime = 0.0f;
    }
    RenderEffect(m_CurrentEffect, time, delta);
    // The new effect starts under white that fades out within its first second.
    if (m_EffectTime >= 0.0f && m_EffectTime <= 1.0f)
    {
        DWORD color = CColor(1.0f, 1.0f, 1.0f, 1.0f - m_EffectTime);
        DrawQuad(nullptr, 0.0f, 0.0f, static_cast<float>(m_WindowWidth), static_cast<float>(m_WindowHeight), 0.0f,
                 0.0f, 1.0f, 1.0f, BLEND_ALPHA_VERTEX, color);
    }
}

void ExitEffects()
{
    ExitSceneEffects();
    ExitWireEffect();
    ExitGridEffects();
}

int EffectFromRandom(float value)
{
    int effect = static_cast<int>(value);
    // Truncation toward zero: 5.9 gives 5, while 7 and -1.5 (cut to -1) fall back to the wire.
    return effect >= 0 && effect < EffectCount ? effect : EffectWire;
}

int GetCurrentEffect()
{
    return m_CurrentEffect;
}

void SelectEffect(int effect, float effectTime)
{
    m_CurrentEffect = EffectFromRandom(static_cast<float>(effect));
    m_EffectTime = effectTime;
}

float GetEffectTime()
{
    return m_EffectTime;
}

int GetEffectWindowWidth()
{
    return m_WindowWidth;
}

int GetEffectWindowHeight()
{
    return m_WindowHeight;
}
