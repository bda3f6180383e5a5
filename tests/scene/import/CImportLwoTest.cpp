/*
 * Tests CImportLwo on LWO2 files built in memory with LightWaveWriter and written to a temporary
 * directory. A test Imports a file, then Converts one layer into a CMesh; this registers one scene
 * material per surface, named after the file stem and the surface, as in "Box.Red". The checks
 * cover vertex layout (three unshared vertices per triangle), face order by material attribute
 * word, colours and UVs from vertex maps, and the cases that give no mesh, with the text
 * GetFailure reports for each. One importer is reused across several files in a test, so each
 * Import must replace what the last one left.
 */
#include <gtest/gtest.h>

#include <d3dx8.h>
#include <string.h>

#include "CImportLwo.h"
#include "CMaterial.h"
#include "CMesh.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CScene.h"
#include "CVertex.h"
#include "LightWaveWriter.h"
#include "TestSupport.h"

using namespace Quendral;
using namespace Quendral::Sylvarin;
using LightWaveWriter::Lwo;

namespace
{
void Surface(Lwo& w, const char* name, float red, const std::function<void()>& more = [] {})
{
    // Writes a SURF chunk: the surface name, an empty source name, base colour (red, 0.5, 0) and
    // diffuse 1, both with envelope 0, then whatever more writes inside the same chunk.
    w.Chunk("SURF", [&] {
        w.S0(name);
        w.S0("");
        w.Sub("COLR", [&] { w.Vec(red, 0.5f, 0); w.VX(0); });
        w.Sub("DIFF", [&] { w.F4(1); w.VX(0); });
        more();
    });
}

// A unit cube of six quads, faces 0, 2, 4 on "Red" and 1, 3, 5 on "Blue", in layer 0.
Lwo Cube()
{
    Lwo w;
    w.Tags({"Red", "Blue"});
    w.Layer(0, 0, 0, 0, "Body");
    w.Points({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    // Each quad splits into two triangles, so 6 quads give 12 faces and, with no shared vertices,
    // 36 vertices.
    w.Polygons({{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}});
    // Pairs of polygon index and tag index: even polygons take tag 0 (Red), odd ones tag 1 (Blue).
    w.PolygonTags("SURF", {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}});
    Surface(w, "Red", 1);
    Surface(w, "Blue", 0);
    return w;
}

class CImportLwoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Kernal::CRenderMode mode;
        mode.width = 32;
        mode.height = 32;
        ASSERT_EQ(0, m_Device.Open(&mode, "import", nullptr));
        m_Dir = TestSupport::TempDir();
        m_Scene = new CScene;
    }
    void TearDown() override
    {
        // The scene is released before the device closes.
        m_Scene->Release();
        m_Device.Close();
    }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::string path = m_Dir + "/" + name;
        // An empty vector's data() may be null, so an empty string literal gives WriteFile a valid
        // pointer when zero bytes are written.
        EXPECT_TRUE(TestSupport::WriteFile(path, bytes.empty() ? (const void*)"" : bytes.data(), bytes.size()));
        return path;
    }
    std::vector<Kernal::CVertex> Vertices(CMesh* mesh)
    {
        unsigned char* data = nullptr;
        // The unlock runs even when the lock gave no data; the copy takes GetVertexCount entries.
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
        std::vector<Kernal::CVertex> out;
        if (data)
            out.assign((Kernal::CVertex*)data, (Kernal::CVertex*)data + mesh->GetVertexCount());
        mesh->UnlockVertexBuffer();
        return out;
    }
    std::vector<unsigned> Attributes(CMesh* mesh)
    {
        unsigned* data = nullptr;
        mesh->LockAttributeBuffer(D3DLOCK_READONLY, &data);
        std::vector<unsigned> out;
        if (data)
            out.assign(data, data + mesh->GetFaceCount());
        mesh->UnlockAttributeBuffer();
        return out;
    }

    Kernal::CRenderDevice m_Device;
    std::string m_Dir;
    CScene* m_Scene = nullptr;
};
}

