/*
 * Tests for the shadow volume built from a mesh: edge bookkeeping through AddEdge, silhouettes of
 * closed and open meshes, the cap on stored quads, and the stencil passes that draw the volume.
 * Helpers build a cube from six separately cornered sides, and `Edges` reads the volume's vertex
 * array back as six-vertex quads. A quad is an edge p-q plus copies of its ends shifted by an
 * `away` vector, and the helper reduces it to an unordered edge so results compare as sets. Each
 * test creates a volume over a mesh and then releases both.
 */
#include "CShadowVolume.h"

#include "CMatrix.h"
#include "CMesh.h"
#include "MeshTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <utility>

using namespace MeshTestSupport;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CShadowVolume;

namespace
{
// A face of a box as two triangles, wound clockwise as seen from outside.
void AddSide(std::vector<CVertex>& vertices, std::vector<Face>& faces, const CVector corners[4], const CVector& out)
{
    // The side's corners are appended after those already present, so face indices are offset by
    // the old vertex count.
    unsigned base = (unsigned)vertices.size();
    for (int i = 0; i < 4; ++i)
        vertices.push_back(Vertex(corners[i].x, corners[i].y, corners[i].z));
    // The first triangle's normal is tested against the outward direction, and the corner order is
    // flipped when it points inward, so every side ends up with the same orientation whatever
    // order its corners came in.
    CVector ab = corners[1] - corners[0], ac = corners[2] - corners[0], n;
    n.Cross(&ab, &ac);
    if (n.Dot(&out) > 0)
    {
        faces.push_back({base, base + 1, base + 2, nullptr});
        faces.push_back({base, base + 2, base + 3, nullptr});
    }
    else
    {
        faces.push_back({base, base + 2, base + 1, nullptr});
        faces.push_back({base, base + 3, base + 2, nullptr});
    }
}

// A cube of half size h with four unshared corners per side: 24 vertices, 12 faces.
CMesh* Cube(float h)
{
    std::vector<CVertex> vertices;
    std::vector<Face> faces;
    // For axis 0 and sign -1 the corners are (-h,-h,-h), (-h,h,-h), (-h,h,h), (-h,-h,h), with
    // outward direction (-1,0,0).
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {-1.0f, 1.0f})
        {
            CVector corners[4];
            // a and b walk the square's perimeter in order, so triangles 0,1,2 and 0,2,3 cover the
            // side without overlap.
            float a[4] = {-h, h, h, -h}, b[4] = {-h, -h, h, h};
            for (int i = 0; i < 4; ++i)
            {
                float c[3];
                c[axis] = sign * h;
                c[(axis + 1) % 3] = a[i];
                c[(axis + 2) % 3] = b[i];
                corners[i] = CVector(c[0], c[1], c[2]);
            }
            float o[3] = {0, 0, 0};
            o[axis] = sign;
            AddSide(vertices, faces, corners, CVector(o[0], o[1], o[2]));
        }
    }
    // Six sides of four corners and two faces give the 24 vertices and 12 faces.
    return BuildMesh(vertices, faces);
}

using Point = std::tuple<float, float, float>;
using Edge = std::pair<Point, Point>; // both ends, in order

class CShadowVolumeTest : public DeviceTest
{
protected:
    // The volume's edges as unordered pairs, checking every quad's six vertices.
    static std::set<Edge> Edges(const CShadowVolume* volume, const CVector& away)
    {
        std::set<Edge> edges;
        const CVector* v = volume->GetVertices();
        // Any trailing group of fewer than six vertices is ignored.
        for (unsigned i = 0; i + 6 <= volume->GetVertexCount(); i += 6)
        {
            CVector p = v[i], q = v[i + 1];
            // The expected layout is p, q, p-away, then q, q-away, p-away: two triangles spanning
            // the edge and its shifted copy.
            EXPECT_EQ(v[i + 2], p - away);
            EXPECT_EQ(v[i + 3], q);
            EXPECT_EQ(v[i + 4], q - away);
            EXPECT_EQ(v[i + 5], p - away);
            Point a(p.x, p.y, p.z), b(q.x, q.y, q.z);
            // Ordering the ends makes an edge from either direction the same set entry.
            edges.insert(a < b ? Edge(a, b) : Edge(b, a));
        }
        return edges;
    }
};

