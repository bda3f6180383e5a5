/*
 * Tests the cursor calls together with the device cursor from win32_window.h. It creates a cursor
 * from ARGB pixels and installs it as the device cursor. It then checks, case by case, whether SDL
 * reports the cursor shown for each combination of window cursor, ShowCursor count and
 * device-cursor switch.
 */
#include <windows.h>
#include "win32_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

TEST(User32Cursor, DeviceCursorShowsWhateverTheWindowCursorSays)
{
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_TRUE(arrow);
    // Loading the same system cursor again gives the same handle.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), IDC_ARROW), nullptr); // no cursor resources
    std::vector<DWORD> pixels(32 * 32, 0xFFFF0000u);
    HCURSOR skin = Win32Cursor_CreateFromARGB(pixels.data(), 32, 32, 32 * 4, 0, 0);
    ASSERT_TRUE(skin);
    // A pitch of 16 bytes is shorter than one 32-pixel row of 128 bytes, so creation is refused.
    EXPECT_EQ(Win32Cursor_CreateFromARGB(pixels.data(), 32, 32, 16, 0, 0), nullptr);

    struct Case
    {
        HCURSOR windowCursor;
        // The display count drops once per call; the same number of ShowCursor(TRUE) calls
        // restores it after each case.
        int showChanges; // ShowCursor(FALSE) calls
        bool device;
        bool visible;
    };
    const Case cases[] = {
        {arrow, 0, false, true},
        {nullptr, 0, false, false}, // SetCursor(NULL) hides
        {arrow, 1, false, false},   // display count below 0
        {nullptr, 0, true, true},   // the device's cursor stays visible
        {arrow, 1, true, true},
    };
    Win32Cursor_SetDeviceCursor(skin);
    for (const Case& c : cases)
    {
        SetCursor(c.windowCursor);
        for (int i = 0; i < c.showChanges; ++i)
            ShowCursor(FALSE);
        Win32Cursor_ShowDeviceCursor(c.device ? TRUE : FALSE);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), c.visible ? SDL_ENABLE : SDL_DISABLE)
            << c.showChanges << " " << c.device;
        // The window cursor is kept whatever SDL shows.
        EXPECT_EQ(GetCursor(), c.windowCursor);
        for (int i = 0; i < c.showChanges; ++i)
            ShowCursor(TRUE);
    }
    EXPECT_TRUE(Win32Cursor_ShowDeviceCursor(FALSE));
    Win32Cursor_SetDeviceCursor(nullptr);
    EXPECT_TRUE(DestroyCursor(skin));
    EXPECT_FALSE(DestroyCursor(skin));
    // Destroying a shared system cursor reports success, and the handle stays usable afterwards.
    EXPECT_TRUE(DestroyCursor(arrow)); // shared: stays usable
    EXPECT_EQ(SetCursor(arrow), arrow);
    EXPECT_EQ(GetCursor(), arrow);
}
