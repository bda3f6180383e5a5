/*
 * Tests CScene on a real device supplied by SceneTestSupport::DeviceTest. Coverage: construction
 * defaults and screen quads, node and material lookup, root-node building, the order of evaluation
 * and render passes, device states per pass, frustum culling, lighting, sky box, shadows, mirrors,
 * volumetric fog and shared volumetric buffers. Most tests add Probe helpers that write entries
 * such as "a:e" and "a:r0" into m_Log. They then build root nodes, call Render and compare the
 * log, device states or pixels of the 64 by 64 target read through TargetPixels. The last two
 * tests run without the fixture, once after the device closes and once with none open.
 */
#include "CScene.h"

#include "CAmbientLight.h"
#include "CBone.h"
#include "CCamera.h"
#include "CFlare.h"
#include "CFog.h"
#include "CFrustum.h"
#include "CHelper.h"
#include "CLandscape.h"
#include "CLight.h"
#include "CMaterial.h"
#include "CMesh.h"
#include "CParticleEmitter.h"
#include "CShadowVolume.h"
#include "CSkyBox.h"
#include "CTexture.h"
#include "CVertexBuffer.h"
#include "CVolumetricBuffers.h"
#include "CVolumetricFog.h"
#include "MeshTestSupport.h"
#include "SceneTestSupport.h"
#include "TestParticleSystem.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>


using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CVector;
using Quendral::Kernal::CVertexBuffer;
using namespace Quendral::Sylvarin;
using SceneTestSupport::Probe;
using MeshTestSupport::AddRect;
using MeshTestSupport::BuildMesh;
using MeshTestSupport::Face;

namespace
{
// Creates a fresh scene per test on the device that DeviceTest opens. Nodes added through AddProbe
// and AddCamera, or pushed to m_Linked, are unlinked and released before the scene goes.
class CSceneTest : public SceneTestSupport::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_Scene = new CScene;
    }
    void TearDown() override
    {
        // Children keep their parents alive: unlink what the tests linked.
        for (CNode* node : m_Linked)
        {
            // Removes index 0 until none remain, since each removal shifts the rest down.
            while (node->GetChildCount())
                node->RemoveChild(0u);
            // Drops the test's reference; the scene's lists hold theirs until the scene is
            // released.
            node->Release();
        }
        m_Scene->Release();
        DeviceTest::TearDown();
    }
    // A probe listed as a helper; the scene and the test each hold a reference.
    Probe* AddProbe(const char* name)
    {
        // The probe appends its events to the fixture's log, so all probes of a test share one
        // ordered record.
        Probe* probe = new Probe(name, &m_Log);
        m_Scene->AddHelper(probe);
        m_Linked.push_back(probe);
        return probe;
    }
    CCamera* AddCamera(const CVector& position)
    {
        CCamera* camera = new CCamera;
        // Writes the animated value directly, so it holds from the first Eval without keys.
        camera->Position()->m_Value = position;
        m_Scene->AddCamera(camera);
        m_Linked.push_back(camera);
        return camera;
    }
    CMatrix View()
    {
        CMatrix view;
        // Reads the view matrix the scene last set on the device.
        D3D()->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
        return view;
    }

    CScene* m_Scene = nullptr;
    std::string m_Log;
    // Nodes this fixture created and must unlink and release in TearDown.
    std::vector<CNode*> m_Linked;
};

