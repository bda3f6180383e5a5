// D3DX meshes: creation limits, cloning, adjacency, the attribute sort and table, drawing by
// attribute, welding, the bounding sphere, simplification and N-patch tessellation.
#include "../d3d8/D3D8TestDevice.h"

#include <d3dx8.h>

#include <cmath>
#include <vector>

namespace
{
// One vertex laid out in VertexFvf's order: position, normal, diffuse colour and one 2D texture
// coordinate, 36 bytes in all. Mesh copies these bytes straight into the vertex buffer, so the
// fields must stay in this order.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u, v;
};
// Must match the field order and size of Vertex.
const DWORD VertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The normal always faces -z and the texture coordinates copy x and y. The colour defaults to
// opaque white.
Vertex V(float x, float y, float z, D3DCOLOR color = 0xFFFFFFFF)
{
    return {x, y, z, 0, 0, -1, color, x, y};
}

// Test fixture built on D3D8TestDevice, which supplies m_Device, Pixel, Width and Height. Mesh
// builds a filled mesh and Indices reads the index buffer back as DWORDs whatever its width. Table
// reads the attribute table, and Rect appends a clip-space rectangle for the drawing tests.
class D3dx8Mesh : public D3D8TestDevice
{
protected:
    // A managed mesh of the vertices, faces (three indices each) and attributes.
    ID3DXMesh* Mesh(const std::vector<Vertex>& vertices, const std::vector<DWORD>& indices,
        const std::vector<DWORD>& attributes, DWORD options = D3DXMESH_MANAGED)
    {
        ID3DXMesh* mesh = nullptr;
        // There is one attribute per face, so the attribute count is the face count. On failure
        // the expectation is recorded and null is returned.
        EXPECT_EQ(D3DXCreateMeshFVF((DWORD)attributes.size(), (DWORD)vertices.size(), options, VertexFvf, m_Device,
                      &mesh),
            D3D_OK);
        if (!mesh)
            return nullptr;
        BYTE* vb = nullptr;
        BYTE* ib = nullptr;
        DWORD* ab = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(0, &vb), D3D_OK);
        // Whole Vertex records are copied, so the mesh's stride must equal sizeof(Vertex).
        memcpy(vb, vertices.data(), vertices.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        EXPECT_EQ(mesh->LockIndexBuffer(0, &ib), D3D_OK);
        for (size_t i = 0; i < indices.size(); ++i)
        {
            // The index width follows D3DXMESH_32BIT: a 16-bit buffer receives each index cast to
            // WORD.
            if (options & D3DXMESH_32BIT)
                reinterpret_cast<DWORD*>(ib)[i] = indices[i];
            else
                reinterpret_cast<WORD*>(ib)[i] = (WORD)indices[i];
        }
        mesh->UnlockIndexBuffer();
        EXPECT_EQ(mesh->LockAttributeBuffer(0, &ab), D3D_OK);
        // One DWORD attribute per face, 4 bytes each.
        memcpy(ab, attributes.data(), attributes.size() * 4);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }
    static std::vector<DWORD> Indices(ID3DXMesh* mesh)
    {
        BYTE* ib = nullptr;
        // There are three indices per face. The width is read from the mesh's own options, so this
        // also works on meshes made by cloning, welding or simplifying.
        std::vector<DWORD> indices(3 * mesh->GetNumFaces());
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? reinterpret_cast<DWORD*>(ib)[i]
                                                                : reinterpret_cast<WORD*>(ib)[i];
        mesh->UnlockIndexBuffer();
        return indices;
    }
    static std::vector<D3DXATTRIBUTERANGE> Table(ID3DXMesh* mesh)
    {
        DWORD count = 0;
        // The first call, with a null table, only reports the count. The second call fills the
        // table and is skipped when there are no ranges.
        EXPECT_EQ(mesh->GetAttributeTable(nullptr, &count), D3D_OK);
        std::vector<D3DXATTRIBUTERANGE> table(count);
        if (count)
            mesh->GetAttributeTable(table.data(), &count);
        return table;
    }
    // Two triangles over a screen rectangle in clip space, clockwise.
    static void Rect(std::vector<Vertex>& vertices, std::vector<DWORD>& indices, float x1, float y1, float x2,
        float y2, D3DCOLOR color)
    {
        // New indices are offset by the vertices already present, so several rectangles can share
        // one mesh.
        DWORD base = (DWORD)vertices.size();
        vertices.insert(vertices.end(), {V(x1, y1, 0.5f, color), V(x1, y2, 0.5f, color), V(x2, y2, 0.5f, color),
                                            V(x2, y1, 0.5f, color)});
        // The triangles 0-1-2 and 0-2-3 share the diagonal from the first corner to the third.
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

TEST_F(D3dx8Mesh, CreationChecksCountsAndTheIndexWidth)
{
    struct Case
    {
        DWORD faces, vertices, options;
        HRESULT result;
    };
    // Zero faces or zero vertices fail. 65536 vertices are refused with 16-bit indices and
    // accepted with D3DXMESH_32BIT.
    const Case cases[] = {
        {2, 4, D3DXMESH_MANAGED, D3D_OK},
        {2, 4, D3DXMESH_MANAGED | D3DXMESH_WRITEONLY, D3D_OK},
        {0, 4, D3DXMESH_MANAGED, D3DERR_INVALIDCALL},
        {2, 0, D3DXMESH_MANAGED, D3DERR_INVALIDCALL},
        {2, 65536, D3DXMESH_MANAGED, D3DERR_INVALIDCALL},
        {2, 65536, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3D_OK},
    };
    for (const Case& c : cases)
    {
        // A non-null marker, so the test can see that a failing call writes null to the output.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
        // The FVF value is only checked to come back unchanged from GetFVF.
        EXPECT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, 0x252, m_Device, &mesh), c.result);
        if (c.result != D3D_OK)
        {
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetNumFaces(), c.faces);
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices);
        EXPECT_EQ(mesh->GetFVF(), 0x252u);
        IDirect3DIndexBuffer8* ib = nullptr;
        ASSERT_EQ(mesh->GetIndexBuffer(&ib), D3D_OK);
        D3DINDEXBUFFER_DESC desc;
        ib->GetDesc(&desc);
        EXPECT_EQ(desc.Format, (c.options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
        // Every case asks for D3DXMESH_MANAGED, so the index buffer is expected in the managed
        // pool.
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // GetIndexBuffer added a reference, and releasing it lets the mesh's Release below return
        // 0.
        ib->Release();
        // Write-only buffers are still read back.
        BYTE* vb = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vb), D3D_OK);
        mesh->UnlockVertexBuffer();
        // A count of 0 means the test held the only reference.
        EXPECT_EQ(mesh->Release(), 0u);
    }
}

