/*
 * Drives meshes through a device fixture from MeshTestSupport. Meshes are built from vertex and
 * face lists in which each face names a material, drawn pass by pass into a small target, and
 * checked by sampling pixels and reading back render and stage states. The ordinary passes split
 * the material groups by kind: opaque groups draw in pass 0 and blended groups in pass 1.
 * Materials with a reflection value are drawn through the reflection calls, which set blend,
 * stencil and cull state. Further tests cover bounding spheres, cloning with and without a shared
 * vertex buffer, list bookkeeping and reference counts, hiding flags, fog switching, the
 * fog-volume pass and shadow volumes.
 */
#include "CMesh.h"

#include "CHelper.h"
#include "CMaterial.h"
#include "CMatrix.h"
#include "CShadowVolume.h"
#include "MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace MeshTestSupport;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CHelper;
using Quendral::Sylvarin::NodeHidden;
using Quendral::Sylvarin::NodeHideChildren;
using Quendral::Sylvarin::NodeNoFog;

namespace
{
// Helpers build one-rectangle meshes and draw a single pass inside a scene at time 0.
class CMeshTest : public DeviceTest
{
protected:
    // A blended material that adds its colour (ONE, ONE).
    static CMaterial* AddingMaterial(float r, float g, float b)
    {
        CMaterial* material = ColorMaterial(r, g, b);
        material->RenderState()->Set(D3DRS_ALPHABLENDENABLE, TRUE);
        material->RenderState()->Set(D3DRS_SRCBLEND, D3DBLEND_ONE);
        material->RenderState()->Set(D3DRS_DESTBLEND, D3DBLEND_ONE);
        return material;
    }
    static CMaterial* MirrorMaterial(float reflection)
    {
        CMaterial* material = ColorMaterial(0, 0, 1);
        // A non-zero reflection is what makes the material count as a mirror in the tests below.
        material->Reflection()->m_Value = reflection;
        return material;
    }
    static CMesh* RectMesh(float x1, float y1, float x2, float y2, CMaterial* material)
    {
        std::vector<CVertex> vertices;
        std::vector<Face> faces;
        // Meshes from this helper draw their material without an explicit AddMaterialGroup, unlike
        // the mesh built with false further down.
        AddRect(vertices, faces, x1, y1, x2, y2, 0.5f, material);
        return BuildMesh(vertices, faces);
    }
    static void Render(CMesh* mesh, unsigned pass)
    {
        // Each draw is wrapped in a scene of its own, so pixels can be read right after it.
        D3D()->BeginScene();
        mesh->Render(pass, 0, 0);
        D3D()->EndScene();
    }
};

TEST_F(CMeshTest, CountsAndBoundingSphereOfTheVertices)
{
    struct Case
    {
        std::vector<CVertex> vertices;
        CVector center;
        float radius;
    };
    const Case cases[] = {
        {{Vertex(0, -2, -3), Vertex(2, -2, -3), Vertex(0, 2, -3), Vertex(2, 2, 3), Vertex(0, -2, 3), Vertex(2, 2, -3),
             Vertex(0, 2, 3), Vertex(2, -2, 3)},
            CVector(1, 0, 0), std::sqrt(14.0f)},
        // The centre is the mean of the vertices, not the middle of the box.
        {{Vertex(0, 0, 0), Vertex(0, 0, 0), Vertex(0, 0, 0), Vertex(4, 0, 0)}, CVector(1, 0, 0), 3.0f},
    };
    for (const Case& c : cases)
    {
        // The same two faces serve both cases. In the second case the mean is (1, 0, 0) and the
        // farthest vertex, (4, 0, 0), sets the radius to 3.
        std::vector<Face> faces = {{0, 1, 2, nullptr}, {1, 2, 3, nullptr}};
        CMesh* mesh = BuildMesh(c.vertices, faces);
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices.size());
        EXPECT_EQ(mesh->GetFaceCount(), 2u);
        EXPECT_EQ(mesh->GetNodeType(), Quendral::Sylvarin::NodeTypeMesh);
        mesh->UpdateBoundingSphere();
        CVector center;
        mesh->CBoundingSphere::GetBoundingCenter(&center);
        EXPECT_NEAR(center.x, c.center.x, 1e-5f);
        EXPECT_NEAR(center.y, c.center.y, 1e-5f);
        EXPECT_NEAR(center.z, c.center.z, 1e-5f);
        EXPECT_NEAR(mesh->GetBoundingRadius(), c.radius, 1e-5f);
        mesh->Release();
    }
}