TEST_F(CSceneTest, NewSceneHasDepthBufferOnlyAndThreeScreenQuads)
{
    const std::pair<ESceneProperty, uint32_t> defaults[] = {
        {SceneLighting, 0}, {SceneZBuffer, 1},     {SceneFrustumCulling, 0},
        {SceneShadows, 0},  {SceneReflections, 0}, {SceneVolumetricFog, 0},
    };
    // Only the depth buffer starts on; lighting, culling, shadows, reflections and volumetric fog
    // start off.
    for (const auto& d : defaults)
        EXPECT_EQ(m_Scene->Property(d.first), d.second) << d.first;
    // A property number outside the enum reads as 0 rather than failing.
    EXPECT_EQ(m_Scene->Property(static_cast<ESceneProperty>(40)), 0u);
    EXPECT_EQ(m_Scene->ActiveCamera()->m_Value, 0.0f);
    EXPECT_EQ(m_Scene->GetRootNodeCount() + m_Scene->GetCameraCount() + m_Scene->GetHelperCount(), 0u);
    // The scene obtains its volumetric buffers on construction.
    EXPECT_NE(m_Scene->GetVolumetricBuffers(), nullptr);

    struct Quad
    {
        const char* what;
        CVertexBuffer* buffer;
        DWORD fvf;
        float width, height;
        DWORD color;
    };
    const Quad quads[] = {
        {"darkening", m_Scene->GetDarkeningQuad(), 0x44, 640, 480, 0x8C000000u},
        {"buffer", m_Scene->GetBufferQuad(), 0x144, 512, 256, 0xFFFFFFFFu},
        {"screen", m_Scene->GetScreenQuad(), 0x144, 640, 480, 0xFFFFFFFFu},
    };
    // Bottom left, top left, bottom right, top right.
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (const Quad& q : quads)
    {
        ASSERT_NE(q.buffer, nullptr) << q.what;
        EXPECT_EQ(q.buffer->GetVertexBufferDesc()->FVF, q.fvf) << q.what;
        EXPECT_EQ(q.buffer->GetVertexCount(), 4u) << q.what;
        BYTE* data = nullptr;
        // Offset and size 0 lock the whole buffer, read-only, for inspection.
        ASSERT_EQ(q.buffer->GetVertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        // The two vertex layouts differ in size: four floats plus a colour is 20 bytes, and two
        // texture coordinates add 8 for 28.
        const bool textured = q.fvf == 0x144;
        const size_t stride = textured ? 28 : 20;
        for (int i = 0; i < 4; ++i)
        {
            float f[4];
            DWORD color;
            std::memcpy(f, data + i * stride, 16);
            std::memcpy(&color, data + i * stride + 16, 4);
            // Positions are in screen pixels. For example, the buffer quad's bottom-right corner
            // (1, 1) lands at (512, 256).
            EXPECT_EQ(f[0], corners[i][0] * q.width) << q.what << i;
            EXPECT_EQ(f[1], corners[i][1] * q.height) << q.what << i;
            EXPECT_EQ(f[2], 0.0f);
            EXPECT_EQ(f[3], 1.0f);
            EXPECT_EQ(color, q.color) << q.what << i;
            if (textured)
            {
                float uv[2];
                std::memcpy(uv, data + i * stride + 20, 8);
                EXPECT_EQ(uv[0], corners[i][0]) << q.what << i;
                EXPECT_EQ(uv[1], corners[i][1]) << q.what << i;
            }
        }
        q.buffer->GetVertexBuffer()->Unlock();
    }
}

TEST_F(CSceneTest, FindNodeSearchesListsInFixedOrderByMask)
{
    CBone* bone = new CBone;
    CCamera* camera = new CCamera;
    CHelper* helper = new CHelper;
    CLandscape* landscape = new CLandscape;
    CLandscape* ground = new CLandscape;
    CLight* light = new CLight;
    CMesh* mesh = new CMesh;
    CParticleEmitter* emitter = new CParticleEmitter;
    CVolumetricFog* fog = new CVolumetricFog;
    // Every node gets the same name, so the mask and the list order decide which one FindNode
    // returns.
    for (CNode* n : std::vector<CNode*>{bone, camera, helper, landscape, light, mesh, emitter, fog})
        n->SetName("Same");
    m_Scene->AddVolumetricFog(fog);
    m_Scene->AddParticleEmitter(emitter);
    m_Scene->AddMesh(mesh);
    m_Scene->AddLight(light);
    ground->SetName("Ground");
    m_Scene->AddBone(bone);
    m_Scene->AddHelper(helper);
    m_Scene->AddCamera(camera);
    m_Scene->AddLandscape(landscape);
    m_Scene->AddLandscape(ground);
    // A null helper is accepted, and the searches below must still work.
    m_Scene->AddHelper(nullptr);

    struct Case
    {
        const char* name;
        uint32_t mask;
        CNode* found;
    };
    // Read together, the cases give the search order bone, light, camera, mesh, helper, particle
    // emitter, landscape, volumetric fog, with names compared without case. For example, leaving
    // the bone out of the mask finds the light before the camera. A zero mask, an unknown name or
    // a null name finds nothing.
    const Case cases[] = {
        {"same", 255, bone},
        {"same", 255 & ~NodeTypeBone, light},
        {"SAME", NodeTypeCamera | NodeTypeHelper | NodeTypeMesh, camera},
        {"Same", NodeTypeMesh | NodeTypeHelper | NodeTypeParticleEmitter, mesh},
        {"Same", NodeTypeHelper | NodeTypeLandscape | NodeTypeParticleEmitter, helper},
        {"Same", NodeTypeLandscape | NodeTypeParticleEmitter, emitter},
        {"Same", NodeTypeLandscape | NodeTypeVolumetricFog, landscape},
        {"Same", NodeTypeVolumetricFog, fog},
        {"Same", 0, nullptr},
        {"Ground", 191, nullptr},
        {"Ground", 255, ground},
        {"Other", 255, nullptr},
        {nullptr, 255, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Scene->FindNode(c.name, c.mask), c.found) << (c.name ? c.name : "null") << " " << c.mask;

    // Root nodes are searched in their own order, which puts helpers before landscapes.
    m_Scene->BuildRootNodes();
    EXPECT_EQ(m_Scene->FindRootNode("same", NodeTypeHelper | NodeTypeLandscape), helper);
    EXPECT_EQ(m_Scene->FindRootNode("same", NodeTypeMesh), mesh);
    EXPECT_EQ(m_Scene->FindRootNode("same", NodeTypeVolumetricFog), fog);
    EXPECT_EQ(m_Scene->FindRootNode("same", 0), nullptr);

    // The list's reference goes with the entry.
    EXPECT_EQ(ground->GetRefCount(), 3u);
    // Removal drops only the landscape list's reference; the root list keeps its own.
    m_Scene->RemoveLandscape(1);
    EXPECT_EQ(m_Scene->GetLandscapeCount(), 1u);
    EXPECT_EQ(ground->GetRefCount(), 2u);
    for (CNode* n : std::vector<CNode*>{bone, camera, helper, landscape, ground, light, mesh, emitter, fog})
        n->Release();
}

TEST_F(CSceneTest, MaterialsAreFoundByNameEvaluatedAndCounted)
{
    // Two linear keys, 0 at time 0 and 1 at time 1, so at time 0.25 the envelope yields 0.25.
    CEnvelope* ramp = new CEnvelope;
    for (float t : {0.0f, 1.0f})
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(t);
        key->SetValue(t);
        key->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        ramp->AddKey(key);
    }
    const char* names[] = {"Wall", "Mirror", "wall", "Water"};
    CMaterial* materials[4];
    for (int i = 0; i < 4; ++i)
    {
        materials[i] = new CMaterial;
        materials[i]->SetName(names[i]);
        m_Scene->AddMaterial(materials[i]);
    }
    // A null material is accepted and is not counted by the statistics below.
    m_Scene->AddMaterial(nullptr);
    materials[1]->Reflection()->m_Value = 0.5f;
    materials[3]->Reflection()->SetEnvelope(ramp);
    ramp->Release();

    // Lookup ignores case and returns the first match, so "WALL" finds "Wall" ahead of "wall".
    EXPECT_EQ(m_Scene->FindMaterial("WALL"), materials[0]);
    EXPECT_EQ(m_Scene->FindMaterial("water"), materials[3]);
    EXPECT_EQ(m_Scene->FindMaterial("Floor"), nullptr);

    m_Scene->UpdateSceneStatistics();
    // Four materials, because the null entry is not counted.
    EXPECT_EQ(m_Scene->GetSceneStatistics()->m_MaterialCount, 4u);
    // A reflection envelope makes a mirror whatever its value.
    EXPECT_EQ(m_Scene->GetSceneStatistics()->m_MirrorMaterialCount, 2u);

    // Scene evaluation reaches the materials and drives Water's reflection from its envelope.
    m_Scene->Eval(0.25f, 0);
    EXPECT_FLOAT_EQ(*materials[3]->Reflection(), 0.25f);

    // Removing the first of a name finds the next; a renamed material goes by its new name
    // after a removal, and never by its old one.
    m_Scene->RemoveMaterial(0);
    EXPECT_EQ(m_Scene->FindMaterial("Wall"), materials[2]);
    m_Scene->AddMaterial(materials[0]);
    // materials[0] is re-added at the end, so materials[2] still comes first for "wall".
    EXPECT_EQ(m_Scene->FindMaterial("wall"), materials[2]);
    materials[2]->SetName("Ceiling");
    // After the rename, materials[2] no longer answers to "wall" and the re-added materials[0] is
    // found.
    EXPECT_EQ(m_Scene->FindMaterial("WALL"), materials[0]);
    m_Scene->RemoveMaterial(m_Scene->GetMaterialCount() - 1);
    EXPECT_EQ(m_Scene->FindMaterial("ceiling"), materials[2]);
    materials[2]->SetName("wall");
    m_Scene->AddMaterial(materials[0]);

    // Two references: the creator and the scene's list.
    EXPECT_EQ(materials[2]->GetRefCount(), 2u);
    // At this point index 1 holds materials[2]; removing it drops the list's reference and moves
    // materials[3] into its place.
    m_Scene->RemoveMaterial(1);
    EXPECT_EQ(materials[2]->GetRefCount(), 1u);
    EXPECT_EQ(m_Scene->GetMaterial(1), materials[3]);
    for (CMaterial* m : materials)
        m->Release();
}

TEST_F(CSceneTest, RootsFollowTheKindOrderBonesToFogVolumes)
{
    CNode* nodes[] = {new CVolumetricFog, new CParticleEmitter, new CMesh, new CLight, new CLandscape, new CHelper,
                      new CCamera, new CBone};
    m_Scene->AddVolumetricFog(static_cast<CVolumetricFog*>(nodes[0]));
    m_Scene->AddParticleEmitter(static_cast<CParticleEmitter*>(nodes[1]));
    m_Scene->AddMesh(static_cast<CMesh*>(nodes[2]));
    m_Scene->AddLight(static_cast<CLight*>(nodes[3]));
    m_Scene->AddLandscape(static_cast<CLandscape*>(nodes[4]));
    m_Scene->AddHelper(static_cast<CHelper*>(nodes[5]));
    m_Scene->AddCamera(static_cast<CCamera*>(nodes[6]));
    m_Scene->AddBone(static_cast<CBone*>(nodes[7]));
    // The root order follows node kind, not the reverse order in which the nodes were added.
    m_Scene->BuildRootNodes();
    const uint32_t order[] = {NodeTypeBone, NodeTypeCamera, NodeTypeHelper, NodeTypeLandscape, NodeTypeLight,
                              NodeTypeMesh, NodeTypeParticleEmitter, NodeTypeVolumetricFog};
    ASSERT_EQ(m_Scene->GetRootNodeCount(), 8u);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(m_Scene->GetRootNode(i)->GetNodeType(), order[i]) << i;
    for (CNode* n : nodes)
        n->Release();
}

TEST_F(CSceneTest, BuildRootNodesTakesEveryOrphanOnceInListOrder)
{
    Probe* helper = AddProbe("helper");
    CBone* bone = new CBone;
    m_Scene->AddBone(bone);
    // The bone becomes the helper's child, so it is no longer an orphan and must not become a
    // root.
    helper->AddChild(bone);
    bone->Release();
    CCamera* camera = AddCamera(CVector(0, 0, 0));
    CLandscape* landscape = new CLandscape;
    m_Scene->AddLandscape(landscape);
    landscape->Release();

    m_Scene->BuildRootNodes();
    // Taken after the first build, so that a second build adding duplicate entries or extra
    // references would show.
    const unsigned helperRefs = helper->GetRefCount();
    m_Scene->BuildRootNodes();
    ASSERT_EQ(m_Scene->GetRootNodeCount(), 3u);
    // Three roots in kind order: camera, helper, landscape. The bone hangs below the helper.
    EXPECT_EQ(m_Scene->GetRootNode(0), camera);
    EXPECT_EQ(m_Scene->GetRootNode(1), helper);
    EXPECT_EQ(m_Scene->GetRootNode(2), landscape);
    EXPECT_EQ(helper->GetRefCount(), helperRefs);
    // Creator gone: the landscape list and the root list.
    EXPECT_EQ(landscape->GetRefCount(), 2u);
}

TEST_F(CSceneTest, RenderEvaluatesAndDrawsOnlyWhatHangsBelowTheRoots)
{
    AddCamera(CVector(0, 0, 0));
    Probe* a = AddProbe("a");
    Probe* b = new Probe("b", &m_Log);
    a->AddChild(b);
    b->Release();
    a->Position()->m_Value = CVector(1, 2, 3);
    b->Position()->m_Value = CVector(0, 1, 0);
    m_Scene->BuildRootNodes();
    // Listed after the roots were built: neither evaluated nor drawn.
    AddProbe("late");

    // Render must pop every state it pushes, so the stack depth before and after must match.
    const int depth = m_Device.GetStateDepth();
    m_Scene->Render(0, 0);
    // The whole tree is evaluated first, parents before children. Then each of passes 0, 1 and 2
    // visits every root depth-first.
    EXPECT_EQ(m_Log, "a:e b:e a:r0 b:r0 a:r1 b:r1 a:r2 b:r2 ");
    // b's world translation is a's (1, 2, 3) plus b's local (0, 1, 0), so y = 2 + 1 and z = 3.
    EXPECT_EQ(b->GetTransformationMatrix()->_42, 3.0f);
    EXPECT_EQ(b->GetTransformationMatrix()->_43, 3.0f);
    EXPECT_EQ(m_Device.GetStateDepth(), depth);
}

TEST_F(CSceneTest, ActiveCameraIsTheTruncatedIndexOrElseTheFirst)
{
    // The view's x translation is the negated camera x, so camera 0, 1 and 2 give -10, -20 and
    // -30.
    for (float x : {10.0f, 20.0f, 30.0f})
        AddCamera(CVector(x, 0, 0));
    m_Scene->BuildRootNodes();
    // The property is truncated to an index: 1.7 selects camera 1 and 2.99 selects camera 2. Index
    // 3 is past the end and falls back to the first camera, as does -0.5.
    const std::pair<float, float> cases[] = {{0, -10}, {1.7f, -20}, {2.99f, -30}, {3, -10}, {-0.5f, -10}};
    for (const auto& c : cases)
    {
        m_Scene->ActiveCamera()->m_Value = c.first;
        // Eval reads the active-camera property; Begin then puts that camera's view on the device.
        m_Scene->Eval(0, 0);
        m_Scene->Begin();
        EXPECT_EQ(View()._41, c.second) << c.first;
        m_Scene->End();
    }
}

TEST_F(CSceneTest, WithoutACameraBeginKeepsTheDeviceView)
{
    CMatrix view;
    view.Translation(4, 5, 6);
    D3D()->SetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
    AddProbe("a");
    m_Scene->BuildRootNodes();
    m_Scene->Render(0, 0);
    // With no camera, the scene leaves the device's view untouched, yet still evaluates and draws
    // the probe.
    EXPECT_EQ(View(), view);
    EXPECT_EQ(m_Log, "a:e a:r0 a:r1 a:r2 ");
}

// Records the device states each pass sees.
class StateProbe : public Probe
{
public:
    using Probe::Probe;
    void OnRender(unsigned pass) override
    {
        // Six states in a fixed order per pass. A second render would append to the same vectors,
        // so each probe serves one Render only.
        for (D3DRENDERSTATETYPE s : {D3DRS_ZENABLE, D3DRS_ZFUNC, D3DRS_ZWRITEENABLE, D3DRS_LIGHTING, D3DRS_AMBIENT,
                                     D3DRS_FOGENABLE})
        {
            DWORD value = 0xDEADBEEF;
            CRenderDevice::GetDirect3DDevice()->GetRenderState(s, &value);
            m_States[pass].push_back(value);
        }
    }
    std::map<unsigned, std::vector<DWORD>> m_States;
};

TEST_F(CSceneTest, PassesSeeDepthAndLightingByPropertyAndEndRestoresStates)
{
    struct Case
    {
        uint32_t zbuffer, lighting;
        std::vector<DWORD> pass0, pass2;
    };
    // The cases show depth testing and lighting follow their properties. Depth writes are on in
    // passes 0 and 1 and off in pass 2, lighting is never on in pass 2, and ambient and fog stay 0
    // with neither set.
    const DWORD LE = D3DCMP_LESSEQUAL, AL = D3DCMP_ALWAYS;
    const Case cases[] = {
        {1, 0, {1, LE, 1, 0, 0, 0}, {1, LE, 0, 0, 0, 0}},
        {0, 0, {0, AL, 0, 0, 0, 0}, {0, AL, 0, 0, 0, 0}},
        {1, 1, {1, LE, 1, 1, 0, 0}, {1, LE, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A separate scene per case, so each starts from the same property values and state.
        CScene* scene = new CScene;
        CCamera* camera = new CCamera;
        std::string log;
        StateProbe* probe = new StateProbe("p", &log);
        scene->AddCamera(camera);
        scene->AddHelper(probe);
        scene->BuildRootNodes();
        scene->Property(SceneZBuffer, c.zbuffer);
        scene->Property(SceneLighting, c.lighting);
        const D3DRENDERSTATETYPE kept[] = {D3DRS_ZFUNC, D3DRS_LIGHTING, D3DRS_FOGENABLE, D3DRS_AMBIENT};
        // Values the scene does not itself choose, so restoring them after Render is visible.
        D3D()->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
        D3D()->SetRenderState(D3DRS_LIGHTING, 1);
        D3D()->SetRenderState(D3DRS_FOGENABLE, 1);
        D3D()->SetRenderState(D3DRS_AMBIENT, 0x12345678);
        std::vector<DWORD> before;
        for (D3DRENDERSTATETYPE s : kept)
            before.push_back(State(s));
        const int depth = m_Device.GetStateDepth();

        scene->Render(0, 0);
        EXPECT_EQ(probe->m_States[0], c.pass0) << c.zbuffer << c.lighting;
        EXPECT_EQ(probe->m_States[1], c.pass0) << c.zbuffer << c.lighting;
        EXPECT_EQ(probe->m_States[2], c.pass2) << c.zbuffer << c.lighting;
        // Each of the four states must read its pre-render value, and the state stack must be back
        // at its depth.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(State(kept[i]), before[i]) << "state " << kept[i];
        EXPECT_EQ(m_Device.GetStateDepth(), depth);
        camera->Release();
        probe->Release();
        scene->Release();
    }
}

TEST_F(CSceneTest, CullingSkipsRootsWhoseSphereIsOutsideTheView)
{
    AddCamera(CVector(0, 0, 0));
    Probe* ahead = AddProbe("ahead");
    Probe* behind = AddProbe("behind");
    Probe* unsized = AddProbe("unsized");
    ahead->Position()->m_Value = CVector(0, 0, 10);
    behind->Position()->m_Value = CVector(0, 0, -10);
    // The unsized probe stands behind the camera like "behind" but has no bounding radius.
    unsized->Position()->m_Value = CVector(0, 0, -10);
    ahead->SetBoundingRadius(1);
    behind->SetBoundingRadius(1);
    m_Scene->BuildRootNodes();

    m_Scene->Render(0, 0);
    EXPECT_EQ(m_Log, "ahead:e behind:e unsized:e ahead:r0 behind:r0 unsized:r0 ahead:r1 behind:r1 unsized:r1 "
                     "ahead:r2 behind:r2 unsized:r2 ");
    m_Log.clear();
    m_Scene->Property(SceneFrustumCulling, 1);
    m_Scene->Render(0, 0);
    // With culling on, the probe behind the camera is skipped in all three passes. The one without
    // a radius is still drawn, and all three are evaluated either way.
    EXPECT_EQ(m_Log, "ahead:e behind:e unsized:e ahead:r0 unsized:r0 ahead:r1 unsized:r1 ahead:r2 unsized:r2 ");
}

// Records the lights, ambient colour and fog each pass sees.
class LightProbe : public Probe
{
public:
    using Probe::Probe;
    void OnRender(unsigned pass) override
    {
        IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
        BOOL first = FALSE, second = FALSE;
        device->GetLightEnable(0, &first);
        device->GetLightEnable(1, &second);
        DWORD lighting = 0, ambient = 0, fog = 0;
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        device->GetRenderState(D3DRS_AMBIENT, &ambient);
        device->GetRenderState(D3DRS_FOGENABLE, &fog);
        // One row per pass: light 0 and light 1 enabled, then lighting, ambient colour and fog
        // enable.
        m_Seen[pass] = {(DWORD)first, (DWORD)second, lighting, ambient, fog};
    }
    std::map<unsigned, std::vector<DWORD>> m_Seen;
};

TEST_F(CSceneTest, LightingEnablesAmbientLightsAndFogAndEndSwitchesLightsOff)
{
    CAmbientLight* ambient = new CAmbientLight;
    CFog* fog = new CFog;
    m_Scene->SetAmbientLight(ambient);
    // Setting the same ambient light twice leaves one scene reference, giving a count of two with
    // the creator's.
    m_Scene->SetAmbientLight(ambient);
    m_Scene->SetFog(fog);
    EXPECT_EQ(ambient->GetRefCount(), 2u);
    // What the two set on their own.
    ambient->Enable();
    fog->Enable();
    const DWORD ambientColor = State(D3DRS_AMBIENT), fogOn = State(D3DRS_FOGENABLE);
    ASSERT_NE(ambientColor, 0u);
    D3D()->SetRenderState(D3DRS_AMBIENT, 0);
    D3D()->SetRenderState(D3DRS_FOGENABLE, 0);
    // The scene's references keep both alive after these releases.
    ambient->Release();
    fog->Release();

    AddCamera(CVector(0, 0, 0));
    for (int i = 0; i < 2; ++i)
    {
        CLight* light = new CLight;
        m_Scene->AddLight(light);
        m_Linked.push_back(light);
    }
    LightProbe* probe = new LightProbe("p", &m_Log);
    m_Scene->AddHelper(probe);
    m_Linked.push_back(probe);
    m_Scene->BuildRootNodes();

    m_Scene->Render(0, 0);
    // With lighting off, no light is enabled and lighting and ambient stay 0, but the fog is still
    // applied in pass 0. Pass 2 has no fog.
    EXPECT_EQ(probe->m_Seen[0], (std::vector<DWORD>{0, 0, 0, 0, fogOn}));
    EXPECT_EQ(probe->m_Seen[2], (std::vector<DWORD>{0, 0, 0, 0, 0}));

    m_Scene->Property(SceneLighting, 1);
    m_Scene->Render(0, 0);
    EXPECT_EQ(probe->m_Seen[0], (std::vector<DWORD>{1, 1, 1, ambientColor, fogOn}));
    EXPECT_EQ(probe->m_Seen[1], (std::vector<DWORD>{1, 1, 1, ambientColor, fogOn}));
    // With lighting on, both lights and the ambient colour apply in passes 0 and 1. Pass 2 keeps
    // the lights enabled but turns lighting and fog off.
    EXPECT_EQ(probe->m_Seen[2], (std::vector<DWORD>{1, 1, 0, ambientColor, 0}));
    BOOL on = TRUE;
    D3D()->GetLightEnable(1, &on);
    // After Render, the lights enabled for the frame are switched off again.
    EXPECT_FALSE(on);

    m_Scene->SetAmbientLight(nullptr);
    m_Scene->SetFog(nullptr);
    EXPECT_EQ(m_Scene->GetAmbientLight(), nullptr);
}

class LoggedSkyBox : public CSkyBox
{
public:
    explicit LoggedSkyBox(std::string* log) : m_Log(log) {}
    void Eval(float time, float second) override
    {
        *m_Log += "sky:e ";
        CSkyBox::Eval(time, second);
    }
    void Render(unsigned pass, float time, float second) override
    {
        *m_Log += "sky:r" + std::to_string(pass) + " ";
        CSkyBox::Render(pass, time, second);
    }
    std::string* m_Log;
};

TEST_F(CSceneTest, SkyBoxIsEvaluatedAfterTheNodesAndDrawnFirst)
{
    AddCamera(CVector(0, 0, 0));
    AddProbe("a");
    m_Scene->BuildRootNodes();
    LoggedSkyBox* sky = new LoggedSkyBox(&m_Log);
    m_Scene->SetSkyBox(sky);
    sky->Release();
    m_Scene->Render(0, 0);
    // The sky box is evaluated after the nodes and drawn only once, in pass 0, before any node.
    EXPECT_EQ(m_Log, "a:e sky:e sky:r0 a:r0 a:r1 a:r2 ");
}

TEST_F(CSceneTest, MeshesCastShadowsFromTheFirstLightOrFromAboveAndAreCounted)
{
    std::vector<Quendral::Kernal::CVertex> vertices;
    std::vector<Face> faces;
    CMaterial* material = MeshTestSupport::ColorMaterial(1, 0, 0);
    AddRect(vertices, faces, -1, -1, 1, 1, 0, material);
    // Facing up, towards both lights below.
    for (auto& v : vertices)
        v.position = CVector(v.position.x, 0, v.position.y);
    for (Face& f : faces)
        std::swap(f.b, f.c);
    CMesh* caster = BuildMesh(vertices, faces);
    CMesh* other = BuildMesh(vertices, faces);
    material->Release();
    caster->UseShadowVolume(true);
    m_Scene->AddMesh(caster);
    m_Scene->AddMesh(other);
    AddCamera(CVector(0, 0, 0));
    m_Scene->BuildRootNodes();
    m_Scene->Property(SceneShadows, 1);

    m_Scene->UpdateSceneStatistics();
    // Two meshes of two faces and four vertices each; only the caster counts as a shadow mesh.
    EXPECT_EQ(m_Scene->GetSceneStatistics()->m_FaceCount, 4u);
    EXPECT_EQ(m_Scene->GetSceneStatistics()->m_VertexCount, 8u);
    EXPECT_EQ(m_Scene->GetSceneStatistics()->m_ShadowMeshCount, 1u);

    struct Case
    {
        bool light;
        CVector from;
    };
    // Without a light, the volume is expected from the point (5, 40, 5) above the scene. With a
    // light, it is expected from that light's position.
    const Case cases[] = {{false, CVector(5, 40, 5)}, {true, CVector(-3, 20, 2)}};
    for (const Case& c : cases)
    {
        if (c.light)
        {
            CLight* light = new CLight;
            light->Position()->m_Value = c.from;
            m_Scene->AddLight(light);
            light->Release();
        }
        m_Scene->Render(0, 0);
        ASSERT_NE(caster->GetShadowVolume(), nullptr);
        // A volume built directly from the same point and mesh is the reference the scene's volume
        // must match vertex by vertex.
        CShadowVolume* expected = new CShadowVolume(caster);
        CVector from = c.from;
        expected->Build(&from);
        const unsigned count = caster->GetShadowVolume()->GetVertexCount();
        EXPECT_GT(count, 0u);
        EXPECT_EQ(count, expected->GetVertexCount());
        for (unsigned i = 0; i < count && i < expected->GetVertexCount(); ++i)
            EXPECT_EQ(caster->GetShadowVolume()->GetVertices()[i], expected->GetVertices()[i]) << c.light << i;
        expected->Release();
        // A mesh that did not ask for a shadow volume never gets one.
        EXPECT_EQ(other->GetShadowVolume(), nullptr);
    }
    caster->UseShadowVolume(false);
    caster->Release();
    other->Release();
}

TEST_F(CSceneTest, MirrorFloorShowsWhatStandsAboveIt)
{
    // Unlit, so vertex colours show: a red card standing behind a green half-mirror floor that
    // ends before the card, so the upper part of its image falls beyond the mirror.
    CMaterial* cardMaterial = new CMaterial;
    CMaterial* floorMaterial = new CMaterial;
    floorMaterial->Reflection()->m_Value = 0.5f;
    // The mirror's weight reaches the blend as stage 0's alpha, and a stage without a texture is
    // switched off: the floor carries a white texture, so its colour is still the vertex colour.
    Quendral::Kernal::CTexture* white = new Quendral::Kernal::CTexture;
    // A 2 by 2 managed texture whose texels are filled by hand below.
    ASSERT_EQ(white->Create(2, 2, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false), 0);
    IDirect3DTexture8* whiteTexture = static_cast<IDirect3DTexture8*>(white->GetTexture());
    D3DLOCKED_RECT texels;
    ASSERT_EQ(whiteTexture->LockRect(0, &texels, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        memset(static_cast<char*>(texels.pBits) + y * texels.Pitch, 0xFF, 2 * 4);
    whiteTexture->UnlockRect(0);
    floorMaterial->SetTexture(0, white);
    floorMaterial->TextureState(0)->Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
    white->Release();
    for (CMaterial* m : {cardMaterial, floorMaterial})
        m->RenderState()->Set(D3DRS_CULLMODE, D3DCULL_NONE);
    std::vector<Quendral::Kernal::CVertex> vertices;
    std::vector<Face> faces;
    // The card lies at z = 5. The floor's rectangle is remapped below so that its second
    // coordinate becomes z, spanning 1 to 2.5 in front of the card.
    AddRect(vertices, faces, -1, 0.5f, 1, 1.5f, 5, cardMaterial);
    for (auto& v : vertices)
        v.color = 0xFFFF0000u;
    CMesh* card = BuildMesh(vertices, faces);
    vertices.clear();
    faces.clear();
    AddRect(vertices, faces, -10, 1, 10, 2.5f, 0, floorMaterial);
    for (auto& v : vertices)
    {
        v.position = CVector(v.position.x, 0, v.position.y);
        v.color = 0xFF00FF00u;
    }
    CMesh* floor = BuildMesh(vertices, faces);
    for (CMaterial* m : {cardMaterial, floorMaterial})
    {
        m_Scene->AddMaterial(m);
        m->Release();
    }
    for (CMesh* mesh : {card, floor})
    {
        m_Scene->AddMesh(mesh);
        mesh->Release();
    }
    CCamera* camera = AddCamera(CVector(0, 1, 0));
    // Aspect ratio 1 fits the square 64 by 64 target.
    camera->AspectRatio()->m_Value = 1;
    m_Scene->BuildRootNodes();

    struct Case
    {
        uint32_t reflections;
        DWORD card, reflection, beyond, floor;
    };
    // The mirror blends its colour over the reflection at half strength; past its far edge
    // nothing is mirrored.
    const Case cases[] = {{0, 0xFF0000, 0x000000, 0x000000, 0x000000},
                          {1, 0xFF0000, 0x80FF00, 0x000000, 0x00FF00}};
    IDirect3DSurface8* frame = nullptr;
    // GetRenderTarget adds a reference, which is released at the end.
    D3D()->GetRenderTarget(&frame);
    // On the device's own depth buffer and on a depth-stencil surface of the caller's.
    for (bool ownSurface : {false, true})
    {
        IDirect3DSurface8* stencil = nullptr;
        if (ownSurface)
        {
            // A 64 by 64 depth-stencil surface to match the target, set beside the device's colour
            // target.
            ASSERT_EQ(D3D()->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &stencil), D3D_OK);
            D3D()->SetRenderTarget(frame, stencil);
        }
        for (const Case& c : cases)
        {
            m_Scene->Property(SceneReflections, c.reflections);
            // Clears colour, depth and stencil before each render so earlier marks cannot leak
            // into this case.
            D3D()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
            m_Scene->Render(0, 0);
            std::vector<DWORD> pixels = TargetPixels();
            ASSERT_EQ(pixels.size(), 64u * 64u);
            // The card straight ahead above the horizon, the lower part of its image in the
            // mirror, the upper part beyond the mirror's edge, and floor off to the side.
            const std::pair<int, DWORD> probes[] = {
                {28 * 64 + 32, c.card}, {59 * 64 + 32, c.reflection}, {51 * 64 + 32, c.beyond}, {59 * 64 + 60, c.floor}};
            for (const auto& probe : probes)
            {
                // Alpha is masked off and each colour channel is compared within 2 to allow for
                // blending rounding.
                const DWORD got = pixels[probe.first] & 0xFFFFFFu;
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR((int)((got >> shift) & 0xFF), (int)((probe.second >> shift) & 0xFF), 2)
                        << "own surface " << ownSurface << " reflections " << c.reflections << " pixel "
                        << probe.first << " got " << std::hex << got;
            }
        }
        if (stencil)
        {
            // Puts the device's own depth buffer back before the surface is released.
            m_Device.SetDefaultRenderTarget();
            stencil->Release();
        }
    }
    frame->Release();
}

TEST_F(CSceneTest, MeshCastsItsShadowOnTheFloor)
{
    // Unlit, so vertex colours show: a red box standing over a green floor, seen from straight
    // above, lit from the side so that its shadow falls beside it. The device's own depth buffer
    // holds the shadow's stencil counts.
    CMaterial* material = new CMaterial;
    material->RenderState()->Set(D3DRS_CULLMODE, D3DCULL_NONE);
    std::vector<Quendral::Kernal::CVertex> vertices;
    std::vector<Face> faces;
    // Bit 0 of the corner picks x of -1 or 1, bit 1 picks y of 1 or 2, and bit 2 picks z of -1 or
    // 1.
    for (int corner = 0; corner < 8; ++corner)
        vertices.push_back(MeshTestSupport::Vertex(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 2.0f : 1.0f,
                                                   corner & 4 ? 1.0f : -1.0f, 0xFFFF0000u));
    // Two triangles per side, each side wound the same way seen from outside.
    const unsigned sides[6][4] = {{0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2},
                                  {4, 6, 7, 5}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& side : sides)
    {
        faces.push_back({side[0], side[1], side[2], material});
        faces.push_back({side[0], side[2], side[3], material});
    }
    CMesh* box = BuildMesh(vertices, faces);
    vertices.clear();
    faces.clear();
    AddRect(vertices, faces, -8, -8, 8, 8, 0, material);
    for (auto& v : vertices)
    {
        v.position = CVector(v.position.x, 0, v.position.y);
        v.color = 0xFF00FF00u;
    }
    CMesh* floor = BuildMesh(vertices, faces);
    m_Scene->AddMaterial(material);
    material->Release();
    for (CMesh* mesh : {box, floor})
    {
        m_Scene->AddMesh(mesh);
        mesh->Release();
    }
    box->UseShadowVolume(true);
    CLight* light = new CLight;
    light->Position()->m_Value = CVector(20, 10, 2);
    m_Scene->AddLight(light);
    light->Release();
    // Looking down: screen right is +x, screen up is +z; the floor spans 5.77 units each way.
    CCamera* camera = AddCamera(CVector(0, 10, 0));
    // A quarter turn about x points the camera straight down.
    camera->Rotation()->m_Value = CVector(1.5707964f, 0, 0);
    camera->AspectRatio()->m_Value = 1;
    m_Scene->BuildRootNodes();

    // The floor point (x, z) at pixel ((1 + x / 5.77) * 32, (1 - z / 5.77) * 32).
    auto floorPixel = [](float x, float z) {
        // Half the visible floor width at height 10; the tangent gives 5.77 units, matching the
        // comment above.
        const float half = 10 * std::tan(0.5235988f);
        // Worked case: (-3, -0.3) gives row (1 + 0.3 / 5.77) * 32 = 33.66, truncated to 33, and
        // column (1 - 3 / 5.77) * 32 = 15.37, truncated to 15. The index is 33 * 64 + 15 = 2127.
        return (int)((1 - z / half) * 32) * 64 + (int)((1 + x / half) * 32);
    };
    // The box's top blocks the light from x = -5 to -1 on the floor.
    struct Case
    {
        uint32_t shadows;
        DWORD shadowed;
    };
    // Green under black at alpha 140: 255 - 140 = 115.
    const Case cases[] = {{1, 0x007300}, {0, 0x00FF00}};
    for (const Case& c : cases)
    {
        m_Scene->Property(SceneShadows, c.shadows);
        D3D()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
        m_Scene->Render(0, 0);
        std::vector<DWORD> pixels = TargetPixels();
        ASSERT_EQ(pixels.size(), 64u * 64u);
        const std::pair<int, DWORD> probes[] = {
            {32 * 64 + 32, 0xFF0000},              // the box's top
            {floorPixel(-3, -0.3f), c.shadowed},   // its shadow
            {floorPixel(3.5f, 0), 0x00FF00},       // the lit side
            {floorPixel(0, 3.5f), 0x00FF00},       // beside it
            {floorPixel(-3, 3.5f), 0x00FF00},      // beside the shadow
        };
        for (const auto& probe : probes)
        {
            const DWORD got = pixels[probe.first] & 0xFFFFFFu;
            for (int shift : {0, 8, 16})
                EXPECT_NEAR((int)((got >> shift) & 0xFF), (int)((probe.second >> shift) & 0xFF), 2)
                    << "shadows " << c.shadows << " pixel " << probe.first << " got " << std::hex << got;
        }
    }
    box->UseShadowVolume(false);
}

// Records the mirrored view and the clip state in each reflection pass.
class MirrorProbe : public Probe
{
public:
    using Probe::Probe;
    void OnReflection(unsigned pass) override
    {
        IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
        CMatrix view;
        // In each reflection call the probe records view._22, clip enable, stencil enable, stencil
        // function, depth writes, and the clip plane's y and constant terms.
        device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
        DWORD clip = 0, stencil = 0, func = 0, zwrite = 0;
        device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clip);
        device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        device->GetRenderState(D3DRS_STENCILFUNC, &func);
        device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
        float plane[4] = {};
        device->GetClipPlane(0, plane);
        m_Seen.push_back({view._22, (float)clip, (float)stencil, (float)func, (float)zwrite, plane[1], plane[3]});
    }
    // The ordinary passes after the reflections see the camera's view and no clipping.
    void OnRender(unsigned) override
    {
        IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
        CMatrix view;
        device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
        DWORD clip = 0;
        device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clip);
        // In each ordinary pass it records view._22, view._42 and clip enable.
        m_Plain.push_back({view._22, view._42, (float)clip});
    }
    std::vector<std::vector<float>> m_Seen;
    std::vector<std::vector<float>> m_Plain;
};

TEST_F(CSceneTest, ReflectionsMirrorTheViewInTheirPassesAndRestoreIt)
{
    AddCamera(CVector(0, 3, 0));
    MirrorProbe* probe = new MirrorProbe("a", &m_Log);
    m_Scene->AddHelper(probe);
    m_Linked.push_back(probe);
    m_Scene->BuildRootNodes();
    m_Scene->Property(SceneReflections, 1);
    m_Scene->Render(0, 0);
    // With reflections on, the probe is called for several kinds of pass between evaluation and
    // the three ordinary passes.
    EXPECT_EQ(m_Log, "a:e a:m0 a:m1 a:x0 a:x1 a:x2 a:t0 a:t1 a:r0 a:r1 a:r2 ");
    const float EQ = D3DCMP_EQUAL;
    // All three reflection calls see y flipped in the view, clip plane 0 on, and stencil testing
    // on with equality. The plane has a y term of 1 and constant 0. Depth writes are on in the
    // first two calls and off in the third.
    const std::vector<std::vector<float>> seen = {
        {-1, 1, 1, EQ, 1, 1, 0}, {-1, 1, 1, EQ, 1, 1, 0}, {-1, 1, 1, EQ, 0, 1, 0}};
    EXPECT_EQ(probe->m_Seen, seen);
    // In every ordinary pass the view is restored with y unflipped, a translation of -3 for the
    // camera at height 3, and clipping off.
    const std::vector<std::vector<float>> plain(3, std::vector<float>{1, -3, 0});
    EXPECT_EQ(probe->m_Plain, plain);
}

TEST_F(CSceneTest, ShadowsDarkenPixelsMarkedInTheStencil)
{
    struct Case
    {
        uint32_t shadows, reflections;
        DWORD stencil;
        bool dark;
    };
    // The stencil value is preset by Clear. With shadows on, any nonzero mark darkens the pixel
    // and zero does not; with shadows off nothing darkens.
    const Case cases[] = {
        {1, 0, 1, true},
        {1, 0, 3, true},
        {1, 0, 0, false},
        // The reflections' marks are cleared before the shadows.
        {1, 1, 1, false},
        {0, 0, 1, false},
    };
    AddCamera(CVector(0, 0, 0));
    m_Scene->BuildRootNodes();
    // Over a depth-stencil surface of the caller's, as a host with its own surfaces draws.
    IDirect3DSurface8* frame = nullptr;
    IDirect3DSurface8* stencil = nullptr;
    D3D()->GetRenderTarget(&frame);
    ASSERT_EQ(D3D()->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &stencil), D3D_OK);
    D3D()->SetRenderTarget(frame, stencil);
    for (const Case& c : cases)
    {
        m_Scene->Property(SceneShadows, c.shadows);
        m_Scene->Property(SceneReflections, c.reflections);
        // Colour is cleared to white and stencil to the case's value, so only the shadow pass can
        // change pixels; the scene holds no meshes.
        D3D()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFFu, 1.0f, c.stencil);
        m_Scene->Render(0, 0);
        std::vector<DWORD> pixels = TargetPixels();
        ASSERT_EQ(pixels.size(), 64u * 64u);
        // White under black at alpha 140: 255 - 140 = 115.
        const DWORD expected = c.dark ? 0x737373u : 0xFFFFFFu;
        // Checks the first pixel, the centre and the last pixel, so the darkening must cover the
        // whole target.
        for (int p : {0, 32 * 64 + 32, 64 * 64 - 1})
        {
            const DWORD got = pixels[p] & 0xFFFFFFu;
            for (int shift : {0, 8, 16})
                EXPECT_NEAR((int)((got >> shift) & 0xFF), (int)((expected >> shift) & 0xFF), 1)
                    << c.shadows << c.reflections << c.stencil << " pixel " << p;
        }
        // After each render, blending and stencil testing must be switched off again.
        EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
        EXPECT_EQ(State(D3DRS_STENCILENABLE), 0u);
    }
    frame->Release();
    stencil->Release();
}

