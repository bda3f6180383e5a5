/*
 * Tests the wire background effect. It checks points on its curve at fixed times and indices, and
 * the camera-facing quads BuildRibbonSegment writes into a strided vertex buffer. It also checks
 * the order and contents of the draws one frame records on a fake device, and that a real window
 * ends up partly lit. CStripVertex matches the 32-byte layout of the ribbon draws: position,
 * colour, then two texture coordinate pairs.
 */
#include "WireEffect.h"

#include "EffectFixtures.h"
#include "GridEffects.h"
#include "PlayerEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using namespace EffectFixtures;

namespace
{
// This is 2π / 1000, the parameter step between neighbouring curve points, which are indexed 0 to
// 999 in the tests below.
const float Step = 2.0f * 3.14159265358979f * 0.001f;

// The layout is three floats, a DWORD and four floats, 32 bytes in all, matching the stride the
// ribbon draws record.
struct CStripVertex
{
    float x, y, z;
    DWORD color;
    float u, v, u2, v2;
};

void ExpectNear(const CVector& a, const CVector& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

CVector At(const CStripVertex& v)
{
    return CVector(v.x, v.y, v.z);
}
}

TEST(WireEffect, CurvePoints)
{
    const struct
    {
        float time;
        int index;
        float x, y, z;
    } cases[] = {
        {0.0f, 0, 1.5146478f, 0.1251476f, 0.0f},
        {0.0f, 500, -0.5037720f, -0.5485523f, -1.0127313f},
        {1.25f, 999, 0.7314090f, 0.7360150f, -1.9244800f},
        {3.0f, 250, -1.6395100f, 0.7977475f, 1.6536574f},
    };
    for (const auto& c : cases)
        ExpectNear(EvalWireCurve(c.time, c.index, Step), CVector(c.x, c.y, c.z), 2e-4f, "curve point");
}

TEST(WireEffect, RibbonSegmentsSpanTheirWidthAcrossTheScreenDirection)
{
    CMatrix identity;
    identity.Identity();
    CStripVertex strip[4];
    memset(strip, 0, sizeof(strip));
    CVector a(0, 0, 0), up(0, 1, 0), right(1, 0, 0);
    // The positions and the texture coordinates are written through separate pointers, each
    // advancing by sizeof(CStripVertex), for four strip corners.
    BuildRibbonSegment(&identity, &identity, &identity, &strip[0].x, &strip[0].u, sizeof(CStripVertex), &a, &up, 0.05f);
    // With identity matrices, a segment along y from the origin is offset by ±0.05 along x, so the
    // half width is the last argument.
    ExpectNear(At(strip[0]), CVector(-0.05f, 0, 0), 1e-6f, "corner 0");
    ExpectNear(At(strip[1]), CVector(0.05f, 0, 0), 1e-6f, "corner 1");
    ExpectNear(At(strip[2]), CVector(-0.05f, 1, 0), 1e-6f, "corner 2");
    ExpectNear(At(strip[3]), CVector(0.05f, 1, 0), 1e-6f, "corner 3");
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(strip[i].u, uv[i][0]);
        EXPECT_EQ(strip[i].v, uv[i][1]);
    }
    BuildRibbonSegment(&identity, &identity, &identity, &strip[0].x, &strip[0].u, sizeof(CStripVertex), &a, &right, 0.05f);
    // For a segment along x the offset turns to y: corner 0 lies above the start and corner 3
    // below the end.
    ExpectNear(At(strip[0]), CVector(0, 0.05f, 0), 1e-6f, "corner 0 across x");
    ExpectNear(At(strip[3]), CVector(1, -0.05f, 0), 1e-6f, "corner 3 across x");

