#include "CBitmapFont.h"
#include "CImage.h"
#include "CPalette.h"
#include "CRasterBar.h"
#include "IntroScreen.h"

#include <gtest/gtest.h>
#include <string.h>
#include <math.h>

namespace
{
// The palette as ARGB words. The conversion works in single precision: 0.7f * 255 + 0.5
// rounds to 179 (0xB3), where double arithmetic would give 178; 0.3 gives 77 (0x4D) either way.
const uint32_t kPaletteWords[16] = {0x000000, 0xFFFFFF, 0xB30000, 0x00B300, 0x0000B3, 0xFFFF4D, 0x00B3B3, 0xB300B3,
                                    0x4D4D4D, 0xB3B3B3, 0xFF4D4D, 0x4DFF4D, 0x4D4DFF, 0xB3B300, 0x4DFFFF, 0xFF4DFF};

// Columns of a row that hold a nonzero pixel.
int FirstInk(const CImage& image, int y0, int rows)
{
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = y0; y < y0 + rows; ++y)
            if (image.GetPixel(x, y))
                return x;
    return -1;
}

void ClearBlack(CImage& image)
{
    image.Clear(0, 0, 0, 0);
}

// A frame time whose phase, fmod(t x 3.1, 2 pi) rounded to a float, is exactly the given one;
// negative when no float time near phase / 3.1 gives it.
float TimeOfPhase(float phase)
{
    float t = phase / 3.1f;
    for (int step = 0; step < 64; ++step)
    {
        float p = static_cast<float>(fmod(t * 3.1, 2.0 * M_PI));
        if (p == phase)
            return t;
        t = nextafterf(t, p < phase ? 1.0f : 0.0f);
    }
    return -1.0f;
}
}

TEST(IntroPalette, WordsAndIndexFolding)
{
    CPalette palette;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(palette.GetArgb(i), kPaletteWords[i]) << i;
    EXPECT_EQ(palette.GetArgb(16), 0u);
    EXPECT_EQ(palette.GetArgb(17), 0xFFFFFFu);
    EXPECT_EQ(palette.GetArgb(-1), kPaletteWords[15]);
}

