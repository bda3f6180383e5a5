/*
 * Draws the intro screen into a CImage one frame at a time: a cleared background, two fixed colour
 * bands, a bar that swings up and down, a block logo of striped 8 by 8 cells, lines of text and a
 * scrolling line. ComposeIntroFrame runs these steps in order. The scroller keeps its slots, text
 * position and colour cycle in the file-wide g_Scroller: ResetScroller, SetScrollerText and
 * SetScrollerColourTable set it up, and UpdateScroller followed by CycleScrollerColours advance
 * it.
 */
#include "IntroScreen.h"
#include "CBitmapFont.h"
#include "CImage.h"
#include "CPalette.h"
#include "CRasterBar.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace
{
// The logo's letters, four cell rows each: '|' a vertical cell, '-' a horizontal cell.
const char* const kLogoLetters[][4] = {
    {"---", "|  ", "--|", "---"}, // S
    {"| |", "|- ", "|- ", "| |"}, // K
    {"---", "| |", "| |", "---"}, // O
    {"---", "| |", "|- ", "| |"}, // R
    {"| |", "| |", "| |", " - "}, // V
    {"---", "|  ", "|- ", "---"}, // E
    {"|  ", "|  ", "|  ", "---"}, // L
};
const int kLogoLetterCount = sizeof(kLogoLetters) / sizeof(kLogoLetters[0]);
const int kLogoFirstColumn = 6;

// The logo cells' stripe colours as ARGB words.
struct SLogoStripes
{
    uint32_t vertical[8];
    uint32_t horizontal[8];
    SLogoStripes()
    {
        static const int kVertical[8] = {10, 10, 1, 1, 10, 10, 2, 2};
        static const int kHorizontal[8] = {2, 10, 10, 1, 1, 10, 10, 2};
        CPalette palette;
        for (int k = 0; k < 8; ++k)
        {
            vertical[k] = palette.GetArgb(kVertical[k]);
            horizontal[k] = palette.GetArgb(kHorizontal[k]);
        }
    }
};

struct CScrollerSlot
{
    float x;
    char c;
};

// Process-wide scroller state (main thread only).
struct CScrollerState
{
    CScrollerSlot slots[ScrollerSlotCount];
    const char* text = "";
    unsigned textPosition = 0;
    int colourCounter = 0;
    float colourTime = 0.0f;
    uint32_t colours[16] = {};
} g_Scroller;
}

