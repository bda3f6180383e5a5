/*
 * Exercises the skin layer of the player. It starts with helper checks on alpha file names and
 * bitmap regions. It then starts real player sessions from a generated config, drives presses,
 * drags and clicks through window messages, and reads back the hit map, the playback index, the
 * volume and the window position. The rendering tests draw straight to the Direct3D 8 device and
 * sample the render target, comparing colours channel by channel within a tolerance. The last test
 * starts the player from the default assets in the source tree when they are present.
 */
#include "CSkin.h"

#include "AudioFixtures.h"
#include "CButtonCtrl.h"
#include "CHitMap.h"
#include "CPlayerApp.h"
#include "CProperty.h"
#include "CRenderDevice.h"
#include "CSkinFont.h"
#include "CVolumeCtrl.h"
#include "DrawQuad.h"
#include "PlayerFixtures.h"
#include "SkinImagePath.h"
#include "SkinRegion.h"
#include "TestSupport.h"

#include <win32_window.h>

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

using namespace PlayerFixtures;

namespace
{
// Wraps the standard skin, plus a test's extra controls, into a full config with the standard
// tunes. When withWindow is false, the window image element is cut out of the skin text before it
// is wrapped.
std::string Config(const std::string& skinChildren, bool withWindow = true)
{
    std::string skin = CPlayerTree::StandardSkin();
    if (!withWindow)
        skin.replace(skin.find("<window image=\"window.tga\"/>"), strlen("<window image=\"window.tga\"/>"), "");
    return CPlayerTree::Config("", "<skin>" + skin + skinChildren + "</skin>", CPlayerTree::StandardTunes());
}

// Returns the hit map id at a window pixel; the tests expect 0 where no control owns the pixel.
int IdAt(CPlayerApp* app, int x, int y)
{
    return app->GetSkin()->GetHitMap()->GetId(x, y);
}

// Compares only the low three bytes, so the top byte is ignored. For example, 0x3050A0 and
// 0x3352A4 are near with tolerance 6, since the channels differ by 3, 2 and 4.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}
}

TEST(CSkinTest, AlphaImageNames)
{
    // The suffix goes before the last dot of the last path part. A dot in a directory name is
    // passed over, only the final extension of x.tar.jpg moves, and a name with no dot, or an
    // empty one, simply gets _alpha appended.
    struct
    {
        const char* path;
        const char* alpha;
    } cases[] = {{"skins/stdskin/window.jpg", "skins/stdskin/window_alpha.jpg"},
                 {"skins/otherwindow.jpg", "skins/otherwindow_alpha.jpg"},
                 {"a/b.c/d", "a/b.c/d_alpha"},
                 {"x.tar.jpg", "x.tar_alpha.jpg"},
                 {"", "_alpha"}};
    for (const auto& c : cases)
        EXPECT_STREQ(AlphaFileName(c.path), c.alpha) << c.path;
}

TEST(CSkinTest, RegionCutsExactKeyPixelsWithinTheRoundedWidth)
{
    // 101 pixels wide, 3 rows: row 0 has a black pixel at x 5 and a (1, 0, 0) pixel at x 6.
    std::vector<DWORD> pixels(101 * 3, 0xFFFFFFFF);
    pixels[5] = 0xFF000000;
    pixels[6] = 0xFF010000;
    HBITMAP bitmap = CreateBitmap(101, 3, 1, 32, pixels.data());
    ASSERT_NE(bitmap, nullptr);
    // With the key given as 0, 0, 0, only the exactly black pixel is cut; the (1, 0, 0) pixel
    // beside it stays in the region.
    HRGN region = CreateRegionFromBitmap(bitmap, 0, 0, 0);
    ASSERT_NE(region, nullptr);
    RECT box = {};
    GetRgnBox(region, &box);
    // The region ends at 100, not 101, so column 100 is left out, as the PtInRegion check on row 1
    // confirms.
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_FALSE(PtInRegion(region, 5, 0));
    EXPECT_TRUE(PtInRegion(region, 6, 0));
    EXPECT_TRUE(PtInRegion(region, 5, 1));
    EXPECT_FALSE(PtInRegion(region, 100, 1));
    DeleteObject(region);
    DeleteObject(bitmap);
    // A null bitmap gives a null region.
    EXPECT_EQ(CreateRegionFromBitmap(nullptr, 0, 0, 0), nullptr);
}