TEST_F(D3dx8Mesh, ClonesConvertTheFormatOrShareTheVertexBuffer)
{
    std::vector<Vertex> vertices = {V(1, 2, 3, 0xFF112233), V(4, 5, 6), V(7, 8, 9)};
    ID3DXMesh* mesh = Mesh(vertices, {0, 1, 2}, {7});
    ID3DXMesh* positions = nullptr;
    // Cloning down to positions keeps x, y and z of each vertex and copies the attributes and
    // indices unchanged.
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, m_Device, &positions), D3D_OK);
    EXPECT_EQ(positions->GetFVF(), (DWORD)D3DFVF_XYZ);
    BYTE* data = nullptr;
    positions->LockVertexBuffer(D3DLOCK_READONLY, &data);
    const float* p = reinterpret_cast<const float*>(data);
    // Three positions at a 12-byte stride make nine floats.
    EXPECT_EQ(std::vector<float>(p, p + 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    positions->UnlockVertexBuffer();
    DWORD* attributes = nullptr;
    positions->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    EXPECT_EQ(attributes[0], 7u);
    positions->UnlockAttributeBuffer();
    EXPECT_EQ(Indices(positions), (std::vector<DWORD>{0, 1, 2}));
    // Sharing needs the same format.
    ID3DXMesh* failed = nullptr;
    EXPECT_EQ(mesh->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_VB_SHARE, D3DFVF_XYZ, m_Device, &failed),
        D3DERR_INVALIDCALL);
    ID3DXMesh* shared = nullptr;
    // With the same FVF, the clone uses the very same vertex buffer object, compared by pointer.
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_VB_SHARE, VertexFvf, m_Device, &shared), D3D_OK);
    IDirect3DVertexBuffer8* a = nullptr;
    IDirect3DVertexBuffer8* b = nullptr;
    mesh->GetVertexBuffer(&a);
    shared->GetVertexBuffer(&b);
    EXPECT_EQ(a, b);
    // Both GetVertexBuffer calls added a reference.
    a->Release();
    b->Release();
    EXPECT_EQ(shared->Release(), 0u);
    EXPECT_EQ(positions->Release(), 0u);
    // The source keeps its buffer after the sharing clone is gone.
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    EXPECT_EQ(reinterpret_cast<const Vertex*>(data)[0].color, 0xFF112233u);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3dx8Mesh, AdjacencyJoinsFacesAcrossCoincidentCorners)
{
    // A quad whose two triangles do not share indices, then one nudged apart by 0.001.
    struct Case
    {
        float nudge, epsilon;
        bool joined;
    };
    // Exact corners join with epsilon 0. A 0.001 gap splits them at epsilon 0, and epsilon 0.01
    // covers the gap.
    const Case cases[] = {{0, 0, true}, {0.001f, 0, false}, {0.001f, 0.01f, true}};
    for (const Case& c : cases)
    {
        // Face 0 is (0,0), (0,1), (1,1) and face 1 is (nudge,0), (1,1), (1,0). They meet on the
        // diagonal from (0,0) to (1,1) only by position.
        std::vector<Vertex> vertices = {V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(c.nudge, 0, 0), V(1, 1, 0),
            V(1, 0, 0)};
        ID3DXMesh* mesh = Mesh(vertices, {0, 1, 2, 3, 4, 5}, {0, 0});
        DWORD adjacency[6];
        ASSERT_EQ(mesh->GenerateAdjacency(c.epsilon, adjacency), D3D_OK);
        // Face 0's edge 2-0 and face 1's edge 0-1 are the diagonal.
        DWORD none = 0xFFFFFFFF;
        // Entries 0 to 2 belong to face 0 and entries 3 to 5 to face 1. 0xFFFFFFFF marks an edge
        // with no neighbour.
        std::vector<DWORD> expected = c.joined ? std::vector<DWORD>{none, none, 1, 0, none, none}
                                               : std::vector<DWORD>(6, none);
        EXPECT_EQ(std::vector<DWORD>(adjacency, adjacency + 6), expected) << c.nudge << " " << c.epsilon;
        mesh->Release();
    }
}