void DrawLogoCell(CImage* target, int column, int row, bool vertical)
{
    if (!target)
        return;
    // Vertical cells stripe by column, horizontal cells by row.
    static const SLogoStripes stripes;
    const uint32_t* colours = vertical ? stripes.vertical : stripes.horizontal;
    // Column 12, row 1 puts the cell at x 96 to 103, y 36 to 43.
    int x0 = 8 * column;
    int y0 = 8 * row + 28;
    if (uint32_t* pixels = target->Block(x0, y0, 8, 8))
    {
        const int width = target->GetWidth();
        for (int i = 0; i < 8; ++i, pixels += width)
        {
            // A vertical cell copies the 8-colour row into every pixel row, so colour j runs down
            // column j; a horizontal cell fills pixel row i with colour i.
            if (vertical)
                memcpy(pixels, colours, sizeof(stripes.vertical));
            else
                std::fill_n(pixels, 8, colours[i]);
        }
        return;
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            target->SetPixel(x0 + j, y0 + i, colours[vertical ? j : i]);
}

void DrawLogo(CImage* target)
{
    for (int letter = 0; letter < kLogoLetterCount; ++letter)
        for (int row = 0; row < 4; ++row)
        {
            const char* cells = kLogoLetters[letter][row];
            for (int c = 0; cells[c]; ++c)
                if (cells[c] != ' ')
                    DrawLogoCell(target, kLogoFirstColumn + letter * 4 + c, row, cells[c] == '|');
        }
}

void ResetScroller()
{
    for (int k = 0; k < ScrollerSlotCount; ++k)
    {
        // Slots start blank at x 0, 8, ..., 328. Text, colour table and colourTime are left as
        // they are.
        g_Scroller.slots[k].x = 8.0f * k;
        g_Scroller.slots[k].c = ' ';
    }
    g_Scroller.textPosition = 0;
    g_Scroller.colourCounter = 0;
}

void SetScrollerText(const char* text)
{
    g_Scroller.text = text ? text : "";
}

void SetScrollerColourTable(const uint32_t colours[16])
{
    memcpy(g_Scroller.colours, colours, sizeof(g_Scroller.colours));
}

void UpdateScroller(CBitmapFont* font, float time, float delta)
{
    CScrollerSlot* slots = g_Scroller.slots;
    if (font)
        for (int k = 0; k < ScrollerSlotCount; ++k)
            font->DrawChar(slots[k].c, static_cast<int>(slots[k].x), ScrollerY, 1);
    for (int k = 0; k < ScrollerSlotCount; ++k)
        slots[k].x -= 50.0f * delta;

    // At most one slot leaves through the left edge per frame.
    if (slots[0].x < -16.0f)
    {
        for (int k = 0; k < ScrollerSlotCount - 1; ++k)
            slots[k] = slots[k + 1];
        unsigned length = static_cast<unsigned>(strlen(g_Scroller.text));
        // An empty text feeds its terminator, code 0.
        char next = g_Scroller.textPosition < length ? g_Scroller.text[g_Scroller.textPosition] : 0;
        // After the shift, slot 40 holds the former last slot, so the new character enters 8
        // pixels to its right.
        slots[ScrollerSlotCount - 1].x = slots[ScrollerSlotCount - 2].x + 8.0f;
        slots[ScrollerSlotCount - 1].c = next;
        // The position wraps: a 5-character text runs 0 to 4 and back to 0, and an empty text
        // keeps it at 0.
        if (++g_Scroller.textPosition >= length)
            g_Scroller.textPosition = 0;
    }
}

void CycleScrollerColours(CImage* target, float time, float delta)
{
    if (target)
    {
        int k = g_Scroller.colourCounter;
        // The two rightmost slots keep the font's white.
        for (int slot = 0; slot < ScrollerSlotCount - 2; ++slot, ++k)
        {
            int x0 = static_cast<int>(g_Scroller.slots[slot].x);
            uint32_t colour = g_Scroller.colours[k & 15];
            if (uint32_t* row = target->Block(x0, ScrollerY, 8, 8))
            {
                for (int r = 0; r < 8; ++r, row += target->GetWidth())
                    for (int c = 0; c < 8; ++c)
                        row[c] = row[c] ? colour : 0;
                continue;
            }
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                {
                    int x = x0 + c;
                    if (x >= 0 && x < target->GetWidth() && target->GetPixel(x, ScrollerY + r))
                        target->SetPixel(x, ScrollerY + r, colour);
                }
        }
    }
    g_Scroller.colourTime += delta;
    // The counter steps once per 0.0225 seconds of accumulated delta; resetting to 0 drops the
    // remainder, so there is at most one step per call.
    if (g_Scroller.colourTime >= 0.0225f)
    {
        g_Scroller.colourTime = 0.0f;
        ++g_Scroller.colourCounter;
    }
}

float GetScrollerSlotX(int slot)
{
    return slot >= 0 && slot < ScrollerSlotCount ? g_Scroller.slots[slot].x : 0.0f;
}

char GetScrollerSlotChar(int slot)
{
    return slot >= 0 && slot < ScrollerSlotCount ? g_Scroller.slots[slot].c : 0;
}

unsigned GetScrollerTextPosition()
{
    return g_Scroller.textPosition;
}

int GetScrollerColourCounter()
{
    return g_Scroller.colourCounter;
}

// Clears the frame's rows outside the given ranges [first, end) to the colour.
static void ClearRowsBut(CImage* frame, float red, float green, float blue, float alpha, const int (*ranges)[2], int count)
{
    int height = frame->GetHeight();
    int y = 0;
    // Example with height 200 and ranges [123,132), [139,148), [41,41): clear 0 to 41 (the empty
    // range only splits the run), 41 to 123, skip to 132, clear to 139, skip to 148, clear to 200.
    while (y < height)
    {
        // The end of the run of rows to clear from y: the next range's start, or past one.
        int end = height;
        bool inside = false;
        for (int k = 0; k < count; ++k)
        {
            if (ranges[k][0] <= y && y < ranges[k][1])
            {
                inside = true;
                y = ranges[k][1];
                break;
            }
            // Tracks the nearest range start above y, so the clear stops exactly where the next
            // kept rows begin.
            if (ranges[k][0] > y && ranges[k][0] < end)
                end = ranges[k][0];
        }
        if (inside)
            continue;
        frame->ClearRows(y, end, red, green, blue, alpha);
        y = end;
    }
}

void ComposeIntroFrame(CImage* frame, CRasterBar* bar, CBitmapFont* font, const char* title, float t, float delta)
{
    if (!frame || !bar || !font)
        return;
    static const int kRedBand[9] = {2, 10, 10, 1, 1, 1, 10, 10, 2};
    static const int kBlueBand[9] = {4, 12, 12, 1, 1, 1, 12, 12, 4};
    CPalette palette;
    // The phase lies in [0, 2π), so barY runs from 1 at phase π to 81 at phase 0.
    float phase = static_cast<float>(fmod(t * 3.1, 2.0 * M_PI));
    int barY = static_cast<int>(cos(phase) * 40 + 41);

    // The bands' rows, and the bar's where it spans the frame, are written whole below: only
    // the other rows need clearing first.
    int covered[3][2] = {{123, 132}, {139, 148}, {barY, barY}};
    // The bar's rows are spared only when its image is not the frame itself and is at least as
    // wide, so the blit rewrites whole rows; otherwise that range stays empty.
    if (bar->GetImage() != frame && frame->GetWidth() <= bar->GetImage()->GetWidth())
        covered[2][1] = barY + bar->GetImage()->GetHeight();
    ClearRowsBut(frame, 0.0f, 0.0f, 0.0f, 0.0f, covered, 3);
    for (int i = 0; i < 9; ++i)
    {
        Quendral::Kernal::CColor red = palette.GetColor(kRedBand[i]);
        Quendral::Kernal::CColor blue = palette.GetColor(kBlueBand[i]);
        frame->FillRow(123 + i, red.r, red.g, red.b, red.a);
        frame->FillRow(139 + i, blue.r, blue.g, blue.b, blue.a);
    }

    bar->Update(t, delta);
    // Drawn before the blit, the logo sits behind the bar, which overwrites it; for phases 0.5 to
    // 3.5 the logo is drawn after and covers the bar.
    bool logoBehind = phase >= 3.5f || phase < 0.5f;
    if (logoBehind)
        DrawLogo(frame);
    frame->Blit(bar->GetImage(), 0, barY);
    if (!logoBehind)
        DrawLogo(frame);

    font->DrawText("quendral demo division", 0, 68, 1, true);
    font->DrawText("presents :", 0, 108, 1, true);
    font->DrawText("skorvel plonkivar", 0, 124, 0, true);
    font->DrawText(title ? title : "", 0, 140, 0, true);
    font->DrawText("kill a commie for your mommy...", 0, 187, 1, true);

    // The scroller goes last, so its glyphs lie over everything else and the colour pass sees
    // them.
    UpdateScroller(font, t, delta);
    CycleScrollerColours(frame, t, delta);
}