TEST_F(CMeshTest, WithoutGeometryNothingIsTouched)
{
    CMesh* mesh = new CMesh;
    // The fixture's own address serves as a non-null sentinel: each failing call must leave its
    // out-parameter still holding it.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(this);
    unsigned* words = reinterpret_cast<unsigned*>(this);
    EXPECT_EQ(mesh->LockVertexBuffer(0, &bytes), nullptr);
    EXPECT_EQ(mesh->LockIndexBuffer(0, &bytes), nullptr);
    EXPECT_EQ(mesh->LockAttributeBuffer(0, &words), nullptr);
    EXPECT_EQ(bytes, reinterpret_cast<unsigned char*>(this));
    EXPECT_EQ(words, reinterpret_cast<unsigned*>(this));
    CMesh* clone = reinterpret_cast<CMesh*>(this);
    // Clone fails with 1 and leaves the out-pointer as it was.
    EXPECT_EQ(mesh->Clone(&clone, 0x252, 0x1000), 1);
    EXPECT_EQ(clone, reinterpret_cast<CMesh*>(this));
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->Tesselate(2, false), 1);
    EXPECT_EQ(mesh->SimplifyMeshByFace(1), 1);
    EXPECT_EQ(mesh->WeldVertices(0.1f), 1);
    mesh->UpdateBoundingSphere();
    // With no vertices, the bounding radius is FLT_MAX.
    EXPECT_EQ(mesh->GetBoundingRadius(), FLT_MAX);
    mesh->UseShadowVolume(true);
    // The switch is recorded even though no volume can be built without geometry.
    EXPECT_TRUE(mesh->UseShadowVolume());
    EXPECT_EQ(mesh->GetShadowVolume(), nullptr);
    // A failed D3DX creation keeps the mesh as it was.
    EXPECT_EQ(mesh->Create(0, 0, D3DXMESH_MANAGED, 0x252), 1);
    EXPECT_EQ(mesh->Create(70000, 10, D3DXMESH_MANAGED, 0x252), 1);
    EXPECT_EQ(mesh->GetD3DMesh(), nullptr);
    mesh->Release();
}

TEST_F(CMeshTest, CloneSharesTheVertexBufferAndListsEachGroupOnce)
{
    CMaterial* a = ColorMaterial(1, 0, 0);
    CMaterial* b = ColorMaterial(0, 1, 0);
    std::vector<CVertex> vertices;
    std::vector<Face> faces;
    AddRect(vertices, faces, 0, 0, 1, 1, 0.5f, a);
    AddRect(vertices, faces, 1, 0, 2, 1, 0.5f, b);
    CMesh* mesh = BuildMesh(vertices, faces);
    struct Case
    {
        unsigned options;
        bool shared;
    };
    // As the table records, the first option value makes the clone share the vertex buffer and the
    // second gives it a buffer of its own.
    for (Case c : {Case{0x1000, true}, Case{0x220, false}})
    {
        CMesh* clone = nullptr;
        ASSERT_EQ(mesh->Clone(&clone, 0x252, c.options), 0);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetRefCount(), 1u);
        ASSERT_EQ(clone->GetMaterialGroupCount(), 2u);
        EXPECT_EQ(clone->GetMaterialGroup(0), a);
        EXPECT_EQ(clone->GetMaterialGroup(1), b);
        EXPECT_EQ(clone->GetFaceCount(), 4u);
        CVertex* written = reinterpret_cast<CVertex*>(clone->LockVertexBuffer(0, nullptr));
        // A value distinct for each case, written through the clone, shows in the original only
        // when the buffer is shared.
        written[0].position.x = 42.0f + c.options;
        clone->UnlockVertexBuffer();
        const CVertex* read = reinterpret_cast<const CVertex*>(mesh->LockVertexBuffer(D3DLOCK_READONLY, nullptr));
        EXPECT_EQ(read[0].position.x == 42.0f + c.options, c.shared) << c.options;
        // Vertex 1 of the original still carries its input colour.
        EXPECT_EQ(read[1].color, vertices[1].color);
        mesh->UnlockVertexBuffer();
        clone->Release();
    }
    // The groups hold the materials: the mesh, its two clones' groups, and ours.
    EXPECT_EQ(a->GetRefCount(), 2u);
    mesh->Release();
    // Releasing the mesh drops its group's reference; the clones already gave theirs back when
    // they were released.
    EXPECT_EQ(a->GetRefCount(), 1u);
    a->Release();
    b->Release();
}

