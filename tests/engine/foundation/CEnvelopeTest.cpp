/*
 * Checks CEnvelope, which owns a doubly linked list of CEnvelopeKey and evaluates it at a time.
 * The later key's shape sets the curve between two keys, and behaviour codes set the value before
 * the first key and after the last. MakeEnvelope builds each envelope, the tests compare Eval with
 * hand-worked values, demand finite results on hostile input and edit the list. The holder classes
 * CSingleEnvelope, CColorEnvelope and CVectorEnvelope must take exactly one reference for each
 * envelope they hold, in copies too.
 */
#include "CEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CSingleEnvelope;

namespace
{
// Aggregate initialisation zeroes the trailing fields, so {0, 0, TCB} has no tension, continuity,
// bias or params. p0 to p3 go to SetParam 0 to 3.
struct Key
{
    float time;
    float value;
    int shape;
    float tension, continuity, bias;
    float p0, p1, p2, p3;
};

const int TCB = CEnvelopeKey::InterpolationTCB;
const int HER = CEnvelopeKey::InterpolationHermite;
const int BEZ = CEnvelopeKey::InterpolationBezier;
const int LIN = CEnvelopeKey::InterpolationLinear;
const int STP = CEnvelopeKey::InterpolationStepped;
const int BZ2 = CEnvelopeKey::InterpolationBezier2D;

// By the cases below, code 1 holds the end key's value, so the defaults give constant behaviour on
// both sides. The caller releases the result.
CEnvelope* MakeEnvelope(const std::vector<Key>& keys, int pre = 1, int post = 1)
{
    CEnvelope* envelope = new CEnvelope;
    for (const Key& k : keys)
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(k.time);
        key->SetValue(k.value);
        key->SetInterpolation(static_cast<CEnvelopeKey::EInterpolation>(k.shape));
        key->SetTension(k.tension);
        key->SetContinuity(k.continuity);
        key->SetBias(k.bias);
        key->SetParam(0, k.p0);
        key->SetParam(1, k.p1);
        key->SetParam(2, k.p2);
        key->SetParam(3, k.p3);
        envelope->AddKey(key);
    }
    envelope->SetPreBehavior(static_cast<CEnvelope::EBehavior>(pre));
    envelope->SetPostBehavior(static_cast<CEnvelope::EBehavior>(post));
    return envelope;
}

struct EvalCase
{
    const char* what;
    std::vector<Key> keys;
    int pre, post;
    float time;
    float expected;
};

// Two keys (0,0) and (1,10), the second linear, as most cases start from.
const std::vector<Key> Ramp = {{0, 0, TCB}, {1, 10, LIN}};
// The same ramp starting at time 1 and ending at 3.
const std::vector<Key> LateRamp = {{1, 0, TCB}, {3, 10, LIN}};
// Three TCB keys; variants change the middle key.
std::vector<Key> Peak(float tension, float continuity, float bias)
{
    return {{0, 0, TCB}, {1, 10, TCB, tension, continuity, bias}, {2, 0, TCB}};
}
}

