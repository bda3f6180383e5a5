/*
 * Tests the camera node against a 16 by 16 render device: its defaults and the projection Enable
 * sets, the view with and without a target, lens values driven by envelopes, and Enable when no
 * device is open. The fixture opens the device before each test, then releases the camera and
 * closes the device afterwards. Transform reads a matrix back from the Direct3D device, and
 * ExpectMatrix compares all 16 floats within 1e-4.
 */
#include "CCamera.h"

#include "CHelper.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"

#include <gtest/gtest.h>

#include <cmath>

using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CVector;
using namespace Quendral::Sylvarin;

namespace
{
class CCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CRenderMode mode;
        mode.width = 16;
        mode.height = 16;
        // If the device fails to open, the ASSERT returns before m_Camera is created, which is why
        // TearDown checks it for null.
        ASSERT_EQ(m_Device.Open(&mode, "camera", nullptr), 0);
        m_Camera = new CCamera;
    }
    void TearDown() override
    {
        if (m_Camera)
            m_Camera->Release();
        m_Device.Close();
    }
    CMatrix Transform(D3DTRANSFORMSTATETYPE state)
    {
        // The matrix starts as identity, so it holds a defined value if GetTransform writes
        // nothing.
        CMatrix m;
        m.Identity();
        CRenderDevice::GetDirect3DDevice()->GetTransform(state, reinterpret_cast<D3DMATRIX*>(&m));
        return m;
    }
    void ExpectMatrix(const CMatrix& actual, const CMatrix& expected)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(((const float*)actual)[i], ((const float*)expected)[i], 1e-4f) << "element " << i;
    }

    CRenderDevice m_Device;
    CCamera* m_Camera = nullptr;
};

TEST_F(CCameraTest, DefaultsGiveSixtyDegreeLeftHandedProjectionAndIdentityView)
{
    EXPECT_EQ(m_Camera->GetNodeType(), NodeTypeCamera);
    EXPECT_EQ(float(*m_Camera->FieldOfView()), 1.0471976f);
    EXPECT_EQ(float(*m_Camera->AspectRatio()), 1.333333f);
    EXPECT_EQ(float(*m_Camera->ClipNear()), 0.01f);
    EXPECT_EQ(float(*m_Camera->ClipFar()), 1000.0f);
    m_Camera->Enable();
    // The expected left-handed perspective uses yScale = cot(fov/2), about 1.732 at 60 degrees,
    // and xScale = yScale / aspect. With q = far / (far - near), the z row maps near 0.01 to depth
    // 0 and far 1000 to depth 1.
    const float yScale = 1.0f / std::tan(1.0471976f / 2);
    const float q = 1000.0f / (1000.0f - 0.01f);
    CMatrix projection(yScale / 1.333333f, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -0.01f * q, 0);
    ExpectMatrix(Transform(D3DTS_PROJECTION), projection);
    EXPECT_TRUE(Transform(D3DTS_VIEW).IsIdentity());
}

TEST_F(CCameraTest, ViewIsInverseOfWorldOrTheLookAtItself)
{
    m_Camera->Position()->m_Value = CVector(1, 2, 3);
    CMatrix identity;
    identity.Identity();
    m_Camera->UpdateTransformationMatrix(&identity);
    m_Camera->Enable();
    CVector eye(1, 2, 3), placed;
    CMatrix view = Transform(D3DTS_VIEW);
    // With no target, the view takes the camera's own position to the origin, so the transformed
    // eye has length 0.
    placed.TransformCoord(&eye, &view);
    EXPECT_NEAR(placed.Length(), 0, 1e-5f);

    CHelper* target = new CHelper;
    target->Position()->m_Value = CVector(1, 2, 10);
    // The target sits 7 units ahead along z. After SetTarget, the view must equal the camera's
    // transformation matrix and place the target at z = 7.
    m_Camera->SetTarget(target);
    target->Release();
    m_Camera->UpdateTransformationMatrix(&identity);
    m_Camera->Enable();
    ExpectMatrix(Transform(D3DTS_VIEW), *m_Camera->GetTransformationMatrix());
    CVector at(1, 2, 10);
    view = Transform(D3DTS_VIEW);
    placed.TransformCoord(&at, &view);
    EXPECT_NEAR(placed.z, 7, 1e-4f);
}

TEST_F(CCameraTest, EvalAnimatesLensAfterTheNodeAndEnableUsesCurrentValues)
{
    CEnvelope* ramp = new CEnvelope;
    // A linear ramp runs from 1 at t = 0 to 2 at t = 1. It drives the field of view, the far clip
    // and position x, so Eval at 0.5 gives 1.5 for each.
    for (float t : {0.0f, 1.0f})
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(t);
        key->SetValue(1 + t);
        key->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        ramp->AddKey(key);
    }
    m_Camera->FieldOfView()->SetEnvelope(ramp);
    m_Camera->ClipFar()->SetEnvelope(ramp);
    m_Camera->Position()->SetEnvelope(0, ramp);
    ramp->Release();
    m_Camera->Eval(0.5f, 0);
    EXPECT_FLOAT_EQ(*m_Camera->FieldOfView(), 1.5f);
    EXPECT_FLOAT_EQ(*m_Camera->ClipFar(), 1.5f);
    EXPECT_FLOAT_EQ(m_Camera->Position()->m_Value.x, 1.5f);
    // The aspect ratio is set after Eval, and the projection still uses 2, so Enable reads current
    // values: _22 = cot(0.75), _11 is half of that, and _33 = 1.5 / (1.5 - 0.01).
    m_Camera->AspectRatio()->m_Value = 2;
    m_Camera->Enable();
    CMatrix projection = Transform(D3DTS_PROJECTION);
    EXPECT_NEAR(projection._22, 1.0f / std::tan(0.75f), 1e-5f);
    EXPECT_NEAR(projection._11, 0.5f / std::tan(0.75f), 1e-5f);
    EXPECT_NEAR(projection._33, 1.5f / (1.5f - 0.01f), 1e-5f);
}

TEST(CCameraNoDevice, EnableWithoutACurrentDeviceDoesNothing)
{
    // This test runs outside the fixture, so no device is current, and Enable must return without
    // touching Direct3D.
    ASSERT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
    CCamera* camera = new CCamera;
    camera->Enable();
    camera->Release();
}
}