    // Under a turned camera the strip still faces it: across the segment on screen, 2 w wide.
    CVector eye(3, 2, -4), target(0, 0, 0), upAxis(0, 1, 0);
    CMatrix view, inverse;
    view.LookAtLH(&eye, &target, &upAxis);
    inverse.Inverse(nullptr, &view);
    CVector p(0.3f, -0.2f, 0.5f), q(-0.4f, 0.6f, 0.1f);
    BuildRibbonSegment(&inverse, &view, &identity, &strip[0].x, &strip[0].u, sizeof(CStripVertex), &p, &q, 0.05f);
    CVector across = At(strip[1]) - At(strip[0]), along = q - p;
    CVector acrossView = TransformDirection(&across, &view), alongView = TransformDirection(&along, &view);
    // In view space the width has no depth and is perpendicular to the segment's on-screen
    // direction.
    EXPECT_NEAR(acrossView.z, 0.0f, 1e-5f);
    EXPECT_NEAR(acrossView.x * alongView.x + acrossView.y * alongView.y, 0.0f, 1e-5f);
    // The full width is 2 × 0.05 = 0.1.
    EXPECT_NEAR(sqrtf(across.x * across.x + across.y * across.y + across.z * across.z), 0.1f, 1e-5f);
    ExpectNear((At(strip[0]) + At(strip[1])) * 0.5f, p, 1e-5f, "strip starts at a");
    ExpectNear((At(strip[2]) + At(strip[3])) * 0.5f, q, 1e-5f, "strip ends at b");
}

TEST(WireEffect, FrameDrawsTheRibbonThenTwentyOneSprites)
{
    CFakeEffectDevice fake;
    // The scene effects need a real device; the fake one takes the player's own effects.
    ASSERT_TRUE(InitWireEffect() && InitGridEffects());
    const float time = 1.7f;
    RenderWireEffect(time, 0.02f, 123.0f);
    const std::vector<CDraw>& draws = fake.Recorder().m_Draws;
    // 1000 curve points give 999 ribbon segments, and 21 sprite quads follow them.
    ASSERT_EQ(draws.size(), 999u + 21u);
    for (int n = 1; n < 1000; ++n)
    {
        const CDraw& draw = draws[n - 1];
        ASSERT_EQ(draw.type, D3DPT_TRIANGLESTRIP);
        ASSERT_EQ(draw.primitives, 2u);
        ASSERT_EQ(draw.stride, 32u);
        ASSERT_EQ(draw.format, 0x242u);
        const CStripVertex* v = reinterpret_cast<const CStripVertex*>(draw.vertices.data());
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(v[i].color, 0xB20099FFu);
        // From point n back to point n - 1, on the main time.
        ExpectNear((At(v[0]) + At(v[1])) * 0.5f, EvalWireCurve(time, n, Step), 1e-4f, "ribbon start");
        ExpectNear((At(v[2]) + At(v[3])) * 0.5f, EvalWireCurve(time, n - 1, Step), 1e-4f, "ribbon end");
    }
    for (int s = 0; s < 21; ++s)
    {
        const CDraw& draw = draws[999 + s];
        // Sprites sit on every 50th point, 0 through 950 for s below 20, and the last one is on
        // point 999.
        int n = s < 20 ? s * 50 : 999;
        EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(draw.primitives, 2u);
        EXPECT_EQ(draw.stride, 24u);
        EXPECT_EQ(draw.format, 0x142u);
        // The sprite's position is taken from the translation row of its world matrix.
        ExpectNear(CVector(draw.world._41, draw.world._42, draw.world._43), EvalWireCurve(time, n, Step), 1e-5f,
                   "sprite position");
        DWORD color = 0;
        // In the 24-byte sprite vertex the colour follows the three position floats, at byte 12.
        memcpy(&color, draw.vertices.data() + 12, 4);
        EXPECT_EQ(color, 0xFFFFFFFFu);
    }
}

TEST(WireEffect, WireLightsTheWindow)
{
    CEffectWindow window(160, 120);
    ASSERT_TRUE(window.IsOpen());
    window.Clear(0xFF000000u);
    RenderWireEffect(0.5f, 0.02f, 3.0f);
    int lit = window.LitPixels(40);
    // More than 300 of the 19200 pixels must be lit, but not all of them.
    EXPECT_GT(lit, 300);
    EXPECT_LT(lit, 160 * 120);
}