TEST_F(D3dx8Mesh, AttributeSortGroupsFacesAndDrawSubsetDrawsOneGroup)
{
    std::vector<Vertex> vertices;
    std::vector<DWORD> indices;
    // The left half, x from -1 to 0, is red and the right half, 0 to 1, is green. Faces 0 and 1
    // are the left rectangle and faces 2 and 3 the right.
    Rect(vertices, indices, -1, -1, 0, 1, 0xFFFF0000);
    Rect(vertices, indices, 0, -1, 1, 1, 0xFF00FF00);
    // Faces alternate between attributes 9 and 4.
    std::vector<DWORD> swapped = {indices[0], indices[1], indices[2], indices[6], indices[7], indices[8],
        indices[3], indices[4], indices[5], indices[9], indices[10], indices[11]};
    // Attribute 9 thus covers the red left rectangle and attribute 4 the green right one.
    ID3DXMesh* mesh = Mesh(vertices, swapped, {9, 4, 9, 4});
    // Unsorted, every face is its own range, because no two consecutive faces share an attribute.
    EXPECT_EQ(Table(mesh).size(), 4u);
    DWORD remap[4];
    DWORD adjacency[12];
    DWORD adjacencyOut[12];
    mesh->GenerateAdjacency(0, adjacency);
    // Faces are sorted by attribute, and IGNOREVERTS leaves the vertex order alone.
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, adjacency, adjacencyOut, remap,
                  nullptr),
        D3D_OK);
    // remap gives the old index of each new face. Attribute 4's faces 1 and 3 come first, then
    // attribute 9's faces 0 and 2, each group in its old order.
    EXPECT_EQ(std::vector<DWORD>(remap, remap + 4), (std::vector<DWORD>{1, 3, 0, 2}));
    // Faces 1 and 3 (now 0 and 1) share the right rectangle's diagonal.
    EXPECT_EQ(adjacencyOut[2], 1u);
    std::vector<D3DXATTRIBUTERANGE> table = Table(mesh);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].AttribId, 4u);
    EXPECT_EQ(table[0].FaceStart, 0u);
    EXPECT_EQ(table[0].FaceCount, 2u);
    // The vertices are not reordered, so the right rectangle still spans vertices 4 to 7 and the
    // left one 0 to 3.
    EXPECT_EQ(table[0].VertexStart, 4u);
    EXPECT_EQ(table[0].VertexCount, 4u);
    EXPECT_EQ(table[1].AttribId, 9u);
    EXPECT_EQ(table[1].VertexStart, 0u);
    EXPECT_EQ(table[1].VertexCount, 4u);
    // A table too small takes what fits.
    D3DXATTRIBUTERANGE one[1];
    DWORD size = 1;
    EXPECT_EQ(mesh->GetAttributeTable(one, &size), D3D_OK);
    // Only the count is checked.
    EXPECT_EQ(size, 1u);

    // Unlit, without a depth test and with identity transforms, the vertices land at their
    // clip-space positions in their own colours.
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
        m_Device->SetTransform(t, &identity);
    struct Case
    {
        DWORD attribute, left, right;
    };
    // Each case draws one attribute and samples the middle of each half. Attribute 5 has no faces,
    // so it draws nothing, yet the call still succeeds.
    const Case cases[] = {{4, 0xFF000000, 0xFF00FF00}, {9, 0xFFFF0000, 0xFF000000}, {5, 0xFF000000, 0xFF000000}};
    for (const Case& c : cases)
    {
        // Clearing before each draw makes only that subset show.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
        m_Device->BeginScene();
        EXPECT_EQ(mesh->DrawSubset(c.attribute), D3D_OK);
        m_Device->EndScene();
        EXPECT_EQ(Pixel(Width / 4, Height / 2), c.left) << c.attribute;
        EXPECT_EQ(Pixel(3 * Width / 4, Height / 2), c.right) << c.attribute;
    }
    mesh->Release();
}

