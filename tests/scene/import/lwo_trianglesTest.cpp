/*
 * Checks how LightWave objects become triangles. Each case writes an object with the Lwo writer,
 * and Triangles stores it, reads it back through LightWaveWriter's file callback and runs
 * lwo_build_triangles on the first layer. The resulting corners carry positions, normals, colours,
 * weights, UVs and morph positions. Cases cover fans and ear cutting, vertex colour and weight
 * maps, the UV map and projection of the first colour texture, and per-polygon maps. They also
 * test lwo_project_uv and lwlib_vector_to_angles on their own, and compare repeated reads byte by
 * byte.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "LightWaveSamples.h"
#include "LightWaveWriter.h"
#include "lwo.h"

using LightWaveWriter::Lwo;

namespace
{
// Fixture that owns one read. The constructor writes the object to "Tri.lwo", reads it and builds
// triangles for the first layer; the destructor frees the triangles before the object they were
// built from. When the read yields no model, result stays null and the tests that ASSERT on it
// stop there.
struct Triangles
{
    LWLIB_MODEL* model = nullptr;
    LWLIB_TRIANGLES* result = nullptr;
    explicit Triangles(const Lwo& w)
    {
        LightWaveWriter::Put("Tri.lwo", w.File());
        // Set before every read, so lwo_read_object loads "Tri.lwo" through
        // LightWaveWriter::Callback, where Put has just stored the bytes; each fixture overwrites
        // that same name.
        lwo_set_file_callback(LightWaveWriter::Callback);
        EXPECT_TRUE(lwo_read_object("Tri.lwo", &model));
        // Without a model there is nothing to build from, and result keeps its null.
        if (model)
            result = lwo_build_triangles(model, model->layers);
    }
    ~Triangles()
    {
        lwo_free_triangles(result);
        lwo_free_object(model);
    }
};

// Writes one SURF chunk holding the surface name, a second and empty string, then whatever
// subchunks body writes; they land inside this chunk because body runs within the Chunk callback.
void Surface(Lwo& w, const std::string& name, const std::function<void()>& body)
{
    w.Chunk("SURF", [&] {
        w.S0(name);
        w.S0("");
        body();
    });
}

// The quad fans from corner 0 into (0, 1, 2) and (0, 2, 3). The pentagon gives those two plus (0,
// 3, 4), and the two-point polygon gives no triangle: five in all. Every polygon runs
// counterclockwise in the XY plane, so both face and corner normals point along +Z.
TEST(lwo_triangles, FansOfEveryPolygon)
{
    Lwo w;
    w.Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0.5f, 0}});
    w.Polygons({{0, 1, 2, 3}, {0, 1, 2, 3, 4}, {1, 2}});
    Triangles t(w);
    ASSERT_NE(nullptr, t.result);
    ASSERT_EQ(5, t.result->ntriangles);
    const int expected[5][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    for (int i = 0; i < 5; ++i)
    {
        const LWLIB_TRIANGLE& tri = t.result->triangles[i];
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(expected[i][c], tri.index[c]) << i;
            // Each corner's position is looked up from the layer's points by its index; the x
            // coordinate stands for the whole position.
            EXPECT_EQ(t.model->layers->points[expected[i][c]].pos[0], tri.corner[c].pos[0]);
        }
        EXPECT_FLOAT_EQ(1, tri.normal[2]);
        EXPECT_FLOAT_EQ(1, tri.corner[1].normal[2]);
        EXPECT_NE(nullptr, tri.surface);
    }
    // A missing model or a missing layer gives no triangles at all, not an empty set.
    EXPECT_EQ(nullptr, lwo_build_triangles(nullptr, t.model->layers));
    EXPECT_EQ(nullptr, lwo_build_triangles(t.model, nullptr));

    // An object whose only polygon is a line builds nothing, so result is null rather than a list
    // of zero triangles.
    Lwo lines;
    lines.Points({{0, 0, 0}, {1, 0, 0}});
    lines.Polygons({{0, 1}});
    Triangles none(lines);
    EXPECT_EQ(nullptr, none.result);
}

// Polygons that are not convex, as modellers write them: a U, whose fan from corner 0 would
// cover the gap between its arms, and a square ring written as one polygon with a bridge to its
// hole (the bridge's two ends repeat their points), whose fan would fill the hole. Their
// triangles all face as the polygon does and cover exactly its area.
TEST(lwo_triangles, PolygonsThatAreNotConvexAreCutIntoEars)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<float>> points;
        std::vector<uint32_t> polygon;
        float area;
    };
    // The U is a 3 by 3 square less the 1 by 2 gap between its arms: 9 − 2 = 7. The ring is 4 by 4
    // less a 2 by 2 hole: 16 − 4 = 12. Cutting n corners into ears gives n − 2 triangles, 6 for
    // the U and 8 for the ring, whose repeated corners count like any other.
    const Case cases[] = {
        {"U", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},
         {0, 1, 2, 3, 4, 5, 6, 7}, 7},
        {"ring",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
         {0, 1, 2, 3, 0, 4, 5, 6, 7, 4}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lwo w;
        w.Points(c.points);
        w.Polygons({c.polygon});
        Triangles t(w);
        ASSERT_NE(nullptr, t.result);
        ASSERT_EQ((int)c.polygon.size() - 2, t.result->ntriangles);
        float covered = 0;
        for (int i = 0; i < t.result->ntriangles; ++i)
        {
            const LWLIB_TRIANGLE& tri = t.result->triangles[i];
            const float* a = tri.corner[0].pos;
            const float* b = tri.corner[1].pos;
            const float* d = tri.corner[2].pos;
            // Twice the signed area, from the z part of the cross product (b − a) × (d − a). It is
            // positive only when the corners run counterclockwise seen from +Z, and the halves
            // summed over all triangles must equal the polygon's area.
            const float twice = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
            EXPECT_GT(twice, 0) << "triangle " << i << " faces away or is empty";
            covered += twice / 2;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(t.model->layers->points[tri.index[k]].pos[0], tri.corner[k].pos[0]);
        }
        EXPECT_FLOAT_EQ(c.area, covered);
    }

    // One whose last edge crosses its first has no clean cut and keeps the fan.
    Lwo crossing;
    // The edge from (2, 6) to (4, −2) meets y = 0 at x = 3.5, inside the first edge from (0, 0) to
    // (6, 0), so the expected triangles are the plain fan (0, 1, 2), (0, 2, 3), (0, 3, 4).
    crossing.Points({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}, {2, 6, 0}, {4, -2, 0}});
    crossing.Polygons({{0, 1, 2, 3, 4}});
    Triangles t(crossing);
    ASSERT_NE(nullptr, t.result);
    ASSERT_EQ(3, t.result->ntriangles);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0, t.result->triangles[i].index[0]);
        EXPECT_EQ(i + 1, t.result->triangles[i].index[1]);
        EXPECT_EQ(i + 2, t.result->triangles[i].index[2]);
    }
}

// Corner 0 takes its colour unchanged from the RGBA map "colours", though the VCOL link spells it
// "COLOURS". Corners 1 and 2 have no entry there; corner 2's only colour entry sits in the
// two-value map, and "Other" does not reach corner 1. Both get the surface colour times the
// diffuse amount: (1, 0.5, 0) × 0.8 = (0.8, 0.4, 0), with alpha 1. The weight map "Any" gives
// corner 2 its 0.75 though the surface names no weight map; corner 0, absent from it, has weight
// 0.
TEST(lwo_triangles, ColoursAndWeights)
{
    Lwo w;
    w.Tags({"Paint"});
    w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    w.VertexMap("VMAP", "RGBA", "colours", 4, {{0, 0.1f, 0.2f, 0.3f, 0.4f}});
    w.VertexMap("VMAP", "RGB ", "Other", 3, {{1, 0, 0, 0}});
    w.VertexMap("VMAP", "WGHT", "Any", 1, {{2, 0.75f}});
    w.VertexMap("VMAP", "RGB ", "Colours", 2, {{2, 0, 0}});   // too few values for a colour
    w.Polygons({{0, 1, 2}});
    w.PolygonTags("SURF", {{0, 0}});
    Surface(w, "Paint", [&] {
        w.Sub("COLR", [&] { w.Vec(1, 0.5f, 0); w.VX(0); });
        w.Sub("DIFF", [&] { w.F4(0.8f); w.VX(0); });
        w.Sub("VCOL", [&] { w.F4(1); w.VX(0); w.Id("RGBA"); w.S0("COLOURS"); });
    });
    Triangles t(w);
    ASSERT_NE(nullptr, t.result);
    const LWLIB_TRIANGLE& tri = t.result->triangles[0];
    const float expected[3][4] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.8f, 0.4f, 0, 1}, {0.8f, 0.4f, 0, 1}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(expected[c][i], tri.corner[c].color[i]) << c << " " << i;
    EXPECT_EQ(0, tri.corner[0].weight);
    EXPECT_EQ(0.75f, tri.corner[2].weight);
}

// With the link "uv", corner 0 takes (0.5, 0.75) from "Uv" and corner 1 takes u = 1 from "UV".
// Maps whose names differ only in case all serve the link, point by point. The one-value TXUV map
// and the weight map, both called "uv", never supply a value, or 9 or 8 would show. A name no map
// has, or no VMAP subchunk, leaves every UV at 0, and corner 2 is in no UV map at all.
TEST(lwo_triangles, UvMapOfTheFirstColourTexture)
{
    struct Case
    {
        const char* vmap;      // texture's map name; null for none
        float u0, v0;
    } cases[] = {{"uv", 0.5f, 0.75f}, {"Missing", 0, 0}, {nullptr, 0, 0}};
    for (const Case& c : cases)
    {
        Lwo w;
        w.Tags({"Tex"});
        w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.VertexMap("VMAP", "TXUV", "UV", 2, {{0, 0.1f, 0.1f}, {1, 1, 0}});
        w.VertexMap("VMAP", "TXUV", "Uv", 2, {{0, 0.5f, 0.75f}});   // the later link wins
        w.VertexMap("VMAP", "TXUV", "uv", 1, {{0, 9}});              // one value: not a UV map
        w.VertexMap("VMAP", "WGHT", "uv", 2, {{0, 8, 8}});
        w.Polygons({{0, 1, 2}});
        Surface(w, "Tex", [&] {
            w.Sub("COLR", [&] { w.Vec(1, 0.5f, 0); w.VX(0); });
            w.Block("IMAP", "\x80", "COLR", [&] {
                w.Sub("PROJ", [&] { w.U2(5); });
                if (c.vmap)
                    w.Sub("VMAP", [&] { w.S0(c.vmap); });
            });
        });
        Triangles t(w);
        ASSERT_NE(nullptr, t.result);
        const LWLIB_TRIANGLE& tri = t.result->triangles[0];
        EXPECT_EQ(c.u0, tri.corner[0].uv[0]);
        EXPECT_EQ(c.v0, tri.corner[0].uv[1]);
        EXPECT_EQ(c.vmap && !strcmp(c.vmap, "uv") ? 1.0f : 0.0f, tri.corner[1].uv[0]);
        EXPECT_EQ(0, tri.corner[2].uv[0]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(1, tri.corner[1].color[i]);   // a colour texture leaves the colour white
    }
}

// Two textured quads side by side share the points 1 and 2. Along that edge the UV map has a
// seam (u is 1 on the left quad and 0 on the right) and the colour map an edge (point 2 is red on
// the left and blue on the right): the per-polygon maps hold the right quad's values.
TEST(lwo_triangles, PerPolygonMapsWinOverThePointsOwn)
{
    // The three layouts write the same maps; only the place of the VMAD chunks changes: left out,
    // after the polygons, or before the points' VMAP chunks and the polygons. Each VMAD entry
    // holds a point, a polygon and its values.
    enum Layout
    {
        PointMapsOnly,
        PolygonMapsAfter,
        PolygonMapsBefore
    };
    for (Layout layout : {PointMapsOnly, PolygonMapsAfter, PolygonMapsBefore})
    {
        Lwo w;
        w.Tags({"Tex"});
        w.Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}});
        auto polygonMaps = [&] {
            // Point 3 is not a corner of polygon 1, so its entry (0.5, 0.5) is never used.
            // "Second" and "Other" are not the maps the texture and the VCOL link name. The weight
            // entry is for point 1 in polygon 0, the left quad.
            w.VertexMap("VMAD", "TXUV", "UV", 2, {{1, 1, 0, 0}, {2, 1, 0, 1}, {3, 1, 0.5f, 0.5f}});
            w.VertexMap("VMAD", "RGB ", "Paint", 3, {{2, 1, 0, 0, 1}});
            w.VertexMap("VMAD", "RGB ", "Other", 3, {{1, 1, 0, 1, 0}});   // not the surface's map
            w.VertexMap("VMAD", "TXUV", "Second", 2, {{4, 1, 0.3f, 0.3f}});   // not the texture's
            w.VertexMap("VMAD", "WGHT", "Weight", 1, {{1, 0, 0.75f}});
        };
        if (layout == PolygonMapsBefore)
            polygonMaps();
        w.VertexMap("VMAP", "TXUV", "UV", 2,
                    {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}, {4, 1, 0}, {5, 1, 1}});
        w.VertexMap("VMAP", "RGB ", "Paint", 3, {{1, 1, 0, 0}, {2, 1, 0, 0}});
        w.VertexMap("VMAP", "WGHT", "Weight", 1, {{1, 0.25f}});
        w.Polygons({{0, 1, 2, 3}, {1, 4, 5, 2}});
        if (layout == PolygonMapsAfter)
            polygonMaps();
        Surface(w, "Tex", [&] {
            w.Sub("VCOL", [&] { w.F4(1); w.VX(0); w.Id("RGB "); w.S0("Paint"); });
            w.Block("IMAP", "\x80", "COLR", [&] {
                w.Sub("PROJ", [&] { w.U2(5); });
                w.Sub("VMAP", [&] { w.S0("UV"); });
            });
        });
        Triangles t(w);
        ASSERT_NE(nullptr, t.result);
        ASSERT_EQ(4, t.result->ntriangles);
        // Both layouts that write VMAD chunks expect the same results, so a per-polygon map
        // applies whether it comes before or after the polygons.
        bool seam = layout != PointMapsOnly;
        // The right quad's triangles are (1, 4, 5) and (1, 5, 2).
        const LWLIB_TRIANGLE* tri = t.result->triangles;
        ASSERT_EQ(1, tri[2].index[0]);
        ASSERT_EQ(2, tri[3].index[2]);
        // Point 1 in the right quad: the VMAD gives u = 0 where the point's own VMAP entry gives
        // 1.
        const float right = seam ? 0.0f : 1.0f;
        EXPECT_EQ(right, tri[2].corner[0].uv[0]) << layout;
        EXPECT_EQ(0, tri[2].corner[0].uv[1]);
        EXPECT_EQ(right, tri[3].corner[0].uv[0]);
        EXPECT_EQ(right, tri[3].corner[2].uv[0]);
        EXPECT_EQ(1, tri[3].corner[2].uv[1]);
        EXPECT_EQ(1, tri[2].corner[1].uv[0]);   // point 4: another map's entry
        // The left quad keeps the point's values; its polygon's entry for point 3 is not there.
        EXPECT_EQ(1, tri[0].corner[1].uv[0]);
        EXPECT_EQ(1, tri[0].corner[2].uv[0]);
        EXPECT_EQ(1, tri[1].corner[1].uv[0]);
        EXPECT_EQ(0, tri[1].corner[2].uv[0]);
        EXPECT_EQ(1, tri[1].corner[2].uv[1]);

        const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(red[i], tri[0].corner[2].color[i]);
            EXPECT_EQ(red[i], tri[1].corner[1].color[i]);
            // Point 2 is blue from the VMAD in the right quad and stays red in the left quad,
            // which no per-polygon entry names. Alpha is 1 in both colours although the maps are
            // RGB.
            EXPECT_EQ(seam ? blue[i] : red[i], tri[3].corner[2].color[i]) << layout;
            EXPECT_EQ(red[i], tri[2].corner[0].color[i]);   // "Other" is not the surface's map
        }
        // Point 1 in polygon 0 takes the per-polygon weight 0.75 when it is written; in polygon 1
        // the same point keeps its own 0.25.
        EXPECT_EQ(seam ? 0.75f : 0.25f, tri[0].corner[1].weight);
        EXPECT_EQ(0.25f, tri[2].corner[0].weight);
    }
}

// Two colour blocks are written, and the "\x90" one with another projection comes first in the
// file. Yet each case's expected values follow the second block's projection and size. For planar
// along Z with size 2, x = 1 maps to u = 1 and x = −1 to u = 0. When the second block is
// procedural the UVs stay 0 rather than falling back to the image block.
TEST(lwo_triangles, FirstColourTextureDecidesTheCoordinates)
{
    // Corners (1, 1, 0), (0, 0, 0), (-1, 0, 0); mapping size 2 along Z where the block sets one.
    struct Case
    {
        const char* first;       // block type of the first colour texture (by ordinal)
        unsigned projection;
        float u0, v0, u2;
    } cases[] = {
        {"IMAP", 0, 1, 1, 0},           // planar, v flipped
        {"IMAP", 4, 1, 1, -1},          // front: the position itself
        {"IMAP", 3, 1, 0, 0},           // cubic, normal along Z, no flip
        {"PROC", 0, 0, 0, 0},           // a procedural first: nothing
    };
    for (const Case& c : cases)
    {
        Lwo w;
        w.Points({{1, 1, 0}, {0, 0, 0}, {-1, 0, 0}});
        w.Polygons({{0, 1, 2}});
        Surface(w, "Default", [&] {
            w.Block("IMAP", "\x90", "COLR", [&] { w.Sub("PROJ", [&] { w.U2(2); }); });
            w.Block(c.first, "\x80", "COLR", [&] {
                w.Sub("TMAP", [&] { w.Sub("SIZE", [&] { w.Vec(2, 2, 2); w.VX(0); }); });
                w.Sub("PROJ", [&] { w.U2(c.projection); });
                w.Sub("AXIS", [&] { w.U2(2); });
            });
        });
        Triangles t(w);
        ASSERT_NE(nullptr, t.result);
        const LWLIB_TRIANGLE& tri = t.result->triangles[0];
        EXPECT_NEAR(c.u0, tri.corner[0].uv[0], 1e-6) << c.first << " " << c.projection;
        EXPECT_NEAR(c.v0, tri.corner[0].uv[1], 1e-6) << c.first << " " << c.projection;
        EXPECT_NEAR(c.u2, tri.corner[2].uv[0], 1e-6) << c.first << " " << c.projection;
        EXPECT_EQ(1, tri.corner[0].color[0]);
    }
}

// Builds an image-map texture with size 2 on every axis and wrap amounts 1, all other fields zero,
// so each case varies only projection and axis.
LWLIB_TEXTURE Texture(uint32_t projection, uint32_t axis)
{
    LWLIB_TEXTURE t = {};
    t.type = LWLIB_ID4('I', 'M', 'A', 'P');
    t.projection = projection;
    t.axis = axis;
    t.size[0] = t.size[1] = t.size[2] = 2;
    t.wrap_width_amount = t.wrap_height_amount = 1;
    return t;
}

// Planar cases fit c / size + 0.5 on the two axes across the projection axis. With size 2, planar
// z sends (1, 1) to (1, 1) and (0, 0) to (0.5, 0.5), while the coordinate along the axis (z = 5, x
// = 9, y = 7) has no effect. Front copies the position's x and y unchanged, and an unknown
// projection leaves the zeroed outputs alone.
TEST(lwo_triangles, Projections)
{
    // kA is 0.98π, so the seam case's first two corners lie 0.98π from the axis on either side.
    // 0.98π over a full turn is 0.49, and the expected u of 0.49 and 0.51 keep those corners 0.02
    // apart across the seam.
    const float kA = 0.98f * 3.14159265f;
    struct Case
    {
        const char* what;
        LWLIB_TEXTURE texture;
        float pos[3][3];
        float uv[3][2];
    } cases[] = {
        {"planar z", Texture(0, 2), {{1, 1, 0}, {0, 0, 0}, {-1, 0, 5}}, {{1, 1}, {0.5f, 0.5f}, {0, 0.5f}}},
        {"planar x", Texture(0, 0), {{0, 1, -1}, {9, 0, 1}, {0, -1, 0}}, {{0, 1}, {1, 0.5f}, {0.5f, 0}}},
        {"planar y", Texture(0, 1), {{1, 7, -1}, {0, 0, 0}, {-1, 0, 1}}, {{1, 0}, {0.5f, 0.5f}, {0, 1}}},
        {"cylindrical y", Texture(1, 1), {{0, 0.5f, 2}, {-1, 0, 1e-30f}, {0, -1, 2}},
         {{0, 0.25f}, {0.25f, 0.5f}, {0, 1}}},
        {"cylindrical seam", Texture(1, 1),
         {{-sinf(kA), 0, cosf(kA)}, {sinf(kA), 0, cosf(kA)}, {-sinf(kA), 1, cosf(kA)}},
         {{0.49f, 0.5f}, {0.51f, 0.5f}, {0.49f, 0}}},
        {"cylindrical z", Texture(1, 2), {{0, -1, 0}, {1, 0, 1}, {0, -1, -1}},
         {{0, 0.5f}, {-0.25f, 0}, {0, 1}}},
        {"spherical y", Texture(2, 1), {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{1, -0.5f}, {0.75f, -0.5f}, {1, 0}}},
        {"cubic z", Texture(3, 0), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0.5f, 0.5f}, {1, 0.5f}, {0.5f, 0}}},
        {"cubic x", Texture(3, 0), {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0.5f, 0.5f}, {0.5f, 0}, {1, 0.5f}}},
        {"cubic y", Texture(3, 0), {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{0.5f, 0.5f}, {1, 0.5f}, {0.5f, 0}}},
        {"cubic tie", Texture(3, 0), {{0, 0, 0}, {0, 0, 1}, {1, -1, 0}}, {{0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}}},
        {"front", Texture(4, 1), {{3, 4, 5}, {0, 0, 0}, {-1, 2, 0}}, {{3, 4}, {0, 0}, {-1, 2}}},
        {"unknown projection", Texture(9, 1), {{3, 4, 5}, {0, 0, 0}, {-1, 2, 0}}, {{0, 0}, {0, 0}, {0, 0}}},
    };
    // All cubic cases set axis 0, yet the mapping follows each triangle's normal. (1, 0, 0) × (0,
    // 1, 0) points along z for "cubic z", and the "cubic x" triangle's normal lies along x. In
    // "cubic tie" the normal (0, 0, 1) × (1, −1, 0) = (1, 1, 0) has equal x and y, and the
    // expected (1, 1) of its third corner pins which one the tie takes.
    for (Case& c : cases)
    {
        // Outputs start at zero, so a projection that writes nothing shows as zeros.
        float uv[3][2] = {};
        const float* pos[3] = {c.pos[0], c.pos[1], c.pos[2]};
        float* out[3] = {uv[0], uv[1], uv[2]};
        lwo_project_uv(&c.texture, pos, out);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.uv[i][0], uv[i][0], 1e-5) << c.what << " corner " << i;
            EXPECT_NEAR(c.uv[i][1], uv[i][1], 1e-5) << c.what << " corner " << i;
        }
    }
}

TEST(lwo_triangles, WrapAmounts)
{
    float pos[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const float* p[3] = {pos[0], pos[1], pos[2]};
    float uv[3][2] = {};
    float* out[3] = {uv[0], uv[1], uv[2]};
    // Spherical with two wraps: fractions doubled, then a triangle spanning over 1 is folded back.
    LWLIB_TEXTURE sphere = Texture(2, 1);
    sphere.wrap_width_amount = 2;
    lwo_project_uv(&sphere, p, out);
    EXPECT_NEAR(0, uv[0][0], 1e-6);
    EXPECT_NEAR(0.5f, uv[1][0], 1e-6);
    EXPECT_NEAR(0, uv[2][0], 1e-6);

    // Cylindrical u scales with the width wrap amount.
    LWLIB_TEXTURE cylinder = Texture(1, 1);
    // (−1, 0, 0) has u = 0.25 in the "cylindrical y" case of Projections; three wraps make it
    // 0.75, while (0, 0, 1), at u = 0, stays 0.
    cylinder.wrap_width_amount = 3;
    float c[3][3] = {{-1, 0, 1e-30f}, {-1, 1, 1e-30f}, {0, 0, 1}};
    const float* cp[3] = {c[0], c[1], c[2]};
    lwo_project_uv(&cylinder, cp, out);
    EXPECT_NEAR(0.75f, uv[0][0], 1e-6);
    EXPECT_NEAR(0, uv[2][0], 1e-6);

    // Projections only apply to image maps.
    LWLIB_TEXTURE proc = Texture(0, 2);
    proc.type = LWLIB_ID4('P', 'R', 'O', 'C');
    // A sentinel of 7 shows the call leaves the outputs untouched rather than zeroing them.
    uv[0][0] = 7;
    lwo_project_uv(&proc, p, out);
    EXPECT_EQ(7, uv[0][0]);
}

// Length does not count: (0, 2, 0) gives pitch h, as a unit vector would. (1, 0, 1) gives heading
// −h/2, while (1, 0, −1) expects 2.5h, that is 1.25π, rather than the equal angle −0.75π. The zero
// vector gives 0 for both angles.
TEST(lwo_triangles, VectorToAngles)
{
    const float h = 3.14159265f / 2;
    struct Case
    {
        float a, b, c, heading, pitch;
    } cases[] = {
        {0, 0, 0, 0, 0},   {0, -1, 0, 0, -h},  {0, 2, 0, 0, h},
        {1, 0, 0, -h, 0},  {-1, 0, 0, h, 0},   {1, 0, 1, -h / 2, 0},
        {1, 0, -1, 2 * h + h / 2, 0},          {0, 1, 1, 0, h / 2},
    };
    for (const Case& c : cases)
    {
        float heading, pitch;
        lwlib_vector_to_angles(c.a, c.b, c.c, &heading, &pitch);
        EXPECT_NEAR(c.heading, heading, 1e-6) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(c.pitch, pitch, 1e-6) << c.a << " " << c.b << " " << c.c;
    }
}

// The quad's two triangles have six corners, so each target holds six positions of three floats,
// in triangle then corner order, read at (tri * 3 + c) * 3. "Up" moves point 2 by (0, 1, 0), and
// the positions hold base plus offset. Its entry for point 77, which the four-point object lacks,
// shows in none of these corners. "Short", with two values per point, still becomes the second
// target, and its y values equal the base ones.
TEST(lwo_triangles, MorphTargetsHoldAbsolutePositions)
{
    Lwo w;
    w.Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    w.Polygons({{0, 1, 2, 3}});
    w.VertexMap("VMAP", "MORF", "Up", 3, {{2, 0, 1, 0}, {77, 5, 5, 5}});
    w.VertexMap("VMAP", "MORF", "Short", 2, {{2, 1, 1}});
    Triangles t(w);
    ASSERT_NE(nullptr, t.result);
    ASSERT_EQ(2, t.result->ntargets);
    const LWLIB_MORPH_TARGET* up = t.result->targets;
    EXPECT_STREQ("Up", up->name);
    ASSERT_EQ(6, up->nvertices);
    for (int tri = 0; tri < 2; ++tri)
        for (int c = 0; c < 3; ++c)
        {
            const LWLIB_TRIANGLE_CORNER& base = t.result->triangles[tri].corner[c];
            const float* moved = up->positions + (tri * 3 + c) * 3;
            bool on_point = t.result->triangles[tri].index[c] == 2;
            EXPECT_EQ(base.pos[0], moved[0]);
            EXPECT_EQ(base.pos[1] + (on_point ? 1 : 0), moved[1]);
            EXPECT_EQ(base.pos[2], moved[2]);
            EXPECT_EQ(base.pos[1], up->next->positions[(tri * 3 + c) * 3 + 1]);
        }
}

// Every field of a layer's triangles and morph targets in order, the surface by its name.
std::vector<unsigned char> Fields(const char* file)
{
    // Reads the file afresh and flattens its triangles into bytes. A failed read gives an empty
    // vector, which the caller rejects.
    std::vector<unsigned char> out;
    auto add = [&](const void* data, size_t size) {
        out.insert(out.end(), (const unsigned char*)data, (const unsigned char*)data + size);
    };
    LWLIB_MODEL* model = nullptr;
    EXPECT_TRUE(lwo_read_object(file, &model));
    if (!model)
        return out;
    LWLIB_TRIANGLES* result = lwo_build_triangles(model, model->layers);
    EXPECT_NE(nullptr, result);
    for (int i = 0; result && i < result->ntriangles; ++i)
    {
        const LWLIB_TRIANGLE& tri = result->triangles[i];
        add(tri.corner, sizeof(tri.corner));
        add(tri.index, sizeof(tri.index));
        // The name and its terminator go in, not the surface pointer, which differs from one read
        // to the next.
        add(tri.surface->name, strlen(tri.surface->name) + 1);
        add(tri.normal, sizeof(tri.normal));
    }
    for (LWLIB_MORPH_TARGET* target = result ? result->targets : nullptr; target; target = target->next)
        add(target->positions, (size_t)target->nvertices * 3 * sizeof(float));
    lwo_free_triangles(result);
    lwo_free_object(model);
    return out;
}

// The reader keeps the blocks an object released for the next one: what a read finds in them
// must not show in its triangles.
TEST(lwo_triangles, ObjectsReadOneAfterAnotherGiveTheirOwnTriangles)
{
    const auto& sizes = LightWaveSamples::Sizes();
    // Some indices repeat, so later reads follow both other samples and the same sample.
    const size_t order[] = {6, 0, 2, 6, 7, 0};
    lwo_set_file_callback(LightWaveWriter::Callback);
    std::vector<std::vector<unsigned char>> alone(sizes.size());
    for (size_t i : {0, 2, 6, 7})
    {
        std::vector<unsigned char> file = LightWaveSamples::Torus(sizes[i]);
        if (i == 7)
        {
            // A morph map as well, so that target positions go through the kept blocks too.
            Lwo extra;
            extra.VertexMap("VMAP", "MORF", "Lift", 3, {{0, 0, 1, 0}, {5, 0.5f, 0, 0}});
            file.insert(file.end(), extra.bytes.begin(), extra.bytes.end());
            // The IFF FORM size at bytes 4 to 7 counts everything after its own 8-byte header and
            // is written big-endian. Appending the morph chunk grows the file, so the size is
            // written again: a 1000-byte file gets 992, bytes 00 00 03 E0.
            uint32_t size = (uint32_t)file.size() - 8;
            for (int b = 0; b < 4; ++b)
                file[4 + b] = (unsigned char)(size >> (24 - 8 * b));
        }
        LightWaveWriter::Put("Seq" + std::to_string(i) + ".lwo", file);
        // Drops the blocks kept from earlier reads, so each reference comes from a read that finds
        // none.
        lwlib_free_blocks();
        alone[i] = Fields(("Seq" + std::to_string(i) + ".lwo").c_str());
        ASSERT_FALSE(alone[i].empty());
    }
    for (size_t i : order)
        EXPECT_TRUE(alone[i] == Fields(("Seq" + std::to_string(i) + ".lwo").c_str())) << i;
    // No load the callback opened may stay open after all these reads.
    EXPECT_EQ(0, LightWaveWriter::OpenLoads());
}
}
