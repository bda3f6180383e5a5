/*
 * Checks a volumetric fog node on a 32 x 32 device with identity view and projection. The fog's
 * mesh is a red rectangle half a unit wide, and PlaceRight moves the node half a unit to the
 * right, so a drawn volume covers NDC x from 0.25 to 0.75. DrawFogVolume is run for each pass
 * inside BeginScene/EndScene. The pixels at NDC (0.5, 0) and (0, 0) show whether the volume was
 * drawn and whether it was drawn at the node. Create's return codes and mesh references are
 * checked apart from drawing.
 */
#include "CVolumetricFog.h"

#include "CMatrix.h"
#include "MeshTestSupport.h"

using namespace MeshTestSupport;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CVector;
using Quendral::Sylvarin::CVolumetricFog;

namespace
{
class CVolumetricFogTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_Material = ColorMaterial(1, 0, 0);
        std::vector<CVertex> vertices;
        std::vector<Face> faces;
        AddRect(vertices, faces, -0.25f, -0.25f, 0.25f, 0.25f, 0.5f, m_Material);
        m_Mesh = BuildMesh(vertices, faces);
        m_Fog = new CVolumetricFog;
        // The pixel colour comes straight from the vertex diffuse, so only lighting, which gives
        // the material's emissive red, decides whether a pixel is non-zero.
        D3D()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        D3D()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    }
    void TearDown() override
    {
        m_Fog->Release();
        m_Mesh->Release();
        m_Material->Release();
        DeviceTest::TearDown();
    }
    // The fog node half a unit to the right of the origin.
    void PlaceRight(CVolumetricFog* fog)
    {
        CMatrix identity;
        identity.Identity();
        fog->Position()->m_Value = CVector(0.5f, 0, 0);
        // With an identity parent, the node's world matrix is only its own translation by (0.5, 0,
        // 0).
        fog->UpdateTransformationMatrix(&identity);
    }
    void Draw(CVolumetricFog* fog, unsigned pass)
    {
        D3D()->BeginScene();
        fog->DrawFogVolume(pass, 0, 0);
        D3D()->EndScene();
    }

    CMaterial* m_Material = nullptr;
    CMesh* m_Mesh = nullptr;
    CVolumetricFog* m_Fog = nullptr;
};
}

TEST_F(CVolumetricFogTest, CreateKeepsOneReferenceOnTheMeshAndRefusesNull)
{
    EXPECT_EQ(m_Fog->GetNodeType(), Quendral::Sylvarin::NodeTypeVolumetricFog);
    // Null is refused with 1, and no mesh is taken.
    EXPECT_EQ(m_Fog->Create(nullptr), 1);
    EXPECT_EQ(m_Fog->GetMesh(), nullptr);
    EXPECT_EQ(m_Fog->Create(m_Mesh), 0);
    EXPECT_EQ(m_Fog->Create(m_Mesh), 0);
    // Two Create calls with the same mesh hold one reference between them: the test's plus the
    // fog's.
    EXPECT_EQ(m_Mesh->GetRefCount(), 2u);
    EXPECT_EQ(m_Fog->Create(nullptr), 1);
    EXPECT_EQ(m_Fog->GetMesh(), m_Mesh);
    CMesh* other = new CMesh;
    EXPECT_EQ(m_Fog->Create(other), 0);
    // Switching to another mesh releases the old one, leaving only the test's reference.
    EXPECT_EQ(m_Mesh->GetRefCount(), 1u);
    other->Release();
    // The fog's reference keeps other alive after the test releases its own.
    EXPECT_EQ(m_Fog->GetMesh(), other);
}

TEST_F(CVolumetricFogTest, VolumeIsDrawnAtTheNodeOnlyInTheFogColourPass)
{
    ASSERT_EQ(m_Fog->Create(m_Mesh), 0);
    PlaceRight(m_Fog);
    ASSERT_NE(m_Device.GetVertexShader(Quendral::Kernal::CRenderDevice::VertexShaderTypeFog), 0u);
    for (unsigned pass : {0u, 1u, 2u, 254u, 255u})
    {
        Clear(0);
        Draw(m_Fog, pass);
        // PixelAt(0.5, 0) is pixel (24, 16), inside the moved rectangle. PixelAt(0, 0) is (16,
        // 16), left of the rectangle's edge at 0.25, so it stays clear even when pass 255 draws.
        EXPECT_EQ(PixelAt(0.5f, 0) != 0, pass == 255) << pass;
        EXPECT_EQ(PixelAt(0, 0), 0u) << pass;
        // 15 enables all four colour channels, so every pass leaves colour writes on.
        EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), 15u) << pass;
    }
}

TEST_F(CVolumetricFogTest, DepthPassWritesDepthOnly)
{
    // What pass 254 leaves in the depth buffer keeps pass 255 out under LESS.
    ASSERT_EQ(m_Fog->Create(m_Mesh), 0);
    PlaceRight(m_Fog);
    D3D()->SetRenderState(D3DRS_ZENABLE, TRUE);
    D3D()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Under LESS a second draw at the same depth fails. So pass 255 after pass 254 leaves the
    // pixel at 0, and after a clear resets depth to 1.0 it draws.
    D3D()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    Clear(0);
    Draw(m_Fog, 254);
    EXPECT_EQ(PixelAt(0.5f, 0), 0u);
    Draw(m_Fog, 255);
    EXPECT_EQ(PixelAt(0.5f, 0), 0u);
    Clear(0);
    Draw(m_Fog, 255);
    EXPECT_NE(PixelAt(0.5f, 0), 0u);
}

TEST_F(CVolumetricFogTest, WithoutAMeshOnlyTheChildrenAreDrawn)
{
    CVolumetricFog* child = new CVolumetricFog;
    ASSERT_EQ(child->Create(m_Mesh), 0);
    PlaceRight(child);
    m_Fog->AddChild(child);
    Clear(0);
    // Pass 255 on the parent, which has no mesh, still reaches the child placed to the right.
    Draw(m_Fog, 255);
    EXPECT_NE(PixelAt(0.5f, 0), 0u);
    m_Fog->RemoveChild(child);
    child->Release();
}
