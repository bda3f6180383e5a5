/*
 * Tests of the LightWave scene importer. Each test builds a scene file line by line with the
 * Motion, Append and Chain helpers, plus an object file from Quad when needed. It writes the file
 * to a fresh temporary folder, then imports and converts it. Finally it checks the scene's
 * helpers, cameras, meshes, lights, ambient light and fog. The fixture opens a 32 x 32 render
 * device before each test and closes it afterwards, first unlinking and releasing any scene left
 * in m_Scene. Tests that convert through Import therefore need no cleanup, while tests that
 * convert into a local pointer release that scene themselves.
 */
#include <gtest/gtest.h>

#include <d3dx8.h>
#include <math.h>

#include <cfloat>
#include <stdio.h>
#include <string.h>

#include "CAmbientLight.h"
#include "CCamera.h"
#include "CFog.h"
#include "CLight.h"
#include "CMesh.h"
#include "CHelper.h"
#include "CImportLws.h"
#include "CMatrix.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CScene.h"
#include "CVolumetricFog.h"
#include "LightWaveWriter.h"
#include "SceneUnlink.h"
#include "TestSupport.h"

using namespace Quendral;
using namespace Quendral::Sylvarin;
using LightWaveWriter::Lines;

namespace
{
// Motion block lines of n channels, channel i a constant of values[i] (0 past the list).
std::vector<std::string> Motion(const char* keyword, int n, const std::vector<float>& values = {})
{
    // The block opens with its keyword and channel count, followed by one envelope per channel.
    std::vector<std::string> l = {keyword, "NumChannels " + std::to_string(n)};
    for (int i = 0; i < n; ++i)
    {
        // Channels 6 and up, the scale channels of a nine-channel motion, default to 1 and the
        // rest to 0. For example, Motion("ObjectMotion", 9, {10, 0, 0}) gives x 10, everything
        // else 0 and scale 1, 1, 1.
        float v = i < (int)values.size() ? values[i] : (i >= 6 ? 1.0f : 0.0f);
        // One key per envelope. Its first number is the constant value, written by std::to_string,
        // so 0.5 appears as "0.500000".
        l.insert(l.end(), {"Channel " + std::to_string(i), "{ Envelope", "  1",
                           "  Key " + std::to_string(v) + " 0 3 0 0 0 0 0 0", "  Behaviors 1 1", "}"});
    }
    return l;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more)
{
    // Appends in order, so item numbers follow the order in which items are added.
    lines.insert(lines.end(), more.begin(), more.end());
}

class CImportLwsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Kernal::CRenderMode mode;
        mode.width = 32;
        mode.height = 32;
        // ASSERT stops the test if the device cannot be opened, since every conversion below runs
        // against it.
        ASSERT_EQ(0, m_Device.Open(&mode, "import", nullptr));
        m_Dir = TestSupport::TempDir();
    }
    void TearDown() override
    {
        // Only scenes stored in m_Scene are freed here. Their nodes are unlinked before Release.
        if (m_Scene)
        {
            UnlinkSceneNodes(m_Scene);
            m_Scene->Release();
        }
        // The device is closed only after the scene that used it has been released.
        m_Device.Close();
    }
    std::string Write(const std::string& name, const std::vector<std::string>& lines)
    {
        std::string path = m_Dir + "/" + name;
        // Lines joins the lines into the file text. A failed write marks the test failed, but the
        // path is still returned.
        std::string text = Lines(lines);
        EXPECT_TRUE(TestSupport::WriteFile(path, text.data(), text.size()));
        return path;
    }
    // Imports and converts; the scene is released by the fixture.
    CScene* Import(const std::string& path)
    {
        CImportLws* importer = new CImportLws;
        // Errors from Import and Convert are non-fatal, so the test goes on to its own null check
        // of the scene.
        EXPECT_EQ(0, importer->Import(path.c_str()));
        EXPECT_EQ(0, importer->Convert(&m_Scene, D3DX_DEFAULT, 7, D3DX_DEFAULT, false));
        // The importer is released at once; the converted scene outlives it.
        importer->Release();
        return m_Scene;
    }

    Kernal::CRenderDevice m_Device;
    std::string m_Dir;
    CScene* m_Scene = nullptr;
};
}

