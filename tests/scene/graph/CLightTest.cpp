/*
 * Exercises the scene-graph light against a device fixture. Each test sets up or adjusts a light,
 * then either enables it at index 0 and reads back the D3DLIGHT8 record, or renders it and
 * inspects recording children and flares. The fixture creates one light per test and releases it
 * afterwards, so tests that attach a flare, target or child detach and release their own
 * references themselves. Helper functions compare colours and vectors, and build two-key linear
 * envelopes. The caller must release the envelope after handing it to a parameter.
 */
#include "CLight.h"

#include "CFlare.h"
#include "CHelper.h"
#include "CMaterial.h"
#include "SceneTestDevice.h"
#include "engine/device/DeviceTestSupport.h"

#include <cfloat>
#include <cmath>
#include <vector>

using Quendral::Kernal::CColor;
using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using namespace Quendral::Sylvarin;

namespace
{
// Each test gets a fresh light on top of the device fixture. It is created after the base SetUp
// and released before the base TearDown, so it exists only while the fixture's device does.
class CLightTest : public SceneTestDevice
{
protected:
    void SetUp() override
    {
        SceneTestDevice::SetUp();
        m_Light = new CLight;
    }
    void TearDown() override
    {
        m_Light->Release();
        SceneTestDevice::TearDown();
    }
    // Enables the light at index 0 and reads the record back.
    D3DLIGHT8 Enabled()
    {
        m_Light->Enable(0);
        D3DLIGHT8 light;
        // Filled with a byte pattern first, so that if GetLight fails the asserts see that pattern
        // rather than zeros that could match a default by chance.
        memset(&light, 0xCD, sizeof(light));
        EXPECT_EQ(m_D3D->GetLight(0, &light), D3D_OK);
        BOOL on = FALSE;
        EXPECT_EQ(m_D3D->GetLightEnable(0, &on), D3D_OK);
        EXPECT_TRUE(on);
        return light;
    }
    // An identity parent makes the light's world matrix depend only on its own position and
    // rotation, which the direction tests then read back.
    void UpdateMatrix()
    {
        CMatrix identity;
        identity.Identity();
        m_Light->UpdateTransformationMatrix(&identity);
    }

