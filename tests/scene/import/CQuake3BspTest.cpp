#include "CQuake3Bsp.h"

#include "../../engine/device/DeviceTestSupport.h"
#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CVector.h"
#include "Quake3TestLevel.h"
#include "TestSupport.h"

#include <d3d8_counters.h>
#include <d3dx8.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CString;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CQuake3Shader;
using Quake3TestLevel::CLevelProbe;
using namespace Quake3TestLevel;

namespace
{
// A recording device that draws nothing: textures cannot be created, draws are recorded.
class CDrawRecorder : public FakeDirect3DDevice
{
public:
    CDrawRecorder() : m_Direct3D(Direct3DCreate8(D3D_SDK_VERSION)) {}
    ~CDrawRecorder() override
    {
        if (m_Direct3D)
            m_Direct3D->Release();
    }
    // Texture creation asks it which formats exist.
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** direct3D) override
    {
        *direct3D = m_Direct3D;
        m_Direct3D->AddRef();
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* mode) override
    {
        memset(mode, 0, sizeof(*mode));
        mode->Format = D3DFMT_X8R8G8B8;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override
    {
        memset(caps, 0, sizeof(*caps));
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                            IDirect3DTexture8** texture) override
    {
        *texture = nullptr;
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD format, D3DPOOL pool,
                                                 IDirect3DVertexBuffer8** buffer) override
    {
        if (!m_FailVertexLocks)
            return FakeDirect3DDevice::CreateVertexBuffer(length, usage, format, pool, buffer);
        Record("CreateVertexBuffer", length, usage, format);
        *buffer = new CUnlockableBuffer(this, length);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        Record("DrawPrimitive", type, start, count);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT start,
                                                   UINT count) override
    {
        Record("DrawIndexedPrimitive", type, start, count);
        // A list's triangles as vertex numbers, from the indices bound.
        if (type == D3DPT_TRIANGLELIST && m_Indices)
        {
            for (UINT t = 0; t < count; ++t)
            {
                std::vector<unsigned> triangle;
                for (UINT k = 0; k < 3; ++k)
                    triangle.push_back(m_BaseVertex + m_Indices->Index(start + 3 * t + k));
                m_Triangles.push_back(triangle);
            }
        }
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL,
                                                IDirect3DIndexBuffer8** buffer) override
    {
        Record("CreateIndexBuffer", length, usage, format);
        *buffer = new CReadableIndexBuffer(this, length, format == D3DFMT_INDEX32 ? 4 : 2);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertex) override
    {
        Record("SetIndices", indices != nullptr ? 1 : 0, baseVertex, 0);
        m_Indices = static_cast<CReadableIndexBuffer*>(indices);
        m_BaseVertex = baseVertex;
        return D3D_OK;
    }

    // Vertex buffers made from now on refuse every lock.
    bool m_FailVertexLocks = false;
    // The triangles of the indexed lists drawn, in order.
    std::vector<std::vector<unsigned>> m_Triangles;

private:
    // An index buffer whose indices can be read back.
    class CReadableIndexBuffer : public FakeIndexBuffer
    {
    public:
        CReadableIndexBuffer(FakeDirect3DDevice* device, UINT length, unsigned size)
            : FakeIndexBuffer(device, length), m_Bytes(length), m_Size(size)
        {
        }
        HRESULT STDMETHODCALLTYPE Lock(UINT, UINT, BYTE** data, DWORD) override
        {
            *data = m_Bytes.data();
            return D3D_OK;
        }
        HRESULT STDMETHODCALLTYPE Unlock() override { return D3D_OK; }
        unsigned Index(size_t i) const
        {
            if ((i + 1) * m_Size > m_Bytes.size())
                return ~0u;
            unsigned v = 0;
            memcpy(&v, &m_Bytes[i * m_Size], m_Size);
            return v;
        }

    private:
        std::vector<BYTE> m_Bytes;
        unsigned m_Size;
    };

    class CUnlockableBuffer : public FakeVertexBuffer
    {
    public:
        using FakeVertexBuffer::FakeVertexBuffer;
        HRESULT STDMETHODCALLTYPE Lock(UINT, UINT, BYTE** data, DWORD) override
        {
            *data = nullptr;
            return D3DERR_INVALIDCALL;
        }
    };

    IDirect3D8* m_Direct3D;
    CReadableIndexBuffer* m_Indices = nullptr;
    UINT m_BaseVertex = 0;
};

// The tiny level's files in a fresh folder, with a recording device current.
class CQuake3BspRecorded : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = TestSupport::TempDir();
        m_Device.Attach(&m_Recorder);
    }
    void TearDown() override { m_Device.Close(); }

    bool Load(CLevelProbe& level, const Quake3LevelWriter::Level& data)
    {
        WriteFiles(m_Dir, data, false);
        level.SetBaseDir(m_Dir.c_str());
        return level.LoadBsp("level.bsp", "scripts/test.shader", nullptr);
    }

    // The draws in order, as "fan 0 2", "list 0 2" and "strip 18 16".
    std::vector<std::string> Draws()
    {
        std::vector<std::string> draws;
        for (const FakeCall& call : m_Recorder.m_Calls)
        {
            const char* kind = call.a == D3DPT_TRIANGLEFAN ? "fan" : call.a == D3DPT_TRIANGLELIST ? "list" : "strip";
            if (call.name == "DrawPrimitive" || call.name == "DrawIndexedPrimitive")
                draws.push_back(std::string(kind) + " " + std::to_string(call.b) + " " + std::to_string(call.c));
        }
        return draws;
    }

    std::string m_Dir;
    CDrawRecorder m_Recorder;
    CFakeRenderDevice m_Device;
};
}

TEST_F(CQuake3BspRecorded, LoadsRecordsAndTurnsTheAxes)
{
    CLevelProbe* level = new CLevelProbe();
    ASSERT_TRUE(Load(*level, TinyLevel()));
    EXPECT_EQ(level->m_VertexCount, 26);
    EXPECT_EQ(level->m_FaceCount, FaceCount);
    EXPECT_EQ(level->m_TextureCount, 5);
    EXPECT_EQ(level->m_LightmapCount, 1);
    EXPECT_EQ(level->m_NodeCount, 1);
    EXPECT_EQ(level->m_LeafCount, 2);
    EXPECT_EQ(level->m_LeafFaceCount, 7);
    EXPECT_EQ(level->m_PlaneCount, 1);
    EXPECT_EQ(level->m_MeshVertexCount, 6);
    EXPECT_EQ(level->m_PatchFaceCount, 1);
    EXPECT_EQ(level->m_PatchFaces[0].m_PieceCount, 1);

    const float* p = level->m_Vertices[25].Position;
    EXPECT_EQ(CVector(p[0], p[1], p[2]), CVector(-1, 3, -2));
    const float* n = level->m_Vertices[25].Normal;
    EXPECT_EQ(CVector(n[0], n[1], n[2]), CVector(0, 1, 0));
    const float* normal = level->m_Planes[0].Normal;
    EXPECT_EQ(CVector(normal[0], normal[1], normal[2]), CVector(0, 1, 0));
    EXPECT_EQ(level->m_Planes[0].Distance, 5.0f);
    const int* mins = level->m_Leaves[0].Mins;
    const int* maxs = level->m_Leaves[0].Maxs;
    EXPECT_EQ(std::vector<int>(mins, mins + 3), (std::vector<int>{-4, 3, -5}));
    EXPECT_EQ(std::vector<int>(maxs, maxs + 3), (std::vector<int>{-1, 6, -2}));
    // A vertex-lit face takes the default texture's slot for its lightmap.
    EXPECT_EQ(level->m_Faces[FacePatch].Lightmap, -1);

    // Point above the plane y = 5: front child, leaf 0; below: leaf 1.
    EXPECT_EQ(level->FindLeaf(CVector(0, 6, 0)), 0);
    EXPECT_EQ(level->FindLeaf(CVector(0, 4, 0)), 1);
    EXPECT_EQ(level->IsClusterVisible(0, 0), 1);
    EXPECT_EQ(level->IsClusterVisible(0, 1), 0);
    EXPECT_NE(level->IsClusterVisible(1, 1), 0);
    EXPECT_EQ(level->IsClusterVisible(-1, 1), 1);
    EXPECT_EQ(level->IsClusterVisible(5, 1), 1);

    // Script shaders claim their textures; every other slot has a default shader.
    EXPECT_EQ(level->m_Shaders[2]->m_Sort, 9);
    EXPECT_EQ(level->m_Shaders[3]->m_SurfaceFlags & CQuake3Shader::SurfaceNoDraw, CQuake3Shader::SurfaceNoDraw);
    EXPECT_EQ(level->m_Shaders[0]->m_Sort, 3);
    EXPECT_TRUE(level->m_Shaders[0]->m_Stages.empty());
    EXPECT_EQ(level->m_ShaderInfo.size(), 2u);
    EXPECT_EQ(level->m_ShaderList.size(), 2u + 510u);
    for (int i = 0; i < CLevelProbe::MaxTextures; ++i)
        ASSERT_NE(level->m_Shaders[i], nullptr) << i;

    level->Destroy();
    EXPECT_EQ(level->m_FaceCount, 0);
    EXPECT_TRUE(level->m_ShaderList.empty());
    level->Release();
}