TEST_F(CImportLwoTest, LayerBecomesAMeshGroupedByTheSurfacesMaterials)
{
    std::string path = Write("Box.lwo", Cube().File());
    CImportLwo* importer = new CImportLwo;
    ASSERT_EQ(0, importer->Import(path.c_str()));
    // Layer 1 does not exist in the cube, and a null scene is refused as well; both give no mesh.
    EXPECT_EQ(nullptr, importer->Convert(1, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));
    EXPECT_EQ(nullptr, importer->Convert(0, nullptr, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));
    CMesh* mesh = importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(36u, mesh->GetVertexCount());
    EXPECT_EQ(12u, mesh->GetFaceCount());
    // The mesh keeps the imported path as its file name.
    EXPECT_STREQ(path.c_str(), mesh->GetFileName());
    ASSERT_EQ(2u, m_Scene->GetMaterialCount());
    // Material names join the file stem and the surface name.
    CMaterial* red = m_Scene->FindMaterial("Box.Red");
    CMaterial* blue = m_Scene->FindMaterial("Box.Blue");
    ASSERT_NE(nullptr, red);
    ASSERT_NE(nullptr, blue);
    ASSERT_EQ(2u, mesh->GetMaterialGroupCount());
    EXPECT_EQ(red, mesh->GetMaterialGroup(0));
    EXPECT_EQ(blue, mesh->GetMaterialGroup(1));

    // Faces are sorted by their material's attribute word, and every vertex carries its
    // surface colour. The words are handed out per process, so either material may come first.
    std::vector<unsigned> attributes = Attributes(mesh);
    ASSERT_EQ(12u, attributes.size());
    const unsigned redWord = CMesh::MaterialAttribute(red), blueWord = CMesh::MaterialAttribute(blue);
    ASSERT_NE(redWord, blueWord);
    const unsigned lower = redWord < blueWord ? redWord : blueWord;
    const unsigned higher = redWord < blueWord ? blueWord : redWord;
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(i < 6 ? lower : higher, attributes[i]) << i;
    std::vector<Kernal::CVertex> vertices = Vertices(mesh);
    ASSERT_EQ(36u, vertices.size());
    // Red 1 and green 0.5 give 0xFFFF8000 for a Red vertex; Blue's red 0 gives 0xFF008000.
    EXPECT_EQ(0xFFFF8000u, vertices[0].color);
    EXPECT_EQ(0xFF008000u, vertices[35].color);
    // sqrt(3) = 1.732..., the distance of the cube's corners at (±1, ±1, ±1) from the origin.
    EXPECT_NEAR(1.7320508f, mesh->GetBoundingRadius(), 1e-3);

    // A second conversion makes a mesh of its own and no new materials.
    CMesh* again = importer->Convert(0, m_Scene, true, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
    ASSERT_NE(nullptr, again);
    // Each conversion gets its own D3D mesh, while the scene still holds only the two materials
    // from the first.
    EXPECT_NE(mesh->GetD3DMesh(), again->GetD3DMesh());
    EXPECT_EQ(2u, m_Scene->GetMaterialCount());
    again->Release();
    mesh->Release();
    importer->Release();
}

TEST_F(CImportLwoTest, ColoursClampAndRoundAndVIsFlipped)
{
    Lwo w;
    w.Tags({"Paint"});
    w.Points({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // Four values per point (r, g, b, a): point 0 is 1.2, 0.5, -0.1, 1; point 1 is 0, 0, 0, 0.5.
    w.VertexMap("VMAP", "RGBA", "Tint", 4, {{0, 1.2f, 0.5f, -0.1f, 1}, {1, 0, 0, 0, 0.5f}, {2, 1, 1, 1, 1}});
    // UV per point: point 0 is (0.5, 0.25), point 1 is (0, 1).
    w.VertexMap("VMAP", "TXUV", "UV", 2, {{0, 0.5f, 0.25f}, {1, 0, 1}, {2, 1, 0}});
    w.Polygons({{0, 1, 2}});
    w.PolygonTags("SURF", {{0, 0}});
    w.Chunk("CLIP", [&] {
        w.U4(1);
        w.Sub("STIL", [&] { w.S0("absent.tga"); });
    });
    Surface(w, "Paint", 1, [&] {
        // VCOL ties the surface's vertex colour to the "Tint" map.
        w.Sub("VCOL", [&] { w.F4(1); w.VX(0); w.Id("RGBA"); w.S0("Tint"); });
        // The image block points at clip 1, whose still image is "absent.tga", and at the "UV"
        // map.
        w.Block("IMAP", "\x80", "COLR", [&] {
            w.Sub("PROJ", [&] { w.U2(5); });
            w.Sub("IMAG", [&] { w.VX(1); });
            w.Sub("VMAP", [&] { w.S0("UV"); });
        });
    });
    CImportLwo* importer = new CImportLwo;
    ASSERT_EQ(0, importer->Import(Write("Paint.lwo", w.File()).c_str()));
    CMesh* mesh = importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, true);
    ASSERT_NE(nullptr, mesh);
    std::vector<Kernal::CVertex> v = Vertices(mesh);
    ASSERT_EQ(3u, v.size());
    EXPECT_EQ(0xFFFF8000u, v[0].color);   // 1.2 -> 255, 0.5 -> 128, -0.1 -> 0
    // Alpha 0.5 gives 0x80, over black.
    EXPECT_EQ(0x80000000u, v[1].color);
    EXPECT_FLOAT_EQ(0.5f, v[0].tex0.x);
    // V is flipped as 1 - v: 0.25 gives 0.75, and 1 gives 0.
    EXPECT_FLOAT_EQ(0.75f, v[0].tex0.y);
    EXPECT_FLOAT_EQ(0, v[1].tex0.y);
    // The object has only one UV map, and the second coordinate set is expected to be 0 at vertex
    // 0.
    EXPECT_FLOAT_EQ(0, v[0].tex1.x);
    // The image exists nowhere: the material has no stage.
    EXPECT_EQ(nullptr, m_Scene->FindMaterial("Paint.Paint")->GetTexture(0));
    mesh->Release();
    importer->Release();
}

TEST_F(CImportLwoTest, UnreadableAndEmptyObjectsGiveNoMesh)
{
    CImportLwo* importer = new CImportLwo;
    // A missing file is refused with 1.
    EXPECT_EQ(1, importer->Import((m_Dir + "/missing.lwo").c_str()));
    EXPECT_EQ(nullptr, importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));

    // Surfaces without polygons still register their materials.
    Lwo w;
    w.Tags({"Lone"});
    w.Points({{0, 0, 0}});
    Surface(w, "Lone", 1);
    ASSERT_EQ(0, importer->Import(Write("Lone.lwo", w.File()).c_str()));
    // A layer with no polygons gives no mesh, but its surface's material is still registered.
    EXPECT_EQ(nullptr, importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));
    EXPECT_NE(nullptr, m_Scene->FindMaterial("Lone.Lone"));

    // More corners than 16-bit indices reach: no mesh rather than wrapped indices.
    Lwo big;
    big.Tags({"Big"});
    big.Points({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    // 21846 triangles need 65538 corners, more than the 65535 that 16-bit indices reach; 21845
    // triangles would give exactly 65535.
    big.Polygons(std::vector<std::vector<uint32_t>>(21846, {0, 1, 2}));
    Surface(big, "Big", 1);
    ASSERT_EQ(0, importer->Import(Write("Big.lwo", big.File()).c_str()));
    EXPECT_EQ(nullptr, importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));

    // Objects of the older LWOB form and empty files are refused.
    std::vector<unsigned char> old = Cube().File();
    // In an IFF file, bytes 8 to 11 follow the FORM tag and its size and hold the form type; LWOB
    // there marks the older form.
    memcpy(old.data() + 8, "LWOB", 4);
    for (const auto& file : {old, std::vector<unsigned char>()})
    {
        // The same path is rewritten for each file, so the refusal comes from the file's contents.
        EXPECT_EQ(1, importer->Import(Write("Old.lwo", file).c_str()));
        EXPECT_EQ(nullptr, importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));
    }

    // Garbage is no object; a truncated cube reads in bounded time, to no mesh or a whole one.
    std::vector<unsigned char> garbage(300, 0xFF);
    EXPECT_EQ(1, importer->Import(Write("Garbage.lwo", garbage).c_str()));
    EXPECT_EQ(nullptr, importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));
    std::vector<unsigned char> cube = Cube().File();
    cube.resize(cube.size() / 2);
    // Whether half a cube imports is left open. Only a mesh that does come out is checked, and it
    // must be whole, with three vertices per face.
    if (importer->Import(Write("Half.lwo", cube).c_str()) == 0)
    {
        CMesh* mesh = importer->Convert(0, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
        if (mesh)
        {
            EXPECT_EQ(mesh->GetVertexCount(), 3 * mesh->GetFaceCount());
            mesh->Release();
        }
    }
    importer->Release();
}