// Paints the whole off-screen target blue in the fog volumes' colour pass and notes which
// target each pass draws into.
class FogProbe : public Probe
{
public:
    FogProbe(const char* name, std::string* log, CVolumetricBuffers* buffers) : Probe(name, log), m_Buffers(buffers) {}
    void OnFog(unsigned pass) override
    {
        IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
        IDirect3DSurface8* target = nullptr;
        device->GetRenderTarget(&target);
        // B marks the back buffer, F the front one and ? anything else. GetRenderTarget adds a
        // reference, released on the next line.
        m_Targets += target == m_Buffers->GetBackBuffer() ? "B" : target == m_Buffers->GetFrontBuffer() ? "F" : "?";
        target->Release();
        if (pass != ScenePassFogVolumeColor)
            return;
        struct Vertex
        {
            float x, y, z, rhw;
            DWORD color;
        } quad[4] = {{0, 256, 0.5f, 1, 0xFF0000FFu},
                     {0, 0, 0.5f, 1, 0xFF0000FFu},
                     {512, 256, 0.5f, 1, 0xFF0000FFu},
                     {512, 0, 0.5f, 1, 0xFF0000FFu}};
        device->SetRenderState(D3DRS_STENCILENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }
    std::string m_Targets;

private:
    CVolumetricBuffers* m_Buffers;
};

TEST_F(CSceneTest, VolumetricFogDrawsOffScreenAndCompositesOverTheFrame)
{
    ASSERT_NE(m_Scene->GetVolumetricBuffers()->GetFrontTexture(), nullptr);
    AddCamera(CVector(0, 0, 0));
    FogProbe* probe = new FogProbe("v", &m_Log, m_Scene->GetVolumetricBuffers());
    m_Scene->AddHelper(probe);
    m_Linked.push_back(probe);
    m_Scene->BuildRootNodes();
    m_Scene->Property(SceneVolumetricFog, 1);
    const int depth = m_Device.GetStateDepth();
    IDirect3DSurface8* frame = nullptr;
    D3D()->GetRenderTarget(&frame);
    D3D()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);

