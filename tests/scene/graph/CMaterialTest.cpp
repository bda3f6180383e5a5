/*
 * Checks how a material pushes itself onto an open render device when Enable is called. It covers
 * the D3DMATERIAL8 colours scaled by intensities, the texture factor packed into the alpha byte of
 * D3DRS_TEXTUREFACTOR, the material's render-state block, and per-stage textures, stage blocks and
 * texture matrices. Stages are applied in order up to and including the first one without a
 * texture, which is then disabled. The fixture opens a 32 x 32 device per test and reads state
 * back through the device getters. Further tests cover reference counting of textures, matrices
 * and envelopes, and InheritMaterial taking values over from another material.
 */
#include "CMaterial.h"

#include "CEnvelope.h"
#include "CMatrix.h"
#include "CRenderDevice.h"
#include "CTexture.h"

#include <gtest/gtest.h>

#include <cmath>

using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CRenderDevice;
using Quendral::Kernal::CRenderMode;
using Quendral::Kernal::CTexture;
using Quendral::Sylvarin::CMaterial;

namespace
{
// A small open device and what Enable left on it.
class CMaterialTest : public testing::Test
{
protected:
    // Opens a 32 x 32 device for each test; the Direct3D pointer taken here serves all the getters
    // below.
    void SetUp() override
    {
        CRenderMode mode;
        mode.width = 32;
        mode.height = 32;
        ASSERT_EQ(m_Device.Open(&mode, "material", nullptr), 0);
        m_D3D = CRenderDevice::GetDirect3DDevice();
    }
    void TearDown() override { m_Device.Close(); }

    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        // Prefilled with a marker, so a getter that fails returns it instead of an accidental
        // match.
        DWORD value = 0xDEADBEEF;
        m_D3D->GetTextureStageState(stage, type, &value);
        return value;
    }
    DWORD RenderState(D3DRENDERSTATETYPE type)
    {
        DWORD value = 0xDEADBEEF;
        m_D3D->GetRenderState(type, &value);
        return value;
    }
    IDirect3DBaseTexture8* BoundTexture(DWORD stage)
    {
        IDirect3DBaseTexture8* texture = nullptr;
        m_D3D->GetTexture(stage, &texture);
        // GetTexture adds a reference. Dropping it at once keeps the reference counts the tests
        // check unchanged, and only the pointer is compared.
        if (texture)
            texture->Release();
        return texture;
    }
    D3DMATRIX Transform(DWORD stage)
    {
        D3DMATRIX m;
        // A stage's texture transform is found at D3DTS_TEXTURE0 plus the stage index.
        m_D3D->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m);
        return m;
    }
    // A 2 x 2 texture with the caller's reference.
    CTexture* NewTexture()
    {
        CTexture* texture = new CTexture;
        EXPECT_EQ(texture->Create(2, 2, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false), 0);
        return texture;
    }

    CRenderDevice m_Device;
    IDirect3DDevice8* m_D3D = nullptr;
};

CMatrix Scaling(float s)
{
    // Only the diagonal holds s, so _11 read back from the device tells which matrix was applied.
    return CMatrix(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1);
}

// A linear ramp from (0, from) to (1, to); the caller's reference.
CEnvelope* Ramp(float from, float to)
{
    CEnvelope* envelope = new CEnvelope;
    for (int i = 0; i < 2; ++i)
    {
        CEnvelopeKey* key = new CEnvelopeKey;
        key->SetTime(static_cast<float>(i));
        key->SetValue(i ? to : from);
        key->SetInterpolation(CEnvelopeKey::InterpolationLinear);
        envelope->AddKey(key);
    }
    return envelope;
}

void ExpectColor(const D3DCOLORVALUE& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}
}