TEST_F(CShadowVolumeTest, AddEdgeAddsOrCancelsEitherWinding)
{
    struct Case
    {
        std::vector<std::pair<unsigned short, unsigned short>> added;
        std::vector<unsigned short> left;
    };
    // Adding an edge already present, in either direction, removes it. In the third case
    // [1,2,3,4,5,6] loses slot 0 to (2,1), and the last pair fills it, giving [5,6,3,4].
    const Case cases[] = {
        {{{1, 2}, {2, 1}}, {}},
        {{{1, 2}, {1, 2}}, {}},
        // The last pair moves into the place of the cancelled one.
        {{{1, 2}, {3, 4}, {5, 6}, {2, 1}}, {5, 6, 3, 4}},
        {{{1, 2}, {3, 4}, {1, 2}}, {3, 4}},
        {{{1, 2}, {2, 1}, {1, 2}}, {1, 2}},
    };
    CMesh* mesh = Cube(1);
    CShadowVolume* volume = new CShadowVolume(mesh);
    // The volume holds its own reference on the mesh until it is released.
    EXPECT_EQ(mesh->GetRefCount(), 2u);
    for (const Case& c : cases)
    {
        // Sixteen shorts leave room for eight pairs. `count` counts pairs, hence the doubling
        // against `left`.
        unsigned short edges[16] = {};
        uint32_t count = 0;
        for (const auto& e : c.added)
            volume->AddEdge(edges, count, e.first, e.second);
        ASSERT_EQ(count * 2, c.left.size());
        for (size_t i = 0; i < c.left.size(); ++i)
            EXPECT_EQ(edges[i], c.left[i]) << i;
    }
    volume->Release();
    EXPECT_EQ(mesh->GetRefCount(), 1u);
    mesh->Release();
}

TEST_F(CShadowVolumeTest, AClosedMeshKeepsOnlyItsSilhouette)
{
    CMesh* mesh = Cube(1);
    CShadowVolume* volume = new CShadowVolume(mesh);
    ASSERT_NE(volume->GetLodMesh(), nullptr);
    // The 24 unshared corners weld into 8 positions in the LOD mesh, so sides share edges and
    // inner edges can cancel.
    EXPECT_EQ(volume->GetLodMesh()->GetNumVertices(), 8u);
    EXPECT_EQ(volume->GetLodMesh()->GetNumFaces(), 12u);
    struct Case
    {
        CVector translation;
        CVector light;
    };
    // The light counts in the mesh's own space, wherever the mesh stands.
    const Case cases[] = {{CVector(0, 0, 0), CVector(0, 100, 0)}, {CVector(50, 0, -3), CVector(50, 100, -3)}};
    for (const Case& c : cases)
    {
        CMatrix identity;
        identity.Identity();
        // The light moves with the mesh, so in mesh space it stays at (0,100,0) and both cases
        // must give the same volume.
        mesh->Position()->m_Value = c.translation;
        mesh->UpdateTransformationMatrix(&identity);
        CVector light = c.light;
        volume->Build(&light);
        // Side faces are edge-on to the light and count as lit, so the top outline remains.
        ASSERT_EQ(volume->GetVertexCount(), 24u);
        for (unsigned i = 0; i < 24; i += 6)
            EXPECT_EQ(volume->GetVertices()[i].y, 1.0f);
        std::set<Edge> expected = {{{-1, 1, -1}, {-1, 1, 1}}, {{-1, 1, -1}, {1, 1, -1}}, {{-1, 1, 1}, {1, 1, 1}},
            {{1, 1, -1}, {1, 1, 1}}};
        // The shift of (0,1000,0) is ten times the light's mesh-space position, as with `c.light *
        // 10.0f` in the open-mesh test.
        EXPECT_EQ(Edges(volume, CVector(0, 1000, 0)), expected);
    }
    volume->Release();
    mesh->Release();
}

TEST_F(CShadowVolumeTest, OpenMeshesKeepTheirBordersAndDarkSidesGiveNothing)
{
    // A quad of two triangles with unshared corners, facing -z.
    std::vector<CVertex> vertices = {Vertex(-1, -1, 0), Vertex(-1, 1, 0), Vertex(1, 1, 0), Vertex(-1, -1, 0),
        Vertex(1, 1, 0), Vertex(1, -1, 0)};
    // The LOD mesh merges the shared corners to 4, so the diagonal is met twice and cancels. The
    // four border edges remain, giving 24 vertices.
    CMesh* mesh = BuildMesh(vertices, {{0, 1, 2, nullptr}, {3, 4, 5, nullptr}});
    CShadowVolume* volume = new CShadowVolume(mesh);
    EXPECT_EQ(volume->GetLodMesh()->GetNumVertices(), 4u);
    struct Case
    {
        CVector light;
        unsigned count;
    };
    // At the origin every face counts as lit and nothing is pushed away; lit from the front
    // (-z) no face counts.
    const Case cases[] = {{CVector(0, 0, 0), 24}, {CVector(0, 0, 5), 24}, {CVector(0, 0, -5), 0}};
    for (const Case& c : cases)
    {
        CVector light = c.light;
        volume->Build(&light);
        ASSERT_EQ(volume->GetVertexCount(), c.count);
        if (c.count)
        {
            EXPECT_EQ(Edges(volume, c.light * 10.0f).size(), 4u);
        }
    }
    // Reset empties the vertex array.
    volume->Reset();
    EXPECT_EQ(volume->GetVertexCount(), 0u);
    volume->Release();
    mesh->Release();
}