TEST_F(CMeshTest, ListsAppendIgnoreNullAndRemoveTheFirstMatch)
{
    CMesh* mesh = new CMesh;
    CMaterial* a = ColorMaterial(1, 0, 0);
    CMaterial* b = ColorMaterial(0, 1, 0);
    a->SetName("Body.Steel");
    b->SetName("Body.Glass");
    mesh->AddMaterialGroup(a);
    // Null is ignored but a repeated material is kept, so the list is a, b, a.
    mesh->AddMaterialGroup(nullptr);
    mesh->AddMaterialGroup(b);
    mesh->AddMaterialGroup(a);
    ASSERT_EQ(mesh->GetMaterialGroupCount(), 3u);
    // Lookup compares whole names without regard to case, so a prefix such as Body finds nothing.
    EXPECT_EQ(mesh->FindMaterialGroup("body.GLASS"), b);
    EXPECT_EQ(mesh->FindMaterialGroup("Body"), nullptr);
    // Removing by pointer takes out only the first a, leaving b, a. A material not in the list is
    // ignored.
    mesh->RemoveMaterialGroup(a);
    ASSERT_EQ(mesh->GetMaterialGroupCount(), 2u);
    EXPECT_EQ(mesh->GetMaterialGroup(0), b);
    EXPECT_EQ(mesh->GetMaterialGroup(1), a);
    CMaterial* stranger = ColorMaterial(0, 0, 0);
    mesh->RemoveMaterialGroup(stranger);
    stranger->Release();
    // Removing by index drops b and its reference, leaving only ours.
    mesh->RemoveMaterialGroup(0u);
    EXPECT_EQ(mesh->GetMaterialGroup(0), a);
    EXPECT_EQ(b->GetRefCount(), 1u);

    CMesh* sub = new CMesh;
    mesh->AddSubMesh(sub);
    mesh->AddSubMesh(nullptr);
    // Sub-meshes follow the same rules: null is ignored, duplicates are kept, and each entry holds
    // a reference.
    mesh->AddSubMesh(sub);
    EXPECT_EQ(mesh->GetSubMeshCount(), 2u);
    EXPECT_EQ(sub->GetRefCount(), 3u);
    mesh->RemoveSubMesh(sub);
    mesh->RemoveSubMesh(0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0u);
    EXPECT_EQ(sub->GetRefCount(), 1u);
    sub->Release();
    mesh->Release();
    a->Release();
    b->Release();
}

TEST_F(CMeshTest, PassesDrawOpaqueThenBlendedGroupsWithTheirMaterialsAndNeverMirrors)
{
    CMaterial* opaque = ColorMaterial(1, 0, 0);
    CMaterial* blended = AddingMaterial(0, 1, 0);
    CMaterial* mirror = MirrorMaterial(0.5f);
    CMaterial* unlisted = ColorMaterial(1, 1, 1);
    std::vector<CVertex> vertices;
    std::vector<Face> faces;
    AddRect(vertices, faces, -1, 0, 0, 1, 0.5f, opaque);
    AddRect(vertices, faces, 0, 0, 1, 1, 0.5f, blended);
    AddRect(vertices, faces, -1, -1, 0, 0, 0.5f, mirror);
    AddRect(vertices, faces, 0, -1, 1, 0, 0.5f, unlisted);
    // With false the mesh gets no groups from its faces. Only the three groups added below are
    // drawn, so the unlisted material's faces never appear.
    CMesh* mesh = BuildMesh(vertices, faces, false);
    mesh->AddMaterialGroup(opaque);
    mesh->AddMaterialGroup(blended);
    mesh->AddMaterialGroup(mirror);

    struct Case
    {
        unsigned pass;
        DWORD topLeft, topRight, bottomLeft, bottomRight;
    };
    // Pass 0 draws the opaque group and pass 1 the blended one. No pass draws the mirror or the
    // unlisted faces, and passes 2 and 254 draw nothing.
    const Case cases[] = {
        {0, 0xFF0000, 0, 0, 0},
        {1, 0, 0x00FF00, 0, 0},
        {2, 0, 0, 0, 0},
        {254, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        Clear(0);
        // Z writes are switched on before each draw, so pass 1's read-back shows that drawing
        // blended groups turns them off.
        D3D()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        Render(mesh, c.pass);
        EXPECT_EQ(PixelAt(-0.5f, 0.5f), c.topLeft) << c.pass;
        EXPECT_EQ(PixelAt(0.5f, 0.5f), c.topRight) << c.pass;
        EXPECT_EQ(PixelAt(-0.5f, -0.5f), c.bottomLeft) << c.pass;
        EXPECT_EQ(PixelAt(0.5f, -0.5f), c.bottomRight) << c.pass;
        if (c.pass == 1)
        {
            EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 0u);
        }
    }
    mesh->Release();
    for (CMaterial* m : {opaque, blended, mirror, unlisted})
        m->Release();
}

