/*
 * Checks the region calls against shapes whose answers are known in advance. CombineModes combines
 * two overlapping squares in each of the five modes. It compares the result kind, the bounding box
 * and sample points, then repeats the combine with the destination also used as a source.
 * CuttingPixelsOneByOneMatchesTheMask builds a holed region one pixel at a time, checks it against
 * the mask, then restores it. WindowRegionShapesAPopup hands a holed region to a popup and reads
 * the shape back through the WindowTest helpers.
 */
#include <windows.h>
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

TEST(Gdi32Region, CombineModes)
{
    // A point to test with PtInRegion and whether it must lie in the combined region.
    struct Probe
    {
        int x, y;
        bool inside;
    };
    struct Case
    {
        int mode;
        // Region kind CombineRgn must return, such as SIMPLEREGION when the result is one
        // rectangle.
        int kind;
        // Expected bounding box from GetRgnBox, right and bottom exclusive.
        RECT box;
        std::vector<Probe> probes;
    };
    // A = (0,0)-(10,10), B = (5,5)-(15,15).
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5, true}, {9, 9, true}, {10, 10, false}, {2, 2, false}}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{2, 2, true}, {12, 12, true}, {12, 2, false}, {2, 12, false}}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{2, 2, true}, {7, 7, false}, {12, 12, true}, {12, 2, false}}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{2, 2, true}, {7, 7, false}, {12, 12, false}, {9, 4, true}}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{0, 0, true}, {9, 9, true}, {10, 0, false}, {-1, 0, false}}},
    };
    for (const Case& c : cases)
    {
        // Fresh sources on every pass, because the second CombineRgn below overwrites a.
        HRGN a = CreateRectRgn(0, 0, 10, 10);
        HRGN b = CreateRectRgn(5, 5, 15, 15);
        // Empty destination; CombineRgn replaces its contents whatever they were.
        HRGN d = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
        RECT box;
        GetRgnBox(d, &box);
        EXPECT_EQ(box.left, c.box.left) << c.mode;
        EXPECT_EQ(box.top, c.box.top) << c.mode;
        EXPECT_EQ(box.right, c.box.right) << c.mode;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.mode;
        // Edges are half-open: for RGN_AND the box is (5,5)-(10,10), so (9,9) is inside and
        // (10,10) is not. For RGN_DIFF, (9,4) stays because B starts at y=5.
        for (const Probe& p : c.probes)
            EXPECT_EQ(PtInRegion(d, p.x, p.y) != FALSE, p.inside) << c.mode << " at " << p.x << "," << p.y;
        // The destination may be one of the sources.
        EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.kind);
        // The in-place result must equal the one built into the separate destination d.
        EXPECT_TRUE(EqualRgn(a, d));
        // Every handle made in this pass is deleted, and each delete must succeed.
        for (HRGN r : {a, b, d})
            EXPECT_TRUE(DeleteObject(r));
    }
    HRGN r = CreateRectRgn(10, 10, 0, 0); // corners in either order
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    // A missing second source makes the combine fail even for a mode that could ignore it.
    EXPECT_EQ(CombineRgn(r, r, nullptr, RGN_OR), ERROR);
    // XOR of a region with itself leaves nothing, hence NULLREGION.
    EXPECT_EQ(CombineRgn(r, r, r, RGN_XOR), NULLREGION);
    DeleteObject(r);
    // The handle is gone after the first delete, so a second delete fails.
    EXPECT_FALSE(DeleteObject(r));
}

TEST(Gdi32Region, CuttingPixelsOneByOneMatchesTheMask)
{
    // As a skin region is made: start with the rectangle, XOR out every key pixel.
    const int w = 160, h = 120;
    // Key-pixel mask: a scattered pattern plus a solid block. For example (0,0) gives 0 % 5 == 0
    // and is cut, while (1,0) gives 7 % 5 == 2 and stays.
    auto cut = [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 || (x > 40 && x < 90 && y > 30 && y < 70); };
    HRGN region = CreateRectRgn(0, 0, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (!cut(x, y))
                continue;
            HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
            // Each key pixel is still inside the region when it is XORed, so XOR removes it.
            CombineRgn(region, region, pixel, RGN_XOR);
            DeleteObject(pixel);
        }
    // The scan runs one pixel past every edge so that points just outside the rectangle are
    // checked too.
    for (int y = -1; y <= h; ++y)
        for (int x = -1; x <= w; ++x)
        {
            bool inside = x >= 0 && y >= 0 && x < w && y < h && !cut(x, y);
            // ASSERT stops at the first mismatch rather than reporting thousands of them.
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, inside) << x << "," << y;
        }
    // Putting every pixel back gives the rectangle again.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (!cut(x, y))
                continue;
            HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
            // OR puts each removed pixel back; pixels that were never cut are unaffected.
            CombineRgn(region, region, pixel, RGN_OR);
            DeleteObject(pixel);
        }
    HRGN rect = CreateRectRgn(0, 0, w, h);
    EXPECT_TRUE(EqualRgn(region, rect));
    // COPY of a single rectangle reports SIMPLEREGION, confirming the rebuilt region merged back
    // into one rectangle.
    EXPECT_EQ(CombineRgn(region, region, rect, RGN_COPY), SIMPLEREGION);
    DeleteObject(rect);
    DeleteObject(region);
}

TEST(Gdi32Region, WindowRegionShapesAPopup)
{
    // Popup at (200,150), sized 100 by 80; the region below uses window-relative coordinates of
    // the same size.
    HWND h = WindowTest::CreatePopup(200, 150, 100, 80);
    ASSERT_TRUE(h);
    // Lets pending events settle before the window position is read.
    WindowTest::Pump(20);
    RECT before;
    GetWindowRect(h, &before);

    HRGN region = CreateRectRgn(0, 0, 100, 80);
    HRGN hole = CreateRectRgn(40, 30, 60, 50);
    // Cuts a 20 by 20 hole at (40,30)-(60,50) out of the full window rectangle.
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
    ASSERT_TRUE(SetWindowRgn(h, region, TRUE));
    // The window owns the region now.
    EXPECT_FALSE(DeleteObject(region));
    WindowTest::Pump(20);
    EXPECT_TRUE(WindowTest::XShapeCovers(h, 10, 10));
    // (99,79) is the last pixel of the 100 by 80 window, so it must still be covered.
    EXPECT_TRUE(WindowTest::XShapeCovers(h, 99, 79));
    // (50,40) lies in the hole.
    EXPECT_FALSE(WindowTest::XShapeCovers(h, 50, 40));
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies the window's region into the caller's own handle, which the caller then
    // deletes.
    EXPECT_EQ(GetWindowRgn(h, copy), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(copy, 50, 40));
    DeleteObject(copy);

    // Shaping leaves the window where it was.
    RECT after;
    GetWindowRect(h, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    // hh is used because h already holds the window handle.
    int x = 0, y = 0, w = 0, hh = 0;
    ASSERT_TRUE(WindowTest::XGeometry(h, &x, &y, &w, &hh));
    EXPECT_EQ(x, before.left);
    EXPECT_EQ(y, before.top);

    // No region: rectangular again.
    ASSERT_TRUE(SetWindowRgn(h, nullptr, TRUE));
    WindowTest::Pump(20);
    // The former hole is covered again once the region is removed.
    EXPECT_TRUE(WindowTest::XShapeCovers(h, 50, 40));
    DestroyWindow(h);
}