TEST_F(CQuake3BspRecorded, PassesDrawEachFaceOnceByItsShadersSort)
{
    CLevelProbe level;
    ASSERT_TRUE(Load(level, TinyLevel()));
    m_Recorder.m_Calls.clear();
    m_Recorder.m_Triangles.clear();
    level.RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);

    // Leaves last to first, leaf faces last to first: the shared polygon once, the patch's
    // eight strips of sixteen triangles, the mesh; the blended face in its later pass. The hidden
    // face and the billboard are never drawn.
    std::vector<std::string> expected = {"list 0 2", "list 6 128", "list 390 2", "list 396 2"};
    EXPECT_EQ(Draws(), expected);

    // The triangles, as vertex numbers: the polygon's and the blended face's as their fans give
    // them, the mesh's from its mesh vertices counted from its first vertex, the patch's from
    // its tessellated vertices after the level's 26, strip by strip with every other triangle
    // turned, each from the vertex its strip triangle begins at.
    const std::vector<std::vector<unsigned>>& drawn = m_Recorder.m_Triangles;
    ASSERT_EQ(drawn.size(), 134u);
    EXPECT_EQ(drawn[0], (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(drawn[1], (std::vector<unsigned>{0, 2, 3}));
    EXPECT_EQ(drawn[2], (std::vector<unsigned>{26 + 9, 26 + 0, 26 + 10}));
    EXPECT_EQ(drawn[3], (std::vector<unsigned>{26 + 0, 26 + 1, 26 + 10}));
    EXPECT_EQ(drawn[2 + 16], (std::vector<unsigned>{26 + 18, 26 + 9, 26 + 19}));
    EXPECT_EQ(drawn[2 + 127], (std::vector<unsigned>{26 + 70, 26 + 71, 26 + 80}));
    EXPECT_EQ(drawn[130], (std::vector<unsigned>{4, 5, 6}));
    EXPECT_EQ(drawn[131], (std::vector<unsigned>{4, 6, 7}));
    EXPECT_EQ(drawn[132], (std::vector<unsigned>{21, 22, 23}));
    EXPECT_EQ(drawn[133], (std::vector<unsigned>{21, 23, 24}));

    // The default shader draws texture x lightmap with these stage states, in this order.
    const DWORD expectedStates[][3] = {
        {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},      {0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
        {0, D3DTSS_TEXCOORDINDEX, 0},                {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},      {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},      {1, D3DTSS_TEXCOORDINDEX, 1},
        {1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}, {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {1, D3DTSS_COLORARG2, D3DTA_CURRENT},        {1, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},        {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    };
    std::vector<FakeCall> states;
    for (const FakeCall& call : m_Recorder.m_Calls)
    {
        if (call.name == "DrawPrimitive" || call.name == "DrawIndexedPrimitive")
            break;
        if (call.name == "SetStreamSource")
            states.clear();
        if (call.name == "SetTextureStageState")
            states.push_back(call);
    }
    ASSERT_EQ(states.size(), sizeof(expectedStates) / sizeof(expectedStates[0]));
    for (size_t i = 0; i < states.size(); ++i)
    {
        EXPECT_EQ(states[i].a, expectedStates[i][0]) << i;
        EXPECT_EQ(states[i].b, expectedStates[i][1]) << i;
        EXPECT_EQ(states[i].c, expectedStates[i][2]) << i;
    }
}

TEST_F(CQuake3BspRecorded, ScriptShadersComeFromTheFirstFileThatNamesThem)
{
    // A second script, named in another case than its file, names the blend shader again and
    // is the only one to name the patch's texture (in capitals). A sixth texture names the
    // blend shader too.
    Quake3LevelWriter::Level data = TinyLevel();
    data.textures.push_back("textures/test/BLEND");
    CLevelProbe level;
    WriteFiles(m_Dir, data, false);
    const char* other = "TEXTURES/TEST/GREEN\n{\n\tsurfaceparm trans\n}\n"
                        "textures/test/blend\n{\n\tsurfaceparm nodraw\n}\n";
    TestSupport::WriteFile(m_Dir + "/scripts/Other.SHADER", other, strlen(other));
    level.SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level.LoadBsp("level.bsp", "scripts/test.shader scripts/other.shader", nullptr));

    EXPECT_EQ(level.m_ShaderInfo.size(), 4u);
    EXPECT_EQ(level.m_Shaders[2]->m_Sort, CQuake3Shader::BlendSort);
    EXPECT_EQ(level.m_Shaders[2]->m_SurfaceFlags, 0);
    EXPECT_EQ(level.m_Shaders[3]->m_SurfaceFlags, CQuake3Shader::SurfaceNoDraw);
    EXPECT_EQ(level.m_Shaders[4]->m_SurfaceFlags, 0x800000);
    // Texture entries that name one shader share it, parsed once.
    ASSERT_EQ(level.m_Shaders[5], level.m_Shaders[2]);
    EXPECT_EQ(level.m_Shaders[5]->m_Sort, CQuake3Shader::BlendSort);
    EXPECT_EQ(level.m_Shaders[5]->m_Stages.size(), 1u);
    EXPECT_EQ(level.m_ShaderList.size(), 3u + 508u);
}

TEST_F(CQuake3BspRecorded, AShaderNamedByEveryTextureEntryIsParsedOnce)
{
    // 512 entries, in two cases, name a shader of many stages whose images are missing; one
    // parse gives one shader in the list, of the first eight stages.
    Quake3LevelWriter::Level data = TinyLevel();
    data.textures.clear();
    for (int i = 0; i < 512; ++i)
        data.textures.push_back(i & 1 ? "TEXTURES/TEST/MANY" : "textures/test/many");
    std::string script = "textures/test/many\n{\n";
    for (int s = 0; s < 50; ++s)
        script += "\t{\n\t\tmap textures/test/missing" + std::to_string(s) + "\n\t\tblendFunc add\n\t}\n";
    script += "}\n";
    WriteFiles(m_Dir, data, false);
    TestSupport::WriteFile(m_Dir + "/scripts/many.shader", script.data(), script.size());
    CLevelProbe level;
    level.SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level.LoadBsp("level.bsp", "scripts/many.shader", nullptr));
    ASSERT_EQ(level.m_ShaderList.size(), 1u);
    EXPECT_EQ(level.m_ShaderList[0]->m_Stages.size(), static_cast<size_t>(CQuake3Shader::MaxStages));
    for (int i = 0; i < CLevelProbe::MaxTextures; ++i)
        ASSERT_EQ(level.m_Shaders[i], level.m_ShaderList[0]) << i;
    // Every face but the billboard still draws through it, once per stage, the first four added
    // in one drawing: a blended shader of many stages keeps its faces apart, four polygons and
    // meshes and the patch, one list each.
    m_Recorder.m_Calls.clear();
    level.RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
    const size_t merged = static_cast<size_t>(level.m_ShaderList[0]->CountMergedStages());
    EXPECT_EQ(merged, 4u);
    EXPECT_EQ(Draws().size(), (CQuake3Shader::MaxStages - merged + 1) * 5u);
}

TEST_F(CQuake3BspRecorded, AVertexBufferThatCannotBeLockedFailsTheLoad)
{
    m_Recorder.m_FailVertexLocks = true;
    CLevelProbe level;
    EXPECT_FALSE(Load(level, TinyLevel()));
    EXPECT_TRUE(m_Recorder.Calls("CreateIndexBuffer").empty());
    EXPECT_TRUE(m_Recorder.Calls("Unlock").empty());
    m_Recorder.m_Calls.clear();
    level.RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
    EXPECT_TRUE(m_Recorder.m_Calls.empty());
}

TEST_F(CQuake3BspRecorded, PatchGridsSplitIntoPiecesOrFailTheLoad)
{
    Quake3LevelWriter::Level data = TinyLevel();
    // A 5 x 3 grid: two pieces side by side, sharing the middle column.
    int first = static_cast<int>(data.vertices.size());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            data.vertices.push_back(MakeVertex(static_cast<float>(c), static_cast<float>(r), 0));
    data.faces[FacePatch].firstVertex = first;
    data.faces[FacePatch].vertexCount = 15;
    data.faces[FacePatch].patchWidth = 5;
    CLevelProbe level;
    ASSERT_TRUE(Load(level, data));
    ASSERT_EQ(level.m_PatchFaces[0].m_PieceCount, 2);
    const Quendral::Sylvarin::CQuake3Patch& second = level.m_PatchFaces[0].m_Pieces[1];
    // Control 0 of the second piece is grid column 2 of row 0: file (2, 0, 0) in scene axes.
    EXPECT_EQ(second.m_Controls[0].Position, CVector(-2, 0, -0));
    EXPECT_EQ(second.m_Controls[8].Position, CVector(-4, 0, -2));
    EXPECT_NE(second.m_Vertices, nullptr);
}

TEST_F(CQuake3BspRecorded, PatchCostStaysWithinTheGridAndLevelBounds)
{
    // The tiny level's patch face becomes faces on one w x h grid; grids wider than level
    // compilers write are refused, and the pieces of all faces, shared grid or not, count
    // against the level's budget before any piece is built.
    // A file of the whole budget's triangles is padded with lightmaps to the size that lets it
    // hold them.
    struct Case
    {
        const char* name;
        int width;
        int height;
        int faces;
        int lightmaps;
        bool loads;
    } cases[] = {
        {"65 x 65", 65, 65, 1, 0, true},
        {"67 x 3", 67, 3, 1, 0, false},
        {"3 x 67", 3, 67, 1, 0, false},
        {"even sides drop their last row and column", 64, 4, 1, 0, true},
        {"the whole budget on one shared grid", 65, 65, 8, 19, true},
        {"one face past the budget", 65, 65, 9, 24, false},
        {"33 faces on one 33 x 33 grid", 33, 33, 33, 0, false},
        {"8 faces on one 65 x 65 grid: more triangles than the file's bytes", 65, 65, 8, 0, false},
    };
    using Quendral::Sylvarin::CQuake3PatchFace;
    for (const Case& c : cases)
    {
        Quake3LevelWriter::Level data = TinyLevel();
        int first = static_cast<int>(data.vertices.size());
        for (int r = 0; r < c.height; ++r)
            for (int col = 0; col < c.width; ++col)
                data.vertices.push_back(MakeVertex(static_cast<float>(col), static_cast<float>(r), 0));
        Quake3LevelWriter::Face& patch = data.faces[FacePatch];
        patch.firstVertex = first, patch.vertexCount = c.width * c.height;
        patch.patchWidth = c.width, patch.patchHeight = c.height;
        const Quake3LevelWriter::Face shared = patch;
        data.lightmaps.resize(static_cast<size_t>(c.lightmaps), std::vector<uint8_t>(128 * 128 * 3, 0));
        for (int f = 1; f < c.faces; ++f)
        {
            data.leafFaces.push_back(static_cast<int>(data.faces.size()));
            data.faces.push_back(shared);
            ++data.leaves.back().leafFaceCount;
        }
        m_Recorder.m_Calls.clear();
        CLevelProbe level;
        EXPECT_EQ(Load(level, data), c.loads) << c.name;
        // The pieces tessellated, and the level's one vertex buffer: the file's vertices and 81
        // for each piece. A refused level tessellates nothing and makes no buffer.
        int pieces = 0;
        for (int k = 0; level.m_PatchFaces && k < level.m_PatchFaceCount; ++k)
        {
            for (int p = 0; p < level.m_PatchFaces[k].m_PieceCount; ++p)
                pieces += level.m_PatchFaces[k].m_Pieces[p].m_Vertices != nullptr;
        }
        int expected = c.loads ? c.faces * ((c.width - 1) / 2) * ((c.height - 1) / 2) : 0;
        EXPECT_EQ(pieces, expected) << c.name;
        EXPECT_LE(pieces, CQuake3PatchFace::MaxLevelPieces) << c.name;
        std::vector<FakeCall> vertexBuffers = m_Recorder.Calls("CreateVertexBuffer");
        if (c.loads)
        {
            EXPECT_EQ(level.m_PatchFaceCount, c.faces) << c.name;
            ASSERT_EQ(vertexBuffers.size(), 1u) << c.name;
            EXPECT_EQ(vertexBuffers[0].a, (data.vertices.size() + 81u * static_cast<unsigned>(expected)) * 44u)
                << c.name;
        }
        else
        {
            EXPECT_TRUE(vertexBuffers.empty()) << c.name;
        }
    }
    EXPECT_EQ(CQuake3PatchFace::CountPieces(65, 65), 1024);
    EXPECT_EQ(CQuake3PatchFace::CountPieces(1025, 1025), 0);
    EXPECT_EQ(CQuake3PatchFace::CountPieces(2, 9), 0);
}

TEST_F(CQuake3BspRecorded, FaceByFaceBuffersAreMadeWhenThatDrawingIsFirstUsed)
{
    // A load and batched frames make one vertex buffer (the file's 26 vertices and the patch's
    // 81) and the batches' indices, nothing more.
    CLevelProbe level;
    ASSERT_TRUE(Load(level, TinyLevel()));
    for (int frame = 0; frame < 2; ++frame)
        level.RenderLevel(CVector(0, 0, 0), 0.5f * frame, 0.0f);
    std::vector<FakeCall> vertexBuffers = m_Recorder.Calls("CreateVertexBuffer");
    ASSERT_EQ(vertexBuffers.size(), 1u);
    EXPECT_EQ(vertexBuffers[0].a, (26u + 81u) * 44u);
    std::vector<FakeCall> indexBuffers = m_Recorder.Calls("CreateIndexBuffer");
    ASSERT_EQ(indexBuffers.size(), 1u);
    EXPECT_EQ(indexBuffers[0].c, static_cast<DWORD>(D3DFMT_INDEX16));

    // The first face-by-face frame adds the 16-bit mesh vertices and one piece's strips; later
    // frames add nothing. Each face draws from the same vertex buffer: the patch's strips from
    // its vertices after the file's, the mesh from its first vertex.
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        m_Recorder.m_Calls.clear();
        level.RenderFaceByFace(0.0f);
        EXPECT_TRUE(m_Recorder.Calls("CreateVertexBuffer").empty());
        std::vector<FakeCall> made = m_Recorder.Calls("CreateIndexBuffer");
        if (frame == 0)
        {
            ASSERT_EQ(made.size(), 2u);
            EXPECT_EQ(made[0].a, 6u * 2u);
            EXPECT_EQ(made[1].a, 2u * 8u * 9u * 2u);
            EXPECT_EQ(made[1].c, static_cast<DWORD>(D3DFMT_INDEX16));
        }
        else
        {
            EXPECT_TRUE(made.empty());
        }
        std::vector<std::string> expected = {"fan 0 2"};
        for (int r = 0; r < 8; ++r)
            expected.push_back("strip " + std::to_string(18 * r) + " 16");
        expected.push_back("list 0 2");
        expected.push_back("fan 21 2");
        EXPECT_EQ(Draws(), expected);
        std::vector<unsigned> bases;
        for (const FakeCall& call : m_Recorder.Calls("SetIndices"))
        {
            if (call.a)
                bases.push_back(call.b);
        }
        EXPECT_EQ(bases, (std::vector<unsigned>{26, 4}));
        for (const FakeCall& call : m_Recorder.Calls("SetStreamSource"))
            EXPECT_EQ(call.b, 1u);
    }
}

TEST_F(CQuake3BspRecorded, HostileFilesFailWithoutTouchingMemoryOutside)
{
    using Quake3LevelWriter::Level;
    struct Case
    {
        const char* name;
        void (*change)(Level&);
        bool loads;
    } cases[] = {
        {"lump past the end", [](Level& l) { l.directoryOverrides.push_back({Quake3LevelWriter::Faces, {200, 1 << 20}}); }, false},
        {"negative lump length", [](Level& l) { l.directoryOverrides.push_back({Quake3LevelWriter::Vertices, {200, -44}}); }, false},
        {"negative lump offset", [](Level& l) { l.directoryOverrides.push_back({Quake3LevelWriter::Planes, {-16, 16}}); }, false},
        {"offset plus length wraps", [](Level& l) { l.directoryOverrides.push_back({Quake3LevelWriter::Nodes, {0x7FFFFFF0, 0x7FFFFFF0}}); }, false},
        {"texture index past the table", [](Level& l) { l.faces[0].texture = 512; }, false},
        {"negative texture index", [](Level& l) { l.faces[0].texture = -1; }, false},
        {"lightmap index past the table", [](Level& l) { l.faces[0].lightmap = 512; }, false},
        {"vertex range past the end", [](Level& l) { l.faces[0].vertexCount = 100; }, false},
        {"negative first vertex", [](Level& l) { l.faces[0].firstVertex = -2; }, false},
        {"mesh vertex range past the end", [](Level& l) { l.faces[1].meshVertexCount = 9; }, false},
        {"mesh vertex index past the vertices", [](Level& l) { l.meshVertices[2] = 40; }, false},
        {"negative mesh vertex", [](Level& l) { l.meshVertices[2] = -5; }, false},
        {"patch grid past the vertices", [](Level& l) { l.faces[2].patchHeight = 9; }, false},
        {"patch grid without a whole piece", [](Level& l) { l.faces[2].patchWidth = l.faces[2].patchHeight = 2; }, false},
        {"negative patch size", [](Level& l) { l.faces[2].patchWidth = -3; }, false},
        {"leaf face index past the faces", [](Level& l) { l.leafFaces[1] = FaceCount; }, false},
        {"negative leaf face index", [](Level& l) { l.leafFaces[1] = -1; }, false},
        {"leaf range past the leaf faces", [](Level& l) { l.leaves[1].leafFaceCount = 8; }, false},
        {"node child past the nodes", [](Level& l) { l.nodes[0].front = 3; }, false},
        {"node leaf past the leaves", [](Level& l) { l.nodes[0].back = -9; }, false},
        {"node plane past the planes", [](Level& l) { l.nodes[0].plane = 1; }, false},
        {"visibility larger than its lump", [](Level& l) { l.visibilityVectors = 1000; }, false},
        {"leaf box x without a negation", [](Level& l) { l.leaves[0].mins[0] = INT_MIN; }, false},
        {"leaf box y without a negation", [](Level& l) { l.leaves[1].maxs[1] = INT_MIN; }, false},
        {"leaf box z at the int limit", [](Level& l) { l.leaves[1].maxs[2] = INT_MIN; }, true},
        {"negative visibility size", [](Level& l) { l.visibilityBytes = -1; }, false},
        {"too many textures", [](Level& l) { l.textures.resize(513, "textures/none"); }, false},
        {"too many lightmaps", [](Level& l) { l.lightmaps.resize(513, l.lightmaps[0]); }, false},
        {"unterminated texture name", [](Level& l) { l.textures[4] = std::string(80, 'x'); }, true},
        {"vertex-lit lightmap index", [](Level& l) { l.faces[0].lightmap = -700; }, true},
        {"node cycle", [](Level& l) { l.nodes[0].front = 0; }, true},
    };
    for (const Case& c : cases)
    {
        Level data = TinyLevel();
        c.change(data);
        CLevelProbe level;
        EXPECT_EQ(Load(level, data), c.loads) << c.name;
        // Rendering a refused level draws nothing; walking a broken tree ends.
        m_Recorder.m_Calls.clear();
        level.RenderLevel(CVector(0, 0, 0), 1.0f, 0.0f);
        if (!c.loads) {
            EXPECT_TRUE(Draws().empty()) << c.name;
        }
        level.FindLeaf(CVector(0, 0, 0));
        level.FindLeaf(CVector(0, 10, 0));
    }

    // A file shorter than its header, and one that is missing.
    TestSupport::WriteFile(m_Dir + "/short.bsp", "IBSP", 4);
    CLevelProbe level;
    level.SetBaseDir(m_Dir.c_str());
    EXPECT_FALSE(level.LoadBsp("short.bsp", nullptr, nullptr));
    EXPECT_FALSE(level.LoadBsp("missing.bsp", nullptr, nullptr));
}

TEST_F(CQuake3BspRecorded, TrianglesAndDrawsStayWithinTheFilesBounds)
{
    // Faces that all name one mesh-vertex range, or one fan's vertices, count each time: a level
    // holds at most one triangle per byte of its file beside a fixed allowance, refused before
    // any buffer is made. A frame draws each batch once per stage, at most MaxDraws times.
    const char* script = "textures/test/blend\n{\n"
                         "\t{\n\t\tmap $lightmap\n\t\tblendFunc add\n\t}\n\t{\n\t\tmap $lightmap\n\t}\n"
                         "\t{\n\t}\n\t{\n\t}\n\t{\n\t}\n\t{\n\t}\n\t{\n\t}\n\t{\n\t}\n}\n";
    struct Case
    {
        const char* name;
        int meshVertices;
        int fanVertices;
        int faces;
        bool loads;
    } cases[] = {
        // 3,000 mesh vertices: 1,000 triangles a face, some 12 KB of file beside 104 bytes a face.
        {"50 faces on one mesh range", 3000, 0, 50, true},
        {"100 faces on one mesh range", 3000, 0, 100, false},
        // 2,000 vertices: 1,998 triangles a fan, some 88 KB of file.
        {"30 fans on one outline", 0, 2000, 30, true},
        {"90 fans on one outline", 0, 2000, 90, false},
        // Faces of the blended eight-stage shader, each its own batch: eight draws a face.
        {"4,096 blended faces of eight stages", 0, 3, CLevelProbe::MaxDraws / 8, true},
        {"4,097 blended faces of eight stages", 0, 3, CLevelProbe::MaxDraws / 8 + 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Quake3LevelWriter::Level data;
        data.textures = {"textures/test/blend"};
        for (int v = 0; v < std::max(3, c.fanVertices); ++v)
        {
            float a = 6.2831853f * v / std::max(3, c.fanVertices);
            data.vertices.push_back(MakeVertex(cosf(a), sinf(a), 0));
        }
        for (int m = 0; m < c.meshVertices; ++m)
            data.meshVertices.push_back(m % 3);
        for (int f = 0; f < c.faces; ++f)
        {
            Quake3LevelWriter::Face face;
            face.type = c.meshVertices ? 3 : 1;
            face.vertexCount = static_cast<int>(data.vertices.size());
            face.meshVertexCount = c.meshVertices;
            // Lightmaps that differ between neighbours keep each face its own batch.
            face.lightmap = f % 2 - 1;
            data.faces.push_back(face);
            data.leafFaces.push_back(f);
        }
        data.planes.push_back({{0, 0, 1}, 0});
        data.nodes.push_back({0, -1, -1});
        data.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, c.faces});
        WriteFiles(m_Dir, data, false);
        TestSupport::WriteFile(m_Dir + "/scripts/blend.shader", script, strlen(script));
        m_Recorder.m_Calls.clear();
        CLevelProbe level;
        level.SetBaseDir(m_Dir.c_str());
        EXPECT_EQ(level.LoadBsp("level.bsp", "scripts/blend.shader", nullptr), c.loads);
        EXPECT_EQ(level.m_Shaders[0] ? level.m_Shaders[0]->m_Stages.size() : 8u, 8u);
        if (!c.loads && c.fanVertices != 3)
        {
            EXPECT_TRUE(m_Recorder.Calls("CreateIndexBuffer").empty());
        }
    }
}