TEST_F(CMaterialTest, DefaultMaterialWithoutTexturesDisablesStageZero)
{
    CMaterial* material = new CMaterial;
    material->TextureState(0)->Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
    material->TextureState(0)->Set(D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    material->TextureState(1)->Set(D3DTSS_COLORARG1, D3DTA_TFACTOR);
    material->RenderState()->Set(D3DRS_CULLMODE, D3DCULL_NONE);
    // Preset on the device so the test can see whether Enable touches stage 1.
    m_D3D->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    material->Enable();

    D3DMATERIAL8 m;
    m_D3D->GetMaterial(&m);
    ExpectColor(m.Diffuse, 1, 1, 1, 1, "diffuse");
    ExpectColor(m.Ambient, 1, 1, 1, 1, "ambient");
    ExpectColor(m.Specular, 1, 1, 1, 1, "specular");
    ExpectColor(m.Emissive, 0, 0, 0, 1, "emissive");
    EXPECT_EQ(m.Power, 0.0f);
    // The default texture factor packs to full alpha over white.
    EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));

    // Stage 0's block is applied, then the stage is switched off; stage 1 is not reached.
    EXPECT_EQ(BoundTexture(0), nullptr);
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
    EXPECT_NE(StageState(1, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TFACTOR));
    material->Release();
}

TEST_F(CMaterialTest, ColoursAreScaledByIntensitiesAndTheFactorBecomesAlpha)
{
    CMaterial* material = new CMaterial;
    material->Diffuse()->m_Value = {1.0f, 0.5f, 0.25f, 1.0f};
    material->DiffuseIntensity()->m_Value = 0.5f;
    material->Ambient()->m_Value = {0.2f, 0.4f, 0.6f, 0.8f};
    material->AmbientIntensity()->m_Value = 2.0f;
    material->Specular()->m_Value = {1.0f, 1.0f, 1.0f, 1.0f};
    material->SpecularIntensity()->m_Value = 0.25f;
    material->Emissive()->m_Value = {0.5f, 0.0f, 1.0f, 1.0f};
    material->EmissiveIntensity()->m_Value = 0.5f;
    material->SpecularPower()->m_Value = 12.0f;
    material->Enable();
    D3DMATERIAL8 m;
    m_D3D->GetMaterial(&m);
    ExpectColor(m.Diffuse, 0.5f, 0.25f, 0.125f, 0.5f, "diffuse");
    // Intensities scale all four channels and nothing is clamped: ambient (0.2, 0.4, 0.6, 0.8)
    // times 2 keeps 1.2 and 1.6.
    ExpectColor(m.Ambient, 0.4f, 0.8f, 1.2f, 1.6f, "ambient");
    ExpectColor(m.Specular, 0.25f, 0.25f, 0.25f, 0.25f, "specular");
    ExpectColor(m.Emissive, 0.25f, 0.0f, 0.5f, 0.5f, "emissive");
    EXPECT_EQ(m.Power, 12.0f);

    const struct
    {
        float factor;
        DWORD argb;
    } factors[] = {{0.5f, 0x80FFFFFFu}, {1.2f, 0xFFFFFFFFu}, {1.0f, 0xFFFFFFFFu}, {0.0f, 0x00FFFFFFu},
                   {-1.0f, 0x00FFFFFFu}, {NAN, 0x00FFFFFFu}, {0.1f, 0x1AFFFFFFu}};
    for (const auto& f : factors)
    {
        material->TextureFactor()->m_Value = f.factor;
        material->Enable();
        EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), f.argb) << f.factor;
    }
    material->Release();
}