TEST_F(CMeshTest, AGroupAddedTwiceDrawsItsFacesTwice)
{
    CMaterial* adding = AddingMaterial(0.25f, 0.25f, 0.25f);
    CMesh* mesh = RectMesh(-1, -1, 1, 1, adding);
    Clear(0);
    Render(mesh, 1);
    // One draw adds 0.25 of full intensity, 0x40 per channel. With the group listed twice, pass 1
    // draws its faces twice and ONE, ONE blending doubles the value to 0x80.
    EXPECT_EQ(PixelAt(0, 0), 0x404040u);
    mesh->AddMaterialGroup(adding);
    Clear(0);
    Render(mesh, 1);
    EXPECT_EQ(PixelAt(0, 0), 0x808080u);
    mesh->Release();
    adding->Release();
}

TEST_F(CMeshTest, HiddenMeshesStillDrawSubMeshesAndChildrenUnlessTheyHideThem)
{
    CMaterial* red = ColorMaterial(1, 0, 0);
    CMaterial* green = ColorMaterial(0, 1, 0);
    CMaterial* blue = ColorMaterial(0, 0, 1);
    struct Case
    {
        DWORD hidden, hideChildren;
        bool own, below;
    };
    // Hidden alone suppresses only the mesh's own faces. Hide-children alone changes nothing. Both
    // together also hide the sub-mesh and the child.
    const Case cases[] = {{0, 0, true, true}, {1, 0, false, true}, {1, 1, false, false}, {0, 1, true, true}};
    for (const Case& c : cases)
    {
        CMesh* mesh = RectMesh(-1, 0, 0, 1, red);
        CMesh* sub = RectMesh(0, 0, 1, 1, green);
        CMesh* child = RectMesh(-1, -1, 0, 0, blue);
        mesh->AddSubMesh(sub);
        mesh->AddChild(child);
        mesh->Property(NodeHidden, c.hidden);
        mesh->Property(NodeHideChildren, c.hideChildren);
        Clear(0);
        Render(mesh, 0);
        EXPECT_EQ(PixelAt(-0.5f, 0.5f), c.own ? 0xFF0000u : 0u) << c.hidden << c.hideChildren;
        EXPECT_EQ(PixelAt(0.5f, 0.5f), c.below ? 0x00FF00u : 0u) << c.hidden << c.hideChildren;
        EXPECT_EQ(PixelAt(-0.5f, -0.5f), c.below ? 0x0000FFu : 0u) << c.hidden << c.hideChildren;
        // The child is detached before the releases, so each object's last reference is dropped
        // here.
        mesh->RemoveChild(child);
        child->Release();
        sub->Release();
        mesh->Release();
    }
    red->Release();
    green->Release();
    blue->Release();
}

TEST_F(CMeshTest, SubMeshesKeepTheirOwnWorldMatrix)
{
    CMaterial* red = ColorMaterial(1, 0, 0);
    CMaterial* green = ColorMaterial(0, 1, 0);
    CMesh* mesh = RectMesh(-1, -1, -0.5f, -0.5f, red);
    CMesh* sub = RectMesh(-1, -1, -0.5f, -0.5f, green);
    mesh->AddSubMesh(sub);
    CMatrix identity;
    identity.Identity();
    mesh->Position()->m_Value = CVector(1.5f, 1.5f, 0);
    // The mesh moves by (1.5, 1.5), putting its rectangle around (0.75, 0.75). The sub-mesh is not
    // moved by the mesh's matrix and stays around (-0.75, -0.75).
    mesh->UpdateTransformationMatrix(&identity);
    Clear(0);
    Render(mesh, 0);
    EXPECT_EQ(PixelAt(0.75f, 0.75f), 0xFF0000u);
    EXPECT_EQ(PixelAt(-0.75f, -0.75f), 0x00FF00u);
    sub->Release();
    mesh->Release();
    red->Release();
    green->Release();
}