    CLight* m_Light = nullptr;
};

void ExpectColor(const D3DCOLORVALUE& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// Vectors get a 1e-5 tolerance because directions come out of trigonometry and matrix inversion;
// colours are compared with EXPECT_FLOAT_EQ instead.
void ExpectVector(const D3DVECTOR& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// A linear ramp from (0, from) to (1, to); the caller's reference.
CEnvelope* Ramp(float from, float to)
{
    CEnvelope* envelope = new CEnvelope;
    for (int i = 0; i < 2; ++i)
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(static_cast<float>(i));
        // With keys at times 0 and 1, evaluation is linear between them: Ramp(0, 4) at 0.5 gives
        // 2, and Ramp(0, 10) at 0.25 gives 2.5.
        key->SetValue(i ? to : from);
        key->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        envelope->AddKey(key);
    }
    return envelope;
}

// A child that records the passes it is drawn in.
class PassRecorder : public CHelper
{
public:
    void Render(unsigned pass, float time, float second) override
    {
        m_Passes.push_back(pass);
        CHelper::Render(pass, time, second);
    }
    void RenderReflection(unsigned pass) override
    {
        m_Reflections.push_back(pass);
        CHelper::RenderReflection(pass);
    }
    std::vector<unsigned> m_Passes;
    std::vector<unsigned> m_Reflections;
};

// A flare that records the passes and colours it is drawn with.
class FlareRecorder : public CFlare
{
public:
    void Render(unsigned pass, float time, float second) override
    {
        m_Passes.push_back(pass);
        m_Times.push_back(time);
        // The colour is read at draw time because the light writes its diffuse into the flare's
        // material only on the way to drawing it.
        m_Colors.push_back(Material()->Diffuse()->m_Value);
        CFlare::Render(pass, time, second);
    }
    std::vector<unsigned> m_Passes;
    std::vector<float> m_Times;
    std::vector<CColor> m_Colors;
};
}

TEST_F(CLightTest, NewLightIsWhiteDirectionalWithBlackAmbientAndZeroAlpha)
{
    EXPECT_EQ(m_Light->GetNodeType(), NodeTypeLight);
    EXPECT_EQ(m_Light->GetLightType(), CLight::LightDirectional);
    EXPECT_EQ(m_Light->GetFlare(), nullptr);
    D3DLIGHT8 light = Enabled();
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    ExpectColor(light.Diffuse, 1, 1, 1, 0, "diffuse");
    ExpectColor(light.Specular, 1, 1, 1, 0, "specular");
    ExpectColor(light.Ambient, 0, 0, 0, 0, "ambient");
    ExpectVector(light.Position, 0, 0, 0, "position");
    ExpectVector(light.Direction, 0, 0, 1, "direction");
    EXPECT_EQ(light.Range, FLT_MAX);
    EXPECT_EQ(light.Falloff, 0.5f);
    EXPECT_EQ(light.Attenuation0, 1.0f);
    EXPECT_EQ(light.Attenuation1, 0.5f);
    EXPECT_EQ(light.Attenuation2, 0.0f);
    EXPECT_EQ(light.Theta, 0.6108652f);
    EXPECT_EQ(light.Phi, 1.0471976f);
}

// Only stored values 1 and 4 give point and spot. The value 0 and every other value tried,
// including 2, 3 and 8, fall back to directional.
TEST_F(CLightTest, StoredTypeMapsToDirect3DTypeWithDirectionalForUnknownValues)
{
    struct Case
    {
        uint32_t stored;
        D3DLIGHTTYPE expected;
    } cases[] = {
        {0, D3DLIGHT_DIRECTIONAL}, {1, D3DLIGHT_POINT}, {2, D3DLIGHT_DIRECTIONAL},
        {3, D3DLIGHT_DIRECTIONAL}, {4, D3DLIGHT_SPOT}, {8, D3DLIGHT_DIRECTIONAL},
    };
    for (const Case& c : cases)
    {
        m_Light->SetLightType(static_cast<CLight::ELightType>(c.stored));
        // Enabled sets the light again on each call, so each case reads the record written after
        // its own SetLightType.
        EXPECT_EQ(Enabled().Type, c.expected) << "stored " << c.stored;
    }
}

TEST_F(CLightTest, ColoursAreScaledByEvaluatedIntensitiesAndValuesPassThrough)
{
    m_Light->Diffuse()->m_Value = CColor(1.0f, 0.5f, 0.25f, 1.0f);
    CEnvelope* ramp = Ramp(0, 4);
    m_Light->DiffuseIntensity()->SetEnvelope(ramp);
    ramp->Release();
    m_Light->Specular()->m_Value = CColor(0.2f, 0.4f, 0.8f, 1.0f);
    m_Light->SpecularIntensity()->m_Value = 0.5f;
    m_Light->Ambient()->m_Value = CColor(0.1f, 0.2f, 0.3f, 1.0f);
    m_Light->AmbientIntensity()->m_Value = 2.0f;
    m_Light->Attenuation(0)->m_Value = 0.25f;
    m_Light->Attenuation(1)->m_Value = 0.125f;
    m_Light->Attenuation(2)->m_Value = 0.0625f;
    m_Light->Falloff()->m_Value = 2.0f;
    m_Light->Range()->m_Value = 40.0f;
    m_Light->InnerConeAngle()->m_Value = 0.3f;
    m_Light->OuterConeAngle()->m_Value = 0.9f;
    m_Light->SetLightType(CLight::LightSpot);
    // Worked numbers: the diffuse intensity ramp at time 0.5 gives 2, so (1, 0.5, 0.25) becomes
    // (2, 1, 0.5). Specular (0.2, 0.4, 0.8) times 0.5 and ambient (0.1, 0.2, 0.3) times 2 follow
    // the same way. Every alpha comes out 0 although the inputs have alpha 1. Attenuations,
    // falloff, range and both cone angles are copied unchanged: inner cone to Theta, outer cone to
    // Phi.
    m_Light->Eval(0.5f, 0.04f);

    D3DLIGHT8 light = Enabled();
    EXPECT_EQ(light.Type, D3DLIGHT_SPOT);
    ExpectColor(light.Diffuse, 2.0f, 1.0f, 0.5f, 0, "diffuse");
    ExpectColor(light.Specular, 0.1f, 0.2f, 0.4f, 0, "specular");
    ExpectColor(light.Ambient, 0.2f, 0.4f, 0.6f, 0, "ambient");
    EXPECT_EQ(light.Attenuation0, 0.25f);
    EXPECT_EQ(light.Attenuation1, 0.125f);
    EXPECT_EQ(light.Attenuation2, 0.0625f);
    EXPECT_EQ(light.Falloff, 2.0f);
    EXPECT_EQ(light.Range, 40.0f);
    EXPECT_EQ(light.Theta, 0.3f);
    EXPECT_EQ(light.Phi, 0.9f);
}

TEST_F(CLightTest, DirectionComesFromTheInverseWorldMatrixTakenSecondElementFirst)
{
    // RotationX(pi/6) inverted is its transpose, third row (0, sin, cos).
    m_Light->Position()->m_Value = CVector(1, 2, 3);
    m_Light->Rotation()->m_Value = CVector(3.14159265f / 6, 0, 0);
    UpdateMatrix();
    D3DLIGHT8 light = Enabled();
    ExpectVector(light.Position, 1, 2, 3, "position");
    // The third row of the inverse, (0, 0.5, 0.866), is read with its first two elements swapped,
    // which gives the expected (0.5, 0, 0.866). The position is copied as set.
    ExpectVector(light.Direction, 0.5f, 0, 0.8660254f, "direction");
}

TEST_F(CLightTest, TargetedLightTakesDirectionFromItsLookAtMatrixUnchanged)
{
    // LookAtLH from the origin toward +x has the rows (0 0 1), (0 1 0), (-1 0 0).
    CHelper* target = new CHelper;
    target->Position()->m_Value = CVector(5, 0, 0);
    m_Light->SetTarget(target);
    UpdateMatrix();
    D3DLIGHT8 light = Enabled();
    // The look-at matrix is used without inverting. Its third row (-1, 0, 0), with the first two
    // elements swapped, gives (0, -1, 0).
    ExpectVector(light.Direction, 0, -1, 0, "direction");
    m_Light->SetTarget(nullptr);
    target->Release();
}

TEST_F(CLightTest, FlareIsDrawnOnlyInTheUnlitPassWithTheLightsDiffuseAndAlpha)
{
    FlareRecorder* flare = new FlareRecorder;
    m_Light->SetFlare(flare);
    // SetFlare adds a reference, so the count is ours plus the light's.
    EXPECT_EQ(flare->GetRefCount(), 2u);
    PassRecorder* child = new PassRecorder;
    m_Light->AddChild(child);
    m_Light->Diffuse()->m_Value = CColor(1.0f, 0.5f, 0.25f, 0.5f);
    m_Light->DiffuseIntensity()->m_Value = 0.5f;
    m_Light->Position()->m_Value = CVector(0, 0, 7);
    UpdateMatrix();

    // Children are drawn in every pass and the flare only in pass 2: once from Render with the
    // scene time 3, and once from RenderReflection with time 0.
    for (unsigned pass : {0u, 1u, 2u, 254u})
        m_Light->Render(pass, 3.0f, 0.1f);
    for (unsigned pass : {0u, 2u})
        m_Light->RenderReflection(pass);

    ASSERT_EQ(flare->m_Passes.size(), 2u);
    EXPECT_EQ(flare->m_Passes[0], 2u);
    EXPECT_EQ(flare->m_Times[0], 3.0f);
    EXPECT_EQ(flare->m_Passes[1], 2u);
    EXPECT_EQ(flare->m_Times[1], 0.0f);
    // The flare gets diffuse times intensity, with the alpha scaled too: (1, 0.5, 0.25, 0.5) times
    // 0.5 is (0.5, 0.25, 0.125, 0.25). This differs from the light record, whose alpha is 0.
    EXPECT_EQ(flare->m_Colors[0], CColor(0.5f, 0.25f, 0.125f, 0.25f));
    // Drawing leaves the light's world matrix, carrying the z position 7, on the device.
    EXPECT_EQ(Transform(D3DTS_WORLD)._43, 7.0f);
    EXPECT_EQ(child->m_Passes, (std::vector<unsigned>{0, 1, 2, 254}));
    EXPECT_EQ(child->m_Reflections, (std::vector<unsigned>{0, 2}));

    m_Light->RemoveChild(0u);
    child->Release();
    // Setting the flare the light already holds leaves the count at 2; clearing it then drops the
    // light's reference.
    m_Light->SetFlare(flare);
    EXPECT_EQ(flare->GetRefCount(), 2u);
    m_Light->SetFlare(nullptr);
    EXPECT_EQ(flare->GetRefCount(), 1u);
    flare->Release();
}

TEST_F(CLightTest, EvalReachesTheFlare)
{
    CFlare* flare = new CFlare;
    CEnvelope* ramp = Ramp(0, 10);
    flare->FlareRadius()->SetEnvelope(ramp);
    ramp->Release();
    m_Light->SetFlare(flare);
    // After this release the light holds the only reference, so GetFlare below relies on SetFlare
    // having retained the flare.
    flare->Release();
    m_Light->Eval(0.25f, 0);
    EXPECT_FLOAT_EQ(*m_Light->GetFlare()->FlareRadius(), 2.5f);
}

TEST_F(CLightTest, CalculateLightFadesTheDiffuseColourOverSevenTenthsFromTheOwnPosition)
{
    // The own position value counts, not the world matrix.
    m_Light->Position()->m_Value = CVector(1, 0, 0);
    m_Light->Diffuse()->m_Value = CColor(2.0f, 0.5f, 1.0f, 1.0f);
    m_Light->DiffuseIntensity()->m_Value = 0.1f;
    struct Case
    {
        float distance;
        float r, g, b;
    } cases[] = {
        {0.0f, 1.0f, 0.5f, 1.0f},
        {0.35f, 1.0f, 0.25f, 0.5f},
        {0.56f, 0.4f, 0.1f, 0.2f},
        {0.7f, 0, 0, 0},
        {3.0f, 0, 0, 0},
    };
    CVector unused(9, 9, 9);
    for (const Case& c : cases)
    {
        CVector point(1, c.distance, 0);
        // Every output channel starts at 5, so the asserts prove that CalculateLight writes all
        // four, with alpha written as 0.
        CColor result(5, 5, 5, 5);
        // The point (1, d, 0) lies d away from the light's position (1, 0, 0). The expected
        // colours are the diffuse times 1 - d / 0.7, each channel capped at 1. At d = 0.35 the
        // factor is 0.5, so (2, 0.5, 1) gives (1, 0.25, 0.5). At d = 0 red is capped from 2 to 1.
        // From 0.7 on every channel is 0. The third argument is an arbitrary vector.
        m_Light->CalculateLight(&result, &point, &unused);
        EXPECT_NEAR(result.r, c.r, 1e-5f) << c.distance;
        EXPECT_NEAR(result.g, c.g, 1e-5f) << c.distance;
        EXPECT_NEAR(result.b, c.b, 1e-5f) << c.distance;
        EXPECT_EQ(result.a, 0.0f) << c.distance;
    }
}

TEST_F(CLightTest, NothingTouchesADeviceThatIsNotOpen)
{
    CFlare* flare = new CFlare;
    m_Light->SetFlare(flare);
    flare->Release();
    m_Light->Diffuse()->m_Value = CColor(1, 0.5f, 0.25f, 1);
    flare->Material()->Diffuse()->m_Value = CColor(0, 0, 0, 0);
    m_Device.Close();
    // A recording device that was open and is closed again: a caller that kept its pointer
    // would leave calls on it.
    FakeDirect3DDevice fake;
    CFakeRenderDevice closed;
    closed.Attach(&fake);
    closed.Close();
    fake.m_Calls.clear();
    // The calls below run with no current render device; the fake device records anything that
    // still reaches it.
    ASSERT_EQ(Quendral::Kernal::CRenderDevice::GetRenderDevice(), nullptr);

    m_Light->Enable(0);
    m_Light->Render(2, 0, 0);
    m_Light->RenderReflection(2);
    flare->Render(2, 0, 0);
    // The streamed front() is evaluated only when the expectation fails, which is exactly when the
    // list is not empty.
    EXPECT_TRUE(fake.m_Calls.empty()) << fake.m_Calls.front().name;
    // The flare's colour is set only on the way to drawing it.
    const CColor& diffuse = flare->Material()->Diffuse()->m_Value;
    EXPECT_EQ(diffuse.r, 0.0f);
    EXPECT_EQ(diffuse.a, 0.0f);
}
