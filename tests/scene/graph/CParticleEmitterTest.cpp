/*
 * Tests a scene node that holds a list of particle systems. Evaluation advances every listed
 * system and drops those that have finished. Adding and removing work by pointer or index, with
 * one reference per entry. Among passes 0 to 2, systems draw only in pass 2, and a drawn sprite is
 * checked pixel by pixel for colour and clamped size. Each test gets a fresh emitter on the scene
 * test device.
 */
#include "CParticleEmitter.h"

#include "CHelper.h"
#include "CMaterial.h"
#include "SceneTestDevice.h"
#include "TestParticleSystem.h"

using Quendral::Kernal::CMatrix;
using Quendral::Kernal::CTexture;
using Quendral::Kernal::CVector;
using namespace Quendral::Sylvarin;

namespace
{
class CParticleEmitterTest : public SceneTestDevice
{
protected:
    void SetUp() override
    {
        SceneTestDevice::SetUp();
        m_Emitter = new CParticleEmitter;
    }
    void TearDown() override
    {
        m_Emitter->Release();
        SceneTestDevice::TearDown();
    }
    // A white-textured point-sprite material in the given diffuse colour.
    CMaterial* SpriteMaterial()
    {
        CMaterial* material = new CMaterial;
        // A white texture modulated by the diffuse colour, so a drawn pixel shows the particle's
        // own colour.
        CTexture* texture = SolidTexture(0xFFFFFFFF);
        material->SetTexture(0, texture);
        texture->Release();
        material->TextureState(0)->Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        material->TextureState(0)->Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        material->TextureState(0)->Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
        return material;
    }

    CParticleEmitter* m_Emitter = nullptr;
};

// Clear colour for the target; pixels that are not drawn must match it exactly.
const DWORD Background = 0xFF102030;
}

TEST_F(CParticleEmitterTest, FinishedSystemIsDroppedAndTheOthersAreEvaluatedOnce)
{
    // A lives one particle of 1 second, B and C two of 1 second, 0.5 apart.
    TestParticleSystem* a = new TestParticleSystem(1, 0.5f, 1.0f);
    TestParticleSystem* b = new TestParticleSystem(2, 0.5f, 1.0f);
    TestParticleSystem* c = new TestParticleSystem(2, 0.5f, 1.0f);
    EXPECT_EQ(m_Emitter->GetNodeType(), NodeTypeParticleEmitter);
    for (TestParticleSystem* s : {a, b, c})
        m_Emitter->AddParticleSystem(s);
    // Null is ignored, and each added system gains the emitter's reference, so a counts 2.
    m_Emitter->AddParticleSystem(nullptr);
    ASSERT_EQ(m_Emitter->GetParticleSystemCount(), 3u);
    EXPECT_EQ(a->GetRefCount(), 2u);

    m_Emitter->Eval(0.5f, 0);
    EXPECT_EQ(m_Emitter->GetParticleSystemCount(), 3u);
    // At 1.25 all three are evaluated again, then a, whose one particle has run its second, is
    // dropped and released. b and c keep their order.
    m_Emitter->Eval(1.25f, 0);
    EXPECT_EQ(a->m_Evals, 2);
    EXPECT_EQ(b->m_Evals, 2);
    EXPECT_EQ(c->m_Evals, 2);
    ASSERT_EQ(m_Emitter->GetParticleSystemCount(), 2u);
    EXPECT_EQ(m_Emitter->GetParticleSystem(0), b);
    EXPECT_EQ(m_Emitter->GetParticleSystem(1), c);
    EXPECT_EQ(a->GetRefCount(), 1u);

    // B and C finish together at 1.5.
    m_Emitter->Eval(1.5f, 0);
    EXPECT_EQ(m_Emitter->GetParticleSystemCount(), 0u);
    EXPECT_EQ(b->m_Evals, 3);
    EXPECT_EQ(c->m_Evals, 3);
    // Once dropped, each system is back to the test's single reference.
    for (TestParticleSystem* s : {a, b, c})
    {
        EXPECT_EQ(s->GetRefCount(), 1u);
        s->Release();
    }
}