TEST(CEnvelope, EvaluatesByHandWorkedValues)
{
    // By the case names, the behaviour codes are 0 reset, 1 constant, 2 repeat, 3 oscillate, 4
    // offset repeat and 5 linear. Repeat before at −0.25 maps to 0.75 and gives 7.5. Offset repeat
    // adds the last value minus the first per period, so 1.5 gives 5 + 10 = 15. Oscillate mirrors
    // odd periods, so 1.25 reads 0.75 and gives 7.5, while 2.25 reads 0.25 and gives 2.5.
    const EvalCase cases[] = {
        {"no keys", {}, 1, 1, 3, 0},
        {"one key, reset before", {{2, 7, LIN}}, 0, 0, -5, 7},
        {"one key, reset after", {{2, 7, LIN}}, 0, 0, 9, 7},
        {"linear middle", Ramp, 1, 1, 0.5f, 5},
        {"linear at first key", Ramp, 1, 1, 0, 0},
        {"linear at last key", Ramp, 1, 1, 1, 10},
        {"constant before", Ramp, 1, 1, -1, 0},
        {"constant after", Ramp, 1, 1, 2, 10},
        {"reset before", {{0, 5, TCB}, {1, 10, LIN}}, 0, 1, -1, 0},
        {"reset after", Ramp, 1, 0, 2, 0},
        {"repeat after", Ramp, 1, 2, 1.5f, 5},
        {"repeat before", Ramp, 2, 1, -0.25f, 7.5f},
        {"offset repeat after", Ramp, 1, 4, 1.5f, 15},
        {"offset repeat after, on a key", Ramp, 1, 4, 2, 20},
        {"offset repeat before", Ramp, 4, 1, -0.25f, -2.5f},
        {"oscillate after, odd period", Ramp, 1, 3, 1.25f, 7.5f},
        {"oscillate after, even period", Ramp, 1, 3, 2.25f, 2.5f},
        {"oscillate before", Ramp, 3, 1, -0.25f, 2.5f},
        {"linear before from a TCB key", Ramp, 5, 1, -1, -10},
        {"linear after into a linear key", Ramp, 1, 5, 2, 20},
        {"linear before from a 2D Bezier handle", {{0, 0, BZ2, 0, 0, 0, 0, 0, 0.5f, 1}, {1, 10, LIN}}, 5, 1, -1, -2},
        {"linear before, 2D Bezier handle of zero time", {{0, 0, BZ2, 0, 0, 0, 0, 0, 0, 1e-5f}, {1, 10, LIN}}, 5, 1, -1, -1},
        // A late first key: the period starts at the first key, not at time 0.
        {"late repeat after", LateRamp, 1, 2, 4, 5},
        {"late repeat after, quarter", LateRamp, 1, 2, 3.5f, 2.5f},
        {"late oscillate after", LateRamp, 1, 3, 3.5f, 7.5f},
        {"late offset repeat after", LateRamp, 1, 4, 4, 15},
        {"late repeat before", LateRamp, 2, 1, 0, 5},
        {"late offset repeat before", LateRamp, 4, 1, 0, -5},
        {"late oscillate before", LateRamp, 3, 1, 0.5f, 2.5f},
        {"stepped holds", {{0, 0, TCB}, {1, 10, STP}}, 1, 1, 0.999f, 0},
        {"stepped middle", {{0, 0, TCB}, {1, 10, STP}}, 1, 1, 0.5f, 0},
        {"stepped at its key", {{0, 0, TCB}, {1, 10, STP}}, 1, 1, 1, 10},
        {"TCB plain", Peak(0, 0, 0), 1, 1, 0.5f, 6.25f},
        {"TCB continuity in", Peak(0, 0.5f, 0), 1, 1, 0.5f, 6.875f},
        {"TCB continuity out", Peak(0, 0.5f, 0), 1, 1, 1.5f, 6.875f},
        {"TCB bias in", Peak(0, 0, 0.5f), 1, 1, 0.5f, 5.625f},
        {"TCB into a key of tension 1", {{0, 0, TCB}, {1, 10, TCB, 1}}, 1, 1, 0.5f, 6.25f},
        {"linear key tangent with neighbour", {{0, 0, LIN}, {1, 10, LIN}, {2, 0, TCB}}, 1, 1, 1.5f, 6.25f},
        {"Hermite", {{0, 0, HER, 0, 0, 0, 0, 4}, {1, 10, HER, 0, 0, 0, 2, 0}}, 1, 1, 0.5f, 5.25f},
        {"Hermite quarter", {{0, 0, HER, 0, 0, 0, 0, 4}, {1, 10, HER, 0, 0, 0, 2, 0}}, 1, 1, 0.25f, 2.03125f},
        {"Bezier as Hermite", {{0, 0, BEZ, 0, 0, 0, 0, 4}, {1, 10, BEZ, 0, 0, 0, 2, 0}}, 1, 1, 0.5f, 5.25f},
        {"Hermite scaled by neighbour", {{0, 0, TCB}, {1, 10, HER, 0, 0, 0, 2, 3}, {3, 10, LIN}}, 1, 1, 0.5f, 6.25f - 0.25f / 3},
        {"2D Bezier", {{0, 0, BZ2, 0, 0, 0, 0, 0, 1.0f / 3, 0}, {1, 10, BZ2, 0, 0, 0, -1.0f / 3, -5}}, 1, 1, 0.25f, 0.859375f},
        {"2D Bezier after a TCB key", {{0, 0, TCB}, {1, 10, BZ2, 0, 0, 0, -1.0f / 3, -5}}, 1, 1, 0.25f, 0.859375f},
    };
    // The Hermite cases use the first key's param 1 (4) as its outgoing slope and the second key's
    // param 0 (2) as its incoming slope. At t = 0.5 this gives 0.125 × 4 + 0.5 × 10 − 0.125 × 2 =
    // 5.25; at 0.25 it gives 0.140625 × 4 + 0.15625 × 10 − 0.046875 × 2 = 2.03125.
    for (const EvalCase& c : cases)
    {
        CEnvelope* envelope = MakeEnvelope(c.keys, c.pre, c.post);
        EXPECT_NEAR(envelope->Eval(c.time), c.expected, 2e-3f) << c.what;
        envelope->Release();
    }
}