    m_Scene->Render(0, 0);
    // The log must contain the fog-volume passes in this order; other entries around them are not
    // checked.
    EXPECT_NE(m_Log.find("v:f254 v:f0 v:f1 v:f255 v:f255 "), std::string::npos) << m_Log;
    // The first four fog passes draw into the back buffer and the last into the front buffer.
    EXPECT_EQ(probe->m_Targets, "BBBBF");
    std::vector<DWORD> pixels = TargetPixels();
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // The blue painted off screen reaches both corners of the frame, so the composite covers the
    // whole target.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(pixels[64 * 64 - 1] & 0xFFFFFFu, 0x0000FFu);

    // The frame's own target and viewport are current again.
    IDirect3DSurface8* after = nullptr;
    D3D()->GetRenderTarget(&after);
    EXPECT_EQ(after, frame);
    D3DVIEWPORT8 viewport;
    D3D()->GetViewport(&viewport);
    // The frame's 64-wide viewport is back after the 512-wide off-screen one.
    EXPECT_EQ(viewport.Width, 64u);
    after->Release();
    frame->Release();
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(D3DRS_STENCILENABLE), 0u);
    EXPECT_EQ(m_Device.GetStateDepth(), depth);
}

TEST_F(CSceneTest, ScenesShareOneSetOfVolumetricBuffers)
{
    CVolumetricBuffers* shared = m_Scene->GetVolumetricBuffers();
    // Each scene accounts for two references to the shared buffers, as the counts below show.
    EXPECT_EQ(shared->GetRefCount(), 2u);
    CScene* second = new CScene;
    // A second scene receives the same buffers rather than new ones.
    EXPECT_EQ(second->GetVolumetricBuffers(), shared);
    EXPECT_EQ(shared->GetRefCount(), 4u);
    second->Release();
    EXPECT_EQ(shared->GetRefCount(), 2u);
    EXPECT_EQ(shared->GetWidth(), 512u);
    EXPECT_EQ(shared->GetHeight(), 256u);

    // After the last scene the next one starts afresh.
    m_Scene->Release();
    m_Scene = new CScene;
    // With the last scene released, the next scene gets buffers whose count starts at two again.
    EXPECT_EQ(m_Scene->GetVolumetricBuffers()->GetRefCount(), 2u);
}

