/*
 * Keeps a fixed row of character slots, each a byte and an x position. Reset lays them out from
 * the right edge of the current skin's scroller rectangle, using the skin font's glyph widths.
 * Each Render moves every slot left, and once the first glyph has passed the rectangle's left
 * edge, it shifts the slots down and refills the last one from NextChar, so the text repeats
 * without end. The skin is fetched through the application object on every call; with no skin or
 * font, the rectangle and glyph widths are all 0.
 */
#include "CScroller.h"

#include "CPlayerApp.h"
#include "CRenderDevice.h"
#include "CSkin.h"
#include "CSkinFont.h"

using namespace Quendral::Kernal;

namespace
{
CSkin* CurrentSkin()
{
    return g_pApp ? g_pApp->GetSkin() : nullptr;
}

int GlyphWidth(CSkinFont* font, unsigned char c)
{
    return font ? font->GetGlyph(c).width : 0;
}
}

CScroller::CScroller() : m_Speed(30.0f), m_SlotCount(0), m_Slots(nullptr), m_Text("Undefined"), m_NextIndex(0)
{
}

CScroller::~CScroller()
{
    delete[] m_Slots;
}

void CScroller::SetCharCount(int count)
{
    // The recycling step reads the second-to-last slot, and the count comes from the skin file.
    if (count < MinSlots)
        count = MinSlots;
    if (count > MaxSlots)
        count = MaxSlots;
    // The old slots are freed before the new ones are made; the new slots start zeroed and are
    // laid out at once by Reset, which restarts the text.
    delete[] m_Slots;
    m_SlotCount = static_cast<unsigned>(count);
    m_Slots = new CSlot[m_SlotCount]();
    m_Text = "apan sade att jag worwer";
    Reset();
}

void CScroller::SetText(const char* text)
{
    m_Text = text ? text : "";
}

unsigned char CScroller::NextChar()
{
    if (m_Text.Size() == 0)
        return 0;
    // This catches an index left past the end when SetText gave a shorter text; with text "ab",
    // the calls give 'a', 'b', 'a' and so on.
    if (static_cast<unsigned>(m_NextIndex) >= m_Text.Size())
        m_NextIndex = 0;
    unsigned char c = static_cast<unsigned char>(m_Text(static_cast<unsigned>(m_NextIndex)));
    ++m_NextIndex;
    if (static_cast<unsigned>(m_NextIndex) >= m_Text.Size())
        m_NextIndex = 0;
    return c;
}

void CScroller::Reset()
{
    m_NextIndex = 0;
    CSkin* skin = CurrentSkin();
    CSkinFont* font = skin ? skin->GetFont() : nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (skin)
        skin->GetScrollerRect(left, top, right, bottom);
    float x = static_cast<float>(right);
    // Slots sit edge to edge with no spacing, the first at the rectangle's right edge, so every
    // slot starts outside it on the right.
    for (unsigned i = 0; i < m_SlotCount; ++i)
    {
        m_Slots[i].character = NextChar();
        m_Slots[i].x = x;
        x += GlyphWidth(font, m_Slots[i].character);
    }
}

void CScroller::Render(float time, float delta)
{
    if (m_SlotCount < MinSlots)
        return;
    CSkin* skin = CurrentSkin();
    CSkinFont* font = skin ? skin->GetFont() : nullptr;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (skin)
        skin->GetScrollerRect(left, top, right, bottom);

    IDirect3DDevice8* device = CRenderDevice::GetRenderDevice() ? CRenderDevice::GetDirect3DDevice() : nullptr;
    D3DVIEWPORT8 saved = {};
    bool clip = device && right > left && bottom > top;
    if (clip)
    {
        device->GetViewport(&saved);
        D3DVIEWPORT8 viewport = {static_cast<DWORD>(left), static_cast<DWORD>(top), static_cast<DWORD>(right - left),
                                 static_cast<DWORD>(bottom - top), 0.0f, 1.0f};
        device->SetViewport(&viewport);
    }

    for (unsigned i = 0; i < m_SlotCount; ++i)
    {
        // The movement is speed times delta in x units: at speed 30 and delta 0.02, each slot
        // moves 0.6 to the left.
        m_Slots[i].x -= m_Speed * delta;
        // An empty rectangle shows nothing.
        if (font && clip)
            font->DrawChar(m_Slots[i].character, m_Slots[i].x, static_cast<float>(top), 0xFFFFFFFF);
    }

    // At most one slot is recycled per frame; the new last slot goes right after the old last one,
    // which the shift has just moved to the second-to-last place.
    if (left > m_Slots[0].x + GlyphWidth(font, m_Slots[0].character))
    {
        for (unsigned i = 0; i + 1 < m_SlotCount; ++i)
            m_Slots[i] = m_Slots[i + 1];
        CSlot& last = m_Slots[m_SlotCount - 1];
        const CSlot& before = m_Slots[m_SlotCount - 2];
        last.character = NextChar();
        last.x = before.x + GlyphWidth(font, before.character);
    }

    if (clip)
        device->SetViewport(&saved);
}