TEST_F(CImportLwsTest, HelpersAndCamerasAreLinkedByNodeNames)
{
    // Null objects are numbered 10000000, 10000001 and so on in the order they are added: Pivot,
    // Arm, Self.
    std::vector<std::string> l = {"LWSC", "3", "", "AddNullObject Pivot"};
    // Pivot sits at (1, 2, 3) with heading 0.5, pitch 0.25, bank 0 and scale 2 on every axis.
    Append(l, Motion("ObjectMotion", 9, {1, 2, 3, 0.5f, 0.25f, 0, 2, 2, 2}));
    Append(l, {"", "PivotRotation 0.1 0.2 0.3", "", "AddNullObject Arm"});
    Append(l, Motion("ObjectMotion", 9, {10, 0, 0}));
    Append(l, {"", "ParentItem 10000000", "", "AddNullObject Self"});
    Append(l, Motion("ObjectMotion", 3));
    // itself as parent, a missing object as target
    Append(l, {"", "ParentItem 10000002", "TargetItem 10000009", "", "AddCamera", "CameraName Cam"});
    Append(l, Motion("CameraMotion", 9, {0, 0, -5, 0, 0, 0, 4, 4, 4}));
    // ZoomFactor 1 gives the π/2 field of view checked below. The zoom of 0 in the next test gives
    // π, both matching 2·atan(1/zoom).
    Append(l, {"", "TargetItem 10000001", "ParentItem 10000000", "ZoomFactor 1", ""});
    CScene* scene = Import(Write("links.lws", l));
    ASSERT_NE(nullptr, scene);

    ASSERT_EQ(3u, scene->GetHelperCount());
    ASSERT_EQ(1u, scene->GetCameraCount());
    CHelper* pivot = scene->GetHelper(0);
    CHelper* arm = scene->GetHelper(1);
    CHelper* self = scene->GetHelper(2);
    CCamera* camera = scene->GetCamera(0);
    // Names come from the node kind and its index, not from the names in the file.
    EXPECT_STREQ("helper(0)", pivot->GetName());
    EXPECT_STREQ("helper(1)", arm->GetName());
    EXPECT_STREQ("camera(0)", camera->GetName());
    EXPECT_EQ(pivot, arm->GetParent());
    EXPECT_EQ(pivot, camera->GetParent());
    EXPECT_EQ(arm, camera->GetTarget());
    EXPECT_EQ(nullptr, self->GetParent());
    EXPECT_EQ(nullptr, self->GetTarget());
    EXPECT_NEAR(1.5707963f, camera->FieldOfView()->m_Value, 1e-5);
    // Cameras take six channels: the scale keeps its default.
    EXPECT_EQ(nullptr, camera->Scale()->GetEnvelope(0));
    Kernal::CVector pivotRotation = pivot->PivotRotation()->m_Value;
    // PivotRotation is heading, pitch, bank: heading 0.1 lands in y and pitch 0.2 in x.
    EXPECT_FLOAT_EQ(0.2f, pivotRotation.x);
    EXPECT_FLOAT_EQ(0.1f, pivotRotation.y);

    // Roots: the nodes without a parent, in the scene's kind order.
    ASSERT_EQ(2u, scene->GetRootNodeCount());
    bool pivotRoot = false, selfRoot = false;
    for (unsigned i = 0; i < scene->GetRootNodeCount(); ++i)
    {
        pivotRoot |= scene->GetRootNode(i) == pivot;
        selfRoot |= scene->GetRootNode(i) == self;
    }
    EXPECT_TRUE(pivotRoot);
    EXPECT_TRUE(selfRoot);

    // Evaluated, the arm sits 10 units along the pivot's scaled and turned x axis.
    scene->Eval(0, 0);
    Kernal::CVector p = pivot->Position()->m_Value;
    EXPECT_FLOAT_EQ(3, p.z);
    Kernal::CVector r = pivot->Rotation()->m_Value;
    EXPECT_FLOAT_EQ(0.5f, r.y);    // heading
    EXPECT_FLOAT_EQ(0.25f, r.x);   // pitch
    const Kernal::CMatrix* world = arm->GetTransformationMatrix();
    // Arm's world origin minus Pivot's position (1, 2, 3). Arm's 10 units along x, doubled by
    // Pivot's scale of 2, give the distance of 20.
    float dx = world->_41 - 1, dy = world->_42 - 2, dz = world->_43 - 3;
    EXPECT_NEAR(20, sqrtf(dx * dx + dy * dy + dz * dz), 1e-3);
}