TEST_F(CSceneTest, VolumetricBuffersSwitchTargetsAndRestoreThem)
{
    CVolumetricBuffers* buffers = m_Scene->GetVolumetricBuffers();
    IDirect3DSurface8* frame = nullptr;
    D3D()->GetRenderTarget(&frame);
    for (unsigned back : {0u, 1u})
    {
        buffers->Begin(back);
        IDirect3DSurface8* target = nullptr;
        D3D()->GetRenderTarget(&target);
        // Begin(1) targets the back buffer and Begin(0) the front buffer.
        EXPECT_EQ(target, back ? buffers->GetBackBuffer() : buffers->GetFrontBuffer());
        target->Release();
        D3DVIEWPORT8 viewport;
        D3D()->GetViewport(&viewport);
        // Inside Begin and End the viewport matches the buffers' 512 by 256 size.
        EXPECT_EQ(viewport.Width, 512u);
        EXPECT_EQ(viewport.Height, 256u);
        buffers->Clear();
        buffers->End();
        D3D()->GetRenderTarget(&target);
        EXPECT_EQ(target, frame);
        target->Release();
        D3D()->GetViewport(&viewport);
        EXPECT_EQ(viewport.Width, 64u);
    }

    // Without surfaces the frame's target stays current.
    CVolumetricBuffers* empty = new CVolumetricBuffers;
    // Buffers never created have no surfaces, so Begin must leave the frame's target current.
    empty->Begin(1);
    IDirect3DSurface8* target = nullptr;
    D3D()->GetRenderTarget(&target);
    EXPECT_EQ(target, frame);
    target->Release();
    empty->End();
    empty->Release();
    frame->Release();
}