TEST(CSkinTest, HitMapFollowsTheControlImagesAlpha)
{
    CPlayerSession session;
    // A second button over the right half of the first one owns the shared pixels.
    ASSERT_EQ(session.Start(Config("<buttonctrl action=\"PREV\" pos=\"20,100\" hoover=\"next.tga\"/>"
                                   "<buttonctrl action=\"PLAY\" check=\"next_check.tga\" default=\"1\"/>")),
              0);
    CPlayerApp* app = session.App();
    CSkin* skin = app->GetSkin();
    ASSERT_EQ(skin->GetControlCount(), 4u);
    int next = skin->GetControl(0)->GetId();
    int volume = skin->GetControl(1)->GetId();
    int prev = skin->GetControl(2)->GetId();
    EXPECT_EQ(skin->GetControl(0)->GetWidth(), static_cast<unsigned>(NextW));
    // Pixels with low alpha, such as the 25 at the next button's corner, do not claim the hit map.
    // Where controls overlap, the later one takes each pixel unless its own pixel there is low
    // alpha. Points one step outside the window on either axis read 0.
    struct
    {
        int x, y, id;
    } cases[] = {
        {NextX, NextY, 0},          // alpha 25
        {NextX + 1, NextY, next},   // alpha 255
        {NextX + 9, NextY + 9, next},
        {NextX + 10, NextY, next},  // the second button's alpha-25 column leaves the first's id
        {NextX + 11, NextY, prev},  // later control wins
        {VolumeX, VolumeY, volume},
        {-1, NextY, 0},
        {NextX + 1, -1, 0},
        {Width, 0, 0},
        {0, Height, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdAt(app, c.x, c.y), c.id) << c.x << "," << c.y;
    // Id 0 stands for no control, so searching for it finds nothing.
    EXPECT_EQ(skin->FindControl(0), nullptr);
    EXPECT_EQ(skin->FindControl(prev), skin->GetControl(2));
    // Without a hover image a button has no image and never starts checked.
    EXPECT_EQ(skin->GetControl(3)->GetTexture(1), nullptr);
    EXPECT_FALSE(skin->GetControl(3)->IsChecked());
}

TEST(CSkinTest, ButtonRunsItsActionsOnlyWhenReleasedOverItself)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(Config("", false)), 0);
    CPlayerApp* app = session.App();
    HWND window = session.Window();
    CSkinCtrl* next = app->GetSkin()->GetControl(0);

    // Pressing on the button and releasing away from it, in the middle of the window, must neither
    // advance the playlist nor check the button.
    PushButton(window, NextX + 5, NextY + 5, true);
    RunFrames(app, 2);
    PushButton(window, Width / 2, Height / 2, false);
    RunFrames(app, 2);
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
    EXPECT_FALSE(next->IsChecked());

    Click(app, window, NextX + 5, NextY + 5, 1, -3);
    EXPECT_EQ(app->GetCurrentIndex(), 1u);
    EXPECT_TRUE(next->IsChecked());
    // The pressed control is kept in a global, which must be empty again once the click is over.
    EXPECT_EQ(g_pPressedControl, nullptr);
}

TEST(CSkinTest, VolumeBarFollowsPressAndDrag)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(Config("")), 0);
    CPlayerApp* app = session.App();
    HWND window = session.Window();
    CVolumeCtrl* bar = static_cast<CVolumeCtrl*>(app->GetSkin()->GetControl(1));

    // A press near the top of the bar sets full volume and starts a drag.
    PushButton(window, VolumeX + 5, VolumeY, true);
    RunFrames(app, 1);
    EXPECT_FLOAT_EQ(app->GetVolume(), 1.0f);
    EXPECT_TRUE(bar->IsDragging());
    float last = app->GetVolume();
    for (int y = VolumeY + 5; y < VolumeY + VolumeH; y += 10)
    {
        MovePointer(window, VolumeX + 5, y);
        // The message is sent with lParam 0, so the new volume must come from the pointer position
        // that MovePointer set, not from the message.
        SendMessageA(window, WM_MOUSEMOVE, 0, 0);
        EXPECT_LT(app->GetVolume(), last) << y;
        last = app->GetVolume();
    }
    // The last step of the loop is y = VolumeY + 35, and the volume falls linearly from the top: 1
    // - 35 / VolumeH.
    EXPECT_FLOAT_EQ(last, 1.0f - 35.0f / VolumeH);
    PushButton(window, VolumeX + 5, VolumeY + 35, false);
    RunFrames(app, 1);
    // After the release the bar stops dragging, so a later move near its top leaves the volume
    // where it was.
    EXPECT_FALSE(bar->IsDragging());
    MovePointer(window, VolumeX + 5, VolumeY + 2);
    SendMessageA(window, WM_MOUSEMOVE, 0, 0);
    EXPECT_FLOAT_EQ(app->GetVolume(), last);
}

