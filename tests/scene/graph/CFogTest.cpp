/*
 * Tests that enabling fog writes linear, range-based vertex fog with its colour and its start and
 * end distances to the device. It also checks that table mode and density are left as they were.
 */
#include "CFog.h"

#include "SceneTestDevice.h"

using Quendral::Kernal::CColor;
using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Sylvarin::CFog;

namespace
{
using CFogTest = SceneTestDevice;
}

TEST_F(CFogTest, NewFogSetsLinearRangeFogInOpaqueBlackAndLeavesTableModeAndDensity)
{
    // Table mode and density are preset, and the fog's own density is set to 5, so the checks show
    // Enable writes neither.
    m_D3D->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    m_D3D->SetRenderState(D3DRS_FOGDENSITY, FloatBits(0.75f));
    CFog* fog = new CFog;
    fog->Density()->m_Value = 5.0f;
    fog->Eval(0, 0);
    fog->Enable();
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(RenderState(D3DRS_RANGEFOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF000000u);
    // These defaults are expected: start 0.01, end 128 and opaque black colour.
    EXPECT_EQ(RenderState(D3DRS_FOGSTART), FloatBits(0.01f));
    EXPECT_EQ(RenderState(D3DRS_FOGEND), FloatBits(128.0f));
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_FOGTABLEMODE), static_cast<DWORD>(D3DFOG_EXP));
    EXPECT_EQ(RenderState(D3DRS_FOGDENSITY), FloatBits(0.75f));
    fog->Release();
}

TEST_F(CFogTest, EvaluatedDistancesAndScaledColourReachTheDevice)
{
    CFog* fog = new CFog;
    CEnvelope* ramp = new CEnvelope;
    // The far distance ramps linearly from 100 to 300 over t from 0 to 1, so Eval at 0.5 gives
    // 200.
    for (int i = 0; i < 2; ++i)
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(static_cast<float>(i));
        key->SetValue(i ? 300.0f : 100.0f);
        key->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        ramp->AddKey(key);
    }
    fog->FarDistance()->SetEnvelope(ramp);
    ramp->Release();
    fog->NearDistance()->m_Value = 4.0f;
    fog->Color()->m_Value = CColor(1.0f, 0.5f, 0.0f, 1.0f);
    fog->Intensity()->m_Value = 0.5f;
    fog->Eval(0.5f, 0);
    fog->Enable();
    // Colour (1, 0.5, 0, 1) is scaled by intensity 0.5 on every channel, alpha included, giving
    // 0x80, 0x80, 0x40, 0x00.
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0x80804000u);
    EXPECT_EQ(RenderState(D3DRS_FOGSTART), FloatBits(4.0f));
    EXPECT_EQ(RenderState(D3DRS_FOGEND), FloatBits(200.0f));
    fog->Release();
}
