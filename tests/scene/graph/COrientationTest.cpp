/*
 * Tests the orientation values of a node: position, rotation, scale and two pivot vectors, each
 * with a constant and optional per-channel envelopes. A subclass with an empty matrix update is
 * enough for these tests, and Ramp supplies a two-key linear envelope. The tests cover defaults,
 * evaluation from envelopes, the optional rotation clamp, and copies that share envelopes and
 * flags.
 */
#include "COrientation.h"

#include <gtest/gtest.h>

#include <limits>

using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::COrientation;

namespace
{
class Orientation : public COrientation
{
public:
    // An empty matrix update lets the value tests run without building any transform.
    void UpdateTransformationMatrix(CMatrix*) override {}
};

// Linear ramp from (0, 0) to (1, 10).
CEnvelope* Ramp()
{
    CEnvelope* envelope = new CEnvelope;
    // Keys at times 0 and 1 with values 0 and 10, so between them the value at time t is 10t.
    const float keys[2][2] = {{0, 0}, {1, 10}};
    for (const auto& k : keys)
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(k[0]);
        key->SetValue(k[1]);
        key->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        envelope->AddKey(key);
    }
    return envelope;
}

TEST(COrientationTest, Defaults)
{
    Orientation o;
    EXPECT_EQ(o.Scale()->m_Value, CVector(1, 1, 1));
    for (auto* v : {o.Position(), o.Rotation(), o.PivotPosition(), o.PivotRotation()})
    {
        EXPECT_EQ(v->m_Value, CVector(0, 0, 0));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(v->GetEnvelope(c), nullptr);
    }
    EXPECT_FALSE(o.UseRotationLimit());
}

TEST(COrientationTest, EvalFollowsEnvelopesOfEveryVector)
{
    Orientation o;
    CEnvelope* ramp = Ramp();
    auto vectors = {o.Position(), o.Rotation(), o.Scale(), o.PivotPosition(), o.PivotRotation()};
    int channel = 0;
    for (auto* v : vectors)
        v->SetEnvelope(channel++ % 3, ramp);
    ramp->Release();
    // At time 0.5 each enveloped channel becomes 5; the 123 does not change any of the checked
    // values.
    o.Eval(0.5f, 123.0f);
    EXPECT_EQ(o.Position()->m_Value, CVector(5, 0, 0));
    EXPECT_EQ(o.Rotation()->m_Value, CVector(0, 5, 0));
    EXPECT_EQ(o.Scale()->m_Value, CVector(1, 1, 5));
    EXPECT_EQ(o.PivotPosition()->m_Value, CVector(5, 0, 0));
    EXPECT_EQ(o.PivotRotation()->m_Value, CVector(0, 5, 0));
}

TEST(COrientationTest, RotationLimit)
{
    Orientation o;
    CEnvelope* ramp = Ramp();
    o.Rotation()->SetEnvelope(0, ramp);
    ramp->Release();
    o.Rotation()->m_Value = CVector(0, 7, -7);
    CVector min(-1, -1, -1), max(1, 1, 1);
    o.SetMin(&min);
    o.SetMax(&max);

    // Off: limits do not matter.
    o.Eval(0.5f, 0);
    EXPECT_EQ(o.Rotation()->m_Value, CVector(5, 7, -7));

    o.UseRotationLimit(true);
    // With the limit on, evaluation clamps every channel into [-1, 1], the enveloped 5 and the
    // constants 7 and -7 alike.
    o.Eval(0.5f, 0);
    EXPECT_EQ(o.Rotation()->m_Value, CVector(1, 1, -1));

    // The enveloped channel gets a fresh value; the constant ones stay clamped for good.
    o.UseRotationLimit(false);
    // Time 0.05 gives 0.5 on the ramp.
    o.Eval(0.05f, 0);
    EXPECT_FLOAT_EQ(o.Rotation()->m_Value.x, 0.5f);
    EXPECT_EQ(o.Rotation()->m_Value.y, 1);
    EXPECT_EQ(o.Rotation()->m_Value.z, -1);
}

TEST(COrientationTest, CopiesShareEnvelopesAndLimits)
{
    Orientation o;
    CEnvelope* ramp = Ramp();
    o.Position()->SetEnvelope(1, ramp);
    o.Scale()->m_Value = CVector(2, 3, 4);
    o.UseRotationLimit(true);
    Orientation copy(o);
    Orientation assigned;
    assigned = o;
    // Four references, from the creator, the original and both copies, which share one envelope.
    EXPECT_EQ(ramp->GetRefCount(), 4u);
    ramp->Release();
    for (Orientation* c : {&copy, &assigned})
    {
        EXPECT_TRUE(c->UseRotationLimit());
        EXPECT_EQ(c->Position()->GetEnvelope(1), ramp);
        // Each copy evaluates the shared ramp at time 1 to 10 and keeps the copied scale.
        c->Eval(1, 0);
        EXPECT_EQ(c->Position()->m_Value.y, 10);
        EXPECT_EQ(c->Scale()->m_Value, CVector(2, 3, 4));
    }
}
}