TEST(CSkinTest, PressOutsideTheControlsDragsTheWindow)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(Config("")), 0);
    CPlayerApp* app = session.App();
    HWND window = session.Window();
    RunFrames(app, 2);
    RECT before = {};
    GetWindowRect(window, &before);
    // The press lands away from every control, so moving the pointer by 15, 10 moves the window by
    // the same amount and no action runs.
    Click(app, window, Width / 2, Height / 2, 15, 10, true);
    RECT after = {};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left - before.left, 15);
    EXPECT_EQ(after.top - before.top, 10);
    EXPECT_EQ(app->GetCurrentIndex(), 0u);
    EXPECT_EQ(g_pPressedControl, nullptr);
}

TEST(CSkinTest, QuadsKeepTheDeviceStateAndDrawTheirColour)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(Config(""), false), 0);
    IDirect3DDevice8* device = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
    // Non-default states are set first, so a draw that reset them to defaults instead of restoring
    // them would be caught by the comparison below.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    const D3DRENDERSTATETYPE states[] = {D3DRS_ZENABLE, D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,
                                         D3DRS_DESTBLEND, D3DRS_LIGHTING};
    DWORD before[6], after[6];
    for (int i = 0; i < 6; ++i)
        device->GetRenderState(states[i], &before[i]);
    DWORD addressBefore = 0, addressAfter = 0;
    device->GetTextureStageState(0, D3DTSS_ADDRESSU, &addressBefore);

    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // An opaque green quad comes first, then a red quad at alpha 0x80 over the black clear, which
    // should blend to about 0x800000; the gap at x 35 stays black.
    DrawQuad(nullptr, 10, 10, 30, 20, 0, 0, 1, 1, BLEND_NONE, 0xFF00FF00);
    DrawQuad(nullptr, 40, 10, 60, 20, 0, 0, 1, 1, BLEND_ALPHA, 0x80FF0000);
    for (int i = 0; i < 6; ++i)
    {
        device->GetRenderState(states[i], &after[i]);
        EXPECT_EQ(after[i], before[i]) << "render state " << states[i];
    }
    device->GetTextureStageState(0, D3DTSS_ADDRESSU, &addressAfter);
    EXPECT_EQ(addressAfter, addressBefore);
    EXPECT_TRUE(Near(TargetPixel(20, 15), 0x00FF00, 2)) << std::hex << TargetPixel(20, 15);
    EXPECT_TRUE(Near(TargetPixel(50, 15), 0x800000, 3)) << std::hex << TargetPixel(50, 15);
    EXPECT_TRUE(Near(TargetPixel(35, 15), 0x000000, 2));

    // "AB": glyph boxes 8 wide with one pixel of spacing; B starts at x + 9.
    CSkinFont* font = session.App()->GetSkin()->GetFont();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    font->DrawString("AB", 20.0f, 40.0f, 0xFFFFFFFF);
    // x 24 lies inside A (20 to 27), x 28 is the spacing pixel, x 30 lies inside B (29 to 36), and
    // x 38 lies past B.
    EXPECT_TRUE(Near(TargetPixel(24, 48), 0xFFFFFF, 8));
    EXPECT_TRUE(Near(TargetPixel(28, 48), 0x000000, 8));
    EXPECT_TRUE(Near(TargetPixel(30, 48), 0xFFFFFF, 8));
    EXPECT_TRUE(Near(TargetPixel(38, 48), 0x000000, 8));
}