TEST_F(CImportLwsTest, UnreadableAndHostileScenes)
{
    CImportLws* importer = new CImportLws;
    // Import returns 1 for a file that does not exist.
    EXPECT_EQ(1, importer->Import((m_Dir + "/missing.lws").c_str()));
    // The fixture's own address is used as a marker, so any write by Convert to the output pointer
    // would show.
    CScene* untouched = (CScene*)this;
    EXPECT_EQ(0, importer->Convert(&untouched, D3DX_DEFAULT, 7, D3DX_DEFAULT, false));
    EXPECT_EQ((CScene*)this, untouched);
    importer->Release();

    // Truncated motions, stray braces, identifiers of every kind that name nothing.
    std::vector<std::string> l = {"LWSC", "3", "", "AddCamera", "", "ParentItem 30000000", "TargetItem FFFFFFFF",
                                  "ZoomFactor 0", "", "LoadObjectLayer 1 nowhere.lwo", "", "AddNullObject A",
                                  "ObjectMotion", "NumChannels 1000000", "Channel 0", "{ Envelope", "  1",
                                  "  Key 1 0 3 0 0 0 0 0 0", "}", "}", "", "ParentItem 4FFFFFFF",
                                  "TargetItem 2000000F", "", "{ Envelope"};
    // The file holds a camera with an out-of-range parent and target, an object whose file is
    // missing, and a null object claiming a million channels but giving one. Stray closing braces
    // and an unterminated envelope at the end follow. Import and conversion still succeed.
    CScene* scene = Import(Write("hostile.lws", l));
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(1u, scene->GetHelperCount());
    ASSERT_EQ(1u, scene->GetCameraCount());
    EXPECT_EQ(nullptr, scene->GetCamera(0)->GetParent());
    // The two roots are the camera and the helper, whose ParentItem names nothing. The missing
    // object file adds no root.
    EXPECT_EQ(2u, scene->GetRootNodeCount());
    EXPECT_FLOAT_EQ(3.14159265f, scene->GetCamera(0)->FieldOfView()->m_Value);
}

namespace
{
// Null objects each parented to the one before, the first at the top; each sits one unit
// along x from its parent. A cycle of two follows when asked.
std::vector<std::string> Chain(int length, bool cycle = false)
{
    std::vector<std::string> l = {"LWSC", "3", ""};
    char parent[16];
    for (int i = 0; i < length; ++i)
    {
        l.push_back("AddNullObject N" + std::to_string(i));
        Append(l, Motion("ObjectMotion", 9, {1, 0, 0}));
        l.push_back("");
        // The item id is "1" plus seven hex digits of the previous index, so i = 3 gives
        // "10000002". Item 0 gets no ParentItem line.
        snprintf(parent, sizeof(parent), "1%07X", i > 0 ? i - 1 : 0);
        if (i > 0)
            Append(l, {std::string("ParentItem ") + parent, ""});
    }
    if (cycle)
    {
        // A is parented to item length + 1 (B), and B, below, to item length (A). This forms a
        // two-node cycle with no motion.
        snprintf(parent, sizeof(parent), "1%07X", length + 1);
        Append(l, {"AddNullObject A", "", std::string("ParentItem ") + parent, ""});
        snprintf(parent, sizeof(parent), "1%07X", length);
        Append(l, {"AddNullObject B", "", std::string("ParentItem ") + parent, ""});
    }
    return l;
}
}

TEST_F(CImportLwsTest, ParentChainsUpToTheLimitAreWalkedDeeperOnesRefused)
{
    // The deepest chain accepted converts, evaluates and draws: the walks recurse once per level.
    const int limit = CImportLws::MaxDepth;
    // Chain(limit, true) yields limit chained helpers plus A and B, which is why the count checked
    // below is limit + 2.
    CScene* scene = Import(Write("deepest.lws", Chain(limit, true)));
    ASSERT_NE(nullptr, scene);
    ASSERT_EQ((unsigned)limit + 2, scene->GetHelperCount());
    scene->Eval(0, 0);
    // Each link adds one unit of x to its parent's, so helper k sits at x = k + 1 and helper limit
    // - 1 at x = limit.
    EXPECT_FLOAT_EQ((float)limit, scene->GetHelper((unsigned)limit - 1)->GetTransformationMatrix()->_41);
    scene->Render(0, 0);

    // One more level, or far more, is refused before anything is converted, with the reason.
    for (int length : {limit + 1, 15000})
    {
        SCOPED_TRACE(length);
        CImportLws* importer = new CImportLws;
        EXPECT_EQ(1, importer->Import(Write("deeper.lws", Chain(length)).c_str()));
        EXPECT_NE(nullptr, strstr(importer->GetErrorText(), "deeper than")) << importer->GetErrorText();
        CScene* none = nullptr;
        EXPECT_EQ(0, importer->Convert(&none, D3DX_DEFAULT, 7, D3DX_DEFAULT, false));
        EXPECT_EQ(nullptr, none);
        importer->Release();
    }
}