TEST_F(CParticleEmitterTest, RemovingByPointerOrIndexReleasesTheEntry)
{
    TestParticleSystem* a = new TestParticleSystem(1, 0.5f, 1.0f);
    TestParticleSystem* b = new TestParticleSystem(1, 0.5f, 1.0f);
    m_Emitter->AddParticleSystem(a);
    m_Emitter->AddParticleSystem(b);
    m_Emitter->AddParticleSystem(a);
    // Removal by pointer takes only the first matching entry, leaving b followed by the second a.
    m_Emitter->RemoveParticleSystem(a);
    ASSERT_EQ(m_Emitter->GetParticleSystemCount(), 2u);
    EXPECT_EQ(m_Emitter->GetParticleSystem(0), b);
    EXPECT_EQ(m_Emitter->GetParticleSystem(1), a);
    // Index 0 is b, so b goes back to one reference.
    m_Emitter->RemoveParticleSystem(0u);
    EXPECT_EQ(b->GetRefCount(), 1u);
    // b is no longer listed, so this removal changes nothing.
    m_Emitter->RemoveParticleSystem(b);
    ASSERT_EQ(m_Emitter->GetParticleSystemCount(), 1u);
    // The creator's reference plus the remaining entry, which the emitter still holds when the
    // fixture releases it.
    EXPECT_EQ(a->GetRefCount(), 2u);
    a->Release();
    b->Release();
}

TEST_F(CParticleEmitterTest, SystemsDrawOnlyInTheUnlitPassAndChildrenInEvery)
{
    TestParticleSystem* system = new TestParticleSystem(1, 0.5f, 1.0f);
    m_Emitter->AddParticleSystem(system);
    system->Release();
    CParticleEmitter* child = new CParticleEmitter;
    TestParticleSystem* inner = new TestParticleSystem(1, 0.5f, 1.0f);
    child->AddParticleSystem(inner);
    inner->Release();
    m_Emitter->AddChild(child);
    for (unsigned pass : {0u, 1u, 2u})
        m_Emitter->Render(pass, 0, 0);
    // Both the emitter's own system and its child's record only pass 2, so recursion reaches the
    // child and the same pass filter applies there.
    EXPECT_EQ(system->m_RenderPasses, (std::vector<unsigned>{2}));
    EXPECT_EQ(inner->m_RenderPasses, (std::vector<unsigned>{2}));
    m_Emitter->RemoveChild(0u);
    child->Release();
}

TEST_F(CParticleEmitterTest, SpritesAreDrawnInTheEmittersWorldAndClampedToTheMaximumSize)
{
    // One particle at the emitter, 5 units ahead: 32 x 2.5 / 5 = 16 pixels unless clamped.
    struct Case
    {
        float maxSize;
        bool wide;
    } cases[] = {{8.0f, false}, {64.0f, true}};
    for (const Case& c : cases)
    {
        CParticleEmitter* emitter = new CParticleEmitter;
        // The identity parent leaves the emitter's world at (0,0,5), where its particle sits.
        emitter->Position()->m_Value = CVector(0, 0, 5);
        CMatrix identity;
        identity.Identity();
        emitter->UpdateTransformationMatrix(&identity);
        TestParticleSystem* system = new TestParticleSystem(1, 0.5f, 10.0f);
        // Size 2.5 at 5 units gives 16 pixels; a maximum of 8 clamps that, and 64 leaves it.
        ASSERT_EQ(system->Create(1, 2.5f, c.maxSize, 4, 16, CParticleSystem::ParticleModeDefault), 0);
        // Red 1, green 0.5 and blue 0 show through the white texture as 0xFFFF8000.
        system->m_Particles[0].r = 1.0f;
        system->m_Particles[0].g = 0.5f;
        system->m_Particles[0].b = 0.0f;
        CMaterial* material = SpriteMaterial();
        system->SetMaterial(material);
        material->Release();
        emitter->AddParticleSystem(system);
        system->Release();

        LookAlongZ();
        Clear(Background);
        emitter->Eval(0, 0);
        emitter->Render(2, 0, 0);
        EXPECT_TRUE(ColorNear(Pixel(16, 16), 0xFFFF8000)) << c.maxSize;
        EXPECT_TRUE(ColorNear(Pixel(14, 17), 0xFFFF8000)) << c.maxSize;
        // Column 10 is 6 from the centre column 16: inside a 16-pixel sprite but outside an
        // 8-pixel one.
        if (c.wide)
            EXPECT_TRUE(ColorNear(Pixel(10, 16), 0xFFFF8000));
        else
            EXPECT_EQ(Pixel(10, 16), Background);
        // 14 pixels above the centre, outside either size.
        EXPECT_EQ(Pixel(16, 2), Background) << c.maxSize;
        // Point sprites are off again after drawing.
        EXPECT_EQ(RenderState(D3DRS_POINTSPRITEENABLE), static_cast<DWORD>(FALSE));
        emitter->Release();
    }
}