TEST_F(CShadowVolumeTest, EdgesBeyondTheVertexArrayAreLeftOut)
{
    std::vector<CVertex> vertices;
    std::vector<Face> faces;
    // Triangles sit 3 apart and are 1 wide, so none share a position and each keeps its 3 edges.
    // That gives 5400 edges, of which only 5333 quads (31998 vertices) are expected, so 67 are
    // dropped.
    for (unsigned t = 0; t < 1800; ++t)
    {
        float x = 3.0f * t;
        unsigned base = (unsigned)vertices.size();
        vertices.push_back(Vertex(x, 0, 0));
        vertices.push_back(Vertex(x, 1, 0));
        vertices.push_back(Vertex(x + 1, 1, 0));
        faces.push_back({base, base + 1, base + 2, nullptr});
    }
    CMesh* mesh = BuildMesh(vertices, faces);
    CShadowVolume* volume = new CShadowVolume(mesh);
    CVector light(0, 0, 5);
    volume->Build(&light);
    EXPECT_EQ(volume->GetVertexCount(), 5333u * 6);
    volume->Release();
    mesh->Release();
}

TEST_F(CShadowVolumeTest, StencilPassesCountTheVolumeInFrontOfTheReceiver)
{
    // Depth z maps to 0.5 + z / 20; x and y are screen coordinates.
    D3DMATRIX projection = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0.5f, 1}}};
    D3D()->SetTransform(D3DTS_PROJECTION, &projection);
    UseStencilDepth();
    CMesh* mesh = Cube(0.25f);
    // The light straight above makes the volume a column of x and z in [-0.25, 0.25] running down
    // from the cube's top at y = 0.25.
    mesh->UseShadowVolume(true);
    CVector light(0, 100, 0);
    mesh->BuildShadowVolume(&light);

    struct Colored
    {
        float x, y, z;
        DWORD color;
    };
    // The receiver: a wall through the middle of the column below the cube.
    Colored wall[4] = {{-1, -1, 0, 0xFFFFFFFF}, {-1, -0.5f, 0, 0xFFFFFFFF}, {1, -1, 0, 0xFFFFFFFF},
        {1, -0.5f, 0, 0xFFFFFFFF}};
    Clear(0xFFFFFF);
    D3D()->BeginScene();
    D3D()->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3D()->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    D3D()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, wall, sizeof(Colored));
    mesh->RenderShadowFront();
    // Front faces increment the stencil where they pass the depth test. The back pass then
    // decrements it.
    EXPECT_EQ(State(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_INCR);
    mesh->RenderShadowBack();
    EXPECT_EQ(State(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_DECR);
    // After the back pass these states must be back to the values listed here.
    const struct
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } restored[] = {{D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_STENCILENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_COLORWRITEENABLE, 15},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRS_STENCILMASK, 0xFFFFFFFF}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ONE}};
    for (const auto& r : restored)
        EXPECT_EQ(State(r.state), r.value) << r.state;
    // Only the stencil was written.
    EXPECT_EQ(PixelAt(0, -0.75f), 0xFFFFFFu);

    // Darken where the stencil holds 1 or more, as the scene does.
    D3D()->SetRenderState(D3DRS_ZENABLE, FALSE);
    D3D()->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    D3D()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    D3D()->SetRenderState(D3DRS_STENCILREF, 1);
    D3D()->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // Culling is off so the strip's winding cannot hide the cover.
    D3D()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3D()->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    Colored cover[4] = {{-1, -1, 0, 0xFF000000}, {-1, 1, 0, 0xFF000000}, {1, -1, 0, 0xFF000000},
        {1, 1, 0, 0xFF000000}};
    D3D()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, cover, sizeof(Colored));
    D3D()->EndScene();
    struct Probe
    {
        float x, y;
        DWORD color;
    };
    // At (0,-0.75) the column's front face (depth 0.4875) passes in front of the wall and its back
    // face (0.5125) fails, leaving 1. At (0,0) both pass against the cleared depth and cancel to
    // 0.
    const Probe probes[] = {
        {0, -0.75f, 0},           // on the wall inside the column
        {0.15f, -0.6f, 0},        // likewise
        {0.6f, -0.75f, 0xFFFFFF}, // on the wall beside it
        {0, 0, 0xFFFFFF},         // the column with nothing behind it
        {0, 0.6f, 0xFFFFFF},      // above the cube
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelAt(p.x, p.y), p.color) << p.x << "," << p.y;
    mesh->UseShadowVolume(false);
    mesh->Release();
}
}