// The first call gives 15 and the second gives plain 5, so no offset carries over from one Eval to
// the next.
TEST(CEnvelope, OffsetRepeatStartsFromZeroOnEveryEvaluation)
{
    CEnvelope* envelope = MakeEnvelope(Ramp, 1, 4);
    EXPECT_FLOAT_EQ(envelope->Eval(1.5f), 15);
    EXPECT_FLOAT_EQ(envelope->Eval(0.5f), 5);
    envelope->Release();
}

// Codes and key orders a file may hold must give a defined value and never leave the list.
TEST(CEnvelope, HostileInputEndsWithAFiniteValue)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        int pre, post;
        float time;
    };
    const Case cases[] = {
        {"unknown post behaviour", Ramp, 1, 7, 2},
        {"unknown pre behaviour", Ramp, -3, 1, -2},
        {"keys out of order, repeat", {{5, 1, LIN}, {0, 2, LIN}}, 2, 2, 7},
        {"keys out of order, oscillate", {{5, 1, LIN}, {0, 2, LIN}, {3, 4, TCB}}, 3, 3, -7},
        {"negative first key, oscillate", {{-1, 0, TCB}, {1, 10, LIN}}, 3, 3, 2.5f},
        {"2D Bezier with huge span", {{0, 0, BZ2, 0, 0, 0, 0, 0, 5e6f, 1}, {1e7f, 10, BZ2, 0, 0, 0, -5e6f, 1}}, 1, 1, 3.3e6f},
        {"2D Bezier with extreme handles", {{0, 0, BZ2, 0, 0, 0, 0, 0, 1e30f, 1}, {1, 10, BZ2, 0, 0, 0, -1e30f, 1}}, 1, 1, 0.3f},
        {"huge repeat count", Ramp, 4, 4, 3e30f},
        {"equal key times", {{1, 3, TCB}, {1, 4, TCB}}, 2, 3, 5},
    };
    for (const Case& c : cases)
    {
        CEnvelope* envelope = MakeEnvelope(c.keys, c.pre, c.post);
        EXPECT_TRUE(std::isfinite(envelope->Eval(c.time))) << c.what;
        envelope->Release();
    }

    // Code 9 behaves as constant on both sides.
    CEnvelope* unknown = MakeEnvelope(Ramp, 9, 9);
    EXPECT_FLOAT_EQ(unknown->Eval(-1), 0) << "an unknown code keeps the nearer end key";
    EXPECT_FLOAT_EQ(unknown->Eval(2), 10);
    unknown->Release();

    CEnvelope* shape = MakeEnvelope({{0, 0, TCB}, {1, 10, 9}});
    EXPECT_FLOAT_EQ(shape->Eval(0.5f), 0) << "an unknown shape gives the offset";
    shape->Release();

    // The result is not checked; the sanitizers only require that Eval returns without a bad
    // access.
    CEnvelope* nan = MakeEnvelope({{0, 0, BZ2, 0, 0, 0, 0, 0, NAN, 1}, {1, 10, BZ2, 0, 0, 0, NAN, 1}});
    nan->Eval(0.5f);
    nan->Release();
}

