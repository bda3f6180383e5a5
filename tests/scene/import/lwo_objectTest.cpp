/*
 * Tests the LightWave object reader by building LWO2 files in memory with `LightWaveWriter::Lwo`
 * and then checking the parsed model. Each built file is stored under a name with `Put`, and the
 * reader gets it back through the file callback. The checks cover layers, points, polygons and
 * their corners, surfaces, envelopes, clips, vertex maps, smoothed corner normals, and behaviour
 * on truncated, corrupt or foreign input. `Model` does the whole read in one step: `Put`, then
 * setting the callback, then `lwo_read_object`. It then checks that `OpenLoads` has dropped back
 * to zero. The file callback is global state, so a test that clears it must set it again.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "LightWaveHostile.h"
#include "LightWaveWriter.h"
#include "lwo.h"

using LightWaveWriter::Lwo;

namespace
{
// Eight corners of a cube with half-size 1; a point's position in this list is its index in the
// file, and `kCubeFaces` refers to these indices.
const std::vector<std::vector<float>> kCubePoints = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
// Faces wound so that their normals point out of the cube.
const std::vector<std::vector<uint32_t>> kCubeFaces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                       {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
// One outward normal per face, in `kCubeFaces` order; for example, face {0, 3, 2, 1} lies on z =
// -1, so its normal is (0, 0, -1).
const float kCubeNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

// Appends a SURF chunk for the tag "Cube" with colour (1, 0.5, 0) and diffuse 0.8, both with
// envelope 0. The cube test reads the 0.8 back.
void CubeSurface(Lwo& w)
{
    w.Chunk("SURF", [&] {
        w.S0("Cube");
        // The second string of the SURF chunk is left empty.
        w.S0("");
        w.Sub("COLR", [&] { w.Vec(1, 0.5f, 0); w.VX(0); });
        w.Sub("DIFF", [&] { w.F4(0.8f); w.VX(0); });
    });
}

// The cube: one layer, one surface, a UV map over its points.
Lwo Cube()
{
    Lwo w;
    w.Tags({"Cube"});
    // The arguments are layer number, pivot x, y, z and name; the cube test expects pivot[0] to be
    // 0.5 and the name "Body".
    w.Layer(0, 0.5f, 0.25f, 0, "Body");
    w.Points(kCubePoints);
    std::vector<std::vector<float>> uv;
    // Each entry is (point index, u, v), with x and y mapped from -1..1 to 0..1; point 1 at (1,
    // -1, -1) gives (1, 1, 0).
    for (size_t i = 0; i < kCubePoints.size(); ++i)
        uv.push_back({(float)i, kCubePoints[i][0] * 0.5f + 0.5f, kCubePoints[i][1] * 0.5f + 0.5f});
    w.VertexMap("VMAP", "TXUV", "UV", 2, uv);
    w.Polygons(kCubeFaces);
    // Every face takes tag 0, so all six faces share the one surface.
    w.PolygonTags("SURF", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    CubeSurface(w);
    return w;
}

// Reads a generated file; the model is freed by the holder.
struct Model
{
    // Stays null if the read fails; `ok` holds the reader's return value.
    LWLIB_MODEL* model = nullptr;
    bool ok = false;
    // The default name gives surface names the prefix "Box.", so tag "Cube" becomes "Box.Cube".
    // "Ship.lwo" gives "Ship.Default" in a later test.
    Model(const std::vector<unsigned char>& file, const char* name = "Models/Box.lwo")
    {
        LightWaveWriter::Put(name, file);
        // Set again on every read because `MissingFileOrCallback` clears the callback.
        lwo_set_file_callback(LightWaveWriter::Callback);
        ok = lwo_read_object(name, &model);
        // Every load the reader opened through the callback must be closed again, whether the read
        // succeeded or not.
        EXPECT_EQ(0, LightWaveWriter::OpenLoads());
    }
    ~Model() { lwo_free_object(model); }
    // Walks `n` steps down the layer list and returns null when there are fewer layers; this lets
    // a test assert on a missing layer instead of reading through null.
    LWLIB_LAYER* Layer(int n) const
    {
        LWLIB_LAYER* layer = model->layers;
        while (layer && n-- > 0)
            layer = layer->next;
        return layer;
    }
};

TEST(lwo_object, CubeWithSurfaceAndUvMap)
{
    Model m(Cube().File());
    ASSERT_TRUE(m.ok);
    LWLIB_MODEL* model = m.model;
    EXPECT_STREQ("Models/Box.lwo", model->filename);
    // Layer 0 is given once and all chunks that follow belong to it.
    ASSERT_EQ(1, model->nlayers);
    LWLIB_LAYER* layer = model->layers;
    EXPECT_STREQ("Body", layer->name);
    EXPECT_EQ(-1, layer->parent);
    EXPECT_EQ(0.5f, layer->pivot[0]);
    ASSERT_EQ(8, layer->npoints);
    ASSERT_EQ(6, layer->npolygons);
    // 6 quads times 4 corners gives 24.
    EXPECT_EQ(24, layer->ncorners);
    ASSERT_EQ(1, model->nsurfaces);
    EXPECT_STREQ("Box.Cube", model->surfaces->name);
    EXPECT_EQ(0.8f, model->surfaces->diffuse.value);

    // The box is stored as min x, y, z followed by max x, y, z, computed here from the points
    // because the file has no BBOX chunk.
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(box[i], layer->bbox[i]);
    for (int p = 0; p < 6; ++p)
    {
        const LWLIB_POLYGON& polygon = layer->polygons[p];
        EXPECT_EQ(model->surfaces, polygon.surface);
        EXPECT_EQ(4, polygon.ncorners);
        EXPECT_EQ(LWLIB_ID4('F', 'A', 'C', 'E'), polygon.type);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_FLOAT_EQ(kCubeNormals[p][a], polygon.normal[a]) << p;
            // No smoothing angle: every corner keeps the face normal.
            EXPECT_FLOAT_EQ(kCubeNormals[p][a], polygon.corners[3].normal[a]) << p;
        }
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ((int)kCubeFaces[p][c], polygon.corners[c].index);
    }
    for (int i = 0; i < 8; ++i)
    {
        const LWLIB_POINT& point = layer->points[i];
        // Each cube corner touches exactly three faces.
        EXPECT_EQ(3, point.npolygons);
        ASSERT_EQ(1, point.nvmaps);
        EXPECT_EQ(layer->vmaps, point.vmaps[0].vmap);
        EXPECT_EQ(i, point.vmaps[0].entry);
    }
    ASSERT_EQ(1, layer->nvmaps);
    EXPECT_EQ(8, layer->vmaps->nentries);
    EXPECT_EQ(LWLIB_ID4('T', 'X', 'U', 'V'), layer->vmaps->type);
}

TEST(lwo_object, LayersWithPivotsAndParents)
{
    Lwo w;
    w.Layer(0, 1, 2, 3, "Root");
    // Only Root has a BBOX chunk, and its max x of 5 is kept even though its points reach only 1.
    w.Chunk("BBOX", [&] { w.Vec(-5, -5, -5); w.Vec(5, 5, 5); });
    w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    w.Polygons({{0, 1, 2}});
    // Child has parent 0 and no BBOX, so its box is computed from its points: max x is 2. Empty
    // (number 7, parent 1) has no points, so its box stays zero. Layer numbers do not need to be
    // consecutive.
    w.Layer(1, -1, 0, 0, "Child", 0);
    w.Points({{0, 0, 0}, {2, 0, 0}});
    w.Layer(7, 0, 0, 0, "Empty", 1);
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    ASSERT_EQ(3, m.model->nlayers);
    struct Expect
    {
        const char* name;
        int number, parent, points;
        float pivot0, box3;
    } expected[] = {{"Root", 0, -1, 3, 1, 5}, {"Child", 1, 0, 2, -1, 2}, {"Empty", 7, 1, 0, 0, 0}};
    for (int i = 0; i < 3; ++i)
    {
        LWLIB_LAYER* layer = m.Layer(i);
        ASSERT_NE(nullptr, layer);
        EXPECT_STREQ(expected[i].name, layer->name);
        EXPECT_EQ(expected[i].number, layer->number);
        EXPECT_EQ(expected[i].parent, layer->parent);
        EXPECT_EQ(expected[i].points, layer->npoints);
        EXPECT_EQ(expected[i].pivot0, layer->pivot[0]);
        EXPECT_EQ(expected[i].box3, layer->bbox[3]);   // kept, computed, or left at zero
    }

    // Without LAYR everything goes to one layer numbered 0 with parent 0.
    Lwo flat;
    flat.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    flat.Polygons({{0, 1, 2}});
    Model f(flat.File());
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(1, f.model->nlayers);
    EXPECT_EQ(0, f.model->layers->number);
    EXPECT_EQ(0, f.model->layers->parent);
    EXPECT_EQ(nullptr, f.model->layers->name);
    EXPECT_EQ(1, f.model->layers->npolygons);
}

TEST(lwo_object, EnvelopesAndClipsInFileOrder)
{
    Lwo w;
    // Three envelopes with indices 4, 2, 4, each holding one key at time 0 whose value is the
    // index. The duplicate 4 checks which match the lookup returns.
    for (uint32_t index : {4u, 2u, 4u})
        w.Chunk("ENVL", [&] {
            w.VX(index);
            w.Sub("KEY ", [&] { w.F4(0); w.F4((float)index); });
        });
    w.Chunk("CLIP", [&] {
        // Clip index 1, with a still image as its only sub-chunk.
        w.U4(1);
        w.Sub("STIL", [&] { w.S0("Images/wood.tga"); });
    });
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(3, m.model->nenvelopes);
    // Envelopes are kept in file order, so the first index-4 envelope is the list head, and the
    // index-2 envelope follows it.
    EXPECT_EQ(m.model->envelopes, lwo_find_envelope(m.model, 4));   // the first match
    EXPECT_EQ(m.model->envelopes->next, lwo_find_envelope(m.model, 2));
    EXPECT_EQ(nullptr, lwo_find_envelope(m.model, 3));
    ASSERT_EQ(1, m.model->nclips);
    EXPECT_STREQ("Images/wood.tga", m.model->clips->name);
}

TEST(lwo_object, EveryPolygonGetsASurface)
{
    // Tag 0 has a surface, tag 1 none, polygon 2 names a tag past the table, polygon 3 has no
    // PTAG entry (tag 0).
    Lwo w;
    w.Tags({"Cube", "Bare"});
    w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Five triangles. Polygon 4 takes tag 1 again so the test can check that a tag with no SURF
    // gets one shared default surface, not one per polygon.
    w.Polygons({{0, 1, 2}, {1, 3, 2}, {0, 1, 3}, {0, 3, 2}, {2, 1, 0}});
    w.PolygonTags("SURF", {{0, 0}, {1, 1}, {2, 9}, {4, 1}});
    CubeSurface(w);
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    LWLIB_LAYER* layer = m.model->layers;
    // Tag 0 finds the SURF chunk, tag 1 "Bare" gets a default surface under its own name, tag 9
    // falls back to "Default", and polygon 3 with no entry takes tag 0. This gives three surfaces:
    // Cube, Bare and Default.
    const char* expected[] = {"Box.Cube", "Box.Bare", "Box.Default", "Box.Cube", "Box.Bare"};
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_NE(nullptr, layer->polygons[i].surface) << i;
        EXPECT_STREQ(expected[i], layer->polygons[i].surface->name);
    }
    EXPECT_EQ(layer->polygons[1].surface, layer->polygons[4].surface);
    EXPECT_EQ(3, m.model->nsurfaces);
    LWLIB_SURFACE* bare = layer->polygons[1].surface;
    // A surface built for a tag with no SURF chunk carries default colour and glossiness values,
    // checked here.
    EXPECT_FLOAT_EQ(0.78431f, bare->color[0]);
    EXPECT_EQ(0.4f, bare->glossiness.value);

    // No tags at all.
    Lwo untagged;
    untagged.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    untagged.Polygons({{0, 1, 2}});
    // A name with no directory and extension ".lwo" gives the prefix "Ship".
    Model u(untagged.File(), "Ship.lwo");
    ASSERT_TRUE(u.ok);
    ASSERT_NE(nullptr, u.model->layers->polygons[0].surface);
    EXPECT_STREQ("Ship.Default", u.model->layers->polygons[0].surface->name);
}

TEST(lwo_object, LaterChunksAreOffset)
{
    Lwo w;
    w.Tags({"A"});
    w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    w.Polygons({{0, 1, 2}});
    w.PolygonTags("SURF", {{0, 0}});
    // The second TAGS and PNTS chunks append to the first. "B" becomes tag 1 and the new points
    // become 3..5, so indices in the second POLS and PTAG chunks are shifted by those counts.
    w.Tags({"B"});
    w.Points({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    w.Polygons({{0, 1, 2}, {2, 1, 0}});
    w.PolygonTags("SURF", {{1, 0}});
    w.PolygonTags("SMGP", {{0, 3}});
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    LWLIB_LAYER* layer = m.model->layers;
    ASSERT_EQ(3, layer->npolygons);
    // The second POLS {0, 1, 2}, {2, 1, 0} becomes {3, 4, 5}, {5, 4, 3}. Its first corners are
    // therefore 3 and 5.
    EXPECT_EQ(3, layer->polygons[1].corners[0].index);
    EXPECT_EQ(5, layer->polygons[2].corners[0].index);
    // Polygon corner pointers must follow the layer's corner array when it grows: 3 corners before
    // polygon 1, 6 before polygon 2.
    EXPECT_EQ(layer->corners + 3, layer->polygons[1].corners);   // corners moved with the array
    EXPECT_EQ(layer->corners + 6, layer->polygons[2].corners);
    EXPECT_STREQ("Box.A", layer->polygons[0].surface->name);
    // Polygon 1 has no SURF entry and takes the first tag, "A". The second PTAG's polygon 1 is
    // layer polygon 2, and its tag 0 shifts to tag 1, "B".
    EXPECT_STREQ("Box.A", layer->polygons[1].surface->name);
    EXPECT_STREQ("Box.B", layer->polygons[2].surface->name);
    // SMGP value 3 plus the one tag read before this chunk gives 4.
    EXPECT_EQ(4, layer->polygons[1].smoothing_group);   // value plus the tag offset
}

TEST(lwo_object, SmoothingByAngleAndGroup)
{
    struct Case
    {
        float degrees;
        unsigned group;
        bool smoothed;
    } cases[] = {{30, 0, true}, {60, 0, false}, {30, 1, false}};
    for (const Case& c : cases)
    {
        float t = c.degrees * 3.14159265f / 180;
        float s = sinf(t), co = cosf(t);
        Lwo w;
        w.Tags({"Soft"});
        // Quad a lies in y = 0 with normal (0, 1, 0). Quad b shares the edge from point 0 to point
        // 1 and is folded by `degrees`, so its normal is (s, co, 0). The angle between the two
        // normals is then `degrees`.
        w.Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {-co, s, 0}, {-co, s, 1}});
        w.Polygons({{0, 1, 2, 3}, {0, 4, 5, 1}});
        w.PolygonTags("SURF", {{0, 0}, {1, 0}});
        // Only polygon b gets a group entry, so a keeps group 0; group 1 puts b in a different
        // group.
        w.PolygonTags("SMGP", {{1, c.group}});
        w.Chunk("SURF", [&] {
            w.S0("Soft");
            w.S0("");
            w.Sub("SMAN", [&] { w.F4(0.7f); });
        });
        Model m(w.File());
        ASSERT_TRUE(m.ok);
        LWLIB_LAYER* layer = m.model->layers;
        const LWLIB_POLYGON& a = layer->polygons[0];
        const LWLIB_POLYGON& b = layer->polygons[1];
        EXPECT_NEAR(1, a.normal[1], 1e-6);
        EXPECT_NEAR(s, b.normal[0], 1e-6);
        // The sum of the two face normals, (0, 1, 0) + (s, co, 0), normalized, is what corner 0 on
        // the shared edge takes when smoothed.
        float shared[3] = {s, 1 + co, 0};
        lwlib_normalize(shared);
        for (int k = 0; k < 3; ++k)
        {
            float expected = c.smoothed ? shared[k] : a.normal[k];
            EXPECT_NEAR(expected, a.corners[0].normal[k], 1e-5) << c.degrees << " " << c.group;
            // Corner 2 of a is point (1, 0, 1), which only a uses, so it always keeps a's face
            // normal.
            EXPECT_NEAR(a.normal[k], a.corners[2].normal[k], 1e-6);   // not on the shared edge
        }
    }

    // A flat quad split in two triangles beside a face folded 36 degrees away. The triangles'
    // normals are equal but for rounding, and their dot product comes out just above 1, where no
    // angle exists: the neighbour still counts, so the shared corner takes all three normals.
    auto y = [](float x, float z) { return 0.3f * x + 0.7f * z; };
    Lwo w;
    w.Tags({"Soft"});
    w.Points({{0, y(0, 0), 0}, {0.3f, y(0.3f, 0), 0}, {0.3f, y(0.3f, 0.3f), 0.3f}, {0, y(0, 0.3f), 0.3f},
              {-0.3f, y(0, 0.15f) + 0.15f, 0.15f}});
    w.Polygons({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}});
    w.PolygonTags("SURF", {{0, 0}, {1, 0}, {2, 0}});
    w.Chunk("SURF", [&] {
        w.S0("Soft");
        w.S0("");
        w.Sub("SMAN", [&] { w.F4(0.7f); });
    });
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    const LWLIB_POLYGON* p = m.model->layers->polygons;
    // These two asserts check the setup rather than the reader: the dot above 1 is the case being
    // tested, and the fold must be within the 0.7-radian angle.
    ASSERT_GT(lwlib_dot(p[0].normal, p[1].normal), 1.0f);
    ASSERT_LT(acosf(lwlib_dot(p[0].normal, p[2].normal)), 0.7f);
    for (int t = 0; t < 3; ++t)
    {
        // Corner 0 of all three triangles is point 0, so each should take the normalized sum of
        // all three face normals.
        float all[3] = {p[0].normal[0] + p[1].normal[0] + p[2].normal[0], p[0].normal[1] + p[1].normal[1] + p[2].normal[1],
                        p[0].normal[2] + p[1].normal[2] + p[2].normal[2]};
        lwlib_normalize(all);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(all[k], p[t].corners[0].normal[k], 1e-6) << t;
    }
}

// A point that many polygons share is smoothed by the same rule as any other: each corner takes
// its polygon's normal and those of the neighbours of its smoothing group within the angle (or
// without an angle at all). The reference compares every pair.
TEST(lwo_object, WidelySharedPointsSmoothByTheSameRule)
{
    struct Case
    {
        int triangles;
        float angle, height;
        // Triangle k takes group k % groups, so neighbours alternate between groups.
        int groups;       // smoothing groups, dealt out in turn
        // The first `degenerate` triangles are {0, 1 + k, 0}, so the apex appears twice in them.
        int degenerate;   // triangles that name the shared point twice
    } cases[] = {
        {300, 1.0f, 0.5f, 1, 0},  {300, 0.05f, 0.5f, 1, 0}, {400, 3.0f, 0.5f, 1, 0},  {300, 0.5f, 0.0f, 1, 0},
        {300, 0.3f, 0.0f, 1, 0},  {600, 0.7f, 2.0f, 3, 0},  {300, 1.2f, 0.2f, 2, 12}, {257, 0.9f, -0.4f, 1, 3},
        {2000, 0.4f, 1.0f, 1, 0},
    };
    for (const Case& c : cases)
    {
        Lwo w;
        w.Tags({"Fan"});
        // The apex sits at `height` over a ring of `triangles` points on the unit circle in z = 0.
        // With height 0 every triangle is coplanar.
        std::vector<std::vector<float>> points = {{0, 0, c.height}};
        for (int k = 0; k < c.triangles; ++k)
        {
            float a = 6.2831853f * (float)k / (float)c.triangles;
            points.push_back({cosf(a), sinf(a), 0});
        }
        w.Points(points);
        std::vector<std::vector<uint32_t>> polygons;
        std::vector<std::pair<uint32_t, unsigned>> tags, groups;
        for (int k = 0; k < c.triangles; ++k)
        {
            if (k < c.degenerate)
                polygons.push_back({0, (uint32_t)(1 + k), 0});
            else
                polygons.push_back({0, (uint32_t)(1 + k), (uint32_t)(1 + (k + 1) % c.triangles)});
            tags.push_back({(uint32_t)k, 0});
            groups.push_back({(uint32_t)k, (unsigned)(k % c.groups)});
        }
        w.Polygons(polygons);
        w.PolygonTags("SURF", tags);
        w.PolygonTags("SMGP", groups);
        w.Chunk("SURF", [&] {
            w.S0("Fan");
            w.S0("");
            w.Sub("SMAN", [&] { w.F4(c.angle); });
        });
        Model m(w.File());
        ASSERT_TRUE(m.ok);
        const LWLIB_LAYER* layer = m.model->layers;
        ASSERT_EQ(c.triangles, layer->npolygons);
        const LWLIB_POINT& apex = layer->points[0];
        // The apex lists a polygon once per corner that names it, so each degenerate triangle
        // counts twice.
        ASSERT_EQ(c.triangles + c.degenerate, apex.npolygons);
        int checked = 0;
        for (int i = 0; i < layer->npolygons; ++i)
        {
            const LWLIB_POLYGON& polygon = layer->polygons[i];
            double sum[3] = {polygon.normal[0], polygon.normal[1], polygon.normal[2]};
            // This is the reference rule. It starts from the polygon's own normal and adds each
            // other polygon listed at the apex that shares its group and lies within the angle. A
            // degenerate neighbour is listed twice and so adds twice.
            for (int k = 0; k < apex.npolygons; ++k)
            {
                const LWLIB_POLYGON& other = layer->polygons[apex.polygons[k]];
                if (apex.polygons[k] == i || other.smoothing_group != polygon.smoothing_group)
                    continue;
                float d = lwlib_dot(polygon.normal, other.normal);
                // A dot above 1 gives NaN from `acosf`, so the neighbour is not skipped. A dot
                // below -1 bypasses the angle test. Either way, rounding outside [-1, 1] still
                // counts the neighbour, as in the previous test.
                if (d >= -1 && acosf(d) > c.angle)
                    continue;
                for (int a = 0; a < 3; ++a)
                    sum[a] += other.normal[a];
            }
            // The sum is kept in double and normalized. A zero sum expects a zero normal rather
            // than a division by zero.
            double length = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (int corner = 0; corner < polygon.ncorners; ++corner)
            {
                if (polygon.corners[corner].index != 0)
                    continue;
                ++checked;
                for (int a = 0; a < 3; ++a)
                    EXPECT_NEAR(length > 0 ? sum[a] / length : 0, polygon.corners[corner].normal[a], 1e-5)
                        << c.triangles << " triangles, angle " << c.angle << ", polygon " << i;
            }
        }
        // Every corner that names the apex is checked, two for each degenerate triangle.
        EXPECT_EQ(c.triangles + c.degenerate, checked);
    }
}

// Every layer looks its tags up among the surfaces there were when it began: two tags of one
// name without a surface give two default surfaces in the first layer, and a later layer finds
// the first of them.
TEST(lwo_object, RepeatedTagNamesAcrossLayers)
{
    Lwo w;
    // Two tags share the name "Twin" and have no SURF chunk. "Solid" has one, so "Solid" is the
    // only surface that exists before the first layer.
    w.Tags({"Twin", "Twin", "Solid"});
    w.Chunk("SURF", [&] {
        w.S0("Solid");
        w.S0("");
    });
    for (int l = 0; l < 2; ++l)
    {
        w.Layer((unsigned)l, 0, 0, 0, "");
        w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.Polygons({{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}});
        // Tags 0 and 1 are the two "Twin" tags, tag 2 is "Solid", and tag 7 lies past the table
        // and falls back to the default surface.
        w.PolygonTags("SURF", {{0, 0}, {1, 1}, {2, 2}, {3, 7}});
    }
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    LWLIB_LAYER* first = m.Layer(0);
    LWLIB_LAYER* second = m.Layer(1);
    ASSERT_NE(nullptr, second);
    // In the first layer each Twin tag creates its own default surface, because neither existed
    // when the layer began.
    EXPECT_NE(first->polygons[0].surface, first->polygons[1].surface);
    EXPECT_STREQ("Box.Twin", first->polygons[1].surface->name);
    // The second layer looks up "Twin" among existing surfaces and gets the first one for both
    // tags.
    EXPECT_EQ(first->polygons[0].surface, second->polygons[0].surface);
    EXPECT_EQ(first->polygons[0].surface, second->polygons[1].surface);
    EXPECT_STREQ("Box.Solid", second->polygons[2].surface->name);
    EXPECT_EQ(first->polygons[3].surface, second->polygons[3].surface);
    EXPECT_STREQ("Box.Default", second->polygons[3].surface->name);
    // Surfaces are listed in creation order: the SURF chunk first, then the first layer's two
    // Twins, then Default. The second layer adds none.
    const char* order[] = {"Box.Solid", "Box.Twin", "Box.Twin", "Box.Default"};
    int n = 0;
    for (LWLIB_SURFACE* surface = m.model->surfaces; surface; surface = surface->next, ++n)
    {
        ASSERT_LT(n, 4);
        EXPECT_STREQ(order[n], surface->name);
    }
    EXPECT_EQ(4, n);
    EXPECT_EQ(4, m.model->nsurfaces);
}

// Polygons that come one POLS chunk at a time read as one chunk of them all does.
TEST(lwo_object, ManyPolygonChunksReadAsOne)
{
    for (int chunks : {1, 2, 7, 300})
    {
        // Judging by the checks below, chunk i holds one triangle with corners i, i + 1, i + 2.
        Model many(LightWaveHostile::PolygonChunks(chunks));
        ASSERT_TRUE(many.ok);
        const LWLIB_LAYER* layer = many.model->layers;
        ASSERT_EQ(chunks, layer->npolygons);
        ASSERT_EQ(3 * chunks, layer->ncorners);
        for (int i = 0; i < chunks; ++i)
        {
            const LWLIB_POLYGON& polygon = layer->polygons[i];
            ASSERT_EQ(3, polygon.ncorners);
            // Each triangle's corners must start at 3 * i in the layer's single corner array,
            // however many chunks they came in.
            EXPECT_EQ(layer->corners + 3 * i, polygon.corners) << chunks << " " << i;
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(i + c, polygon.corners[c].index);
        }
        if (chunks >= 3)
        {
            // The middle point p is a corner of triangles p - 2, p - 1 and p. For example, with 7
            // chunks, point 4 is used by triangles 2, 3 and 4.
            EXPECT_EQ(3, layer->points[chunks / 2 + 1].npolygons);
        }
    }
}

TEST(lwo_object, PerPolygonMapsLinkTheirCorner)
{
    Lwo w;
    w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Polygon 1 is {1, 3, 2}, so point 2 is its corner 2 and point 0 is not one of its corners.
    w.Polygons({{0, 1, 2}, {1, 3, 2}});
    // Entries: (point, polygon, u, v); the last three name no corner.
    w.VertexMap("VMAD", "TXUV", "UV", 2, {{2, 1, 0.5f, 0.5f}, {0, 1, 0, 0}, {9, 0, 0, 0}, {1, 7, 0, 0}});
    // Point 3 gets entry 0 of the weight map. Point 40 does not exist, so its entry links to
    // nothing.
    w.VertexMap("VMAP", "WGHT", "W", 1, {{3, 0.25f}, {40, 1}});
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    LWLIB_LAYER* layer = m.model->layers;
    const LWLIB_POLYGON& p = layer->polygons[1];
    // Only VMAD entry 0, for point 2 in polygon 1, matches a corner.
    EXPECT_EQ(0, p.corners[0].nvmaps);
    EXPECT_EQ(0, p.corners[1].nvmaps);
    ASSERT_EQ(1, p.corners[2].nvmaps);
    EXPECT_EQ(0, p.corners[2].vmaps[0].entry);
    EXPECT_EQ(0, layer->polygons[0].corners[0].nvmaps);
    ASSERT_EQ(1, layer->points[3].nvmaps);
    EXPECT_EQ(0, layer->points[3].vmaps[0].entry);
    // The weight map is the second map in file order. It keeps both entries even though only one
    // links to a point.
    EXPECT_EQ(2, layer->vmaps->next->nentries);
}

TEST(lwo_object, IndicesOutsideTheLayerAreLeftOut)
{
    Lwo w;
    w.Tags({"T"});
    w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Polygon 1 names point 300 in a layer of three points.
    w.Polygons({{0, 1, 2}, {0, 1, 300}, {2, 1, 0}});
    // Polygon indices 5000 and 0xFFFFFF name no polygon, so their entries are ignored; polygons 1
    // and 2 still get a surface.
    w.PolygonTags("SURF", {{0, 0}, {5000, 0}, {0xFFFFFF, 0}});
    w.VertexMap("VMAP", "RGB ", "C", 3, {{0x10000, 1, 1, 1}});
    Model m(w.File());
    ASSERT_TRUE(m.ok);
    LWLIB_LAYER* layer = m.model->layers;
    ASSERT_EQ(3, layer->npolygons);
    EXPECT_EQ(3, layer->polygons[0].ncorners);
    EXPECT_EQ(0, layer->polygons[1].ncorners);   // keeps its place, loses its corners
    EXPECT_EQ(3, layer->polygons[2].ncorners);
    // Polygon 2's corners follow straight after polygon 0's, because polygon 1 adds none.
    EXPECT_EQ(layer->polygons[0].corners + 3, layer->polygons[2].corners);
    EXPECT_EQ(6, layer->ncorners);
    for (int i = 0; i < 3; ++i)
    {
        // Each point is used by polygons 0 and 2. The colour map entry for point 0x10000 links to
        // none of them.
        EXPECT_EQ(2, layer->points[i].npolygons);
        EXPECT_EQ(0, layer->points[i].nvmaps);
        EXPECT_NE(nullptr, layer->polygons[i].surface);
    }
}

TEST(lwo_object, TruncatedAndCorruptFilesReadSafely)
{
    std::vector<unsigned char> file = Cube().File();
    // Every prefix of the file: those shorter than the header are refused.
    for (size_t size = 0; size <= file.size(); ++size)
    {
        Model m(std::vector<unsigned char>(file.begin(), file.begin() + size));
        // The 12-byte header is the "FORM" id, a 4-byte length and the form type. Any prefix at
        // least that long reads as an object with one layer.
        EXPECT_EQ(size >= 12, m.ok) << size;
        if (m.ok)
        {
            EXPECT_EQ(1, m.model->nlayers);
        }
    }
    // Every chunk or sub-chunk length byte set to 0xFF in turn.
    for (size_t at = 12; at < file.size(); ++at)
    {
        std::vector<unsigned char> bad = file;
        // Each byte after the header is overwritten in turn; the read must still succeed.
        bad[at] = 0xFF;
        Model m(bad);
        EXPECT_TRUE(m.ok);
    }
    // Chunk lengths that would run negative or point back at the chunk itself.
    for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFF4u, 0x80000000u})
    {
        Lwo w;
        w.Id("PNTS");
        // Only 12 bytes follow this length, so the reader must stop at the end of the data and
        // keep the single point.
        w.U4(length);
        w.Vec(1, 2, 3);
        Model huge(w.File());
        ASSERT_TRUE(huge.ok);
        EXPECT_EQ(1, huge.model->layers->npoints);
    }
}

TEST(lwo_object, OnlyLwo2FormsAreRead)
{
    // The cube's chunks behind another form type, behind another identifier, and files that end
    // inside the header: none is an object.
    std::vector<unsigned char> cube = Cube().File();
    // Offset 8 is the form type and offset 0 the FORM id; overwriting either makes the file
    // something other than LWO2.
    auto retyped = [&](size_t at, const char* id) {
        std::vector<unsigned char> file = cube;
        memcpy(file.data() + at, id, 4);
        return file;
    };
    const struct
    {
        const char* what;
        std::vector<unsigned char> file;
    } refused[] = {{"LWOB", retyped(8, "LWOB")},
                   {"LWLO", retyped(8, "LWLO")},
                   {"ILBM", retyped(8, "ILBM")},
                   {"RIFF", retyped(0, "RIFF")},
                   {"empty", {}},
                   {"11 bytes", std::vector<unsigned char>(cube.begin(), cube.begin() + 11)},
                   {"FORM only", std::vector<unsigned char>(cube.begin(), cube.begin() + 4)}};
    for (const auto& c : refused)
    {
        LightWaveWriter::Put("Old.lwo", c.file);
        lwo_set_file_callback(LightWaveWriter::Callback);
        // The pointer is preset to a non-null address so the test can see that a refused read
        // leaves it untouched.
        LWLIB_MODEL* model = (LWLIB_MODEL*)&cube;
        EXPECT_FALSE(lwo_read_object("Old.lwo", &model)) << c.what;
        EXPECT_EQ((LWLIB_MODEL*)&cube, model) << c.what;   // not written
        EXPECT_EQ(0, LightWaveWriter::OpenLoads()) << c.what;
    }

    // The header alone is an object without geometry.
    Model header(std::vector<unsigned char>(cube.begin(), cube.begin() + 12));
    ASSERT_TRUE(header.ok);
    EXPECT_EQ(0, header.model->layers->npoints);
}

TEST(lwo_object, MissingFileOrCallback)
{
    lwo_set_file_callback(LightWaveWriter::Callback);
    LWLIB_MODEL* model = nullptr;
    // A name never stored gives false and leaves `model` null.
    EXPECT_FALSE(lwo_read_object("no such file.lwo", &model));
    EXPECT_EQ(nullptr, model);
    lwo_set_file_callback(nullptr);
    LightWaveWriter::Put("Box.lwo", Cube().File());
    // With no callback the reader cannot load even a stored file.
    EXPECT_FALSE(lwo_read_object("Box.lwo", &model));
    EXPECT_EQ(nullptr, model);
    // Restores the global callback so later tests can read.
    lwo_set_file_callback(LightWaveWriter::Callback);
}
}
