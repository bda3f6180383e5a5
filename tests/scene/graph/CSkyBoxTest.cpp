/*
 * Checks a skybox node on a real render device of Size x Size pixels. Each of six slots gets a
 * solid-colour texture, the view is turned to look along one axis, and the centre pixel after
 * Render must show that slot's colour. SetView and CentreAfterRender are the fixture's one drawing
 * path. Every case clears to Background first, so a side that draws nothing reads back as
 * Background. The tests also check the references SetTexturePlane keeps, that Render puts the
 * view, projection and states back, and the lens and state-map values the constructor leaves.
 */
#include "CSkyBox.h"

#include "SceneTestDevice.h"

#include <cmath>

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CTexture;
using Quendral::Sylvarin::CSkyBox;

namespace
{
const float Pi = 3.14159265358979f;
// Opaque black. Pixel forces alpha to 0xFF, so an untouched centre compares exactly equal to this.
const DWORD Background = 0xFF000000;
// Indexed by slot number, so slot i is both textured and checked with SlotColors[i].
const DWORD SlotColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

enum Look
{
    LookPosX,
    LookNegX,
    LookPosY,
    LookNegY,
    LookNegZ,
    LookPosZ
};

class CSkyBoxTest : public SceneTestDevice
{
protected:
    void SetUp() override
    {
        SceneTestDevice::SetUp();
        // A new box for each test, so slot contents never carry over between tests; TearDown drops
        // this reference.
        m_Box = new CSkyBox;
    }
    void TearDown() override
    {
        m_Box->Release();
        SceneTestDevice::TearDown();
    }
    // Views looking along each axis, from far outside the box.
    void SetView(Look look)
    {
        CMatrix rotation, translation;
        switch (look)
        {
        case LookPosX: rotation.RotationY(-Pi / 2); break;
        case LookNegX: rotation.RotationY(Pi / 2); break;
        case LookPosY: rotation.RotationX(Pi / 2); break;
        case LookNegY: rotation.RotationX(-Pi / 2); break;
        case LookNegZ: rotation.RotationY(Pi); break;
        case LookPosZ: rotation.Identity(); break;
        }
        // The same far-off translation is used for every look, so after rendering the test can
        // read _41 and _43 back as 30 and 50 to see the view left as it was set.
        translation.Translation(30, -40, 50);
        // Rotation comes first, then translation, so the translation stays in row 4: with Identity
        // (LookPosZ) the view's _41, _42 and _43 hold 30, -40 and 50. CMatrix is passed where
        // const float* is expected, so it converts to its element array.
        SetTransform(D3DTS_VIEW, rotation * translation);
    }
    DWORD CentreAfterRender(Look look)
    {
        SetView(look);
        Clear(Background);
        m_Box->Render(0, 0, 0);
        // For Size 32 this is pixel (16, 16), the point on the side that is faced straight on.
        return Pixel(Size / 2, Size / 2);
    }

    CSkyBox* m_Box = nullptr;
};
}

TEST_F(CSkyBoxTest, EachSlotShowsTheSideOfTheWorldItIsNamedFor)
{
    for (unsigned slot = 0; slot < 6; ++slot)
    {
        CTexture* texture = SolidTexture(SlotColors[slot]);
        m_Box->SetTexturePlane(static_cast<CSkyBox::ESkyPlane>(slot), texture);
        // Two references: the one SolidTexture hands the test and the one the box takes. The
        // Release below leaves the box as the only holder, so the texture lives on to be drawn.
        EXPECT_EQ(texture->GetRefCount(), 2u);
        texture->Release();
    }
    LookAlongZ();
    // Lighting on and a depth test that never passes are set on purpose: the colours must still
    // come through, so the box's own state map has to override both, and the checks after the loop
    // expect both values back.
    m_D3D->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_D3D->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    CMatrix projection;
    // A narrow lens (near 1, far 2) unlike the box's own 80 degree lens; only its _11 is compared
    // after rendering, to show the projection was restored.
    projection.PerspectiveFovLH(0.5f, 2.0f, 1.0f, 2.0f);
    SetTransform(D3DTS_PROJECTION, projection);
    struct Case
    {
        Look look;
        CSkyBox::ESkyPlane slot;
    } cases[] = {
        {LookPosX, CSkyBox::SkyPlanePosX}, {LookNegX, CSkyBox::SkyPlaneNegX}, {LookPosY, CSkyBox::SkyPlanePosY},
        {LookNegY, CSkyBox::SkyPlaneNegY}, {LookNegZ, CSkyBox::SkyPlaneNegZ}, {LookPosZ, CSkyBox::SkyPlanePosZ},
    };
    // The last case is LookPosZ, so the view left on the device is identity rotation times the
    // translation.
    for (const Case& c : cases)
        EXPECT_TRUE(ColorNear(CentreAfterRender(c.look), SlotColors[c.slot])) << "slot " << c.slot;

    // The view, the projection and the states come back as they were.
    D3DMATRIX view = Transform(D3DTS_VIEW);
    EXPECT_EQ(view._41, 30.0f);
    EXPECT_EQ(view._43, 50.0f);
    EXPECT_EQ(Transform(D3DTS_PROJECTION)._11, projection._11);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_NEVER));
    // WRAP is the device setting this test never changes. The box's stage map uses CLAMP, so this
    // shows the clamp was undone after Render.
    EXPECT_EQ(StageState(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
}

TEST_F(CSkyBoxTest, SlotsWithoutTextureDrawNothing)
{
    CTexture* top = SolidTexture(SlotColors[2]);
    CTexture* back = SolidTexture(SlotColors[4]);
    m_Box->SetTexturePlane(CSkyBox::SkyPlanePosY, top);
    m_Box->SetTexturePlane(CSkyBox::SkyPlaneNegZ, back);
    // Setting the same texture a second time must not take a second reference; the count below
    // stays at 2.
    m_Box->SetTexturePlane(CSkyBox::SkyPlaneNegZ, back);
    EXPECT_EQ(back->GetRefCount(), 2u);
    EXPECT_EQ(m_Box->GetTexturePlane(CSkyBox::SkyPlanePosY), top);
    EXPECT_EQ(m_Box->GetTexturePlane(CSkyBox::SkyPlanePosX), nullptr);
    LookAlongZ();
    EXPECT_TRUE(ColorNear(CentreAfterRender(LookPosY), SlotColors[2]));
    EXPECT_TRUE(ColorNear(CentreAfterRender(LookNegZ), SlotColors[4]));
    // Sides without a texture leave the cleared Background at the centre.
    for (Look look : {LookPosX, LookNegX, LookNegY, LookPosZ})
        EXPECT_EQ(CentreAfterRender(look), Background) << look;
    // Clearing a slot releases the box's reference, leaving only the test's.
    m_Box->SetTexturePlane(CSkyBox::SkyPlaneNegZ, nullptr);
    EXPECT_EQ(back->GetRefCount(), 1u);
    top->Release();
    back->Release();
}

TEST_F(CSkyBoxTest, ConstructorSetsTheLensAndTheStateMaps)
{
    EXPECT_FLOAT_EQ(*m_Box->FieldOfView(), 80.0f * Pi / 180.0f);
    EXPECT_EQ(float(*m_Box->AspectRatio()), 1.333333f);
    // Enabling the two maps writes their values to the device, where the getters below read them.
    m_Box->RenderState()->Enable();
    m_Box->TextureState()->Enable(0);
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(StageState(0, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(StageState(0, D3DTSS_ADDRESSV), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
}