TEST(CSkinTest, FrameShowsTheSkinAndSongInformation)
{
    CPlayerSession session;
    ASSERT_EQ(session.Start(Config("")), 0);
    CPlayerApp* app = session.App();
    // Past the album cover, with the pointer away from the controls.
    MovePointer(session.Window(), Width / 2, 4);
    for (int i = 0; i < 5; ++i)
        app->GetCoverTimeline().Update(10.0f, 0.0f);
    app->RenderFrame();

    Quendral::Kernal::CString texts[4];
    app->GetSongInfoTexts(texts);
    EXPECT_STREQ(texts[0], "Title: First, tone");
    EXPECT_STREQ(texts[2], "Length: 59:00");
    EXPECT_STREQ(texts[3], "Song: 1 / 3");

    std::string shot = std::string(QUENDRAL_BINARY_DIR) + "/MusicDisk-screenshot.jpg";
    // Any old screenshot is removed first, so the stat below shows that a new file was written.
    remove(shot.c_str());
    ASSERT_EQ(app->Screenshot(shot.c_str(), 90), 0);
    struct stat info = {};
    EXPECT_EQ(stat(shot.c_str(), &info), 0);

    // Draw once more without presenting to read the target: frame, text and idle button.
    IDirect3DDevice8* device = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    app->GetSkin()->GetFont()->DrawString(texts[0], SongInfoX, SongInfoY, 0xFFFFFFFF);
    app->GetSkin()->Draw(Width / 2, 4);
    // The frame image's colour at the left border, allowing 6 per channel.
    EXPECT_TRUE(Near(TargetPixel(2, Height / 2), 0x3050A0, 6)) << std::hex << TargetPixel(2, Height / 2);
    // "T" of "Title" covers its box.
    EXPECT_GT(TargetPixel(SongInfoX + 4, SongInfoY + 8) & 0xFF, 0xC0u);
    // The next button is not hovered or checked: the see-through middle shows.
    EXPECT_LT((TargetPixel(NextX + 5, NextY + 5) >> 8) & 0xFF, 0x40u);
    // Drawing with the pointer over the button switches it to its hover look, which lights the
    // green channel at the same pixel.
    app->GetSkin()->Draw(NextX + 5, NextY + 5);
    EXPECT_GT((TargetPixel(NextX + 5, NextY + 5) >> 8) & 0xFF, 0xC0u);

    // At a quarter of the volume the bar shows its lowest quarter.
    app->SetVolume(0.25f);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    app->GetSkin()->Draw(Width / 2, 4);
    // The red channel is lit 5 pixels above the bottom of the bar and dark just above the lowest
    // quarter.
    EXPECT_GT((TargetPixel(VolumeX + 5, VolumeY + VolumeH - 5) >> 16) & 0xFF, 0xC0u);
    EXPECT_LT((TargetPixel(VolumeX + 5, VolumeY + VolumeH * 3 / 4 - 5) >> 16) & 0xFF, 0x40u);
}

TEST(CSkinTest, DefaultAssetsStartThePlayer)
{
    std::string assets = TestSupport::SourceDir() + "/assets";
    struct stat info = {};
    // Without the default assets the test is skipped rather than failed.
    if (stat((assets + "/config.xml").c_str(), &info) != 0)
        GTEST_SKIP() << "no default assets";
    // The disk audio driver writes into the test's folder, not into the assets.
    AudioFixtures::UseDiskOutput();
    char cwd[4096] = {};
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The player is started from inside the assets folder, where config.xml was found.
    ASSERT_EQ(chdir(assets.c_str()), 0);
    CPlayerApp* app = new CPlayerApp;
    long created = app->Create();
    if (created == 0)
    {
        app->StartPlaying();
        RunFrames(app, 50);
        RECT client = {};
        GetClientRect(app->GetWindowHandle(), &client);
        // The client area must match the configured width and height.
        EXPECT_EQ(client.right, app->Property("width")->AsInt(0));
        EXPECT_EQ(client.bottom, app->Property("height")->AsInt(0));
        EXPECT_GT(app->GetPlaylist().GetCount(), 0u);
        std::string shot = std::string(QUENDRAL_BINARY_DIR) + "/MusicDisk-default-assets.jpg";
        EXPECT_EQ(app->Screenshot(shot.c_str(), 90), 0);
    }
    // The app is released and the old directory restored before the result of Create is checked,
    // so a failed start still leaves later tests in their own directory.
    app->Release();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(created, 0);
}