TEST_F(CMaterialTest, StagesCascadeToTheFirstWithoutTexture)
{
    CTexture* textures[2] = {NewTexture(), NewTexture()};
    CMaterial* material = new CMaterial;
    for (unsigned stage = 0; stage < 2; ++stage)
    {
        material->SetTexture(stage, textures[stage]);
        material->TextureState(stage)->Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    CMatrix scale = Scaling(2);
    // Stage 2 has a transform and a block but no texture. It is the first untextured stage, so the
    // cascade stops there.
    material->SetTextureTransform(2, &scale);
    material->TextureState(2)->Set(D3DTSS_COLORARG2, D3DTA_TFACTOR);
    material->TextureState(3)->Set(D3DTSS_COLORARG2, D3DTA_TFACTOR);
    CMatrix other = Scaling(3);
    material->SetTextureTransform(3, &other);
    // Device values preset on stage 3 let the test see that Enable leaves the stages after the
    // stopping one alone.
    m_D3D->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_ADD);
    m_D3D->SetTexture(3, textures[0]->GetTexture());
    material->Enable();

    for (unsigned stage = 0; stage < 2; ++stage)
    {
        EXPECT_EQ(BoundTexture(stage), textures[stage]->GetTexture()) << stage;
        EXPECT_EQ(StageState(stage, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE)) << stage;
    }
    EXPECT_EQ(BoundTexture(2), nullptr);
    EXPECT_EQ(StageState(2, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_TFACTOR));
    EXPECT_EQ(StageState(2, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(StageState(2, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_DISABLE));
    // The stopping stage still gets its block and its transform before its colour and alpha ops
    // are set to disable.
    EXPECT_EQ(Transform(2)._11, 2.0f);
    // Stage 3 and later keep what the device had.
    EXPECT_EQ(BoundTexture(3), textures[0]->GetTexture());
    EXPECT_EQ(StageState(3, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
    EXPECT_NE(StageState(3, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_TFACTOR));
    EXPECT_NE(Transform(3)._11, 3.0f);
    // Unbound so that the device no longer references the texture when the test releases it.
    m_D3D->SetTexture(3, nullptr);

    // All eight stages textured: none is disabled.
    for (unsigned stage = 0; stage < CMaterial::StageCount; ++stage)
    {
        material->SetTexture(stage, textures[stage % 2]);
        // The previous Enable disabled stage 2, so each stage's op is reset here; any stage that
        // Enable disabled again would show D3DTOP_DISABLE.
        m_D3D->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    material->Enable();
    for (unsigned stage = 0; stage < CMaterial::StageCount; ++stage)
    {
        EXPECT_EQ(BoundTexture(stage), textures[stage % 2]->GetTexture()) << stage;
        EXPECT_NE(StageState(stage, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE)) << stage;
    }
    material->Release();
    for (CTexture* t : textures)
        t->Release();
    for (unsigned stage = 0; stage < CMaterial::StageCount; ++stage)
        m_D3D->SetTexture(stage, nullptr);
}

TEST_F(CMaterialTest, TexturesAndMatricesAreOwnedAndMayBeSetAgain)
{
    CMaterial* material = new CMaterial;
    // The stage's own texture and matrix set again stay valid, also as their only holder.
    CTexture* only = NewTexture();
    material->SetTexture(0, only);
    only->Release();
    // Passing the stage's own texture back must not drop it, even when the material is its only
    // holder: the count stays 1 and the pointer stays valid.
    material->SetTexture(0, material->GetTexture(0));
    ASSERT_EQ(material->GetTexture(0), only);
    EXPECT_EQ(only->GetRefCount(), 1u);
    CTexture* texture = NewTexture();
    material->SetTexture(0, texture);
    EXPECT_EQ(texture->GetRefCount(), 2u);
    CMatrix scale = Scaling(4);
    // The matrix is stored as a copy, so the material's pointer differs from &scale while the
    // value matches. This also holds after setting it from its own pointer.
    material->SetTextureTransform(0, &scale);
    material->SetTextureTransform(0, material->GetTextureTransform(0));
    ASSERT_NE(material->GetTextureTransform(0), nullptr);
    EXPECT_NE(material->GetTextureTransform(0), &scale);
    EXPECT_EQ(*material->GetTextureTransform(0), scale);

    // A cleared matrix is no longer set; the device keeps the last one.
    material->Enable();
    EXPECT_EQ(Transform(0)._11, 4.0f);
    material->SetTextureTransform(0, nullptr);
    EXPECT_EQ(material->GetTextureTransform(0), nullptr);
    CMatrix identity = Scaling(1);
    // Identity is written straight to the device, so the next Enable, with no matrix in the
    // material, leaves _11 at 1 instead of restoring 4.
    m_D3D->SetTransform(D3DTS_TEXTURE0, reinterpret_cast<const D3DMATRIX*>(static_cast<const float*>(identity)));
    material->Enable();
    EXPECT_EQ(Transform(0)._11, 1.0f);

    material->SetTexture(0, nullptr);
    // Clearing stage 0 drops the material's reference. Setting stage 1 and then releasing the
    // material drops that reference too, leaving only ours.
    EXPECT_EQ(texture->GetRefCount(), 1u);
    material->SetTexture(1, texture);
    material->Release();
    EXPECT_EQ(texture->GetRefCount(), 1u);
    // Stage 0 still has the texture bound from the earlier Enable.
    m_D3D->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(CMaterialTest, InheritMaterialSharesEnvelopesAndCopiesStages)
{
    CMaterial* source = new CMaterial;
    CMaterial* material = new CMaterial;
    // InheritMaterial returns 1 for a null source and 0 for a real one, including the material
    // itself.
    EXPECT_EQ(material->InheritMaterial(nullptr), 1);

    CEnvelope* ramp = Ramp(0, 1);
    source->SetName("source");
    source->Diffuse()->m_Value = {0.1f, 0.2f, 0.3f, 0.4f};
    source->Diffuse()->SetEnvelope(1, ramp);
    source->DiffuseIntensity()->SetEnvelope(ramp);
    source->SpecularIntensity()->m_Value = 0.25f;
    source->SpecularPower()->m_Value = 8.0f;
    source->TextureFactor()->m_Value = 0.5f;
    source->Reflection()->m_Value = 1.0f;
    CTexture* texture = NewTexture();
    source->SetTexture(0, texture);
    source->TextureState(0)->Set(D3DTSS_COLOROP, D3DTOP_ADD);
    CMatrix scale = Scaling(5);
    source->SetTextureTransform(0, &scale);
    source->RenderState()->Set(D3DRS_CULLMODE, D3DCULL_CW);
    material->SetName("mine");
    CMatrix mine = Scaling(6);
    material->SetTextureTransform(1, &mine);

    EXPECT_EQ(material->InheritMaterial(source), 0);
    EXPECT_EQ(material->InheritMaterial(material), 0);
    EXPECT_STREQ(material->GetName(), "mine");
    // The name and the reflection value are not inherited.
    EXPECT_EQ(material->Reflection()->m_Value, 0.0f);
    EXPECT_EQ(material->Diffuse()->GetEnvelope(1), ramp);
    EXPECT_EQ(material->Diffuse()->GetEnvelope(0), nullptr);
    EXPECT_EQ(material->DiffuseIntensity()->GetEnvelope(), ramp);
    // Five references to the ramp: ours, the two the source holds, and the two the material now
    // shares.
    EXPECT_EQ(ramp->GetRefCount(), 5u);
    // The constants of intensities and power are not taken over.
    EXPECT_EQ(material->SpecularIntensity()->m_Value, 1.0f);
    EXPECT_EQ(material->SpecularPower()->m_Value, 0.0f);
    EXPECT_EQ(material->TextureFactor()->m_Value, 0.5f);
    EXPECT_EQ(material->GetTexture(0), texture);
    // Texture matrices are taken over per stage. Stage 1's own matrix is replaced by the source's
    // empty slot, and stage 0 gets a copy of the scale.
    EXPECT_EQ(material->GetTextureTransform(1), nullptr);
    ASSERT_NE(material->GetTextureTransform(0), nullptr);
    EXPECT_EQ(*material->GetTextureTransform(0), scale);

    // The shared envelope drives both materials at the scene time.
    material->Eval(0.5f, 0.016f);
    material->Enable();
    D3DMATERIAL8 m;
    m_D3D->GetMaterial(&m);
    // At time 0.5 the ramp is 0.5. Green comes from the ramp on channel 1, and the other channels
    // from the constant (0.1, 0.3, 0.4). All four are then scaled by the intensity ramp, also 0.5,
    // giving (0.05, 0.25, 0.15, 0.2).
    ExpectColor(m.Diffuse, 0.05f, 0.25f, 0.15f, 0.2f, "diffuse at 0.5");
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    // The inherited factor 0.5 packs to alpha 0x80.
    EXPECT_EQ(RenderState(D3DRS_TEXTUREFACTOR), 0x80FFFFFFu);
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
    EXPECT_EQ(BoundTexture(0), texture->GetTexture());
    EXPECT_EQ(Transform(0)._11, 5.0f);

    m_D3D->SetTexture(0, nullptr);
    source->Release();
    material->Release();
    // Releasing both materials returns every reference they took, leaving ours.
    EXPECT_EQ(ramp->GetRefCount(), 1u);
    EXPECT_EQ(texture->GetRefCount(), 1u);
    ramp->Release();
    texture->Release();
}
