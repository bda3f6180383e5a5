/*
 * Checks the warp and swirl grid effects against hand-worked numbers and against the recording
 * fake device. Real CEffectWindow windows check the grid's size and texture coordinates, and that
 * each effect lights the screen. On CFakeEffectDevice, after InitWireEffect and InitGridEffects,
 * the tests check the vertex buffer, its locks, the draws and the render states. The coordinate
 * functions are called directly, each after the matching Place...Points call for the same time.
 */
#include "GridEffects.h"

#include "EffectFixtures.h"
#include "WireEffect.h"
#include "PlayerEffects.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace EffectFixtures;

namespace
{
// Position (1, 2) and white are fixed so the checks can see that the warp alters only u, v and
// colour.
CGridVertex Vertex(float u, float v)
{
    return CGridVertex{1.0f, 2.0f, 0.0f, 1.0f, 0xFFFFFFFFu, u, v};
}
}

TEST(GridEffects, GridSpansTheWindowAndRepeatsTheImageFourTimes)
{
    // The grid takes the window size that InitEffects reads from the application's settings.
    const struct
    {
        int width, height;
        float lastX, lastY;
    } cases[] = {{640, 480, 632.0f, 470.4f}, {320, 200, 316.0f, 196.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        CEffectWindow window(c.width, c.height);
        ASSERT_TRUE(window.IsOpen());
        EXPECT_EQ(GetEffectWindowWidth(), c.width);
        EXPECT_EQ(GetEffectWindowHeight(), c.height);
        CGridMesh* grid = GetGridMesh();
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->GetVertex(0, 0), nullptr);
        EXPECT_EQ(grid->GetColumns(), 80u);
        EXPECT_EQ(grid->GetRows(), 50u);
        const CGridVertex* first = grid->GetVertex(0, 0);
        EXPECT_EQ(first->x, 0.0f);
        EXPECT_EQ(first->u, 0.0f);
        // One spacing short of the right and bottom edges.
        const CGridVertex* last = grid->GetVertex(79, 49);
        EXPECT_FLOAT_EQ(last->x, c.lastX);
        EXPECT_FLOAT_EQ(last->y, c.lastY);
        // The image repeats four times over 80 columns and 50 rows, so the last vertex has u = 79
        // * 4 / 80 = 3.95 and v = 49 * 4 / 50 = 3.92, whatever the window size.
        EXPECT_FLOAT_EQ(last->u, 3.95f);
        EXPECT_FLOAT_EQ(last->v, 3.92f);
        EXPECT_EQ(last->rhw, 1.0f);
        EXPECT_EQ(last->color, 0xFFFFFFFFu);
    }

    CFakeEffectDevice fake;
    // The scene effects need a real device; the fake one takes the player's own effects.
    ASSERT_TRUE(InitWireEffect() && InitGridEffects());
    std::vector<FakeCall> created = fake.Recorder().Calls("CreateVertexBuffer");
    ASSERT_EQ(created.size(), 1u);
    // The buffer has room for 24000 vertices of 28 bytes each, the size of CGridVertex's seven
    // 4-byte fields.
    EXPECT_EQ(created[0].a, 24000u * 28u);
    EXPECT_EQ(created[0].b, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    EXPECT_EQ(created[0].c, 0x144u);
}

TEST(GridEffects, WarpMovesCoordinatesByTheFivePoints)
{
    // Worked by hand from the five weighted points.
    const struct
    {
        unsigned column, row;
        float time, u0, v0, u, v;
        DWORD grey;
    } cases[] = {
        {0, 0, 0.0f, 0.25f, 0.5f, 0.7037996f, 0.8456331f, 0xFF},
        {40, 59, 0.0f, 0.25f, 0.5f, 7.2171582f, 7.7091920f, 30},
        {10, 20, 2.5f, 0.25f, 0.5f, 2.9072941f, 3.0420933f, 78},
        {0, 0, 2.5f, 0.0f, 0.0f, 1.3728617f, 1.2419675f, 153},
    };
    for (const auto& c : cases)
    {
        PlaceWarpPoints(c.time);
        CGridVertex out = WarpGridCoords(Vertex(c.u0, c.v0), c.column, c.row, c.time);
        EXPECT_NEAR(out.u, c.u, 1e-4f) << c.column << "," << c.row << " at " << c.time;
        EXPECT_NEAR(out.v, c.v, 1e-4f) << c.column << "," << c.row << " at " << c.time;
        // Multiplying by 0x01010101 copies the grey byte into all four channels, so a grey of 30
        // expects 0x1E1E1E1E.
        EXPECT_EQ(out.color, c.grey * 0x01010101u) << c.column << "," << c.row << " at " << c.time;
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.y, 2.0f);
    }

    // At time 0 the fourth point sits on vertex (50, 40): the result stays finite.
    PlaceWarpPoints(0.0f);
    CGridVertex on = WarpGridCoords(Vertex(0.0f, 0.0f), 50, 40, 0.0f);
    EXPECT_TRUE(std::isfinite(on.u));
    EXPECT_TRUE(std::isfinite(on.v));
    // Only finiteness and a large u are asserted here, not an exact value.
    EXPECT_GT(on.u, 1000.0f);
}