TEST_F(CMeshTest, NoFogSwitchesFogOffOnlyWhileDrawing)
{
    CMaterial* red = ColorMaterial(1, 0, 0);
    CMesh* mesh = RectMesh(-1, -1, 1, 1, red);
    mesh->Property(NodeNoFog, 1);
    for (DWORD fog : {0u, 1u})
    {
        D3D()->SetRenderState(D3DRS_FOGENABLE, fog);
        Render(mesh, 0);
        // Fog is turned off only for the draw and then restored to whatever it was, in both cases.
        EXPECT_EQ(State(D3DRS_FOGENABLE), fog);
    }
    mesh->Release();
    red->Release();
}

TEST_F(CMeshTest, ReflectionMaterialsWeighTheMirrorByOneMinusItsReflection)
{
    struct Case
    {
        float reflection;
        DWORD factorByte;
    };
    // The factor byte is (1 - reflection) times 255, rounded and clamped. For example, 0.25 gives
    // 191.25, so 191, and 0.5 gives 127.5, so 128. A reflection of 1 gives 0, and -0.5 gives
    // 382.5, clamped to 255.
    const Case cases[] = {{0.25f, 191}, {1.0f, 0}, {-0.5f, 255}, {0.5f, 128}};
    for (const Case& c : cases)
    {
        CMaterial* mirror = MirrorMaterial(c.reflection);
        CMesh* mesh = RectMesh(-1, -1, 1, 1, mirror);
        // Preset so the test can see whether the call writes the factor.
        D3D()->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
        mesh->RenderReflectionMaterials(0);
        DWORD b = c.factorByte;
        EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), b << 24 | b << 16 | b << 8 | b) << c.reflection;
        EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(State(D3DRS_SRCBLEND), (DWORD)D3DBLEND_ONE);
        // With the factor as source alpha, ONE and INVSRCALPHA keep the reflection fraction of
        // what lies behind and add the mirror's colour. The stencil test, EQUAL with reference 1,
        // limits this to the masked area.
        EXPECT_EQ(State(D3DRS_DESTBLEND), (DWORD)D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAARG1), (DWORD)D3DTA_TFACTOR);
        EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), (DWORD)D3DTOP_SELECTARG1);
        EXPECT_EQ(State(D3DRS_STENCILFUNC), (DWORD)D3DCMP_EQUAL);
        EXPECT_EQ(State(D3DRS_STENCILREF), 1u);
        // Pass 1 draws only blended mirrors: the factor stays.
        D3D()->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
        mesh->RenderReflectionMaterials(1);
        EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), 0x12345678u);
        mesh->Release();
        mirror->Release();
    }
}

TEST_F(CMeshTest, ReflectionTurnsTheCullModeOfTheMaterialRound)
{
    struct Case
    {
        DWORD block; // 0: the block holds no cull mode
        DWORD expected;
    };
    // The reflected draw swaps CW and CCW from the material's block and keeps NONE. Without a cull
    // mode in the block the result is CCW, the value the device was given beforehand.
    const Case cases[] = {{D3DCULL_CCW, D3DCULL_CW}, {D3DCULL_CW, D3DCULL_CCW}, {D3DCULL_NONE, D3DCULL_NONE},
        {0, D3DCULL_CCW}};
    for (const Case& c : cases)
    {
        CMaterial* material = ColorMaterial(1, 0, 0);
        if (c.block)
            material->RenderState()->Set(D3DRS_CULLMODE, c.block);
        CMesh* mesh = RectMesh(-1, -1, 1, 1, material);
        D3D()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        mesh->RenderReflection(0);
        EXPECT_EQ(State(D3DRS_CULLMODE), c.expected) << c.block;
        EXPECT_EQ(State(D3DRS_STENCILFUNC), (DWORD)D3DCMP_EQUAL);
        EXPECT_EQ(State(D3DRS_STENCILPASS), (DWORD)D3DSTENCILOP_KEEP);
        mesh->Release();
        material->Release();
    }
}

