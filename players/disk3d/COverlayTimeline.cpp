/*
 * Schedules overlay callbacks against a shared clock and supplies the two overlays the player
 * draws: the credits panel and the album cover. The timeline owns its heap-allocated items and
 * deletes them when they are removed or when it is destroyed. Update first drops the items that
 * have ended, then calls each one that has started, passing its local time. The overlays fade by
 * turning an alpha into the top byte of a white colour, and they draw over the skin's information
 * panel, which they reach through the global application.
 */
#include "COverlayTimeline.h"

#include "CPlayerApp.h"
#include "CSkin.h"
#include "CSkinFont.h"
#include "CreditsLines.h"
#include "DrawQuad.h"

#include <math.h>

COverlayTimeline::COverlayTimeline()
{
}

COverlayTimeline::~COverlayTimeline()
{
    // Each item was allocated by Add, so the timeline deletes it here.
    for (COverlayItem* item : m_Items)
        delete item;
}

void COverlayTimeline::Add(float start, float duration, OverlayCallback callback)
{
    m_Items.push_back(new COverlayItem{start, duration, callback});
}

bool COverlayTimeline::Remove(unsigned index)
{
    if (index >= m_Items.size())
        return false;
    delete m_Items[index];
    m_Items.erase(m_Items.begin() + index);
    return true;
}

void COverlayTimeline::Update(float now, float delta)
{
    // The index only advances when nothing was erased, because erase moves the next item into slot
    // i.
    for (unsigned i = 0; i < m_Items.size();)
    {
        if (m_Items[i]->start + m_Items[i]->duration <= now)
            Remove(i);
        else
            ++i;
    }
    // A callback may add items; walk by index over what exists now.
    for (unsigned i = 0, count = GetCount(); i < count && i < GetCount(); ++i)
    {
        // Works on a copy, so the call uses the values read before the callback runs, even if it
        // changes the list.
        COverlayItem item = *m_Items[i];
        float local = now - item.start;
        // An item whose start equals now is not called until a later frame, when local becomes
        // positive.
        if (local > 0.0f && item.callback)
            item.callback(local, delta, item.duration);
    }
}

unsigned OverlayAlphaByte(float alpha)
{
    if (alpha >= 1.0f)
        return 255;
    if (alpha > 0.0f)
        return static_cast<unsigned>(alpha * 255.0f + 0.5f);
    return 0;
}

namespace
{
uint32_t White(float alpha)
{
    // Puts the alpha byte above white RGB; for example, an alpha of 0.5 gives 0x80FFFFFF.
    return (OverlayAlphaByte(alpha) << 24) | 0xFFFFFFu;
}

CSkin* CurrentSkin()
{
    return g_pApp ? g_pApp->GetSkin() : nullptr;
}
}

float CreditsOverlayAlpha(float t)
{
    // Fades in over the first second, stays full until 5 s, then fades out; for example, t = 5.5
    // gives 0.5. Past 6 s the value goes negative, which OverlayAlphaByte turns into 0.
    if (t < 1.0f)
        return t;
    if (t < 5.0f)
        return 1.0f;
    return 1.0f - (t - 5.0f);
}

float CoverOverlayAlpha(float t)
{
    // Full for 2 s, then 0 at 3 s. The item lasts 4 s, so during its final second the alpha clamps
    // to 0.
    return t < 2.0f ? 1.0f : 1.0f - (t - 2.0f);
}

void DrawCreditsOverlay(float t, float delta, float duration)
{
    CSkin* skin = CurrentSkin();
    // Without a skin or its panel texture, neither the panel nor the text is drawn.
    if (!skin || !skin->GetInfoPanelTexture())
        return;
    uint32_t color = White(CreditsOverlayAlpha(t));
    float px = static_cast<float>(skin->GetInfoPanelX());
    float py = static_cast<float>(skin->GetInfoPanelY());
    float pw = static_cast<float>(skin->GetInfoPanelWidth());
    float ph = static_cast<float>(skin->GetInfoPanelHeight());
    DrawQuad(skin->GetInfoPanelTexture(), px, py, px + pw, py + ph, 0.0f, 0.0f, 1.0f, 1.0f, BLEND_ALPHA, color);

    CSkinFont* font = skin->GetFont();
    if (!font)
        return;
    // The sway angle advances 3 radians per second. The per-line phase staggers the lines, and
    // each swaying line moves by up to CreditsSway either side of its x.
    float w = t * 3.0f;
    for (const SCreditsLine& line : CreditsLines)
    {
        float x = line.sways ? sinf(w + line.phase) * CreditsSway + px + line.x : px + line.x;
        font->DrawString(line.text, x, py + line.y, color);
    }
}

void DrawCoverOverlay(float t, float delta, float duration)
{
    CSkin* skin = CurrentSkin();
    Quendral::Kernal::CTexture* cover = g_pApp ? g_pApp->GetCoverTexture() : nullptr;
    if (!cover)
        return;
    float px = skin ? static_cast<float>(skin->GetInfoPanelX()) : 0.0f;
    float py = skin ? static_cast<float>(skin->GetInfoPanelY()) : 0.0f;
    float pw = skin ? static_cast<float>(skin->GetInfoPanelWidth()) : 0.0f;
    float ph = skin ? static_cast<float>(skin->GetInfoPanelHeight()) : 0.0f;
    DrawQuad(cover, px, py, px + pw, py + ph, 0.0f, 0.0f, 1.0f, 1.0f, BLEND_ALPHA, White(CoverOverlayAlpha(t)));
}