TEST_F(CQuake3BspRecorded, ShadersKeepAtMostEightStages)
{
    // Stages past the eighth are read and left out: the ninth's blend does not reach the shader.
    std::string script = "textures/test/blend\n{\n";
    for (int s = 0; s < 8; ++s)
        script += "\t{\n\t\tmap $lightmap\n\t}\n";
    for (int s = 0; s < 20000; ++s)
        script += "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n";
    script += "\tcull back\n}\n";
    WriteFiles(m_Dir, TinyLevel(), false);
    TestSupport::WriteFile(m_Dir + "/scripts/test.shader", script.data(), script.size());
    CLevelProbe level;
    level.SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level.LoadBsp("level.bsp", "scripts/test.shader", nullptr));
    CQuake3Shader* shader = level.m_Shaders[2];
    ASSERT_EQ(shader->m_Stages.size(), static_cast<size_t>(CQuake3Shader::MaxStages));
    for (auto* stage : shader->m_Stages)
        EXPECT_EQ(stage->m_RenderState.Get(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    // The shader's own keywords after the stages still count.
    EXPECT_EQ(shader->m_RenderState.Get(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
}

TEST(CQuake3Bsp, LightmapsDoubleKeepingHueAndSwapRedAndBlue)
{
    CLevelProbe* level = new CLevelProbe();
    // Channels that stay within the range double alone; one past it scales the pixel back.
    unsigned char pixels[] = {100, 50, 25, 200, 100, 50, 128, 128, 128, 127, 0, 127,
                              127, 64, 255, 0, 0, 0, 255, 255, 255};
    level->ChangeGamma(pixels, sizeof(pixels), 2.0f);
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + sizeof(pixels)),
              (std::vector<unsigned char>{50, 100, 200, 63, 127, 254, 254, 254, 254, 254, 0, 254,
                                          255, 64, 127, 0, 0, 0, 255, 255, 255}));
    level->Release();
}

TEST(CQuake3Bsp, TexturesAreFoundAsJpegThenTarga)
{
    std::string dir = TestSupport::TempDir();
    mkdir((dir + "/maps").c_str(), 0755);
    TestSupport::WriteFile(dir + "/maps/both.jpg", "x", 1);
    Write(dir + "/maps/both.tga", Quake3LevelWriter::SolidTga(1, 1, 24, 0, 0, 0));
    Write(dir + "/maps/alpha.tga", Quake3LevelWriter::SolidTga(1, 1, 32, 0, 0, 0));
    TestSupport::WriteFile(dir + "/maps/short.tga", "\0\0\2\0\0\0\0\0\0\0\0\0\1\0\1\0", 16);
    // Packs spell file names in other cases than the level and its scripts do.
    mkdir((dir + "/Pack").c_str(), 0755);
    mkdir((dir + "/Pack/Walls").c_str(), 0755);
    Write(dir + "/Pack/Walls/Upper.TGA", Quake3LevelWriter::SolidTga(1, 1, 32, 0, 0, 0));
    TestSupport::WriteFile(dir + "/Pack/Walls/Lower.JPG", "x", 1);
    CLevelProbe level;
    level.SetBaseDir(dir.c_str());
    struct Case
    {
        const char* name;
        bool found;
        const char* path;
        bool alpha;
    } cases[] = {
        {"maps/both", true, "/maps/both.jpg", false},
        {"c:maps/both.png", true, "/maps/both.jpg", false},
        {"maps/alpha", true, "/maps/alpha.tga", true},
        {"maps/short", true, "/maps/short.tga", false},
        {"maps/none", false, "", false},
        {"pack/walls/upper", true, "/pack/walls/upper.tga", true},
        {"PACK/WALLS/LOWER.tga", true, "/PACK/WALLS/LOWER.jpg", false},
    };
    for (const Case& c : cases)
    {
        CString name(c.name);
        CString path("old");
        bool alpha = !c.alpha;
        EXPECT_EQ(level.FindTexture(name, path, alpha), c.found) << c.name;
        EXPECT_EQ(std::string(path), c.found ? dir + c.path : std::string()) << c.name;
        if (c.found) {
            EXPECT_EQ(alpha, c.alpha) << c.name;
        }
    }
}

namespace
{
DWORD Pixel(const std::vector<DWORD>& pixels, unsigned width, unsigned x, unsigned y)
{
    return pixels[y * width + x] & 0xFFFFFFu;
}

bool Near(DWORD a, DWORD b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}
}

TEST(CQuake3Bsp, TinyLevelDrawsItsFacesOnScreen)
{
    CRenderDevice device;
    CRenderMode mode;
    mode.width = 64;
    mode.height = 64;
    ASSERT_EQ(device.Open(&mode, "level", nullptr), 0);
    std::string dir = TestSupport::TempDir();
    WriteFiles(dir, TinyLevel(), true);
    CLevelProbe* level = new CLevelProbe();
    level->SetBaseDir(dir.c_str());
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/test.shader", "textures/test/white"));

    // 24-bit and 32-bit images keep their alpha or not.
    D3DSURFACE_DESC desc;
    ASSERT_NE(level->m_Textures[0], nullptr);
    ASSERT_NE(level->m_Textures[1], nullptr);
    static_cast<IDirect3DTexture8*>(*level->m_Textures[0])->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    static_cast<IDirect3DTexture8*>(*level->m_Textures[1])->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_NE(level->m_Textures[CLevelProbe::LightmapSlot], nullptr);
    EXPECT_NE(level->m_Textures[CLevelProbe::DefaultTextureSlot], nullptr);

    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    d3d->SetTransform(D3DTS_WORLD, &identity);
    d3d->SetTransform(D3DTS_VIEW, &identity);
    d3d->SetTransform(D3DTS_PROJECTION, &identity);
    auto frame = [&](bool faceByFace) {
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d3d->BeginScene();
        if (faceByFace)
            level->RenderFaceByFace(0.0f);
        else
            level->RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
        d3d->EndScene();
        std::vector<DWORD> read;
        IDirect3DSurface8* target = nullptr;
        d3d->GetRenderTarget(&target);
        D3DLOCKED_RECT locked;
        if (!target || FAILED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            ADD_FAILURE() << "no render target";
            if (target)
                target->Release();
            return read;
        }
        for (unsigned y = 0; y < 64; ++y)
        {
            const DWORD* row =
                reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            read.insert(read.end(), row, row + 64);
        }
        target->UnlockRect();
        target->Release();
        return read;
    };
    std::vector<DWORD> pixels = frame(false);
    ASSERT_EQ(pixels.size(), 64u * 64u);

    // Polygon: red x the doubled lightmap (200, 100, 50). Mesh: glass blue x the default
    // texture standing in for its lightmap. Patch: green x the default texture. The hidden
    // face in front of them all is not drawn; the corner stays clear.
    EXPECT_TRUE(Near(Pixel(pixels, 64, 16, 32), 0xC80000u, 8)) << std::hex << Pixel(pixels, 64, 16, 32);
    EXPECT_TRUE(Near(Pixel(pixels, 64, 48, 16), 0x0000FFu, 8)) << std::hex << Pixel(pixels, 64, 48, 16);
    EXPECT_TRUE(Near(Pixel(pixels, 64, 48, 48), 0x00FF00u, 8)) << std::hex << Pixel(pixels, 64, 48, 48);
    EXPECT_EQ(Pixel(pixels, 64, 1, 1), 0u);
    // The blended pass adds the lightmap over the polygon.
    EXPECT_TRUE(Near(Pixel(pixels, 64, 16, 56), 0xFF6432u, 8)) << std::hex << Pixel(pixels, 64, 16, 56);

    // Face by face, from the index buffers its first frame makes over the same vertices, every
    // pixel is the same, in that frame and the next.
    for (int again = 0; again < 2; ++again)
    {
        std::vector<DWORD> faceByFace = frame(true);
        ASSERT_EQ(faceByFace.size(), pixels.size());
        size_t differing = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            differing += (faceByFace[i] & 0xFFFFFFu) != (pixels[i] & 0xFFFFFFu);
        EXPECT_EQ(differing, 0u) << again;
    }

    level->Release();
    device.Close();
}

namespace
{
// A level on a 64 x 64 device, drawn once with identity transforms and read back.
class CQuake3BspOnScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        CRenderMode mode;
        mode.width = 64;
        mode.height = 64;
        ASSERT_EQ(m_Device.Open(&mode, "level", nullptr), 0);
        m_Dir = TestSupport::TempDir();
        mkdir((m_Dir + "/textures").c_str(), 0755);
        mkdir((m_Dir + "/textures/test").c_str(), 0755);
        mkdir((m_Dir + "/scripts").c_str(), 0755);
    }
    void TearDown() override { m_Device.Close(); }

    // One leaf holding every face of the level.
    static void OneLeaf(Quake3LevelWriter::Level& level)
    {
        level.planes.push_back({{0, 0, 1}, 0});
        level.nodes.push_back({0, -1, -1});
        level.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, static_cast<int>(level.faces.size())});
        for (size_t f = 0; f < level.faces.size(); ++f)
            level.leafFaces.push_back(static_cast<int>(f));
    }

    std::vector<DWORD> Draw(const Quake3LevelWriter::Level& data, const char* scripts, const char* defaultTexture,
                            float time = 0.0f)
    {
        std::vector<DWORD> pixels;
        Write(m_Dir + "/level.bsp", data.Write());
        CLevelProbe* level = new CLevelProbe();
        level->SetBaseDir(m_Dir.c_str());
        EXPECT_TRUE(level->LoadBsp("level.bsp", scripts, defaultTexture));
        IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
        D3DMATRIX identity = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        d3d->SetTransform(D3DTS_WORLD, &identity);
        d3d->SetTransform(D3DTS_VIEW, &identity);
        d3d->SetTransform(D3DTS_PROJECTION, &identity);
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d3d->BeginScene();
        level->RenderLevel(CVector(0, 0, 0), time, 0.0f);
        d3d->EndScene();
        level->Release();
        IDirect3DSurface8* target = nullptr;
        d3d->GetRenderTarget(&target);
        D3DLOCKED_RECT locked;
        if (!target || FAILED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            ADD_FAILURE() << "no render target";
            return pixels;
        }
        for (unsigned y = 0; y < 64; ++y)
        {
            const DWORD* row =
                reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            pixels.insert(pixels.end(), row, row + 64);
        }
        target->UnlockRect();
        target->Release();
        return pixels;
    }

    CRenderDevice m_Device;
    std::string m_Dir;
};
}

