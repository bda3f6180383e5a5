/*
 * Tests a morph modifier that moves a mesh's vertex positions toward maps of target positions. The
 * fixture builds a three-vertex, one-triangle mesh. Each case attaches a fresh morph and its maps
 * to the mesh, evaluates the mesh once, reads the vertex buffer back and then restores the base
 * positions. A second test covers creation failing on null meshes, a map shorter than the mesh,
 * lookup by name, and the references held on maps and mesh.
 */
#include "CMorph.h"

#include "CMesh.h"
#include "CMorphMap.h"
#include "MeshTestSupport.h"

#include <gtest/gtest.h>

using namespace MeshTestSupport;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CMorph;
using Quendral::Sylvarin::CMorphMap;

namespace
{
class CMorphTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Three vertices with distinct colours; the checks require colour, normal and texture
        // coordinates to come out unchanged, so only positions may move.
        m_Base = {Vertex(0, 0, 0, 0xFF102030), Vertex(1, 0, 0, 0xFF405060), Vertex(0, 1, 0, 0xFF708090)};
        m_Mesh = BuildMesh(m_Base, {{0, 1, 2, nullptr}});
    }
    void TearDown() override
    {
        m_Mesh->Release();
        DeviceTest::TearDown();
    }

    // A map whose vertex i sits at base(i) + offset.
    static CMorphMap* Map(const char* name, const CVector& offset, unsigned count = 3)
    {
        CMorphMap* map = new CMorphMap;
        map->SetName(name);
        // Create returns 0 on success; a count of zero fails with 1, as the second test checks.
        EXPECT_EQ(map->Create(count), 0);
        for (unsigned i = 0; i < count; ++i)
        {
            *map->GetVertex(i) = Vertex(0, 0, 0);
            // The base positions (0,0,0), (1,0,0) and (0,1,0) match m_Base, so with offset (4,0,0)
            // vertex 1 lands at (5,0,0).
            map->GetVertex(i)->position = CVector(i == 1 ? 1.f : 0.f, i == 2 ? 1.f : 0.f, 0) + offset;
        }
        return map;
    }
    std::vector<CVertex> Vertices()
    {
        // Reads the first three vertices under a read-only lock and copies them before unlocking,
        // so the result stays usable after the buffer is released.
        const CVertex* v = reinterpret_cast<const CVertex*>(m_Mesh->LockVertexBuffer(D3DLOCK_READONLY, nullptr));
        std::vector<CVertex> copy(v, v + 3);
        m_Mesh->UnlockVertexBuffer();
        return copy;
    }

    std::vector<CVertex> m_Base;
    CMesh* m_Mesh = nullptr;
};

TEST_F(CMorphTest, BlendsPositionsTowardEachMapInTurn)
{
    struct Case
    {
        std::vector<float> strengths;
        CVector offset; // expected displacement of every vertex from the base
    };
    // Map 1 moves by (4, 0, 0), map 2 by (0, 8, 0).
    const Case cases[] = {
        {{0.0f}, CVector(0, 0, 0)},
        {{1.0f}, CVector(4, 0, 0)},
        {{0.5f}, CVector(2, 0, 0)},
        {{1.0f, 0.5f}, CVector(2, 4, 0)},
        {{0.0f, 1.0f}, CVector(0, 8, 0)},
        {{0.0f, 0.0f}, CVector(0, 0, 0)},
    };
    // Each map blends from the result of the maps before it. For strengths 1 and 0.5, map 1 moves
    // everything by (4,0,0), then map 2 goes halfway from (4,0,0) toward (0,8,0), giving (2,4,0).
    const CVector offsets[] = {CVector(4, 0, 0), CVector(0, 8, 0)};
    for (const Case& c : cases)
    {
        CMorph* morph = new CMorph;
        // Source and destination are the same mesh, so the morph writes over the positions it
        // reads from.
        ASSERT_EQ(morph->CreateMorph(m_Mesh, m_Mesh), 0);
        for (size_t m = 0; m < c.strengths.size(); ++m)
        {
            CMorphMap* map = Map(m ? "second" : "first", offsets[m]);
            map->Strength()->m_Value = c.strengths[m];
            morph->AddMorphMap(map);
            // The morph keeps its own reference to the map, so the test's reference can go at
            // once.
            map->Release();
        }
        // Through the mesh, as a modifier: Eval, then Apply.
        m_Mesh->AddModifier(morph);
        m_Mesh->Eval(0, 0);
        // Detached after a single evaluation and before the morph is released.
        m_Mesh->RemoveModifier(morph);
        std::vector<CVertex> result = Vertices();
        for (unsigned i = 0; i < 3; ++i)
        {
            CVector expected = m_Base[i].position + c.offset;
            EXPECT_FLOAT_EQ(result[i].position.x, expected.x) << i;
            EXPECT_FLOAT_EQ(result[i].position.y, expected.y) << i;
            EXPECT_FLOAT_EQ(result[i].position.z, expected.z) << i;
            EXPECT_EQ(result[i].normal, m_Base[i].normal);
            EXPECT_EQ(result[i].color, m_Base[i].color);
            EXPECT_EQ(result[i].tex0, m_Base[i].tex0);
        }
        morph->Release();
        // The morph wrote into the shared vertex buffer. Base positions are restored so the next
        // case starts from the undisplaced mesh.
        CVertex* v = reinterpret_cast<CVertex*>(m_Mesh->LockVertexBuffer(0, nullptr));
        for (unsigned i = 0; i < 3; ++i)
            v[i].position = m_Base[i].position;
        m_Mesh->UnlockVertexBuffer();
    }
}

