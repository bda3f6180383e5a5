#ifndef INTRO_INTROSCREEN_H
#define INTRO_INTROSCREEN_H

#include <stdint.h>

class CImage;
class CBitmapFont;
class CRasterBar;

// One 8 by 8 logo cell with its top-left corner at (8 x column, 8 x row + 28).
void DrawLogoCell(CImage* target, int column, int row, bool vertical);
// The whole block logo, x 0 to 319, y 28 to 59.
void DrawLogo(CImage* target);

// The scroller along rows 164 to 171. Its state is process-wide: one scroller per program,
// used from the main thread only.
enum
{
    ScrollerSlotCount = 42,
    ScrollerY = 164
};
void ResetScroller();
// The text is not copied: it must live while the scroller shows it. Null counts as empty.
void SetScrollerText(const char* text);
void SetScrollerColourTable(const uint32_t colours[16]);
void UpdateScroller(CBitmapFont* font, float time, float delta);
void CycleScrollerColours(CImage* target, float time, float delta);

// Read access for the program and its tests.
float GetScrollerSlotX(int slot);
char GetScrollerSlotChar(int slot);
unsigned GetScrollerTextPosition();
int GetScrollerColourCounter();

// The whole intro frame at time t: bands, bar, logo, texts and scroller.
void ComposeIntroFrame(CImage* frame, CRasterBar* bar, CBitmapFont* font, const char* title, float t, float delta);

#endif