TEST(IntroImage, ClippedAccessFillAndBlit)
{
    CImage image;
    ASSERT_EQ(image.Create(320, 200), 0);
    ClearBlack(image);
    const int outside[][2] = {{-1, 0}, {320, 0}, {0, 200}, {0, -1}};
    for (const auto& p : outside)
    {
        image.SetPixel(p[0], p[1], 0x123456);
        EXPECT_EQ(image.GetPixel(p[0], p[1]), 0u);
    }
    image.SetPixel(319, 199, 0xABCDEF);
    EXPECT_EQ(image.GetPixel(319, 199), 0xABCDEFu);

    image.FillRow(5, 1, 0.3f, 0, 0);
    EXPECT_EQ(image.GetPixel(0, 5), 0xFF4D00u);
    EXPECT_EQ(image.GetPixel(319, 5), 0xFF4D00u);
    image.FillRow(200, 1, 1, 1, 1);

    CRasterBar bar;
    bar.Update(0, 0);
    ClearBlack(image);
    image.Blit(bar.GetImage(), 0, 1);
    EXPECT_EQ(image.GetPixel(10, 0), 0u);
    EXPECT_EQ(image.GetPixel(10, 1), kPaletteWords[3]);
    EXPECT_EQ(image.GetPixel(10, 8), kPaletteWords[1]);
    EXPECT_EQ(image.GetPixel(10, 21), kPaletteWords[3]);
    EXPECT_EQ(image.GetPixel(10, 22), 0u);

    // A blit above the top writes only the rows that fall inside.
    ClearBlack(image);
    image.Blit(bar.GetImage(), 0, -18);
    EXPECT_EQ(image.GetPixel(5, 0), kPaletteWords[11]);
    EXPECT_EQ(image.GetPixel(5, 2), kPaletteWords[3]);
    EXPECT_EQ(image.GetPixel(5, 3), 0u);

    // Blits past either side or corner write exactly the source pixels that land inside.
    CImage small;
    ASSERT_EQ(small.Create(7, 5), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            small.SetPixel(x, y, 0x010000u * (x + 1) + 0x100u * (y + 1));
    const int places[][2] = {{-3, 2}, {316, 197}, {-6, -4}, {100, 50}, {-7, 0}, {320, 10}, {2, -5}};
    for (const auto& at : places)
    {
        CImage target;
        ASSERT_EQ(target.Create(320, 200), 0);
        ClearBlack(target);
        target.Blit(&small, at[0], at[1]);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
            {
                int sx = x - at[0], sy = y - at[1];
                uint32_t want = sx >= 0 && sx < 7 && sy >= 0 && sy < 5 ? small.GetPixel(sx, sy) : 0u;
                ASSERT_EQ(target.GetPixel(x, y), want) << at[0] << "," << at[1] << " at " << x << "," << y;
            }
    }

    EXPECT_EQ(image.Create(0, 10), 1);
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
}

TEST(IntroFont, GlyphPlacementAndCentring)
{
    CBitmapFont font;
    struct Case
    {
        char code;
        int glyph;
    } cases[] = {{'A', 0},   {'a', 0},   {'Z', 200}, {'[', 208},  {'{', 208}, {'|', 216}, {']', 224},
                 {'}', 224}, {',', 232}, {'.', 240}, {'-', 248},  {'0', 256}, {'9', 328}, {'/', 352},
                 {'\\', 360}, {':', 384}, {'+', 392}, {'&', 400}, {' ', 408}, {'!', 0},   {'?', 0},
                 {static_cast<char>(0xE9), 0}, {static_cast<char>(0xFF), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(font.GetGlyphOffset(c.code), c.glyph) << int(c.code);

    // Every cell up to the space holds ink; the space and the cells after it are background.
    for (int cell = 0; cell < 64; ++cell)
    {
        bool ink = false;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
            {
                uint32_t p = GetFontPixel(cell * 8 + x, y);
                EXPECT_TRUE(p == 0xFFFFFFFFu || p == 0xFF000000u);
                ink |= p == 0xFFFFFFFFu;
            }
        EXPECT_EQ(ink, cell <= 50) << cell;
    }

    CImage image;
    image.Create(320, 200);
    ClearBlack(image);
    font.SetTarget(&image);
    EXPECT_EQ(font.DrawText("presents :", 0, 108, 1, true), 0);
    int first = FirstInk(image, 108, 8);
    EXPECT_GE(first, 120);
    EXPECT_LT(first, 128);
    EXPECT_EQ(image.GetPixel(first, 108) | image.GetPixel(first, 109) | image.GetPixel(first + 1, 110),
              kPaletteWords[1]);

    // A text wider than the screen is clipped on both sides.
    ClearBlack(image);
    font.DrawText("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 0, 10, 5, true);
    EXPECT_EQ(FirstInk(image, 10, 8), 0);

    // The same glyph for both cases, drawn over what lies beneath.
    CImage upper, lower;
    upper.Create(8, 8);
    lower.Create(8, 8);
    upper.Clear(0, 0, 1, 0);
    lower.Clear(0, 0, 1, 0);
    font.SetTarget(&upper);
    font.DrawChar('Q', 0, 0, 1);
    font.SetTarget(&lower);
    font.DrawChar('q', 0, 0, 1);
    bool sawBackground = false;
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(upper.GetPixels()[i], lower.GetPixels()[i]);
        sawBackground |= upper.GetPixels()[i] == 0x0000FFu;
    }
    EXPECT_TRUE(sawBackground);
}

// A glyph draws its ink wherever it lands, inside the image or across any of its edges, and
// leaves every other pixel.
TEST(IntroFont, GlyphsClipAtEveryEdge)
{
    CBitmapFont font;
    CImage image;
    const int w = 20, h = 12;
    image.Create(w, h);
    font.SetTarget(&image);
    struct
    {
        int x, y;
    } const places[] = {{0, 0}, {w - 8, h - 8}, {-1, 2}, {2, -1}, {w - 7, 2},
                        {2, h - 7}, {-7, -7}, {w - 1, h - 1}, {-8, 0}, {w, 3}};
    // The comma has ink in its last row.
    for (char code : {'W', ','})
        for (const auto& at : places)
        {
            const int glyph = font.GetGlyphOffset(code);
            image.Clear(0, 0, 1, 0);
            font.DrawChar(code, at.x, at.y, 5);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    int c = x - at.x, r = y - at.y;
                    uint32_t strip = c >= 0 && c < 8 && r >= 0 && r < 8 ? GetFontPixel(glyph + c, r) : 0;
                    bool ink = (strip & 0xFF0000u) && (strip & 0xFF00u) && (strip & 0xFFu);
                    ASSERT_EQ(image.GetPixel(x, y), ink ? kPaletteWords[5] : 0x0000FFu)
                        << code << " at " << at.x << "," << at.y << ", pixel " << x << "," << y;
                }
        }
}

TEST(IntroLogo, CellStripesAndExtent)
{
    CImage image;
    image.Create(320, 200);
    ClearBlack(image);
    DrawLogoCell(&image, 2, 1, true);
    const int vertical[8] = {10, 10, 1, 1, 10, 10, 2, 2};
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(image.GetPixel(16 + c, 36 + r), kPaletteWords[vertical[c]]);
    DrawLogoCell(&image, 0, 0, false);
    const int horizontal[8] = {2, 10, 10, 1, 1, 10, 10, 2};
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(image.GetPixel(3, 28 + r), kPaletteWords[horizontal[r]]);

    ClearBlack(image);
    DrawLogo(&image);
    int inked = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (image.GetPixel(x, y))
            {
                EXPECT_GE(y, 28);
                EXPECT_LE(y, 59);
                ++inked;
            }
    // Every cell is fully inked: the logo is whole cells of stripes.
    EXPECT_EQ(inked % 64, 0);
    EXPECT_GE(inked / 64, 50);
}

TEST(IntroScroller, FeedsOneSlotPerFrame)
{
    CBitmapFont font;
    CImage image;
    image.Create(320, 200);
    font.SetTarget(&image);
    SetScrollerText("hi");
    ResetScroller();
    for (int k = 0; k < ScrollerSlotCount; ++k)
    {
        EXPECT_EQ(GetScrollerSlotX(k), 8.0f * k);
        EXPECT_EQ(GetScrollerSlotChar(k), ' ');
    }
    // 0.32 seconds moves slot 0 to exactly -16, which does not leave yet.
    for (int i = 0; i < 32; ++i)
        UpdateScroller(&font, 0, 0.01f);
    EXPECT_EQ(GetScrollerSlotChar(ScrollerSlotCount - 1), ' ');
    UpdateScroller(&font, 0, 0.01f);
    UpdateScroller(&font, 0, 0.01f);
    EXPECT_EQ(GetScrollerSlotChar(ScrollerSlotCount - 1), 'h');
    EXPECT_NEAR(GetScrollerSlotX(ScrollerSlotCount - 1), GetScrollerSlotX(ScrollerSlotCount - 2) + 8.0f, 1e-4);
    EXPECT_EQ(GetScrollerTextPosition(), 1u);

    // A one-second frame moves 50 pixels but recycles one slot only.
    float before = GetScrollerSlotX(1);
    UpdateScroller(&font, 0, 1.0f);
    EXPECT_EQ(GetScrollerSlotChar(ScrollerSlotCount - 1), 'i');
    EXPECT_NEAR(GetScrollerSlotX(0), before - 50.0f, 1e-3);
    EXPECT_EQ(GetScrollerTextPosition(), 0u);

    // An empty text feeds code 0 and stays at position 0.
    SetScrollerText("");
    ResetScroller();
    UpdateScroller(&font, 0, 0.5f);
    EXPECT_EQ(GetScrollerSlotChar(ScrollerSlotCount - 1), 0);
    EXPECT_EQ(GetScrollerTextPosition(), 0u);
    SetScrollerText(nullptr);
    UpdateScroller(&font, 0, 0.5f);
    EXPECT_EQ(GetScrollerTextPosition(), 0u);
}

TEST(IntroScroller, ColourCycleStepsOncePerThreshold)
{
    uint32_t table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = 0x010101u * (i + 1);
    SetScrollerColourTable(table);
    SetScrollerText("ab");
    CImage image;
    image.Create(320, 200);
    image.Clear(0, 0, 0, 0);
    // The colour time carries over a reset; a step, here after a long frame, empties it.
    CycleScrollerColours(&image, 0, 1.0f);
    ResetScroller();
    // Ink in slot 0 and slot 41 (at x 328, off screen) and slot 39 (x 312).
    image.SetPixel(3, ScrollerY + 2, 0xFFFFFF);
    image.SetPixel(312 + 1, ScrollerY, 0xFFFFFF);
    image.SetPixel(4, ScrollerY + 3, 0);
    CycleScrollerColours(&image, 0, 0.01f);
    EXPECT_EQ(image.GetPixel(3, ScrollerY + 2), table[0]);
    EXPECT_EQ(image.GetPixel(313, ScrollerY), table[39 & 15]);
    EXPECT_EQ(image.GetPixel(4, ScrollerY + 3), 0u);
    EXPECT_EQ(GetScrollerColourCounter(), 0);
    CycleScrollerColours(&image, 0, 0.01f);
    EXPECT_EQ(GetScrollerColourCounter(), 0);
    CycleScrollerColours(&image, 0, 0.01f);
    EXPECT_EQ(GetScrollerColourCounter(), 1);
    // A long frame still steps once.
    CycleScrollerColours(&image, 0, 1.0f);
    EXPECT_EQ(GetScrollerColourCounter(), 2);
    EXPECT_EQ(image.GetPixel(3, ScrollerY + 2), table[1]);
}

TEST(IntroFrame, CompositionAtFixedTimes)
{
    CImage frame;
    frame.Create(320, 200);
    CRasterBar bar;
    CBitmapFont font;
    font.SetTarget(&frame);
    uint32_t table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = kPaletteWords[1];
    SetScrollerColourTable(table);
    SetScrollerText("x");
    ResetScroller();

    // Phase 2.0: the bar's top row is (int)(cos(2) * 40 + 41) = 24 and the logo is in front.
    float t = 2.0f / 3.1f;
    ComposeIntroFrame(&frame, &bar, &font, "song", t, 0.0f);
    const int redBand[9] = {2, 10, 10, 1, 1, 1, 10, 10, 2};
    const int blueBand[9] = {4, 12, 12, 1, 1, 1, 12, 12, 4};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(frame.GetPixel(0, 123 + i), kPaletteWords[redBand[i]]);
        EXPECT_EQ(frame.GetPixel(0, 139 + i), kPaletteWords[blueBand[i]]);
    }
    EXPECT_EQ(frame.GetPixel(0, 24), kPaletteWords[3]);
    EXPECT_EQ(frame.GetPixel(0, 23), 0u);
    EXPECT_EQ(frame.GetPixel(0, 44), kPaletteWords[3]);
    EXPECT_EQ(frame.GetPixel(0, 45), 0u);
    // Find a logo pixel inside the bar's rows: it must show the logo, not the bar.
    int logoX = -1;
    CImage logo;
    logo.Create(320, 200);
    logo.Clear(0, 0, 0, 0);
    DrawLogo(&logo);
    for (int x = 0; x < 320 && logoX < 0; ++x)
        if (logo.GetPixel(x, 30))
            logoX = x;
    ASSERT_GE(logoX, 0);
    EXPECT_EQ(frame.GetPixel(logoX, 30), logo.GetPixel(logoX, 30));

    // Phase 4.0: bar top at (int)(cos(4) * 40 + 41) = 14, drawn over the logo.
    ComposeIntroFrame(&frame, &bar, &font, "song", 4.0f / 3.1f, 0.0f);
    EXPECT_EQ(frame.GetPixel(logoX, 30), bar.GetImage()->GetPixel(logoX, 30 - 14));
    EXPECT_EQ(frame.GetPixel(0, 14), kPaletteWords[3]);

    // The title line is black ink inside the blue band; text lines sit where they belong.
    EXPECT_GE(FirstInk(frame, 68, 8), 0);
    bool blackInBlue = false;
    for (int x = 0; x < 320; ++x)
        blackInBlue |= frame.GetPixel(x, 141) == 0;
    EXPECT_TRUE(blackInBlue);
    // Only colour 1 (white) ink on row 187's line.
    for (int x = 0; x < 320; ++x)
    {
        uint32_t p = frame.GetPixel(x, 190);
        EXPECT_TRUE(p == 0 || p == kPaletteWords[1]);
    }

    // At phase 0.5 the bar is at rows 76 to 96, clear of the logo, so the logo shows.
    ComposeIntroFrame(&frame, &bar, &font, "", 0.5f / 3.1f, 0.0f);
    EXPECT_EQ(frame.GetPixel(logoX, 30), logo.GetPixel(logoX, 30));
}

// The frame is composed from scratch: whatever it held before, at any size and wherever the bar
// stands, the same picture comes out.
TEST(IntroFrame, NothingOfTheFrameBeforeSurvives)
{
    const struct
    {
        int width, height;
    } sizes[] = {{320, 200}, {400, 300}, {200, 120}, {330, 90}, {320, 60}};
    // Bar tops 81, 1 and 41 (phases 0, pi and pi / 2).
    const float times[] = {0.0f, 3.14159265f / 3.1f, 1.5707963f / 3.1f};
    CRasterBar bar;
    for (const auto& size : sizes)
        for (float t : times)
        {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " at " << t);
            CImage frames[2];
            for (int k = 0; k < 2; ++k)
            {
                ASSERT_EQ(frames[k].Create(size.width, size.height), 0);
                memset(frames[k].GetPixels(), k ? 0x5A : 0, static_cast<size_t>(size.width) * size.height * 4);
                CBitmapFont font;
                font.SetTarget(&frames[k]);
                SetScrollerText("scroller");
                ResetScroller();
                ComposeIntroFrame(&frames[k], &bar, &font, "song", t, 0.5f);
            }
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_EQ(frames[1].GetPixel(x, y), frames[0].GetPixel(x, y)) << x << "," << y;
        }
}

