/*
 * Tests flares on the shared scene test device. It covers the additive material the constructor
 * builds, and a light's flare drawn only in pass 2, adding the light's scaled diffuse colour over
 * a grey background. It also checks that the quad is placed by the flare's own position through
 * the world transform.
 */
#include "CFlare.h"

#include "CLight.h"
#include "CMaterial.h"
#include "SceneTestDevice.h"

using Quendral::Kernal::CColor;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CTexture;
using Quendral::Kernal::CVector;
using namespace Quendral::Sylvarin;

namespace
{
using CFlareTest = SceneTestDevice;

// Opaque dark grey. Additive blending adds onto its 0x20 channels, which is why every expected
// colour keeps at least 0x20.
const DWORD Background = 0xFF202020;
}

TEST_F(CFlareTest, ConstructorBuildsAnAdditiveMaterial)
{
    CFlare* flare = new CFlare;
    EXPECT_EQ(float(*flare->FlareRadius()), 1.0f);
    EXPECT_EQ(flare->GetTexture(), nullptr);
    // A white texture makes the texture-times-diffuse result equal to the diffuse colour alone.
    CTexture* texture = SolidTexture(0xFFFFFFFF);
    flare->SetTexture(texture);
    EXPECT_EQ(flare->GetTexture(), texture);
    EXPECT_EQ(flare->Material()->GetTexture(0), texture);
    texture->Release();

    // Enabling the material should set ONE, ONE additive blending with culling off and flat
    // shading. Stage 0 should multiply texture by diffuse, with alpha disabled.
    flare->Material()->Enable();
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(RenderState(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(RenderState(D3DRS_SHADEMODE), static_cast<DWORD>(D3DSHADE_FLAT));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS), static_cast<DWORD>(D3DTTFF_DISABLE));
    flare->Release();
}

TEST_F(CFlareTest, LightsFlareAddsItsColourOverTheImageOnlyInTheUnlitPass)
{
    // A light 5 units ahead with a flare 2 units wide: the quad spans about 11 pixels.
    CLight* light = new CLight;
    CFlare* flare = new CFlare;
    CTexture* texture = SolidTexture(0xFFFFFFFF);
    flare->SetTexture(texture);
    texture->Release();
    flare->FlareRadius()->m_Value = 2.0f;
    light->SetFlare(flare);
    flare->Release();
    light->Diffuse()->m_Value = CColor(1.0f, 0.5f, 0.0f, 1.0f);
    // Diffuse (1, 0.5, 0) at intensity 0.5 gives about 0x80, 0x40, 0x00. Added to the 0x20
    // background, that makes 0xA0, 0x60, 0x20.
    light->DiffuseIntensity()->m_Value = 0.5f;
    light->Position()->m_Value = CVector(0, 0, 5);
    CMatrix identity;
    identity.Identity();
    light->UpdateTransformationMatrix(&identity);

    LookAlongZ();
    Clear(Background);
    m_D3D->BeginScene();
    light->Render(0, 0, 0);
    light->Render(1, 0, 0);
    m_D3D->EndScene();
    // Passes 0 and 1 must draw nothing, so the centre keeps the clear colour.
    EXPECT_EQ(Pixel(16, 16), Background) << "passes 0 and 1";

    m_D3D->BeginScene();
    light->Render(2, 0, 0);
    m_D3D->EndScene();
    EXPECT_TRUE(ColorNear(Pixel(16, 16), 0xFFA06020));
    // (12, 20) lies inside the roughly 11-pixel quad centred on (16, 16), while (16, 26) and (4,
    // 16) lie outside it.
    EXPECT_TRUE(ColorNear(Pixel(12, 20), 0xFFA06020));
    EXPECT_EQ(Pixel(16, 26), Background);
    EXPECT_EQ(Pixel(4, 16), Background);
    // The flare's states were pushed and popped around it.
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    light->Release();
}

TEST_F(CFlareTest, QuadFollowsTheFlarePositionInTheWorldTransform)
{
    // World moves 5 ahead; the flare's own position 1.5 to the right.
    CFlare* flare = new CFlare;
    CTexture* texture = SolidTexture(0xFFFFFFFF);
    flare->SetTexture(texture);
    texture->Release();
    // Blue diffuse on the white texture, added to the background, is expected as 0x2020FF.
    flare->Material()->Diffuse()->m_Value = CColor(0.0f, 0.0f, 1.0f, 1.0f);
    flare->Position()->m_Value = CVector(1.5f, 0, 0);
    LookAlongZ();
    CMatrix world;
    world.Translation(0, 0, 5);
    SetTransform(D3DTS_WORLD, world);
    Clear(Background);
    m_D3D->BeginScene();
    flare->Render(2, 0, 0);
    m_D3D->EndScene();
    // x = 1.5 / 5 x cot(30 degrees) x 16 + 16, about 24.3.
    EXPECT_TRUE(ColorNear(Pixel(24, 16), 0xFF2020FF));
    // The default radius of 1 spans about 5.5 pixels either side of x 24.3, so the centre column
    // stays background.
    EXPECT_EQ(Pixel(16, 16), Background);
    flare->Release();
}