// GetKeyFromTime matches exact times only. RemoveKey ignores keys not in the list, null and
// indices out of range.
TEST(CEnvelope, KeepsKeysAsAnOwnedList)
{
    CEnvelope* envelope = MakeEnvelope({{0, 1, TCB}, {1, 2, TCB}, {2, 3, TCB}});
    ASSERT_EQ(envelope->GetKeyCount(), 3u);
    CEnvelopeKey* second = envelope->GetKey(1);
    EXPECT_EQ(envelope->GetKey(3), nullptr);
    EXPECT_EQ(envelope->GetKeyFromTime(1), second);
    EXPECT_EQ(envelope->GetKeyFromTime(1.5f), nullptr);

    CEnvelopeKey stranger;
    envelope->RemoveKey(&stranger);
    envelope->RemoveKey(nullptr);
    envelope->RemoveKey(7u);
    EXPECT_EQ(envelope->GetKeyCount(), 3u);

    // The u suffix selects the index overload of RemoveKey; a bare 0 would convert just as well to
    // a null pointer.
    envelope->RemoveKey(0u);
    EXPECT_EQ(envelope->GetKeyCount(), 2u);
    EXPECT_EQ(envelope->GetFirstKey(), second);
    EXPECT_EQ(second->Prev(), nullptr);

    envelope->RemoveKey(envelope->GetKey(1));
    EXPECT_EQ(second->Next(), nullptr);
    // One key remains, at time 1 with value 2, so constant behaviour after it gives 2 at time 5.
    EXPECT_FLOAT_EQ(envelope->Eval(5), 2);

    envelope->RemoveKey(second);
    EXPECT_EQ(envelope->GetKeyCount(), 0u);
    EXPECT_EQ(envelope->GetFirstKey(), nullptr);
    CEnvelopeKey* again = new CEnvelopeKey;
    envelope->AddKey(again);
    envelope->AddKey(new CEnvelopeKey);
    // Re-adding a key already in the list is ignored, as is null, so the count stays at 2, and
    // again→Next→Next being null shows no cycle was made.
    envelope->AddKey(again);
    envelope->AddKey(nullptr);
    EXPECT_EQ(envelope->GetKeyCount(), 2u);
    EXPECT_EQ(again->Next()->Next(), nullptr);
    envelope->RemoveAllKeys();
    EXPECT_EQ(envelope->GetFirstKey(), nullptr);
    envelope->Release();
}

// Keys added after the tail has been removed, or after the list was emptied, still go behind
// the tail, in order and doubly linked.
TEST(CEnvelope, AddsBehindTheTailAfterRemovals)
{
    CEnvelope* envelope = MakeEnvelope({{0, 1, TCB}, {1, 2, TCB}, {2, 3, TCB}});
    // Adds a fresh key at the given time and returns it, so the test can remove or re-add it
    // later.
    auto add = [&](float time) {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(time);
        envelope->AddKey(key);
        return key;
    };
    // Walks the list forwards, checks that each Prev link points back, and checks that the number
    // of keys walked equals GetKeyCount.
    auto times = [&] {
        std::vector<float> out;
        const CEnvelopeKey* prev = nullptr;
        for (const CEnvelopeKey* key = envelope->GetFirstKey(); key; prev = key, key = key->Next())
        {
            EXPECT_EQ(prev, key->Prev());
            out.push_back(key->GetTime());
        }
        EXPECT_EQ(out.size(), envelope->GetKeyCount());
        return out;
    };
    // Index 2 is the tail, so the key at time 5 must link behind key 1.
    envelope->RemoveKey(2u);
    add(5);
    EXPECT_EQ(times(), (std::vector<float>{0, 1, 5}));
    CEnvelopeKey* last = add(6);
    envelope->RemoveKey(last);
    envelope->RemoveKey(0u);
    add(7);
    EXPECT_EQ(times(), (std::vector<float>{1, 5, 7}));
    envelope->RemoveKey(0u);
    envelope->RemoveKey(0u);
    envelope->RemoveKey(0u);
    EXPECT_EQ(envelope->GetFirstKey(), nullptr);
    add(8);
    CEnvelopeKey* nine = add(9);
    // Re-adding the current tail is ignored, so 9 appears once.
    envelope->AddKey(nine);
    EXPECT_EQ(times(), (std::vector<float>{8, 9}));
    envelope->RemoveAllKeys();
    add(10);
    EXPECT_EQ(times(), (std::vector<float>{10}));
    envelope->Release();
}

