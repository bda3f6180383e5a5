/*
 * Tests CRenderState, which keeps render states as a map from state to value and sends them to the
 * device on Enable. The fixture attaches a fake Direct3D device in SetUp and closes it in
 * TearDown, so every SetRenderState issued by Enable is recorded. Sent then reads those calls back
 * in order. The tests check five things: calls come out in ascending state order, a later Set
 * replaces an earlier one, Get of an absent state stores zero, Unset drops only present states,
 * and copies are independent.
 */
#include "CRenderState.h"
#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CRenderState;

namespace
{
// The (state, value) pairs of the SetRenderState calls, in call order.
std::vector<std::pair<DWORD, DWORD>> Sent(const FakeDirect3DDevice& device)
{
    std::vector<std::pair<DWORD, DWORD>> sent;
    // Field b of a recorded call holds the state and field c holds the value, so each pair mirrors
    // one SetRenderState argument list.
    for (const FakeCall& call : device.Calls("SetRenderState"))
        sent.push_back({call.b, call.c});
    return sent;
}

class CRenderStateTest : public testing::Test
{
protected:
    void SetUp() override { m_Device.Attach(&m_Fake); }
    void TearDown() override { m_Device.Close(); }

    FakeDirect3DDevice m_Fake;
    CFakeRenderDevice m_Device;
};
}

TEST_F(CRenderStateTest, EnableSetsStoredStatesInAscendingOrder)
{
    CRenderState states;
    states.Set(D3DRS_ALPHABLENDENABLE, TRUE);
    states.Set(D3DRS_ZENABLE, D3DZB_FALSE);
    states.Set(D3DRS_CULLMODE, D3DCULL_CW);
    // The second Set replaces the first, so only D3DCULL_NONE is sent for culling.
    states.Set(D3DRS_CULLMODE, D3DCULL_NONE);
    states.Enable();
    // The order follows the numeric state values, not the order of the Set calls, which is why
    // ZENABLE comes first.
    std::vector<std::pair<DWORD, DWORD>> expected = {
        {D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ALPHABLENDENABLE, TRUE}};
    EXPECT_EQ(Sent(m_Fake), expected);
    // These pin the enum values that make the expected order ascending: 7 comes before CULLMODE,
    // and 27 comes after it.
    EXPECT_EQ(D3DRS_ZENABLE, 7);
    EXPECT_EQ(D3DRS_ALPHABLENDENABLE, 27);
}

TEST_F(CRenderStateTest, EmptyMapMakesNoCall)
{
    CRenderState states;
    // Enable on an empty map must not touch the device. Clear must leave the map empty as well.
    states.Enable();
    states.Set(D3DRS_LIGHTING, TRUE);
    states.Clear();
    states.Enable();
    // An empty call log means no device call of any kind was made.
    EXPECT_TRUE(m_Fake.m_Calls.empty());
}

TEST_F(CRenderStateTest, GetOfAbsentStateStoresZero)
{
    CRenderState states;
    // Get of an absent state returns 0 but also inserts it. This is why FOGENABLE is sent with 0
    // below.
    EXPECT_EQ(states.Get(D3DRS_FOGENABLE), 0u);
    states.Set(D3DRS_FOGCOLOR, 0xFF00FF00u);
    EXPECT_EQ(states.Get(D3DRS_FOGCOLOR), 0xFF00FF00u);
    states.Enable();
    std::vector<std::pair<DWORD, DWORD>> expected = {{D3DRS_FOGENABLE, 0}, {D3DRS_FOGCOLOR, 0xFF00FF00u}};
    EXPECT_EQ(Sent(m_Fake), expected);
}

TEST_F(CRenderStateTest, UnsetRemovesOnlyPresentStates)
{
    CRenderState states;
    states.Set(D3DRS_ZWRITEENABLE, FALSE);
    states.Set(D3DRS_LIGHTING, FALSE);
    // SRCBLEND was never set, so this Unset is a no-op rather than an error.
    states.Unset(D3DRS_SRCBLEND);
    states.Unset(D3DRS_LIGHTING);
    states.Enable();
    std::vector<std::pair<DWORD, DWORD>> expected = {{D3DRS_ZWRITEENABLE, FALSE}};
    EXPECT_EQ(Sent(m_Fake), expected);
}

TEST_F(CRenderStateTest, CopiesAreDeep)
{
    CRenderState original;
    original.Set(D3DRS_SRCBLEND, D3DBLEND_ONE);
    CRenderState copied(original);
    CRenderState assigned;
    assigned.Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Assignment discards the destination's own DESTBLEND entry instead of merging with it.
    assigned = original;
    original.Set(D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA);
    original.Set(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);

    copied.Enable();
    assigned.Enable();
    // Each copy sends only SRCBLEND ONE. Changes made to the original after copying reach neither
    // copy.
    std::vector<std::pair<DWORD, DWORD>> expected = {{D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}};
    EXPECT_EQ(Sent(m_Fake), expected);
}