TEST(GridEffects, SwirlCoordinatesAndTheyStayInTheGrid)
{
    const struct
    {
        float time, x, y, u, v;
    } cases[] = {
        {0.0f, 0.5f, -0.25f, 1.3326678f, 1.2297891f},
        {1.5f, -0.75f, -0.33333335f, 0.9264747f, 1.7319770f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        PlaceSwirlPoints(c.time);
        // Starting u and v at -1 shows that SwirlGridCoords writes both outputs; the origin case
        // must return exactly 0, 0.
        float u = -1, v = -1;
        SwirlGridCoords(c.time, c.x, c.y, u, v);
        EXPECT_NEAR(u, c.u, 1e-4f) << c.x << "," << c.y << " at " << c.time;
        EXPECT_NEAR(v, c.v, 1e-4f) << c.x << "," << c.y << " at " << c.time;
    }

    CFakeEffectDevice fake;
    // The scene effects need a real device; the fake one takes the player's own effects.
    ASSERT_TRUE(InitWireEffect() && InitGridEffects());
    CGridMesh* grid = GetGridMesh();
    ASSERT_NE(grid, nullptr);
    RenderSwirlGridEffect(1.5f);
    // Vertex (10, 20) is the second case's point.
    EXPECT_NEAR(grid->GetVertex(10, 20)->u, 0.9264747f, 1e-4f);
    EXPECT_NEAR(grid->GetVertex(10, 20)->v, 1.7319770f, 1e-4f);
    // The last column and the last row keep their plain tiling values, so the swirl leaves the
    // grid's far edges where they were.
    EXPECT_FLOAT_EQ(grid->GetVertex(79, 20)->u, 3.95f);
    EXPECT_FLOAT_EQ(grid->GetVertex(10, 49)->v, 3.92f);

    // The warp then starts from the swirl's coordinates.
    PlaceWarpPoints(2.5f);
    CGridVertex warped = WarpGridCoords(*grid->GetVertex(10, 20), 10, 20, 2.5f);
    // The warp adds its displacement to the incoming u. Its case gave 2.9072941 from a starting u
    // of 0.25, so starting from the swirl's 0.9264747 it must give 2.9072941 - 0.25 + 0.9264747.
    EXPECT_NEAR(warped.u, 2.9072941f - 0.25f + 0.9264747f, 1e-4f);
}

TEST(GridEffects, EachGridDrawsEveryCellOnceAdditively)
{
    CFakeEffectDevice fake;
    // The scene effects need a real device; the fake one takes the player's own effects.
    ASSERT_TRUE(InitWireEffect() && InitGridEffects());
    CDrawRecorder& recorder = fake.Recorder();
    RenderWarpGridEffect(1.0f);
    RenderSwirlGridEffect(1.0f);
    ASSERT_EQ(recorder.m_Draws.size(), 2u);
    for (const CDraw& draw : recorder.m_Draws)
    {
        EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(draw.start, 0u);
        // 79 * 49 = 3871 cells at two triangles each give 7742 triangles.
        EXPECT_EQ(draw.primitives, 7742u);
        EXPECT_EQ(draw.format, 0x144u);
    }
    // Each frame refills the buffer from its start with exactly the cells' vertices.
    std::vector<FakeCall> locks = recorder.Calls("Lock");
    ASSERT_EQ(locks.size(), 2u);
    for (const FakeCall& lock : locks)
    {
        EXPECT_EQ(lock.a, 0u);
        // 7742 triangles * 3 = 23226 vertices of 28 bytes, locked from offset 0, which fits within
        // the 24000 created.
        EXPECT_EQ(lock.b, 23226u * 28u);
        EXPECT_EQ(lock.c, static_cast<DWORD>(D3DLOCK_DISCARD));
    }
    std::vector<FakeCall> states = recorder.Calls("SetRenderState");
    auto has = [&](D3DRENDERSTATETYPE state, DWORD value) {
        for (const FakeCall& c : states)
            if (c.b == static_cast<DWORD>(state) && c.c == value)
                return true;
        return false;
    };
    EXPECT_TRUE(has(D3DRS_SRCBLEND, D3DBLEND_ONE));
    EXPECT_TRUE(has(D3DRS_DESTBLEND, D3DBLEND_ONE));
    EXPECT_TRUE(has(D3DRS_CULLMODE, D3DCULL_NONE));
    // One capture and one apply per effect: each grid saves the device state before its draw and
    // restores it afterwards.
    EXPECT_EQ(recorder.Calls("CaptureStateBlock").size(), 2u);
    EXPECT_EQ(recorder.Calls("ApplyStateBlock").size(), 2u);
}

TEST(GridEffects, BothGridsLightTheWindow)
{
    CEffectWindow window(160, 120);
    ASSERT_TRUE(window.IsOpen());
    void (*effects[])(float) = {RenderWarpGridEffect, RenderSwirlGridEffect};
    for (auto effect : effects)
    {
        window.Clear(0xFF000000u);
        effect(2.0f);
        // After one frame at time 2, more than half of the 19200 pixels must have a colour channel
        // above 24.
        EXPECT_GT(window.LitPixels(24), 160 * 120 / 2);
    }
}