TEST_F(CMeshTest, TheMirrorMaskLimitsTheReflectedSceneToTheMirror)
{
    CMaterial* mirror = MirrorMaterial(0.5f);
    CMaterial* red = ColorMaterial(1, 0, 0);
    CMesh* floor = RectMesh(-1, -1, 0, 1, mirror);
    CMesh* scene = RectMesh(-1, -1, 1, 1, red);
    // The mask test needs a depth buffer with stencil.
    UseStencilDepth();
    Clear(0);
    D3D()->BeginScene();
    floor->RenderReflectionMask(0);
    // The mask writes the stencil only.
    EXPECT_EQ(PixelAt(-0.5f, 0), 0u);
    EXPECT_EQ(State(D3DRS_STENCILENABLE), 0u);
    // The mask call returns with stencil off and colour writes on for all four channels (15).
    EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), 15u);
    scene->RenderReflection(0);
    D3D()->EndScene();
    EXPECT_EQ(PixelAt(-0.5f, 0), 0xFF0000u);
    // The reflected scene covers the whole target but shows only on the mirror's left half, where
    // the mask set the stencil.
    EXPECT_EQ(PixelAt(0.5f, 0), 0u);
    // The mirror itself is not drawn by the reflection of its own mesh.
    Clear(0);
    floor->RenderReflection(0);
    EXPECT_EQ(PixelAt(-0.5f, 0), 0u);
    scene->Release();
    floor->Release();
    mirror->Release();
    red->Release();
}

TEST_F(CMeshTest, FogVolumePassDrawsInPassZeroAtTheWorldPosition)
{
    CMaterial* red = ColorMaterial(1, 0, 0);
    CMesh* mesh = RectMesh(-0.25f, -0.25f, 0.25f, 0.25f, red);
    mesh->Property(NodeHidden, 1);
    CMatrix identity;
    identity.Identity();
    mesh->Position()->m_Value = CVector(0.5f, 0, 0);
    mesh->UpdateTransformationMatrix(&identity);
    // The fog-volume draw needs the fog vertex shader from the device.
    ASSERT_NE(m_Device.GetVertexShader(Quendral::Kernal::CRenderDevice::VertexShaderTypeFog), 0u);
    D3D()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Stage 0 outputs the vertex diffuse, so any draw leaves a non-zero pixel.
    D3D()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    for (unsigned pass : {1u, 254u, 0u})
    {
        Clear(0);
        D3D()->BeginScene();
        mesh->DrawFogVolume(pass, 0, 0);
        D3D()->EndScene();
        // Only pass 0 draws. Although the mesh is hidden, it draws at its world position (0.5, 0),
        // leaving the origin, where the untranslated rectangle would be, empty.
        EXPECT_EQ(PixelAt(0.5f, 0) != 0, pass == 0) << pass;
        EXPECT_EQ(PixelAt(0, 0), 0u) << pass;
    }
    mesh->Release();
    red->Release();
}

TEST_F(CMeshTest, ShadowVolumeFollowsTheSwitchAndChildMeshes)
{
    CMaterial* red = ColorMaterial(1, 0, 0);
    CMesh* mesh = RectMesh(-1, -1, 1, 1, red);
    CMesh* child = RectMesh(-1, -1, 1, 1, red);
    CHelper* helper = new CHelper;
    mesh->AddChild(helper);
    mesh->AddChild(child);
    mesh->UseShadowVolume(true);
    child->UseShadowVolume(true);
    ASSERT_NE(mesh->GetShadowVolume(), nullptr);
    // Ours and the two children's: the mesh's own volume does not hold the mesh.
    EXPECT_EQ(mesh->GetRefCount(), 3u);
    CVector light(0, 0, 10);
    // Building from the mesh also builds the volume of its child mesh, and each rectangle gives 24
    // vertices.
    mesh->BuildShadowVolume(&light);
    EXPECT_EQ(mesh->GetShadowVolume()->GetVertexCount(), 24u);
    EXPECT_EQ(child->GetShadowVolume()->GetVertexCount(), 24u);
    mesh->UseShadowVolume(false);
    EXPECT_EQ(mesh->GetShadowVolume(), nullptr);
    // Building again with the switch off is still allowed once the mesh has no volume of its own.
    mesh->BuildShadowVolume(&light);
    mesh->RemoveChild(child);
    mesh->RemoveChild(helper);
    helper->Release();
    child->Release();
    mesh->Release();
    red->Release();
}
}