TEST(IntroFrame, LogoGoesInFrontOfTheBarFromPhaseOneHalf)
{
    // Around phase 0.5 the bar (rows 76 to 96) and the logo do not overlap, so the order shows
    // through a frame that is the bar's own image: the blit then copies rows 28 to 59 as they
    // stand at that moment down to rows 104 to 135, and the logo appears there only when it was
    // drawn before the bar. 0.49999994 is the last phase below 0.5 that a float time gives.
    CImage logo;
    logo.Create(320, 200);
    logo.Clear(0, 0, 0, 0);
    DrawLogo(&logo);
    int logoX = -1;
    for (int x = 0; x < 320 && logoX < 0; ++x)
        if (logo.GetPixel(x, 30))
            logoX = x;
    ASSERT_GE(logoX, 0);

    const struct
    {
        float phase;
        bool behind;
    } cases[] = {{0.4999f, true}, {0.49999994f, true}, {0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.phase);
        const float t = TimeOfPhase(c.phase);
        ASSERT_GE(t, 0.0f);
        CRasterBar bar;
        CImage* frame = bar.GetImage();
        ASSERT_EQ(frame->Create(320, 200), 0);
        CBitmapFont font;
        font.SetTarget(frame);
        SetScrollerText("");
        ResetScroller();
        ComposeIntroFrame(frame, &bar, &font, "", t, 0.0f);
        // The logo in its own place either way, and the bar's first row copied below itself.
        EXPECT_EQ(frame->GetPixel(logoX, 30), logo.GetPixel(logoX, 30));
        EXPECT_EQ(frame->GetPixel(0, 76), kPaletteWords[3]);
        // Row 106 holds no text: the copy of logo row 30 or the cleared frame.
        EXPECT_EQ(frame->GetPixel(logoX, 106), c.behind ? logo.GetPixel(logoX, 30) : 0u);
    }
}