TEST_F(CQuake3BspOnScreen, PolygonFacesCoverTheAreaOfTheirMeshTriangles)
{
    // An L: the square from (-0.8, -0.8) to (0.8, 0.8) without its upper right quarter. The
    // vertices stand in the order a level compiler may leave them, not around the outline, so
    // a fan from the first one folds over the missing quarter; the mesh vertices hold the
    // clockwise triangles.
    const float corners[6][2] = {{0.8f, 0}, {0, 0.8f}, {-0.8f, -0.8f}, {0, 0}, {0.8f, -0.8f}, {-0.8f, 0.8f}};
    enum { C, E, A, D, B, F };
    Quake3LevelWriter::Level data;
    data.textures = {"textures/test/red"};
    for (const auto& c : corners)
        data.vertices.push_back(SceneVertex(c[0], c[1], 0.5f));
    data.meshVertices = {A, D, B, B, D, C, A, F, D, F, E, D};
    Quake3LevelWriter::Face face;
    face.type = 1, face.firstVertex = 0, face.vertexCount = 6, face.meshVertexCount = 12;
    data.faces.push_back(face);
    // A polygon without mesh vertices still draws as a fan: a square in the lower right.
    Quad(data, 0.85f, -0.95f, 0.95f, -0.85f, 0.5f);
    face.firstVertex = 6, face.vertexCount = 4, face.meshVertexCount = 0;
    data.faces.push_back(face);
    OneLeaf(data);
    Write(m_Dir + "/textures/test/red.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 255, 0, 0));
    Write(m_Dir + "/textures/test/white.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 255, 255, 255));

    std::vector<DWORD> pixels = Draw(data, nullptr, "textures/test/white");
    ASSERT_EQ(pixels.size(), 64u * 64u);
    int wrong = 0;
    for (unsigned y = 0; y < 64; ++y)
    {
        for (unsigned x = 0; x < 64; ++x)
        {
            // The pixel's centre on the screen, y up; pixels within 0.05 of an edge are left out.
            float sx = (x + 0.5f) / 32.0f - 1.0f, sy = 1.0f - (y + 0.5f) / 32.0f;
            auto inside = [](float px, float py, float m) {
                bool square = px > -0.8f + m && px < 0.8f - m && py > -0.8f + m && py < 0.8f - m;
                return square && !(px > -m && py > -m);
            };
            auto outside = [](float px, float py, float m) {
                bool square = px > -0.8f - m && px < 0.8f + m && py > -0.8f - m && py < 0.8f + m;
                return !square || (px > m && py > m);
            };
            DWORD pixel = Pixel(pixels, 64, x, y);
            bool fanSquare = sx > 0.87f && sx < 0.93f && sy > -0.93f && sy < -0.87f;
            if (inside(sx, sy, 0.05f) || fanSquare)
                wrong += !Near(pixel, 0xFF0000u, 8);
            else if (outside(sx, sy, 0.05f) && !(sx > 0.75f && sy < -0.75f))
                wrong += pixel != 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(Near(Pixel(pixels, 64, 60, 60), 0xFF0000u, 8)) << std::hex << Pixel(pixels, 64, 60, 60);
}

TEST_F(CQuake3BspOnScreen, ScriptedAndUnscriptedWallsShowTextureTimesLightmap)
{
    // The same texture and lightmap on two faces: the left one named by the image, the right
    // one by a script shader of a texture stage and a lightmap stage, in each of the forms
    // scripts use. Vertex colours are dark so that a path that reads them shows.
    struct Case
    {
        const char* name;
        const char* stages;
    } cases[] = {
        {"texture, then the lightmap multiplied",
         "\t{\n\t\tmap textures/test/stone.tga\n\t\trgbGen identity\n\t}\n"
         "\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t\trgbGen identity\n\t}\n"},
        {"texture, then the lightmap as a filter",
         "\t{\n\t\tmap textures/test/stone.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"},
        {"lightmap, then the texture multiplied",
         "\t{\n\t\tmap $lightmap\n\t\trgbGen identity\n\t}\n"
         "\t{\n\t\tmap textures/test/stone.tga\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t\trgbGen identity\n\t}\n"},
        {"the texture line written with a tab",
         "\t{\n\t\tmap\ttextures/test/stone.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t}\n"},
        {"the texture line with a comment after it",
         "\t{ // base\n\t\tmap textures/test/stone.tga // stone\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"},
        {"every line written with tabs",
         "\t{\n\t\tmap\ttextures/test/stone.tga\n\t}\n\t{\n\t\tmap\t$lightmap\n\t\tblendFunc\tfilter\n\t}\n"},
        // destination x lightmap + destination x (1 - 1): the back buffer has no alpha, so the
        // texture's own alpha of 0.5 is not what the second stage reads.
        {"the lightmap multiplied, keeping none of the destination by its alpha",
         "\t{\n\t\tmap textures/test/stonealpha.tga\n\t}\n"
         "\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ONE_MINUS_DST_ALPHA\n\t}\n"},
        {"the lightmap multiplied, keeping none of the destination, over an opaque texture",
         "\t{\n\t\tmap textures/test/stone.tga\n\t}\n"
         "\t{\n\t\tmap $lightmap\n\t\tblendfunc gl_dst_color gl_one_minus_dst_alpha\n\t}\n"},
    };
    Write(m_Dir + "/textures/test/stone.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 200, 160, 100));
    Write(m_Dir + "/textures/test/stonealpha.tga", Quake3LevelWriter::SolidTga(2, 2, 32, 200, 160, 100, 128));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string script = std::string("textures/test/stonelit\n{\n") + c.stages + "}\n";
        TestSupport::WriteFile(m_Dir + "/scripts/lit.shader", script.data(), script.size());
        Quake3LevelWriter::Level data;
        data.textures = {"textures/test/stone", "textures/test/stonelit"};
        Quad(data, -0.9f, -0.9f, -0.1f, 0.9f, 0.5f);
        Quad(data, 0.1f, -0.9f, 0.9f, 0.9f, 0.5f);
        for (Quake3LevelWriter::Vertex& v : data.vertices)
            v.color[0] = v.color[1] = v.color[2] = 60;
        data.meshVertices = {0, 1, 2, 0, 2, 3};
        Quake3LevelWriter::Face face;
        face.type = 1, face.texture = 0, face.firstVertex = 0, face.vertexCount = 4, face.meshVertexCount = 6;
        face.lightmap = 0;
        data.faces.push_back(face);
        face.texture = 1, face.firstVertex = 4;
        data.faces.push_back(face);
        OneLeaf(data);
        // Doubled by the loader to (120, 200, 80).
        data.lightmaps.push_back(std::vector<uint8_t>());
        for (int i = 0; i < 128 * 128; ++i)
            data.lightmaps.back().insert(data.lightmaps.back().end(), {60, 100, 40});

        std::vector<DWORD> pixels = Draw(data, "scripts/lit.shader", nullptr);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        const DWORD expected = (200 * 120 / 255) << 16 | (160 * 200 / 255) << 8 | (100 * 80 / 255);
        EXPECT_TRUE(Near(Pixel(pixels, 64, 16, 32), expected, 6)) << std::hex << Pixel(pixels, 64, 16, 32);
        EXPECT_TRUE(Near(Pixel(pixels, 64, 48, 32), expected, 6)) << std::hex << Pixel(pixels, 64, 48, 32);
    }
}

TEST_F(CQuake3BspOnScreen, AnimationFramesTakeTurnsAtTheirFrequency)
{
    // Two frames at four frames a second: red, green, red, green, each for a quarter second.
    const char* script = "textures/test/anim\n{\n\t{\n\t\tanimMap 4 textures/test/red.tga textures/test/green.tga\n"
                         "\t}\n}\n";
    TestSupport::WriteFile(m_Dir + "/scripts/anim.shader", script, strlen(script));
    Write(m_Dir + "/textures/test/red.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 255, 0, 0));
    Write(m_Dir + "/textures/test/green.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 0, 255, 0));
    Quake3LevelWriter::Level data;
    data.textures = {"textures/test/anim"};
    Quad(data, -0.9f, -0.9f, 0.9f, 0.9f, 0.5f);
    data.meshVertices = {0, 1, 2, 0, 2, 3};
    Quake3LevelWriter::Face face;
    face.type = 1, face.firstVertex = 0, face.vertexCount = 4, face.meshVertexCount = 6;
    data.faces.push_back(face);
    OneLeaf(data);
    const struct
    {
        float time;
        DWORD color;
    } frames[] = {{0.1f, 0xFF0000u}, {0.35f, 0x00FF00u}, {0.6f, 0xFF0000u}, {0.85f, 0x00FF00u},
                  {1.1f, 0xFF0000u}, {1.6f, 0xFF0000u}, {1.9f, 0x00FF00u}};
    for (const auto& f : frames)
    {
        std::vector<DWORD> pixels = Draw(data, "scripts/anim.shader", nullptr, f.time);
        ASSERT_EQ(pixels.size(), 64u * 64u);
        EXPECT_TRUE(Near(Pixel(pixels, 64, 32, 32), f.color, 8))
            << "at " << f.time << ": " << std::hex << Pixel(pixels, 64, 32, 32);
    }
}

namespace
{
// The 64 x 64 back buffer's pixels, row by row.
std::vector<DWORD> ReadTarget()
{
    std::vector<DWORD> pixels;
    IDirect3DSurface8* target = nullptr;
    CRenderDevice::GetDirect3DDevice()->GetRenderTarget(&target);
    D3DLOCKED_RECT locked;
    if (!target || FAILED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        if (target)
            target->Release();
        ADD_FAILURE() << "no render target";
        return pixels;
    }
    for (unsigned y = 0; y < 64; ++y)
    {
        const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        pixels.insert(pixels.end(), row, row + 64);
    }
    target->UnlockRect();
    target->Release();
    return pixels;
}

void SetIdentityTransforms()
{
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    d3d->SetTransform(D3DTS_WORLD, &identity);
    d3d->SetTransform(D3DTS_VIEW, &identity);
    d3d->SetTransform(D3DTS_PROJECTION, &identity);
}

// Scripts of every kind of stage: texture and lightmap in both orders, an alpha test, a colour
// wave, an environment map, blends of one and two stages, frames, a shader not drawn.
const char* ManyShaderScript()
{
    return "textures/test/lit\n{\n\t{\n\t\tmap textures/test/checker.tga\n\t}\n"
           "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n}\n"
           "textures/test/litfirst\n{\n\t{\n\t\tmap $lightmap\n\t}\n"
           "\t{\n\t\tmap textures/test/checker.tga\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t\ttcmod scroll 0.25 0\n\t}\n}\n"
           "textures/test/holes\n{\n\tcull none\n\t{\n\t\tmap textures/test/holes.tga\n\t\talphaFunc GE128\n\t}\n}\n"
           "textures/test/pulse\n{\n\t{\n\t\tmap textures/test/checker.tga\n\t\trgbGen wave sin 0.5 0.5 0 1\n\t}\n}\n"
           "textures/test/shiny\n{\n\t{\n\t\tmap textures/test/checker.tga\n\t\ttcGen environment\n\t}\n"
           "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n}\n"
           "textures/test/over\n{\n\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc blend\n\t}\n}\n"
           "textures/test/glow\n{\n\t{\n\t\tmap textures/test/checker.tga\n\t\tblendFunc add\n\t}\n}\n"
           "textures/test/twice\n{\n\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc filter\n\t}\n"
           "\t{\n\t\tmap $lightmap\n\t\tblendFunc add\n\t}\n}\n"
           "textures/test/anim\n{\n\t{\n\t\tanimMap 2 textures/test/checker.tga textures/test/green.tga\n\t}\n}\n"
           "textures/test/hidden\n{\n\tsurfaceparm nodraw\n}\n";
}

// A 6 x 6 grid of opaque faces of every type through images and opaque shaders, a few more
// opaque faces across them at other depths, and in front six overlapping blended faces whose
// blends do not commute; three leaves list the faces in overlapping ranges.
Quake3LevelWriter::Level ManyShaderLevel()
{
    Quake3LevelWriter::Level level;
    level.textures = {"textures/test/checker", "textures/test/glass", "textures/test/green", "textures/test/lit",
                      "textures/test/litfirst", "textures/test/holes", "textures/test/pulse", "textures/test/shiny",
                      "textures/test/anim", "textures/test/hidden", "textures/test/over", "textures/test/glow",
                      "textures/test/twice"};
    const int opaque[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto face = [&level](int type, int texture, int lightmap, float x0, float y0, float x1, float y1, float z) {
        Quake3LevelWriter::Face f;
        f.type = type;
        f.texture = texture;
        f.lightmap = lightmap;
        f.firstVertex = static_cast<int>(level.vertices.size());
        f.firstMeshVertex = static_cast<int>(level.meshVertices.size());
        if (type == 2)
        {
            // A 3 x 3 grid bulging towards the viewer.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    level.vertices.push_back(SceneVertex(x0 + (x1 - x0) * c / 2, y0 + (y1 - y0) * r / 2,
                                                         z - (r == 1 && c == 1 ? 0.1f : 0.0f), 0.5f * c, 0.5f * r));
            f.vertexCount = 9;
            f.patchWidth = f.patchHeight = 3;
        }
        else
        {
            Quad(level, x0, y0, x1, y1, z);
            f.vertexCount = 4;
            // Type 1 without mesh vertices is drawn as a fan.
            if (type == 3 || x0 > 0.0f)
            {
                for (int m : {0, 1, 2, 0, 2, 3})
                    level.meshVertices.push_back(m);
                f.meshVertexCount = 6;
            }
        }
        level.faces.push_back(f);
    };
    for (int i = 0; i < 36; ++i)
    {
        float x0 = -0.95f + (i % 6) * 0.32f, y0 = -0.95f + (i / 6) * 0.32f;
        int type = i % 4 == 3 ? 2 : i % 4 == 2 ? 3 : 1;
        face(type, opaque[(i * 7) % 10], i % 3 - 1, x0, y0, x0 + 0.3f, y0 + 0.3f, 0.4f + 0.01f * (i % 5));
    }
    // Across the grid, nearer than some of its faces and farther than others.
    face(1, 3, 0, -0.7f, -0.2f, 0.7f, 0.0f, 0.42f);
    face(3, 0, 1, -0.3f, -0.9f, -0.1f, 0.9f, 0.41f);
    face(1, 6, -1, 0.2f, 0.3f, 0.9f, 0.5f, 0.43f);
    // The blended faces, back to front in the order the passes meet them.
    const int blended[] = {10, 10, 11, 10, 12, 11};
    for (int b = 0; b < 6; ++b)
        face(1, blended[b], b % 2, -0.8f + 0.2f * b, -0.6f + 0.1f * b, 0.0f + 0.15f * b, 0.4f + 0.1f * b, 0.2f);
    // A billboard, drawn by no pass.
    Quake3LevelWriter::Face billboard;
    billboard.type = 4;
    billboard.firstVertex = 0;
    billboard.vertexCount = 1;
    level.faces.push_back(billboard);

    const int faceCount = static_cast<int>(level.faces.size());
    level.planes.push_back({{0, 0, 1}, 0});
    level.nodes.push_back({0, -1, -2});
    // Leaf 2 is walked first: the blended faces in drawing order, after the billboard.
    for (int f = 0; f < faceCount; ++f)
        level.leafFaces.push_back(f);
    for (int f = 20; f < 40; ++f)
        level.leafFaces.push_back(f);
    level.leafFaces.push_back(35);
    for (int b = 5; b >= 0; --b)
        level.leafFaces.push_back(39 + b);
    level.leafFaces.push_back(faceCount - 1);
    level.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, faceCount});
    level.leaves.push_back({1, {0, 0, 0}, {1, 1, 1}, faceCount, 20});
    level.leaves.push_back({2, {0, 0, 0}, {1, 1, 1}, faceCount + 20, 8});

    for (int l = 0; l < 2; ++l)
    {
        level.lightmaps.push_back(std::vector<uint8_t>());
        for (int i = 0; i < 128 * 128; ++i)
            level.lightmaps.back().insert(level.lightmaps.back().end(),
                                          {static_cast<uint8_t>(l ? 40 : 120), static_cast<uint8_t>(i % 128),
                                           static_cast<uint8_t>(l ? 110 : 60)});
    }
    return level;
}

void WriteManyShaderImages(const std::string& dir)
{
    using Quake3LevelWriter::CheckerTga;
    Write(dir + "/textures/test/checker.tga", CheckerTga(8, 8, 24, 0xFFE02010u, 0xFFF0D040u, 2));
    Write(dir + "/textures/test/holes.tga", CheckerTga(8, 8, 32, 0xFF30C0F0u, 0x20FF00FFu, 4));
    Write(dir + "/textures/test/glass.tga", Quake3LevelWriter::SolidTga(2, 2, 32, 40, 80, 230, 150));
    Write(dir + "/textures/test/green.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 30, 200, 60));
    Write(dir + "/textures/test/white.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 255, 255, 255));
}
}

namespace
{
// The level's frame at time drawn face by face, pass after pass, and by the batches: the
// pixels that differ by more than 1 in a channel. The face-by-face frame is left in frame.
int DifferFromFaceByFace(CLevelProbe* level, float time, std::vector<DWORD>& frame)
{
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    std::vector<DWORD> frames[2];
    for (int batched = 0; batched < 2; ++batched)
    {
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d3d->BeginScene();
        if (batched)
            level->RenderLevel(CVector(0, 0, 0), time, 0.0f);
        else
            level->RenderFaceByFace(time);
        d3d->EndScene();
        frames[batched] = ReadTarget();
    }
    EXPECT_EQ(frames[0].size(), 64u * 64u);
    EXPECT_EQ(frames[1].size(), 64u * 64u);
    int differing = 0;
    for (size_t i = 0; i < frames[0].size() && i < frames[1].size(); ++i)
        differing += !Near(frames[0][i] & 0xFFFFFFu, frames[1][i] & 0xFFFFFFu, 1);
    frame = frames[0];
    return differing;
}
}

TEST_F(CQuake3BspOnScreen, BatchedFramesShowWhatFaceByFaceDrawingShows)
{
    // Every pixel within 1 of the face-by-face frame in each channel, at times that change the
    // frame, the scroll and the wave.
    Quake3LevelWriter::Level data = ManyShaderLevel();
    Write(m_Dir + "/level.bsp", data.Write());
    TestSupport::WriteFile(m_Dir + "/scripts/many.shader", ManyShaderScript(), strlen(ManyShaderScript()));
    WriteManyShaderImages(m_Dir);
    CLevelProbe* level = new CLevelProbe();
    level->SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/many.shader", "textures/test/white"));
    // Fewer draws than faces: opaque faces of one shader and lightmap share one.
    EXPECT_LT(level->m_Batches.size(), 30u);
    SetIdentityTransforms();
    for (float time : {0.3f, 0.8f, 1.7f})
    {
        SCOPED_TRACE(time);
        std::vector<DWORD> frame;
        EXPECT_EQ(DifferFromFaceByFace(level, time, frame), 0);
        // The frame is a picture worth comparing: many colours, little left clear.
        std::vector<DWORD> colours;
        for (DWORD pixel : frame)
            colours.push_back(pixel & 0xFFFFFFu);
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 40);
        EXPECT_LT(std::count(frame.begin(), frame.end(), 0xFF000000u), 64 * 64 / 4);
    }
    level->Release();
}

TEST_F(CQuake3BspOnScreen, FacesAtEqualDepthShowWhatFaceByFaceDrawingShows)
{
    // Faces that cover one another at equal depth, met in this order: a liquid of three stages
    // (texture, lightmap filter, additive glow) that culls nothing, with a face back
    // to back with its first one and two neighbours sharing an edge; a one-stage shader that
    // culls nothing, back to back with a face of another shader met between its two faces; and
    // images of the default shader, one laid over a face of another image met between. Face
    // by face the later face of each pair shows, with its stages applied once.
    const char* script = "textures/test/lava\n{\n\tcull none\n\t{\n\t\tmap textures/test/checker.tga\n\t}\n"
                         "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
                         "\t{\n\t\tmap textures/test/glow.tga\n\t\tblendFunc add\n\t}\n}\n"
                         "textures/test/flag\n{\n\tcull none\n\t{\n\t\tmap textures/test/checker.tga\n\t}\n}\n"
                         "textures/test/banner\n{\n\tcull none\n\t{\n\t\tmap textures/test/green.tga\n\t}\n}\n";
    TestSupport::WriteFile(m_Dir + "/scripts/equal.shader", script, strlen(script));
    WriteManyShaderImages(m_Dir);
    Write(m_Dir + "/textures/test/glow.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 40, 20, 10));
    Write(m_Dir + "/textures/test/red.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 200, 30, 30));

    Quake3LevelWriter::Level data;
    data.textures = {"textures/test/lava", "textures/test/flag", "textures/test/banner", "textures/test/red",
                     "textures/test/green"};
    auto face = [&data](int texture, int lightmap, float x0, float y0, float x1, float y1, bool backwards) {
        size_t first = data.vertices.size();
        Quad(data, x0, y0, x1, y1, 0.5f);
        if (backwards)
            std::reverse(data.vertices.begin() + static_cast<long>(first), data.vertices.end());
        Quake3LevelWriter::Face f;
        f.type = 1, f.texture = texture, f.lightmap = lightmap;
        f.firstVertex = static_cast<int>(first), f.vertexCount = 4;
        data.faces.push_back(f);
    };
    face(0, 0, -0.9f, 0.1f, -0.1f, 0.9f, false);
    face(0, 0, -0.9f, -0.9f, -0.5f, -0.1f, false);
    face(0, 0, -0.5f, -0.9f, -0.1f, -0.1f, false);
    face(0, 0, -0.9f, 0.1f, -0.1f, 0.9f, true);
    face(1, -1, 0.1f, 0.6f, 0.9f, 0.9f, false);
    face(2, -1, 0.1f, 0.1f, 0.9f, 0.5f, false);
    face(1, -1, 0.1f, 0.1f, 0.9f, 0.5f, true);
    face(3, -1, 0.1f, -0.9f, 0.5f, -0.1f, false);
    face(4, -1, 0.5f, -0.9f, 0.9f, -0.1f, false);
    face(3, -1, 0.5f, -0.9f, 0.9f, -0.1f, false);
    // One leaf, walked last to first: listed backwards, met in the order above.
    data.planes.push_back({{0, 0, 1}, 0});
    data.nodes.push_back({0, -1, -1});
    data.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, 0, static_cast<int>(data.faces.size())});
    for (int f = static_cast<int>(data.faces.size()) - 1; f >= 0; --f)
        data.leafFaces.push_back(f);
    data.lightmaps.push_back(std::vector<uint8_t>());
    for (int i = 0; i < 128 * 128; ++i)
        data.lightmaps.back().insert(data.lightmaps.back().end(), {90, 60, 40});
    Write(m_Dir + "/level.bsp", data.Write());

    CLevelProbe* level = new CLevelProbe();
    level->SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/equal.shader", "textures/test/white"));
    SetIdentityTransforms();
    std::vector<DWORD> frame;
    EXPECT_EQ(DifferFromFaceByFace(level, 0.0f, frame), 0);
    ASSERT_EQ(frame.size(), 64u * 64u);
    // The later face of each pair: the flag's checker over the banner's green, red over green.
    EXPECT_TRUE(Near(Pixel(frame, 64, 56, 48), 0xC81E1Eu, 2)) << std::hex << Pixel(frame, 64, 56, 48);
    EXPECT_FALSE(Near(Pixel(frame, 64, 48, 22), 0x1EC83Cu, 8)) << std::hex << Pixel(frame, 64, 48, 22);
    // Faces that only share an edge, or meet nothing, still share draws: the liquid's first
    // face and its neighbours, after them its back face; each shader's faces around the face
    // between them.
    EXPECT_EQ(level->m_Batches.size(), 8u);
    level->Release();
}

TEST_F(CQuake3BspOnScreen, TexturesStayWithinTheLevelsBudget)
{
    // 64 x 64 images of seven mip levels take 21,844 bytes each; a budget of 50,000 holds two.
    // The first is named again, by a level texture and a stage, and counts once; the third
    // passes the budget and is let go; nothing after it is read.
    const unsigned imageBytes = 4 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1);
    const char* script = "textures/test/staged\n{\n\t{\n\t\tmap textures/test/image0.tga\n\t}\n"
                         "\t{\n\t\tmap textures/test/image4.tga\n\t}\n}\n";
    TestSupport::WriteFile(m_Dir + "/scripts/budget.shader", script, strlen(script));
    Quake3LevelWriter::Level data;
    for (int i = 0; i < 5; ++i)
    {
        Write(m_Dir + "/textures/test/image" + std::to_string(i) + ".tga",
              Quake3LevelWriter::SolidTga(64, 64, 24, static_cast<uint8_t>(40 * i), 100, 200));
        data.textures.push_back("textures/test/image" + std::to_string(i));
    }
    data.textures.insert(data.textures.begin() + 2, "textures/test/image0");
    data.textures.push_back("textures/test/staged");
    Quad(data, -0.9f, -0.9f, 0.9f, 0.9f, 0.5f);
    Quake3LevelWriter::Face face;
    face.type = 1, face.vertexCount = 4;
    data.faces.push_back(face);
    OneLeaf(data);
    Write(m_Dir + "/level.bsp", data.Write());
    CLevelProbe* level = new CLevelProbe();
    level->SetBaseDir(m_Dir.c_str());
    level->m_TextureBudget = 50000;
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/budget.shader", nullptr));
    // Slots: image0, image1, image0 again, image2, image3, image4, the staged shader.
    EXPECT_NE(level->m_Textures[0], nullptr);
    EXPECT_NE(level->m_Textures[1], nullptr);
    EXPECT_EQ(level->m_Textures[2], level->m_Textures[0]);
    for (int slot = 3; slot < 6; ++slot)
        EXPECT_EQ(level->m_Textures[slot], nullptr) << slot;
    ASSERT_EQ(level->m_Shaders[6]->m_Stages.size(), 2u);
    EXPECT_EQ(level->m_Shaders[6]->m_Stages[0]->m_Texture, level->m_Textures[0]);
    EXPECT_EQ(level->m_Shaders[6]->m_Stages[1]->m_Texture, nullptr);
    EXPECT_EQ(level->m_TextureBytes, 3ull * imageBytes);
    level->Release();

    // With the default budget every image loads.
    level = new CLevelProbe();
    level->SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/budget.shader", nullptr));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_NE(level->m_Textures[slot], nullptr) << slot;
    EXPECT_EQ(level->m_TextureBytes, 5ull * imageBytes);
    level->Release();
}

namespace
{
// Shaders of every form whose leading stages draw as one, each with how many stages join, and
// forms that draw stage by stage.
struct SMergedForm
{
    const char* name;
    const char* body;
    int merged;
};
const SMergedForm MergedForms[] = {
    {"lit", "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 2},
    {"litfirst",
     "\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tmap textures/test/checker.tga\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n"
     "\t\ttcmod scroll 0.25 0\n\t}\n", 2},
    {"litadd",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_ZERO GL_SRC_COLOR\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_ONE GL_ONE\n\t\ttcGen environment\n\t}\n", 3},
    {"addlit",
     "\t{\n\t\tclampmap textures/test/glass.tga\n\t\ttcmod rotate 40\n\t}\n"
     "\t{\n\t\tmap textures/test/checker.tga\n\t\tblendFunc add\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t\tdepthFunc equal\n\t}\n", 3},
    {"animlit",
     "\t{\n\t\tanimMap 2 textures/test/checker.tga textures/test/green.tga\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 2},
    // Twice the destination, a second filter: products of the colour a pass would store.
    {"litglow",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t}\n", 3},
    {"lightlight",
     "\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tmap $lightmap\n\t\ttcGen lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t\ttcmod scale 2 2\n\t}\n", 3},
    {"twofilters",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc filter\n\t}\n", 3},
    // The forms at places 2, 5, 8, ... fall on faces without a lightmap. A texture blended over
    // by its alpha, then filtered; an opaque later stage covers the ones before; stages that add
    // to the frame, the first one its texture times its alpha, add their sum once; a colour wave
    // adds the factor times its texture and ends the stages drawn as one; a stage that writes
    // depth, or a blend over a product, draws on its own.
    {"cover",
     "\t{\n\t\tmap textures/test/green.tga\n\t}\n\t{\n\t\tmap textures/test/checker.tga\n\t\ttcGen environment\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_SRC_ALPHA GL_ONE_MINUS_SRC_ALPHA\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 4},
    {"glaze",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc blend\n\t\ttcmod scale 0.7 0.6\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 3},
    {"shine",
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc GL_SRC_ALPHA GL_ONE\n\t\ttcmod scroll 0.1 0.3\n\t}\n"
     "\t{\n\t\tmap textures/test/green.tga\n\t\tblendFunc add\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc add\n\t\trgbGen wave sin 0.4 0.5 0 0.7\n\t}\n", 3},
    {"deepshine",
     "\t{\n\t\tmap textures/test/checker.tga\n\t\tblendFunc add\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc add\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc add\n\t\tdepthWrite\n\t}\n", 2},
    {"glint",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc add\n\t\trgbGen wave sin 0.4 0.5 0 0.7\n\t}\n"
     "\t{\n\t\tmap textures/test/green.tga\n\t\tblendFunc add\n\t}\n", 3},
    {"filterover",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc blend\n\t}\n", 2},
    {"holes", "\t{\n\t\tmap textures/test/holes.tga\n\t\talphaFunc GE128\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 0},
    {"pulse",
     "\t{\n\t\tmap textures/test/checker.tga\n\t\trgbGen wave sin 0.5 0.5 0 1\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 0},
    {"over", "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc blend\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n", 0},
    {"lateholes",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc add\n\t\talphaFunc GT0\n\t}\n", 0},
    // Products after a doubling; a lightmap over the frame by one minus its alpha of 1 filters,
    // as over a frame whose alpha is 1; a first stage blended by one and zero. An addition after
    // a doubling, a texture's one minus alpha, an alpha-tested first stage (where its texture
    // lets a coplanar face behind show, a later pass at equal depth still lights that one), and
    // stages that make a finer colour before a later doubling of the frame, draw on their own.
    {"lightdouble",
     "\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t}\n"
     "\t{\n\t\tmap textures/test/checker.tga\n\t\tblendFunc filter\n\t\ttcmod scale 2 2\n\t}\n", 3},
    {"glowtwice",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t\ttcmod scroll 0.3 0\n\t}\n", 4},
    {"testedlit",
     "\t{\n\t\tmap textures/test/holes.tga\n\t\talphaFunc GE128\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t\tdepthFunc equal\n\t}\n", 0},
    {"replace",
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc GL_ONE GL_ZERO\n\t\tdepthWrite\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t\tdepthFunc equal\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc filter\n\t}\n", 3},
    {"litfringe",
     "\t{\n\t\tmap textures/test/green.tga\n\t}\n\t{\n\t\tmap textures/test/checker.tga\n\t\ttcGen environment\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc add\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ONE_MINUS_SRC_ALPHA\n\t}\n", 4},
    {"fringe",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_ONE_MINUS_SRC_ALPHA\n\t}\n", 0},
    {"shiny",
     "\t{\n\t\tmap textures/test/checker.tga\n\t\ttcGen environment\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc blend\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ONE_MINUS_DST_ALPHA\n\t}\n", 3},
    {"coverglow",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_ONE GL_ONE\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc blend\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t}\n", 2},
    {"glowadd",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc GL_DST_COLOR GL_SRC_COLOR\n\t}\n"
     "\t{\n\t\tmap textures/test/green.tga\n\t\tblendFunc add\n\t}\n", 3},
    // The texture plus the frame times the texture's alpha: over a colour in eight bits, then
    // filtered; after a product it draws on its own.
    {"litgloss",
     "\t{\n\t\tmap textures/test/checker.tga\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc filter\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc GL_ONE GL_SRC_ALPHA\n\t}\n", 2},
    {"gloss",
     "\t{\n\t\tmap $lightmap\n\t\ttcGen environment\n\t}\n"
     "\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc GL_ONE GL_SRC_ALPHA\n\t\ttcmod scale 1.5 1.5\n\t}\n"
     "\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t}\n", 3},
    // A later stage blended by one and zero covers the ones before, as an opaque one does.
    {"relit",
     "\t{\n\t\tmap $lightmap\n\t}\n\t{\n\t\tmap textures/test/holes.tga\n\t\tblendFunc GL_ONE GL_ZERO\n\t}\n"
     "\t{\n\t\tmap textures/test/glass.tga\n\t\tblendFunc filter\n\t}\n", 3},
};
}

TEST_F(CQuake3BspOnScreen, MergedStagesShowWhatStageByStageDrawingShows)
{
    // Faces of every merged form on a grid, some overlapping at other depths, drawn with the
    // leading stages in one drawing and with every stage on its own: every pixel within 1 of
    // the other in each channel, with the lightmaps sampled as the host filters stage 0.
    std::string script;
    Quake3LevelWriter::Level data;
    const size_t forms = sizeof(MergedForms) / sizeof(MergedForms[0]);
    for (const SMergedForm& form : MergedForms)
    {
        script += std::string("textures/test/") + form.name + "\n{\n" + form.body + "}\n";
        data.textures.push_back(std::string("textures/test/") + form.name);
    }
    for (int i = 0; i < 30; ++i)
    {
        float x0 = -0.95f + (i % 6) * 0.32f, y0 = -0.95f + (i / 6) * 0.38f;
        Quake3LevelWriter::Face f;
        f.type = 1;
        f.texture = i % static_cast<int>(forms);
        f.lightmap = i % 3 == 2 ? -1 : i % 2;
        f.firstVertex = static_cast<int>(data.vertices.size());
        f.vertexCount = 4;
        f.firstMeshVertex = static_cast<int>(data.meshVertices.size());
        f.meshVertexCount = 6;
        // Every third face reaches over its neighbour, nearer or farther.
        float grow = i % 3 == 0 ? 0.2f : 0.0f;
        float x1 = x0 + 0.3f + grow, y1 = y0 + 0.34f + grow, z = 0.4f + 0.05f * (i % 4);
        // Lightmap coordinates across the screen, a texel or more per pixel.
        const float corners[4][4] = {{x0, y1, 0, 0}, {x1, y1, 1, 0}, {x1, y0, 1, 1}, {x0, y0, 0, 1}};
        for (const auto& c : corners)
            data.vertices.push_back(Quake3LevelWriter::MakeVertex(-c[0], -z, c[1], c[2], c[3],
                                                                  0.3f + 0.35f * c[0], 0.4f + 0.3f * c[1]));
        for (int m : {0, 1, 2, 0, 2, 3})
            data.meshVertices.push_back(m);
        data.faces.push_back(f);
    }
    // A face of the first form whose own triangles overlap: face by face its later stages blend
    // twice there, which one drawing over several units would not. Its last two triangles, beside
    // them, meet none.
    {
        Quake3LevelWriter::Face f;
        f.type = 3;
        f.texture = 0;
        f.lightmap = 0;
        f.firstVertex = static_cast<int>(data.vertices.size());
        f.vertexCount = 8;
        f.firstMeshVertex = static_cast<int>(data.meshVertices.size());
        f.meshVertexCount = 15;
        Quad(data, -0.2f, -0.2f, 0.3f, 0.3f, 0.3f);
        Quad(data, 0.3f, -0.2f, 0.5f, 0.3f, 0.3f);
        for (int m : {0, 1, 2, 0, 2, 3, 0, 1, 3, 4, 5, 6, 4, 6, 7})
            data.meshVertices.push_back(m);
        data.faces.push_back(f);
    }
    OneLeaf(data);
    for (int l = 0; l < 2; ++l)
    {
        data.lightmaps.push_back(std::vector<uint8_t>());
        for (int i = 0; i < 128 * 128; ++i)
            data.lightmaps.back().insert(data.lightmaps.back().end(),
                                         {static_cast<uint8_t>(l ? 40 : 120 + i % 100), static_cast<uint8_t>(i % 128),
                                          static_cast<uint8_t>(l ? 110 : 60)});
    }
    Write(m_Dir + "/level.bsp", data.Write());
    TestSupport::WriteFile(m_Dir + "/scripts/merged.shader", script.data(), script.size());
    WriteManyShaderImages(m_Dir);
    CLevelProbe* level = new CLevelProbe();
    level->SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/merged.shader", "textures/test/white"));
    for (size_t t = 0; t < forms; ++t)
    {
        ASSERT_NE(level->m_Shaders[t], nullptr);
        EXPECT_EQ(level->m_Shaders[t]->CountMergedStages(), MergedForms[t].merged) << MergedForms[t].name;
        // On a target with alpha bits the frame's alpha is no longer 1: the lightmap stage may
        // scale the frame up, and the blend before it draws on its own.
        if (strcmp(MergedForms[t].name, "shiny") == 0)
        {
            EXPECT_EQ(level->m_Shaders[t]->CountMergedStages(false), 0);
        }
    }
    // The triangles of the face that overlap draw stage by stage in a batch of their own; the
    // face's other triangles and the face of its form and lightmap keep their one drawing. Each
    // triangle is drawn once.
    int meeting = 0;
    unsigned triangles = 0;
    for (const Quendral::Sylvarin::SQuake3Batch& batch : level->m_Batches)
    {
        triangles += batch.TriangleCount;
        if (!batch.MeetsItself)
            continue;
        ++meeting;
        EXPECT_EQ(batch.TriangleCount, 3u);
    }
    EXPECT_EQ(meeting, 1);
    EXPECT_EQ(triangles, 30u * 2u + 5u);
    SetIdentityTransforms();
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    // The device filters every stage linearly; stage 0 alone samples the nearest texel here.
    d3d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d3d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    const D3DTEXTURESTAGESTATETYPE hostStates[] = {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_ADDRESSU,
                                                   D3DTSS_ADDRESSV};
    const DWORD hostValues[] = {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP};
    for (DWORD unit = 1; unit < 4; ++unit)
        for (size_t i = 0; i < 4; ++i)
            d3d->SetTextureStageState(unit, hostStates[i], hostValues[i]);
    // The load made every program the first frame draws with.
    unsigned long long linksAtLoad = D3D8GL_GLCalls("glLinkProgram");
    bool firstFrame = true;
    for (float time : {0.3f, 1.7f})
    {
        SCOPED_TRACE(time);
        std::vector<DWORD> frames[2];
        unsigned long long draws[2] = {};
        for (int merged = 1; merged >= 0; --merged)
        {
            for (size_t t = 0; t < forms; ++t)
                level->m_Shaders[t]->m_MergedStages = merged ? MergedForms[t].merged : 0;
            unsigned long long before = D3D8GL_GLCalls("glDrawElementsBaseVertex");
            d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
            d3d->BeginScene();
            level->RenderLevel(CVector(0, 0, 0), time, 0.0f);
            d3d->EndScene();
            draws[merged] = D3D8GL_GLCalls("glDrawElementsBaseVertex") - before;
            if (firstFrame && D3D8GL_CountsGLCalls())
            {
                EXPECT_EQ(D3D8GL_GLCalls("glLinkProgram"), linksAtLoad);
            }
            firstFrame = false;
            frames[merged] = ReadTarget();
        }
        ASSERT_EQ(frames[0].size(), 64u * 64u);
        ASSERT_EQ(frames[1].size(), 64u * 64u);
        int differing = 0;
        std::vector<DWORD> colours;
        for (size_t i = 0; i < frames[0].size(); ++i)
        {
            differing += !Near(frames[0][i] & 0xFFFFFFu, frames[1][i] & 0xFFFFFFu, 1);
            colours.push_back(frames[0][i] & 0xFFFFFFu);
        }
        EXPECT_EQ(differing, 0);
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 40);
        EXPECT_LT(std::count(frames[0].begin(), frames[0].end(), 0xFF000000u), 64 * 64 / 4);
        if (D3D8GL_CountsGLCalls())
        {
            EXPECT_LT(draws[1], draws[0]);
        }
    }
    // The later units sample as the host set them once the merged drawings are done (a clamped
    // stage among them, unit 0 filtered by the nearest texel).
    for (DWORD unit = 1; unit < 4; ++unit)
        for (size_t i = 0; i < 4; ++i)
        {
            DWORD value = 0;
            d3d->GetTextureStageState(unit, hostStates[i], &value);
            EXPECT_EQ(value, hostValues[i]) << "unit " << unit << ", state " << hostStates[i];
        }
    d3d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d3d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    level->Release();
}

TEST_F(CQuake3BspOnScreen, LoadingDrawsNoPixelAndKeepsTheHostsStates)
{
    WriteFiles(m_Dir, TinyLevel(), true);
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    SetIdentityTransforms();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    const struct
    {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } states[] = {{D3DRS_ZFUNC, D3DCMP_ALWAYS},          {D3DRS_CULLMODE, D3DCULL_NONE},
                  {D3DRS_ALPHABLENDENABLE, TRUE},       {D3DRS_TEXTUREFACTOR, 0x12345678u},
                  {D3DRS_ZWRITEENABLE, FALSE}};
    for (const auto& s : states)
        d3d->SetRenderState(s.state, s.value);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    D3DVIEWPORT8 viewport = {4, 6, 40, 30, 0.0f, 1.0f};
    d3d->SetViewport(&viewport);
    IDirect3DSurface8* target = nullptr;
    d3d->GetRenderTarget(&target);
    CLevelProbe* level = new CLevelProbe();
    level->SetBaseDir(m_Dir.c_str());
    ASSERT_TRUE(level->LoadBsp("level.bsp", "scripts/test.shader", "textures/test/white"));
    for (const auto& s : states)
    {
        DWORD value = 0;
        d3d->GetRenderState(s.state, &value);
        EXPECT_EQ(value, s.value) << s.state;
    }
    DWORD op = 0;
    d3d->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<DWORD>(D3DTOP_ADD));
    D3DVIEWPORT8 after = {};
    d3d->GetViewport(&after);
    EXPECT_EQ(std::vector<DWORD>({after.X, after.Y, after.Width, after.Height}), std::vector<DWORD>({4, 6, 40, 30}));
    IDirect3DSurface8* targetAfter = nullptr;
    d3d->GetRenderTarget(&targetAfter);
    EXPECT_EQ(targetAfter, target);
    for (IDirect3DSurface8* surface : {target, targetAfter})
    {
        if (surface)
            surface->Release();
    }
    std::vector<DWORD> pixels = ReadTarget();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF203040u), 64 * 64);
    level->Release();
}

TEST_F(CQuake3BspOnScreen, FacesWithoutStagesTestDepthAsStagesDo)
{
    // A stage that draws only where the depth is equal, met before an image face: the image
    // face still shows over the cleared depth.
    const char* script = "textures/test/equal\n{\n\t{\n\t\tmap textures/test/green.tga\n\t\tdepthFunc equal\n\t}\n}\n";
    TestSupport::WriteFile(m_Dir + "/scripts/equal.shader", script, strlen(script));
    Write(m_Dir + "/textures/test/red.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 255, 0, 0));
    Write(m_Dir + "/textures/test/green.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 0, 255, 0));
    Write(m_Dir + "/textures/test/white.tga", Quake3LevelWriter::SolidTga(2, 2, 24, 255, 255, 255));
    Quake3LevelWriter::Level data;
    data.textures = {"textures/test/red", "textures/test/equal"};
    Quad(data, 0.1f, -0.9f, 0.9f, 0.9f, 0.5f);
    Quad(data, -0.9f, -0.9f, -0.1f, 0.9f, 0.5f);
    data.meshVertices = {0, 1, 2, 0, 2, 3};
    Quake3LevelWriter::Face face;
    face.type = 1, face.texture = 0, face.firstVertex = 0, face.vertexCount = 4, face.meshVertexCount = 6;
    data.faces.push_back(face);
    face.texture = 1, face.firstVertex = 4;
    data.faces.push_back(face);
    // One leaf, walked last to first: the depth-equal face comes first.
    OneLeaf(data);
    std::vector<DWORD> pixels = Draw(data, "scripts/equal.shader", "textures/test/white");
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_TRUE(Near(Pixel(pixels, 64, 48, 32), 0xFF0000u, 8)) << std::hex << Pixel(pixels, 64, 48, 32);
    EXPECT_EQ(Pixel(pixels, 64, 16, 32), 0u);
}

TEST_F(CQuake3BspRecorded, LeavesAreWalkedAtLoadOnceForEveryPass)
{
    // Leaf layouts of real and hostile levels: the faces in the order a walk of every leaf's
    // list gives them, however the lists nest, repeat or overlap; and frames that draw the same
    // when the lists are gone.
    struct Case
    {
        const char* name;
        std::vector<int> leafFaces;
        std::vector<std::pair<int, int>> leaves;
    };
    std::vector<Case> cases = {
        {"disjoint", {0, 1, 2, 3, 4, 5}, {{0, 2}, {2, 2}, {4, 2}}},
        {"nested", {5, 4, 3, 2, 1, 0}, {{0, 6}, {1, 3}, {2, 1}, {0, 2}}},
        {"the same list many times", {0, 5, 1, 4, 2, 3}, std::vector<std::pair<int, int>>(40, {0, 6})},
        {"overlapping, shifted by one", {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}, {{0, 6}, {1, 6}, {2, 6}, {3, 6}, {6, 6}, {5, 2}}},
        {"faces listed twice in one list", {3, 3, 1, 5, 1, 0, 2, 4, 2}, {{0, 9}, {2, 3}}},
        {"empty leaves among others", {2, 0, 4, 1, 5, 3}, {{0, 0}, {1, 3}, {6, 0}, {0, 6}, {3, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Six quads of the default shader, each its own texture so that each is its own draw.
        Quake3LevelWriter::Level data;
        for (int f = 0; f < 6; ++f)
        {
            data.textures.push_back("textures/test/face" + std::to_string(f));
            Quad(data, -1.0f + 0.3f * f, -1, -0.8f + 0.3f * f, 1, 0.5f);
            Quake3LevelWriter::Face face;
            face.type = 1, face.texture = f, face.firstVertex = 4 * f, face.vertexCount = 4;
            data.faces.push_back(face);
        }
        data.planes.push_back({{0, 0, 1}, 0});
        data.nodes.push_back({0, -1, -1});
        data.leafFaces = c.leafFaces;
        for (const auto& l : c.leaves)
            data.leaves.push_back({0, {0, 0, 0}, {1, 1, 1}, l.first, l.second});
        CLevelProbe level;
        ASSERT_TRUE(Load(level, data));

        std::vector<int> walked;
        std::vector<bool> seen(6, false);
        for (int leaf = static_cast<int>(c.leaves.size()) - 1; leaf >= 0; --leaf)
        {
            for (int j = c.leaves[leaf].second - 1; j >= 0; --j)
            {
                int f = c.leafFaces[c.leaves[leaf].first + j];
                if (!seen[f])
                    walked.push_back(f);
                seen[f] = true;
            }
        }
        std::vector<int> order;
        level.LeafFaceOrder(order);
        EXPECT_EQ(order, walked);

        m_Recorder.m_Triangles.clear();
        level.RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
        std::vector<std::vector<unsigned>> drawn = m_Recorder.m_Triangles;
        ASSERT_EQ(drawn.size(), 2 * walked.size());
        for (size_t i = 0; i < walked.size(); ++i)
            EXPECT_EQ(drawn[2 * i][0], 4u * walked[i]) << i;
        for (int leaf = 0; leaf < level.m_LeafCount; ++leaf)
            level.m_Leaves[leaf].LeafFaceCount = 0;
        m_Recorder.m_Triangles.clear();
        level.RenderLevel(CVector(0, 0, 0), 0.0f, 0.0f);
        EXPECT_EQ(m_Recorder.m_Triangles, drawn);
    }
}
