/*
 * Tests how a CLayer walks its tree of effects in Eval, Render and Initialize, how layer and
 * effect lists count references, and how property envelopes are applied. The LayerTree fixture
 * builds a layer with a nested effect and a sibling, all logging into one list through
 * RecordingEffect, so a test can compare the order of calls and the local time each effect
 * receives. Start and end times of a child are given in its parent's local time, and each receiver
 * gets the parent's time minus its own start. The fixture keeps its own references and releases
 * them after the layer has taken its own.
 */
#include "CLayer.h"

#include "CEffectRender.h"
#include "CEnvelope.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendral::Kernal;
using EffectTest::RecordingEffect;

namespace
{
CEnvelope* Ramp(float t0, float v0, float t1, float v1)
{
    // Builds a two-key linear envelope; the caller gets the envelope's only reference.
    CEnvelope* envelope = new CEnvelope;
    const float keys[2][2] = {{t0, v0}, {t1, v1}};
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

// Layer 10..20 with effect A 1..3 holding child C 0.5..1, then effect B 0..20.
class LayerTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layer = new CLayer;
        layer->SetStart(10.0f);
        layer->SetEnd(20.0f);
        // A null render is enough here because nothing is drawn or loaded.
        a = new RecordingEffect(nullptr, "A", &log);
        a->SetStart(1.0f);
        a->SetEnd(3.0f);
        c = new RecordingEffect(nullptr, "C", &log);
        c->SetStart(0.5f);
        c->SetEnd(1.0f);
        b = new RecordingEffect(nullptr, "B", &log);
        b->SetEnd(20.0f);
        a->AddEffect(c);
        layer->AddEffect(a);
        layer->AddEffect(b);
    }
    void TearDown() override
    {
        c->Release();
        b->Release();
        a->Release();
        layer->Release();
    }

    std::vector<std::string> log;
    CLayer* layer;
    RecordingEffect* a;
    RecordingEffect* b;
    RecordingEffect* c;
};
}

TEST_F(LayerTree, EvalPassesEachReceiverItsLocalTime)
{
    const struct
    {
        float time;
        std::vector<std::string> calls;
    } cases[] = {
        {12.0f, {"A.Eval(1)", "C.Eval(0.5)", "B.Eval(2)"}},
        {11.75f, {"A.Eval(0.75)", "C.Eval(0.25)", "B.Eval(1.75)"}},
        {12.5f, {"A.Eval(1.5)", "B.Eval(2.5)"}},
        {14.5f, {"B.Eval(4.5)"}},
        {9.0f, {}},
        {20.5f, {}},
    };
    for (const auto& test : cases)
    {
        log.clear();
        layer->Eval(test.time, 0.04f);
        EXPECT_EQ(log, test.calls) << "at " << test.time;
    }
    // The delta reaches the effects unchanged and is not scaled.
    EXPECT_FLOAT_EQ(b->GetLastDelta(), 0.04f);
}

TEST_F(LayerTree, RenderFinishesEachEffectBeforeTheNext)
{
    layer->Render(11.75f, 0.0f);
    const std::vector<std::string> expected = {"A.BeginFrame(0.75)", "C.BeginFrame(0.25)", "A.EndFrame(0.75)",
                                               "C.EndFrame(0.25)", "B.BeginFrame(1.75)", "B.EndFrame(1.75)"};
    // A child's BeginFrame follows its parent's BeginFrame and its EndFrame follows the parent's
    // EndFrame; B starts only after A and C have both ended.
    EXPECT_EQ(log, expected);
    log.clear();
    layer->Render(25.0f, 0.0f);
    EXPECT_TRUE(log.empty());
}

TEST_F(LayerTree, InitializeStopsAtTheFirstFailure)
{
    // Initialize visits parents before children and siblings in order.
    EXPECT_EQ(layer->Initialize(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A.Initialize(0)", "C.Initialize(0)", "B.Initialize(0)"}));

    log.clear();
    c->SetInitResult(7);
    // The walk stops at C's failure, so B is never initialised, and the layer reports 1 rather
    // than C's own 7.
    EXPECT_EQ(layer->Initialize(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A.Initialize(0)", "C.Initialize(0)"}));
}

TEST(CLayer, ListsTakeAndReleaseOneReference)
{
    CEffectRender* render = new CEffectRender;
    std::vector<std::string> log;
    RecordingEffect* effect = new RecordingEffect(render, "E", &log);
    // An effect created with a render takes a reference on it.
    EXPECT_EQ(render->GetRefCount(), 2u);
    EXPECT_EQ(effect->GetRender(), render);

    CLayer* layer = new CLayer;
    EXPECT_STREQ(layer->GetName(), "Untitled Layer");
    layer->AddEffect(nullptr);
    EXPECT_EQ(layer->GetEffectCount(), 0u);
    layer->AddEffect(effect);
    // Adding the same effect twice stores two entries, each holding a reference.
    layer->AddEffect(effect);
    EXPECT_EQ(effect->GetRefCount(), 3u);
    layer->RemoveEffect(0);
    EXPECT_EQ(effect->GetRefCount(), 2u);
    EXPECT_EQ(layer->GetEffectCount(), 1u);

    RecordingEffect* child = new RecordingEffect(render, "C", &log);
    effect->AddEffect(nullptr);
    effect->AddEffect(child);
    EXPECT_EQ(child->GetRefCount(), 2u);
    // Removing an entry releases exactly the reference it held.
    effect->RemoveEffect(0);
    EXPECT_EQ(child->GetRefCount(), 1u);
    EXPECT_EQ(effect->GetEffectCount(), 0u);
    effect->AddEffect(child);
    child->Release();

    // The layer's last reference takes the effect, its child and their render references.
    effect->Release();
    layer->Release();
    // Freeing the effect and its child also returned their references on the render.
    EXPECT_EQ(render->GetRefCount(), 1u);
    render->Release();
}

TEST(CLayer, EffectPropertiesFollowTheirKeysWhileLayerPropertiesKeepTheirValue)
{
    std::vector<std::string> log;
    CLayer* layer = new CLayer;
    layer->SetEnd(10.0f);
    layer->AddProperty("fade", 1, "fade", "0.5", CProperty::PropertyTypeFloat);
    RecordingEffect* effect = new RecordingEffect(nullptr, "E", &log);
    effect->SetStart(2.0f);
    effect->SetEnd(10.0f);
    effect->AddProperty("fade", 1, "fade", "0.5", CProperty::PropertyTypeFloat);
    layer->AddEffect(effect);

    CEnvelope* envelope = Ramp(0.0f, 0.0f, 4.0f, 8.0f);
    layer->Property("fade")->SetChannelEnvelope(0, envelope);
    effect->Property("fade")->SetChannelEnvelope(0, envelope);
    // Both properties hold the envelope, so the test's reference can go.
    envelope->Release();

    // Script time 5 is effect time 3.
    layer->Eval(5.0f, 0.0f);
    // At effect time 3 the ramp is three quarters of the way from 0 to 8, giving 6.
    EXPECT_FLOAT_EQ(effect->Property("fade")->AsFloat(0), 6.0f);
    // Layer Eval does not apply an envelope to the layer's own property.
    EXPECT_FLOAT_EQ(layer->Property("fade")->AsFloat(0), 0.5f);

    effect->Release();
    layer->Release();
}