namespace
{
// A one-quad object of one surface.
std::vector<unsigned char> Quad()
{
    LightWaveWriter::Lwo w;
    // A single tag, Skin, is named by the one quad through PolygonTags and by the SURF chunk, so
    // the file yields one material.
    w.Tags({"Skin"});
    w.Points({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    w.Polygons({{0, 1, 2, 3}});
    w.PolygonTags("SURF", {{0, 0}});
    w.Chunk("SURF", [&] {
        w.S0("Skin");
        w.S0("");
    });
    return w.File();
}
}

TEST_F(CImportLwsTest, MeshesShareConvertedFilesAndLightsAmbientAndFogFollowTheFile)
{
    std::vector<unsigned char> quad = Quad();
    ASSERT_TRUE(TestSupport::WriteFile(m_Dir + "/Quad.lwo", quad.data(), quad.size()));
    // Stored under a folder that does not exist: found beside the scene.
    std::vector<std::string> l = {"LWSC", "3", "", "LoadObjectLayer 1 C:Gone/Quad.lwo"};
    Append(l, Motion("ObjectMotion", 9, {0, 5}));
    // The first mesh is hidden, unaffected by fog and has ShadowOptions 2, which gives it a shadow
    // volume. The second mesh's ShadowOptions 1 gives none.
    Append(l, {"", "UnseenByCamera 1", "UnaffectedByFog 1", "ShadowOptions 2", "", "LoadObjectLayer 1 C:Gone/Quad.lwo"});
    Append(l, Motion("ObjectMotion", 9));
    // The layer-0 load and Missing.lwo add no mesh: only two result, and both come from layer 1.
    Append(l, {"", "ShadowOptions 1", "ParentItem 10000000", "", "LoadObjectLayer 0 C:Gone/Quad.lwo", "",
               "LoadObjectLayer 1 Missing.lwo", "", "AmbientColor 1 0.5 0.25", "AmbientIntensity 0.3", "",
               "AddLight", "LightName Sun"});
    Append(l, Motion("LightMotion", 9, {0, 0, 0, 0, 1.5f}));
    // LightIntensity "(envelope)" takes the envelope that follows, so the intensity evaluates to
    // 0.75. LightType 0, 2 and 1 map to directional, spot and point.
    Append(l, {"", "LightColor 1 0.9 0.8", "LightIntensity (envelope)", "{ Envelope", "  1",
               "  Key 0.75 0 3 0 0 0 0 0 0", "  Behaviors 1 1", "}", "LightType 0", "", "AddLight", "LightName Spot", "",
               "LightType 2", "LightConeAngle 0.5", "LightEdgeAngle 0.25", "LightFalloffType 1", "LightRange 25", "",
               "AddLight", "LightName Bulb", "", "LightType 1", "", "AddCamera", ""});
    CScene* scene = Import(Write("meshes.lws", l));
    ASSERT_NE(nullptr, scene);

    ASSERT_EQ(2u, scene->GetMeshCount());
    CMesh* first = scene->GetMesh(0);
    CMesh* second = scene->GetMesh(1);
    EXPECT_STREQ("mesh(0)", first->GetName());
    EXPECT_STREQ("mesh(1)", second->GetName());
    // The file key is "quendral.", the stored path with a slash added after the drive colon, ".",
    // and the layer number.
    std::string key = "quendral.C:/Gone/Quad.lwo.1";
    EXPECT_STREQ(key.c_str(), first->GetFileName());
    EXPECT_STREQ(key.c_str(), second->GetFileName());
    IDirect3DVertexBuffer8* a = nullptr;
    IDirect3DVertexBuffer8* b = nullptr;
    // GetVertexBuffer adds a reference to the buffer, which is why both are released after the
    // comparison. The meshes share one buffer but are distinct D3DX meshes.
    first->GetD3DMesh()->GetVertexBuffer(&a);
    second->GetD3DMesh()->GetVertexBuffer(&b);
    EXPECT_EQ(a, b);
    EXPECT_NE(first->GetD3DMesh(), second->GetD3DMesh());
    if (a)
        a->Release();
    if (b)
        b->Release();
    // Both meshes share the single Skin surface's material.
    EXPECT_EQ(1u, scene->GetMaterialCount());
    EXPECT_EQ(1u, first->Property(NodeHidden));
    EXPECT_EQ(1u, first->Property(NodeNoFog));
    EXPECT_EQ(0u, second->Property(NodeHidden));
    EXPECT_TRUE(first->UseShadowVolume());
    EXPECT_FALSE(second->UseShadowVolume());
    EXPECT_EQ(first, second->GetParent());
    // Only the y channel was given a value (5), and it carries an envelope.
    EXPECT_NE(nullptr, first->Position()->GetEnvelope(1));

    ASSERT_EQ(3u, scene->GetLightCount());
    CLight* sun = scene->GetLight(0);
    CLight* spot = scene->GetLight(1);
    CLight* bulb = scene->GetLight(2);
    EXPECT_STREQ("light(0)", sun->GetName());
    EXPECT_EQ(CLight::LightDirectional, sun->GetLightType());
    EXPECT_EQ(CLight::LightSpot, spot->GetLightType());
    EXPECT_EQ(CLight::LightPoint, bulb->GetLightType());
    EXPECT_FLOAT_EQ(0.9f, sun->Diffuse()->m_Value.g);
    ASSERT_NE(nullptr, sun->DiffuseIntensity()->GetEnvelope());
    EXPECT_FLOAT_EQ(0.75f, sun->DiffuseIntensity()->Eval(0, 0));
    // A light's ambient is 0, its specular 1, and its range FLT_MAX unless LightRange sets one, as
    // the Spot's 25 does.
    EXPECT_FLOAT_EQ(0, sun->Ambient()->m_Value.r);
    EXPECT_FLOAT_EQ(1, sun->Specular()->m_Value.b);
    EXPECT_FLOAT_EQ(FLT_MAX, sun->Range()->m_Value);
    EXPECT_FLOAT_EQ(25, spot->Range()->m_Value);
    EXPECT_FLOAT_EQ(0.5f, spot->InnerConeAngle()->m_Value);
    EXPECT_FLOAT_EQ(0.25f, spot->OuterConeAngle()->m_Value);

    CAmbientLight* ambient = scene->GetAmbientLight();
    ASSERT_NE(nullptr, ambient);
    EXPECT_FLOAT_EQ(0.5f, ambient->Color()->m_Value.g);
    // The file gives three colour components; the alpha comes out as 1.
    EXPECT_FLOAT_EQ(1, ambient->Color()->m_Value.a);
    EXPECT_FLOAT_EQ(0.3f, ambient->Intensity()->m_Value);
    // Without a FogType line no fog is made.
    EXPECT_EQ(nullptr, scene->GetFog());
}

TEST_F(CImportLwsTest, ObjectsOfOlderAndNewerScenesBecomeMeshes)
{
    // Older scenes name the file after the layer; newer ones put the item number between them
    // and let the name run to the end of the line.
    std::vector<unsigned char> quad = Quad();
    ASSERT_TRUE(TestSupport::WriteFile(m_Dir + "/Quad.lwo", quad.data(), quad.size()));
    ASSERT_TRUE(TestSupport::WriteFile(m_Dir + "/My Quad.lwo", quad.data(), quad.size()));
    const struct
    {
        const char* version;
        std::string line;
    } forms[] = {{"3", "LoadObjectLayer 1 " + m_Dir + "/Quad.lwo"},
                 {"5", "LoadObjectLayer 1 10000000 " + m_Dir + "/My Quad.lwo"}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.line);
        // ChangeObject, ShowObject and PathAlignLookAhead are accepted without disturbing the
        // object.
        std::vector<std::string> l = {"LWSC", form.version, "", "FirstFrame 1", "LastFrame 60", "", form.line,
                                      "ChangeObject 0", "ShowObject 6 2"};
        Append(l, Motion("ObjectMotion", 9, {2}));
        Append(l, {"PathAlignLookAhead 0.033", "", "ShadowOptions 7", "", "AmbientColor 1 1 1"});
        CImportLws* importer = new CImportLws;
        ASSERT_EQ(0, importer->Import(Write("form.lws", l).c_str()));
        CScene* scene = nullptr;
        EXPECT_EQ(0, importer->Convert(&scene, D3DX_DEFAULT, 1, D3DX_DEFAULT, false));
        importer->Release();
        ASSERT_NE(nullptr, scene);
        ASSERT_EQ(1u, scene->GetMeshCount());
        CMesh* mesh = scene->GetMesh(0);
        EXPECT_STREQ("mesh(0)", mesh->GetName());
        // The quad's two triangles give six vertices.
        EXPECT_EQ(6u, mesh->GetVertexCount());
        EXPECT_NE(nullptr, mesh->Position()->GetEnvelope(0));
        // ShadowOptions 7 also gives a shadow volume.
        EXPECT_TRUE(mesh->UseShadowVolume());
        // This scene is not in m_Scene, so it is freed here.
        UnlinkSceneNodes(scene);
        scene->Release();
    }
}

TEST_F(CImportLwsTest, LaterConversionsCloneMeshesOfReleasedScenesSafely)
{
    std::vector<unsigned char> quad = Quad();
    ASSERT_TRUE(TestSupport::WriteFile(m_Dir + "/Quad.lwo", quad.data(), quad.size()));
    std::vector<std::string> l = {"LWSC", "3", "", "LoadObjectLayer 1 " + m_Dir + "/Quad.lwo"};
    Append(l, Motion("ObjectMotion", 9));
    l.push_back("");
    CImportLws* importer = new CImportLws;
    ASSERT_EQ(0, importer->Import(Write("twice.lws", l).c_str()));
    CScene* first = nullptr;
    // The first scene is released before the second Convert, while the importer, which still holds
    // its cached mesh, stays alive.
    importer->Convert(&first, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1u, first->GetMeshCount());
    first->Release();
    // The cache keeps its mesh: the second scene's mesh is a clone of it.
    importer->Convert(&m_Scene, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
    ASSERT_NE(nullptr, m_Scene);
    ASSERT_EQ(1u, m_Scene->GetMeshCount());
    EXPECT_EQ(6u, m_Scene->GetMesh(0)->GetVertexCount());
    importer->Release();
}

TEST_F(CImportLwsTest, FogTypeGivesFogAndNoAmbientGivesADarkOne)
{
    // No AmbientColor line, so the scene gets an ambient light of colour 0 and intensity 0.
    CScene* scene = Import(Write("fog.lws", {"LWSC", "3", "", "FogType 1", "FogMinDistance 2", "FogMaxDistance (envelope)",
                                             "{ Envelope", "  1", "  Key 40 0 3 0 0 0 0 0 0", "  Behaviors 1 1", "}",
                                             "FogColor 0.1 0.2 0.3", ""}));
    ASSERT_NE(nullptr, scene);
    CFog* fog = scene->GetFog();
    ASSERT_NE(nullptr, fog);
    EXPECT_FLOAT_EQ(2, fog->NearDistance()->m_Value);
    EXPECT_FLOAT_EQ(40, fog->FarDistance()->Eval(0, 0));
    EXPECT_FLOAT_EQ(0.2f, fog->Color()->m_Value.g);
    ASSERT_NE(nullptr, scene->GetAmbientLight());
    EXPECT_FLOAT_EQ(0, scene->GetAmbientLight()->Color()->m_Value.r);
    EXPECT_FLOAT_EQ(0, scene->GetAmbientLight()->Intensity()->m_Value);
}

TEST_F(CImportLwsTest, EdgeNominalDistanceMakesAFogVolumeAroundTheMesh)
{
    std::vector<unsigned char> quad = Quad();
    ASSERT_TRUE(TestSupport::WriteFile(m_Dir + "/Quad.lwo", quad.data(), quad.size()));
    std::vector<std::string> l = {"LWSC", "3", "", "LoadObjectLayer 1 " + m_Dir + "/Quad.lwo"};
    Append(l, Motion("ObjectMotion", 9, {0, 0, 4}));
    // EdgeNominalDistance turns the object into a volumetric fog rather than a mesh. The fog keeps
    // the mesh name, the quad's geometry and the z envelope.
    Append(l, {"", "EdgeNominalDistance 1", ""});
    CScene* scene = Import(Write("volume.lws", l));
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ(0u, scene->GetMeshCount());
    ASSERT_EQ(1u, scene->GetVolumetricFogCount());
    CVolumetricFog* fog = scene->GetVolumetricFog(0);
    EXPECT_STREQ("mesh(0)", fog->GetName());
    ASSERT_NE(nullptr, fog->GetMesh());
    EXPECT_EQ(2u * 3u, fog->GetMesh()->GetVertexCount());
    EXPECT_NE(nullptr, fog->Position()->GetEnvelope(2));
}