// Everything built while a device was open, then called after it closed: each call returns
// without touching a device, and what creates something fails.
TEST(CSceneNoDevice, EveryEntryPointReturnsEarlyOnceTheDeviceIsClosed)
{
    // On a window of the test's own, destroyed once everything is released: the meshes keep the
    // Direct3D device alive past Close, and their release still reaches its context.
    WNDCLASSA hostClass;
    memset(&hostClass, 0, sizeof(hostClass));
    hostClass.lpfnWndProc = DefWindowProcA;
    hostClass.lpszClassName = "SCENE.TEST.HOST";
    // The class registers a bare window using the default window procedure.
    RegisterClassA(&hostClass);
    HWND host = CreateWindowExA(0, "SCENE.TEST.HOST", "host", WS_POPUP | WS_VISIBLE, 0, 0, 32, 32, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    Quendral::Kernal::CRenderDevice device;
    Quendral::Kernal::CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    // Open returns 0 on success; everything below is created while this device is open.
    ASSERT_EQ(device.Open(&mode, "closed", host), 0);

    CScene* scene = new CScene;
    CMaterial* material = new CMaterial;
    Quendral::Kernal::CTexture* texture = new Quendral::Kernal::CTexture;
    ASSERT_EQ(texture->Create(2, 2, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false), 0);
    material->SetTexture(0, texture);
    material->Reflection()->m_Value = 0.5f;
    std::vector<Quendral::Kernal::CVertex> vertices;
    std::vector<Face> faces;
    AddRect(vertices, faces, -1, -1, 1, 1, 2, material);
    CMesh* mesh = BuildMesh(vertices, faces);
    mesh->UseShadowVolume(true);
    ASSERT_NE(mesh->GetShadowVolume(), nullptr);
    CMesh* copy = new CMesh;
    CCamera* camera = new CCamera;
    CFlare* flare = new CFlare;
    flare->SetTexture(texture);
    CLight* light = new CLight;
    light->SetFlare(flare);
    CAmbientLight* ambient = new CAmbientLight;
    CFog* fog = new CFog;
    CSkyBox* sky = new CSkyBox;
    TestParticleSystem* particles = new TestParticleSystem(4, 0.1f, 1);
    ASSERT_EQ(particles->Create(4, 1, 4, 2, 4, CParticleSystem::ParticleModeDefault), 0);
    particles->SetMaterial(material);
    particles->Eval(0.1f, 0);
    CParticleEmitter* emitter = new CParticleEmitter;
    emitter->AddParticleSystem(particles);
    CVolumetricFog* fogVolume = new CVolumetricFog;
    ASSERT_EQ(fogVolume->Create(mesh), 0);
    CVolumetricBuffers* buffers = new CVolumetricBuffers;
    // Buffers created here while the device is open, unlike the empty ones of the previous test.
    ASSERT_EQ(buffers->Create(64, 64), 0);
    CFrustum* frustum = new CFrustum;
    CMatrix view, projection;
    view.Identity();
    projection.PerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f);
    // The frustum takes its planes from this view and projection while the device is open.
    frustum->Update(&view, &projection);
    const CVector ahead(0, 0, 10), behind(0, 0, -10);

    scene->AddMaterial(material);
    scene->AddMesh(mesh);
    scene->AddCamera(camera);
    scene->AddLight(light);
    scene->AddParticleEmitter(emitter);
    scene->AddVolumetricFog(fogVolume);
    scene->SetAmbientLight(ambient);
    scene->SetFog(fog);
    scene->SetSkyBox(sky);
    scene->SetVolumetricBuffers(buffers);
    scene->BuildRootNodes();
    for (ESceneProperty p : {SceneLighting, SceneFrustumCulling, SceneShadows, SceneReflections, SceneVolumetricFog})
        scene->Property(p, 1);
    CVector lightPosition(5, 40, 5);

    device.Close();
    // After Close both static accessors return null, which every later call must cope with.
    ASSERT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
    ASSERT_EQ(CRenderDevice::GetDirect3DDevice(), nullptr);

    struct Case
    {
        const char* what;
        std::function<bool()> call;
    };
    // Each case returns true unless something it must refuse succeeds. Creating calls report
    // failure as 1.
    const Case cases[] = {
        {"material", [&] { material->Enable(); return true; }},
        {"frustum keeps its planes",
         [&] {
             frustum->Update();
             // Update without arguments must keep the planes from before: a point 10 ahead stays
             // inside and one 10 behind stays outside.
             return frustum->PointInFrustum(&ahead) && !frustum->PointInFrustum(&behind);
         }},
        {"camera", [&] { camera->Enable(); return true; }},
        {"light", [&] { light->Enable(0); light->Render(2, 0, 0); light->RenderReflection(2); return true; }},
        {"flare", [&] { flare->Render(2, 0, 0); return true; }},
        {"ambient light", [&] { ambient->Enable(); return true; }},
        {"fog", [&] { fog->Enable(); return true; }},
        {"sky box", [&] { sky->Render(0, 0, 0); return true; }},
        {"mesh passes",
         [&] {
             for (unsigned pass = 0; pass <= 2; ++pass)
             {
                 mesh->Render(pass, 0, 0);
                 mesh->RenderReflectionMask(pass);
                 mesh->RenderReflection(pass);
                 mesh->RenderReflectionMaterials(pass);
                 mesh->DrawFogVolume(pass, 0, 0);
             }
             return true;
         }},
        {"mesh shadow",
         [&] {
             mesh->BuildShadowVolume(&lightPosition);
             mesh->RenderShadowFront();
             mesh->RenderShadowBack();
             mesh->GetShadowVolume()->RenderVolume();
             return true;
         }},
        {"mesh creation fails",
         [&] { return copy->Create(4, 2, D3DXMESH_MANAGED, 0x252) == 1 && copy->Create(mesh, 0x252, 0) == 1; }},
        {"particles", [&] { emitter->Render(2, 0, 0); particles->Render(2, 0, 0); return true; }},
        {"particle buffer fails", [&] { return particles->Create(4, 1, 4, 2, 4, CParticleSystem::ParticleModeDefault) == 1; }},
        {"fog volume",
         [&] {
             for (unsigned pass : {0u, 1u, 254u, 255u})
                 fogVolume->DrawFogVolume(pass, 0, 0);
             return true;
         }},
        {"volumetric buffers",
         [&] {
             buffers->Begin(1);
             buffers->Clear();
             buffers->End();
             CVolumetricBuffers* fresh = new CVolumetricBuffers;
             const bool failed = fresh->Create(64, 64) == 1;
             fresh->Release();
             return failed;
         }},
        {"scene",
         [&] {
             scene->Begin();
             scene->End();
             scene->RenderScene(0, 0);
             scene->RenderReflections();
             scene->RenderShadows();
             scene->Render(0, 0);
             return true;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.call()) << c.what;
    // None of the calls reopened a device.
    EXPECT_EQ(CRenderDevice::GetRenderDevice(), nullptr);

    // The shadow volume is switched off before the mesh and the rest are released.
    mesh->UseShadowVolume(false);
    for (Quendral::Kernal::CRefCounter* object :
         std::initializer_list<Quendral::Kernal::CRefCounter*>{scene, material, texture, mesh, copy, camera, flare, light,
                                                               ambient, fog, sky, particles, emitter, fogVolume, buffers,
                                                               frustum})
        object->Release();
    // The window is destroyed only after every object is released.
    DestroyWindow(host);
}

TEST(CSceneNoDevice, SceneWithoutADeviceEvaluatesAndDrawsNothing)
{
    ASSERT_EQ(CRenderDevice::GetRenderDevice(), nullptr);
    CScene* scene = new CScene;
    // Without a device the scene builds no screen quads.
    EXPECT_EQ(scene->GetDarkeningQuad(), nullptr);
    std::string log;
    Probe* probe = new Probe("a", &log);
    scene->AddHelper(probe);
    scene->BuildRootNodes();
    scene->Property(SceneReflections, 1);
    scene->Property(SceneShadows, 1);
    scene->Property(SceneVolumetricFog, 1);
    scene->Render(0, 0);
    // Render only evaluates the nodes: no pass runs, even with reflections, shadows and volumetric
    // fog switched on.
    EXPECT_EQ(log, "a:e ");
    probe->Release();
    scene->Release();
}
}
