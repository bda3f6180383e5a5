/*
 * Tests CTextureState, which gathers texture stage states with Set and Unset and sends them with
 * Enable(stage). Its copy keeps the states after the original is cleared. Enable issues one
 * SetTextureStageState per stored state for the given stage, in ascending state order.
 */
#include "CTextureState.h"
#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CTextureState;

TEST(CTextureState, EnableSetsTheGivenStageInAscendingOrder)
{
    FakeDirect3DDevice fake;
    CFakeRenderDevice device;
    device.Attach(&fake);

    CTextureState states;
    states.Set(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.Set(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states.Set(D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    states.Set(D3DTSS_MAGFILTER, D3DTEXF_POINT);
    states.Unset(D3DTSS_MAGFILTER);
    // MINFILTER was never set, so this Unset changes nothing; MAGFILTER is really removed.
    states.Unset(D3DTSS_MINFILTER);
    CTextureState copy(states);
    states.Clear();
    // The cleared original sends nothing, so every recorded call comes from the copy on stage 3.
    states.Enable(1);
    copy.Enable(3);

    std::vector<FakeCall> calls = fake.Calls("SetTextureStageState");
    ASSERT_EQ(calls.size(), 3u);
    // The order is ascending by state value, not by insertion order, which is why COLOROP precedes
    // ALPHAOP.
    DWORD expected[3][2] = {{D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                            {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                            {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}};
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].a, 3u);
        EXPECT_EQ(calls[i].b, expected[i][0]);
        EXPECT_EQ(calls[i].c, expected[i][1]);
    }
    device.Close();
}