TEST_F(CMorphTest, ShortMapsAndNullMeshesAreSafe)
{
    CMorph* morph = new CMorph;
    // Either null mesh makes creation fail with 1 and leaves the destination unset, so the Apply
    // that follows has nothing to write to.
    EXPECT_EQ(morph->CreateMorph(nullptr, m_Mesh), 1);
    EXPECT_EQ(morph->CreateMorph(m_Mesh, nullptr), 1);
    EXPECT_EQ(morph->CreateMorphMap(nullptr), 1);
    EXPECT_EQ(morph->GetDestMesh(), nullptr);
    morph->Apply();
    // CreateMorphMap sets only the destination mesh; the morph value and a new map's strength both
    // default to 0.5.
    EXPECT_EQ(morph->CreateMorphMap(m_Mesh), 0);
    EXPECT_EQ(morph->GetDestMesh(), m_Mesh);
    EXPECT_EQ(morph->GetSourceMesh(), nullptr);
    EXPECT_FLOAT_EQ(*morph->Morph(), 0.5f);
    // A map of one vertex moves that vertex only.
    CMorphMap* map = Map("Short", CVector(2, 2, 2), 1);
    EXPECT_FLOAT_EQ(*map->Strength(), 0.5f);
    morph->AddMorphMap(map);
    // A null map is ignored, so the count stays at one.
    morph->AddMorphMap(nullptr);
    EXPECT_EQ(morph->GetMorphMapCount(), 1u);
    // Lookup ignores case: "SHORT" finds the map named "Short".
    EXPECT_EQ(morph->FindMorphMap("SHORT"), map);
    EXPECT_EQ(morph->FindMorphMap("long"), nullptr);
    // Called directly rather than through the mesh. Vertex 0 moves halfway from (0,0,0) to the
    // map's (2,2,2), giving (1,1,1), while the vertices the one-vertex map does not cover stay
    // put.
    morph->Apply();
    std::vector<CVertex> result = Vertices();
    EXPECT_EQ(result[0].position, CVector(1, 1, 1));
    EXPECT_EQ(result[1].position, m_Base[1].position);
    EXPECT_EQ(result[2].position, m_Base[2].position);
    // Removing the map drops the morph's reference, leaving only the test's.
    morph->RemoveMorphMap(0u);
    EXPECT_EQ(map->GetRefCount(), 1u);
    map->Release();
    // The morph holds one mesh reference besides the fixture's, and releasing the morph gives it
    // back.
    EXPECT_EQ(m_Mesh->GetRefCount(), 2u);
    morph->Release();
    EXPECT_EQ(m_Mesh->GetRefCount(), 1u);

    CMorphMap* empty = new CMorphMap;
    EXPECT_EQ(empty->Create(0), 1);
    EXPECT_EQ(empty->GetVertexCount(), 0u);
    empty->Release();
}
}