TEST_F(D3dx8Mesh, WeldingMergesEqualVerticesOnly)
{
    struct Case
    {
        float epsilon;
        D3DCOLOR second;
        float offset;
        DWORD vertices;
    };
    // Two triangles side by side sharing two corners by position.
    const Case cases[] = {
        {0.0f, 0xFFFFFFFF, 0.0f, 4},
        {0.01f, 0xFFFFFFFF, 0.005f, 4},
        {0.0f, 0xFFFFFFFF, 0.005f, 6},
        {0.5f, 0xFF0000FF, 0.0f, 6}, // the colours differ
    };
    for (const Case& c : cases)
    {
        // Face 1's first two corners lie at face 0's (0,0) and (1,1), shifted by offset, and all
        // three of its corners take the second colour.
        std::vector<Vertex> vertices = {V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(c.offset, 0, 0, c.second),
            V(1, 1 + c.offset, 0, c.second), V(1, 0, 0, c.second)};
        ID3DXMesh* mesh = Mesh(vertices, {0, 1, 2, 3, 4, 5}, {0, 0});
        LPD3DXBUFFER remap = nullptr;
        DWORD adjacencyOut[6];
        // The mesh is welded in place with no input adjacency, and remap receives a vertex remap
        // buffer.
        ASSERT_EQ(D3DXWeldVertices(mesh, c.epsilon, nullptr, adjacencyOut, nullptr, &remap), D3D_OK);
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices) << c.epsilon;
        ASSERT_NE(remap, nullptr);
        // One DWORD per remaining vertex.
        EXPECT_EQ(remap->GetBufferSize(), 4 * c.vertices);
        remap->Release();
        std::vector<DWORD> indices = Indices(mesh);
        // Every index must point inside the shrunk vertex buffer.
        for (DWORD index : indices)
            EXPECT_LT(index, c.vertices);
        if (c.vertices == 4)
        {
            // After merging, face 1's first and second corners reuse face 0's first and third. The
            // faces then share the diagonal, so adjacency entry 2 points to face 1.
            EXPECT_EQ(indices[3], indices[0]);
            EXPECT_EQ(indices[4], indices[2]);
            EXPECT_EQ(adjacencyOut[2], 1u);
        }
        mesh->Release();
    }
}

