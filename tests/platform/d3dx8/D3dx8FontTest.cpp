// The D3DX font: measured and drawn text, alignment, word breaks and the device state around it.
#include "../d3d8/D3D8TestDevice.h"

#include <d3dx8.h>

namespace
{
class D3dx8Font : public D3D8TestDevice
{
protected:
    void SetUp() override
    {
        D3D8TestDevice::SetUp();
        LOGFONTA font = {};
        // A negative lfHeight asks for a 14-pixel character height; the 14 to 24 line heights
        // checked below rest on it.
        font.lfHeight = -14;
        font.lfWeight = 400;
        strcpy(font.lfFaceName, "DejaVu Sans");
        ASSERT_EQ(D3DXCreateFontIndirect(m_Device, &font, &m_Font), D3D_OK);
    }

    void TearDown() override
    {
        if (m_Font)
        {
            // The font is released before the base TearDown, which expects the device's count to
            // reach zero.
            EXPECT_EQ(m_Font->Release(), 0u);
        }
        D3D8TestDevice::TearDown();
    }

    // Lit pixels in columns [x1, x2) and rows [y1, y2).
    int Lit(int x1, int y1, int x2, int y2)
    {
        int count = 0;
        for (int y = y1; y < y2; ++y)
        {
            for (int x = x1; x < x2; ++x)
            {
                // The packed RGB is compared as one number, so red weighs most: 0x410000 counts as
                // lit while 0x404040 does not.
                count += (Pixel(x, y) & 0xffffff) > 0x404040 ? 1 : 0;
            }
        }
        return count;
    }

    ID3DXFont* m_Font = nullptr;
};

TEST_F(D3dx8Font, MeasuresLinesAndWordBreaks)
{
    // DT_CALCRECT only measures: the return value is the text height, and the rectangle grows to
    // fit, which the later checks compare.
    RECT one = {0, 0, 1000, 0};
    int line = m_Font->DrawTextA("Hi", -1, &one, DT_CALCRECT, 0xffffffff);
    EXPECT_GE(line, 14);
    EXPECT_LE(line, 24);
    EXPECT_GT(one.right, 8);
    EXPECT_EQ(one.bottom - one.top, line);
    RECT narrow = {0, 0, 30, 0};
    // A 30-pixel width forces each of the three words onto its own line.
    EXPECT_EQ(m_Font->DrawTextA("abc def ghi", -1, &narrow, DT_CALCRECT | DT_WORDBREAK, 0xffffffff), 3 * line);
    RECT lines = {0, 0, 1000, 0};
    EXPECT_EQ(m_Font->DrawTextA("a\nb", -1, &lines, DT_CALCRECT, 0xffffffff), 2 * line);
    EXPECT_EQ(m_Font->DrawTextA("a\nb", -1, &lines, DT_CALCRECT | DT_SINGLELINE, 0xffffffff), line);
    // A count of 1 measures only the "a", which is narrower than "Hi"; lines.right keeps this last
    // measurement.
    EXPECT_EQ(m_Font->DrawTextA("abc", 1, &lines, DT_CALCRECT, 0xffffffff), line);
    EXPECT_LT(lines.right, one.right);
}

TEST_F(D3dx8Font, DrawsInsideTheRectangleWithItsAlignmentAndColour)
{
    struct Case
    {
        DWORD format;
        bool left, right;
    } cases[] = {{DT_LEFT, true, false}, {DT_RIGHT, false, true}};
    for (const Case& c : cases)
    {
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        RECT rect = {0, 0, 32, 32};
        // Columns 0 to 11 and 20 to 31 tell a left-aligned glyph from a right-aligned one in the
        // 32-pixel target.
        EXPECT_GT(m_Font->DrawTextA("I", -1, &rect, c.format, 0xffffffff), 0);
        EXPECT_EQ(Lit(0, 0, 12, 32) > 0, c.left) << c.format;
        EXPECT_EQ(Lit(20, 0, 32, 32) > 0, c.right) << c.format;
    }
    // The colour reaches the glyphs; nothing is drawn below the line.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    RECT rect = {0, 0, 32, 32};
    m_Font->DrawTextA("W", -1, &rect, DT_LEFT, 0xffff0000);
    bool red = false;
    // An exact 0xffff0000 needs one fully covered glyph pixel; the search stops at the first one
    // found.
    for (int y = 0; y < 20 && !red; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            red = red || Pixel(x, y) == 0xffff0000u;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_EQ(Lit(0, 24, 32, 32), 0);
}

TEST_F(D3dx8Font, DeviceStateIsKeptAroundDrawingAndBeginEndPair)
{
    m_Device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_Device->SetVertexShader(D3DFVF_XYZ);
    RECT rect = {0, 0, 32, 32};
    EXPECT_EQ(m_Font->Begin(), D3D_OK);
    // Begin does not nest, and End needs a matching Begin.
    EXPECT_EQ(m_Font->Begin(), D3DERR_INVALIDCALL);
    m_Font->DrawTextA("A", -1, &rect, DT_LEFT, 0xffffffff);
    EXPECT_EQ(m_Font->End(), D3D_OK);
    EXPECT_EQ(m_Font->End(), D3DERR_INVALIDCALL);
    // Drawing outside Begin and End must also leave the state checked below unchanged.
    m_Font->DrawTextA("B", -1, &rect, DT_LEFT, 0xffffffff);
    DWORD value = 0;
    m_Device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, (DWORD)TRUE);
    m_Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, (DWORD)FALSE);
    m_Device->GetVertexShader(&value);
    EXPECT_EQ(value, (DWORD)D3DFVF_XYZ);
    // The output is preset to a non-null value, so an untouched output cannot pass as stage 0
    // being left empty.
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    m_Device->GetTexture(0, &texture);
    EXPECT_EQ(texture, nullptr);
    LOGFONTA back;
    m_Font->GetLogFont(&back);
    EXPECT_EQ(back.lfHeight, -14);
}
} // namespace