// Setting the same envelope twice takes a single reference: 2 counts the creator and the holder.
// The copy and the assignment add one each and self-assignment adds none, giving 4. Clearing drops
// one, and leaving the scope drops the remaining three holders' references.
TEST(CSingleEnvelope, HoldsOneReferencePerHolder)
{
    CEnvelope* envelope = MakeEnvelope(Ramp);
    {
        CSingleEnvelope holder;
        EXPECT_FLOAT_EQ(holder.Eval(0.5f, 0), 0);
        holder.m_Value = 3;
        EXPECT_FLOAT_EQ(holder.Eval(0.5f, 0), 3);

        holder.SetEnvelope(envelope);
        holder.SetEnvelope(envelope);
        EXPECT_EQ(envelope->GetRefCount(), 2u);
        EXPECT_FLOAT_EQ(holder.Eval(0.5f, 0), 5);

        CSingleEnvelope copy(holder);
        CSingleEnvelope assigned;
        assigned = holder;
        const CSingleEnvelope& same = assigned;
        assigned = same;
        EXPECT_EQ(envelope->GetRefCount(), 4u);
        EXPECT_FLOAT_EQ(static_cast<float>(copy), 5);

        holder.SetEnvelope(nullptr);
        EXPECT_EQ(envelope->GetRefCount(), 3u);
        EXPECT_FLOAT_EQ(holder.Eval(0.9f, 0), 5) << "clearing keeps the last result";
    }
    EXPECT_EQ(envelope->GetRefCount(), 1u);
    envelope->Release();
}

// Only channel 0 (red) is animated, green stays 0 and alpha keeps its default of 1.
TEST(CColorEnvelope, AnimatesOnlyChannelsWithEnvelopes)
{
    CEnvelope* envelope = MakeEnvelope(Ramp);
    Quendral::Kernal::CColorEnvelope color;
    Quendral::Kernal::CColor& value = color.Eval(0.5f, 0);
    EXPECT_EQ(value.r, 0);
    EXPECT_EQ(value.g, 0);
    EXPECT_EQ(value.b, 0);
    EXPECT_EQ(value.a, 1);
    color.SetEnvelope(0, envelope);
    color.Eval(0.5f, 0);
    EXPECT_FLOAT_EQ(static_cast<Quendral::Kernal::CColor*>(color)->r, 5);
    EXPECT_EQ(color.m_Value.g, 0);
    EXPECT_EQ(color.m_Value.a, 1);
    EXPECT_EQ(color.GetEnvelope(0), envelope);
    EXPECT_EQ(color.GetEnvelope(3), nullptr);
    envelope->Release();
}

// Assignment replaces assigned's own envelope on x with the holder's set, which has one only on z.
// Deleting the two heap holders leaves the creator and assigned, 2 in all. At time 0.5, x keeps
// the copied 4 and z evaluates to 5.
TEST(CVectorEnvelope, CopiesShareEnvelopesWithTheirOwnReferences)
{
    CEnvelope* envelope = MakeEnvelope(Ramp);
    Quendral::Kernal::CVectorEnvelope* holder = new Quendral::Kernal::CVectorEnvelope;
    holder->SetEnvelope(2, envelope);
    holder->m_Value.x = 4;
    Quendral::Kernal::CVectorEnvelope* copy = new Quendral::Kernal::CVectorEnvelope(*holder);
    Quendral::Kernal::CVectorEnvelope assigned;
    assigned.SetEnvelope(0, envelope);
    assigned = *holder;
    const Quendral::Kernal::CVectorEnvelope& same = assigned;
    assigned = same;
    EXPECT_EQ(envelope->GetRefCount(), 4u);
    EXPECT_EQ(assigned.GetEnvelope(0), nullptr);

    delete holder;
    delete copy;
    EXPECT_EQ(envelope->GetRefCount(), 2u);
    Quendral::Kernal::CVector& value = assigned.Eval(0.5f, 0);
    EXPECT_FLOAT_EQ(value.x, 4);
    EXPECT_FLOAT_EQ(value.y, 0);
    EXPECT_FLOAT_EQ(value.z, 5);
    EXPECT_EQ(static_cast<Quendral::Kernal::CVector*>(assigned), &assigned.m_Value);
    envelope->Release();
}