TEST_F(CImportLwoTest, WhatGivesNoMeshIsSaid)
{
    // Layers numbered from 1, as many tools write them.
    Lwo fromOne;
    fromOne.Tags({"Red"});
    for (unsigned layer : {1u, 2u})
    {
        fromOne.Layer(layer, 0, 0, 0, "Part");
        fromOne.Points({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
        fromOne.Polygons({{0, 1, 2}});
        fromOne.PolygonTags("SURF", {{0, 0}});
    }
    Surface(fromOne, "Red", 1);
    Lwo lone;
    lone.Tags({"Lone"});
    lone.Points({{0, 0, 0}});
    Surface(lone, "Lone", 1);
    Lwo big;
    big.Tags({"Big"});
    big.Points({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    big.Polygons(std::vector<std::vector<uint32_t>>(21846, {0, 1, 2}));
    Surface(big, "Big", 1);
    // Each case names a file, the layer to convert, and the failure text expected, or null when a
    // mesh must come out.
    const struct
    {
        const char* name;
        std::vector<unsigned char> file; // empty: no file at all
        unsigned layer;
        const char* failure; // null: a mesh
    } cases[] = {
        {"no file", {}, 0, "no object is imported"},
        {"layer 0 of layers from 1", fromOne.File(), 0, "the object has no layer 0; its layers are 1, 2"},
        {"layer 3 of layers from 1", fromOne.File(), 3, "the object has no layer 3; its layers are 1, 2"},
        {"layer 1 of layers from 1", fromOne.File(), 1, nullptr},
        {"no polygons", lone.File(), 0, "the layer has no polygons to build triangles from"},
        {"too many corners", big.File(), 0, "the layer has 21846 triangles, more than 16-bit indices reach (21845)"},
    };
    CImportLwo* importer = new CImportLwo;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty file field means the missing path is imported instead.
        if (c.file.empty())
        {
            EXPECT_EQ(1, importer->Import((m_Dir + "/missing.lwo").c_str()));
            EXPECT_STREQ(importer->GetFailure(), "the file cannot be read or is no LightWave LWO2 object");
        }
        else
        {
            ASSERT_EQ(0, importer->Import(Write("Said.lwo", c.file).c_str()));
            // A successful Import clears the failure the previous case left.
            EXPECT_EQ(importer->GetFailure(), nullptr);
        }
        // Convert sets the failure text when it gives no mesh and leaves it null when it gives
        // one.
        CMesh* mesh = importer->Convert(c.layer, m_Scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
        EXPECT_EQ(mesh != nullptr, c.failure == nullptr);
        if (c.failure)
            EXPECT_STREQ(importer->GetFailure(), c.failure);
        else
            EXPECT_EQ(importer->GetFailure(), nullptr);
        if (mesh)
            mesh->Release();
    }
    importer->Release();
}
