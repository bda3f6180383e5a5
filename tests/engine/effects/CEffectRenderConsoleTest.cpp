#include "CEffectRender.h"

#include "CColor.h"
#include "CXmlDocument.h"
#include "EffectTestSupport.h"
#include "TestSupport.h"

#include <d3dx8.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

using namespace Quendral::Kernal;

namespace
{
// A runtime opened on its own window with the Arial console font. The console line is
// checked against the font's own drawing of the text it must show, in the same rectangle.
class Console : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char buffer[PATH_MAX];
        saved = getcwd(buffer, sizeof(buffer)) ? buffer : "";
        render = new CEffectRender;
        render->SetBaseDir(TestSupport::TempDir().c_str());
        CXmlDocument* script = EffectTest::ParseScript(
            "<q><Settings><Property name='consolefont' value='Arial'/><Property name='sound' value='0'/>"
            "</Settings></q>");
        ASSERT_NE(script, nullptr);
        long opened = render->Open(script, nullptr);
        script->Release();
        ASSERT_EQ(opened, 0);
        ASSERT_NE(render->GetFont(), nullptr);
    }
    void TearDown() override
    {
        render->Shutdown();
        render->Release();
        ASSERT_EQ(chdir(saved.c_str()), 0);
    }

    // The render target after clearing it to black and drawing inside one scene.
    std::vector<DWORD> Frame(const std::function<void()>& draw)
    {
        IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
        std::vector<DWORD> pixels;
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
        device->BeginScene();
        draw();
        device->EndScene();
        IDirect3DSurface8* target = nullptr;
        if (device->GetRenderTarget(&target) != D3D_OK || !target)
            return pixels;
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        D3DLOCKED_RECT locked;
        if (target->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK)
        {
            for (UINT y = 0; y < desc.Height; ++y)
            {
                const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
                for (UINT x = 0; x < desc.Width; ++x)
                    pixels.push_back(row[x] & 0xFFFFFF);
            }
            target->UnlockRect();
        }
        target->Release();
        return pixels;
    }
    // The font drawing text from a hundredth of the display size in, as the console does.
    std::vector<DWORD> Expected(const std::string& text, D3DCOLOR color)
    {
        return Frame([&]() {
            const D3DDISPLAYMODE* mode = render->GetDisplayMode();
            RECT rect = {static_cast<LONG>(mode->Width * 0.01f), static_cast<LONG>(mode->Height * 0.01f),
                         static_cast<LONG>(mode->Width), static_cast<LONG>(mode->Height)};
            ID3DXFont* font = render->GetFont();
            font->Begin();
            font->DrawTextA(text.c_str(), static_cast<INT>(text.size()), &rect, DT_WORDBREAK, color);
            font->End();
        });
    }
    static int Lit(const std::vector<DWORD>& pixels)
    {
        int lit = 0;
        for (DWORD p : pixels)
            lit += p > 0x404040 ? 1 : 0;
        return lit;
    }

    std::string saved;
    CEffectRender* render = nullptr;
};
}

TEST_F(Console, LineShowsTimeDeltaAndRateWithSixDecimals)
{
    render->StartTimer();
    usleep(20000);
    render->Update();
    // The rate appears once a whole second has been summed.
    ASSERT_LT(render->GetDelta(), 1.0f);
    ASSERT_GT(render->GetDelta(), 0.0f);
    render->SetTime(2.5f);
    char text[128];
    snprintf(text, sizeof(text), "TIME: 2.500000, DELTA: %f, FPS: 0.000000", static_cast<double>(render->GetDelta()));

    std::vector<DWORD> shown = Frame([&]() { render->Render(); });
    ASSERT_GT(Lit(shown), 0);
    EXPECT_TRUE(shown == Expected(text, 0xFFFFFFFFu)) << text;
    // The comparison tells texts apart that differ in one digit.
    text[13] = '6';
    EXPECT_FALSE(shown == Expected(text, 0xFFFFFFFFu)) << text;
}

TEST_F(Console, PrintFormatsItsArgumentsAndCutsTheTextAt1023Characters)
{
    // One long word up to the cut, then a line that lies past it.
    const std::string head(1021, '.');
    const std::string full = head + "x\nTAIL";
    ASSERT_EQ(full.size(), 1027u);
    const std::string cut = full.substr(0, 1023);
    CColor orange(1.0f, 0.5f, 0.25f, 1.0f);

    std::vector<DWORD> printed = Frame([&]() { render->Print(0.01f, 0.01f, &orange, "%s%c\n%s", head.c_str(), 'x', "TAIL"); });
    ASSERT_GT(Lit(printed), 0);
    // 0.5 and 0.25 round to the bytes 0x80 and 0x40.
    EXPECT_TRUE(printed == Expected(cut, 0xFFFF8040u));
    ASSERT_FALSE(Expected(cut, 0xFFFF8040u) == Expected(full, 0xFFFF8040u)) << "the tail must show when drawn";

    // Short text is drawn whole.
    std::vector<DWORD> shortText = Frame([&]() { render->Print(0.01f, 0.01f, &orange, "%d:%s", 42, "TAIL"); });
    EXPECT_TRUE(shortText == Expected("42:TAIL", 0xFFFF8040u));
}