TEST_F(D3dx8Mesh, BoundingSphereIsCentredOnTheMeanPosition)
{
    // Three vertices sit at the origin and one at (4,0,0). The mean is (1,0,0) and the farthest
    // vertex is 3 away from it, whereas the box centre would give (2,0,0) and radius 2.
    std::vector<Vertex> vertices = {V(0, 0, 0), V(0, 0, 0), V(0, 0, 0), V(4, 0, 0)};
    D3DXVECTOR3 center;
    float radius = 0;
    // The stride comes from the FVF, so the whole Vertex records are passed.
    ASSERT_EQ(D3DXComputeBoundingSphere(vertices.data(), 4, VertexFvf, &center, &radius), D3D_OK);
    EXPECT_FLOAT_EQ(center.x, 1.0f);
    EXPECT_FLOAT_EQ(center.y, 0.0f);
    EXPECT_FLOAT_EQ(radius, 3.0f);
    EXPECT_EQ(D3DXComputeBoundingSphere(vertices.data(), 0, VertexFvf, &center, &radius), D3DERR_INVALIDCALL);
}

TEST_F(D3dx8Mesh, SimplificationKeepsAttributesAndLowersTheCount)
{
    // A flat 8 x 8 grid, left half attribute 1, right half attribute 2.
    const int n = 8;
    std::vector<Vertex> vertices;
    std::vector<DWORD> indices, attributes;
    // 9 x 9 = 81 vertices on a unit grid.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            vertices.push_back(V((float)x, (float)y, 0));
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            // a is a cell's lower-left corner, b the next corner to the right, c the one above a
            // and d the one above b. Each cell gives the triangles a-c-d and a-d-b, 128 faces in
            // all.
            DWORD a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, d, a, d, b});
            // Both triangles of a cell get attribute 1 when x < 4, otherwise 2.
            attributes.insert(attributes.end(), 2, x < n / 2 ? 1u : 2u);
        }
    }
    ID3DXMesh* mesh = Mesh(vertices, indices, attributes);
    ID3DXMesh* simple = nullptr;
    // Asks for 16 faces, with no adjacency or weights. The test checks only that the counts drop
    // below 128 faces and 81 vertices and that both attributes survive as separate ranges in
    // order.
    ASSERT_EQ(D3DXSimplifyMesh(mesh, nullptr, nullptr, nullptr, 16, D3DXMESHSIMP_FACE, &simple), D3D_OK);
    EXPECT_LT(simple->GetNumFaces(), 128u);
    EXPECT_LT(simple->GetNumVertices(), 81u);
    std::vector<D3DXATTRIBUTERANGE> table = Table(simple);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].AttribId, 1u);
    EXPECT_EQ(table[1].AttribId, 2u);
    simple->Release();
    // A target above the count keeps every face.
    ASSERT_EQ(D3DXSimplifyMesh(mesh, nullptr, nullptr, nullptr, 1000, D3DXMESHSIMP_VERTEX, &simple), D3D_OK);
    EXPECT_EQ(simple->GetNumFaces(), 128u);
    simple->Release();
    EXPECT_EQ(D3DXSimplifyMesh(mesh, nullptr, nullptr, nullptr, 10, 3, &simple), D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(D3dx8Mesh, TessellationSplitsFacesAndCurvesAlongTheNormals)
{
    struct Case
    {
        float segments;
        DWORD faces;
        bool bent; // corner normals tilted outward
    };
    // n segments per edge give n * n faces: 1, 4 and 9.
    const Case cases[] = {{1, 1, false}, {2, 4, false}, {3, 9, false}, {2, 4, true}};
    for (const Case& c : cases)
    {
        // The triangle lies in z = 0 with corners (0,0), (0,2) and (2,0). V gives each corner the
        // normal (0,0,-1).
        std::vector<Vertex> vertices = {V(0, 0, 0, 0xFF000000), V(0, 2, 0, 0xFF0000FF), V(2, 0, 0, 0xFF00FF00)};
        if (c.bent)
        {
            // Away from the middle of the triangle and toward -z.
            const float normals[3][3] = {{-1, -1, -1}, {-1, 2, -1}, {2, -1, -1}};
            for (int i = 0; i < 3; ++i)
            {
                // Each tilted normal is scaled to unit length.
                float l = std::sqrt(normals[i][0] * normals[i][0] + normals[i][1] * normals[i][1] +
                                    normals[i][2] * normals[i][2]);
                vertices[i].nx = normals[i][0] / l;
                vertices[i].ny = normals[i][1] / l;
                vertices[i].nz = normals[i][2] / l;
            }
        }
        ID3DXMesh* mesh = Mesh(vertices, {0, 1, 2}, {3});
        ID3DXMesh* out = nullptr;
        ASSERT_EQ(D3DXTessellateNPatches(mesh, nullptr, c.segments, FALSE, &out), D3D_OK);
        EXPECT_EQ(out->GetNumFaces(), c.faces);
        BYTE* data = nullptr;
        out->LockVertexBuffer(D3DLOCK_READONLY, &data);
        const Vertex* v = reinterpret_cast<const Vertex*>(data);
        // Starting at 0 means minZ records only how far any vertex goes below the plane.
        float minZ = 0;
        for (DWORD i = 0; i < out->GetNumVertices(); ++i)
        {
            if (!c.bent)
            {
                // With flat normals every new vertex stays inside the original triangle, x >= 0, y
                // >= 0 and x + y <= 2, with 1e-5 of slack.
                EXPECT_GE(v[i].x, -1e-5f);
                EXPECT_GE(v[i].y, -1e-5f);
                EXPECT_LE(v[i].x + v[i].y, 2 + 1e-5f);
            }
            minZ = std::min(minZ, v[i].z);
        }
        // Flat normals keep the plane; normals leaning toward -z bulge the middle toward -z.
        if (c.bent)
            EXPECT_LT(minZ, -0.01f);
        else
            EXPECT_NEAR(minZ, 0.0f, 1e-5f);
        out->UnlockVertexBuffer();
        std::vector<D3DXATTRIBUTERANGE> table = Table(out);
        ASSERT_EQ(table.size(), 1u);
        // The output keeps the single attribute 3 as one range.
        EXPECT_EQ(table[0].AttribId, 3u);
        out->Release();
        mesh->Release();
    }
    // A fresh triangle for the refused segment count.
    ID3DXMesh* mesh = Mesh({V(0, 0, 0), V(0, 1, 0), V(1, 0, 0)}, {0, 1, 2}, {0});
    ID3DXMesh* out = nullptr;
    // Fewer than one segment per edge is refused.
    EXPECT_EQ(D3DXTessellateNPatches(mesh, nullptr, 0.5f, FALSE, &out), D3DERR_INVALIDCALL);
    mesh->Release();
}
}
