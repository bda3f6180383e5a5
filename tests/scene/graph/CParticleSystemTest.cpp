/*
 * Tests CParticleSystem through TestParticleSystem against a fake Direct3D device that logs every
 * call it receives. Each test constructs a system, calls Create, then Eval and Render, and checks
 * what reached the device: CreateVertexBuffer, Lock and Unlock, DrawPrimitive, SetStreamSource and
 * SetRenderState. The fixture attaches the fake to a CFakeRenderDevice in SetUp and closes it in
 * TearDown. It also owns one material that tests hand to systems, because Render draws nothing
 * without one. Draws and LastState read the fake's call log back as draw ranges and final
 * render-state values.
 */
#include "CParticleSystem.h"

#include "CMaterial.h"
#include "CParticleVertex.h"
#include "TestParticleSystem.h"
#include "engine/device/DeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Quendral::Sylvarin;

namespace
{
// The fake device that also records the draws.
class DrawRecorder : public FakeDirect3DDevice
{
public:
    // Records the primitive type, start vertex and primitive count so Draws can compare them, then
    // reports success so rendering goes on.
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        Record("DrawPrimitive", type, start, count);
        return D3D_OK;
    }
};

class CParticleSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Attached before any test body runs, because Create asks the current device for its
        // vertex buffer.
        m_Device.Attach(&m_Fake);
        m_Material = new CMaterial;
    }
    void TearDown() override
    {
        m_Material->Release();
        m_Device.Close();
    }
    // (start, count) of every draw so far.
    std::vector<std::pair<DWORD, DWORD>> Draws()
    {
        // Each recorded draw must be a point list; the check runs per call, so a wrong type fails
        // without dropping the range from the result.
        std::vector<std::pair<DWORD, DWORD>> draws;
        for (const FakeCall& call : m_Fake.Calls("DrawPrimitive"))
        {
            EXPECT_EQ(call.a, static_cast<DWORD>(D3DPT_POINTLIST));
            draws.push_back({call.b, call.c});
        }
        return draws;
    }
    DWORD LastState(D3DRENDERSTATETYPE type)
    {
        // Returned when no SetRenderState for this state was logged, so a missing call fails the
        // comparison. Later calls overwrite earlier ones, so the result is the last value set.
        DWORD value = 0xDEADBEEF;
        for (const FakeCall& call : m_Fake.Calls("SetRenderState"))
            if (call.b == static_cast<DWORD>(type))
                value = call.c;
        return value;
    }

    DrawRecorder m_Fake;
    CFakeRenderDevice m_Device;
    CMaterial* m_Material = nullptr;
};

// Render states carry floats as their raw bit pattern in a DWORD; memcpy copies the bits
// unchanged, so Bits(1.5f) is exactly what D3DRS_POINTSIZE receives.
DWORD Bits(float value)
{
    DWORD bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}

TEST_F(CParticleSystemTest, CreateStoresValuesAndMakesAPointBufferOfTheCapacity)
{
    // Before Create the system reports its defaults, 0.5 for the size and 8 for the maximum size.
    TestParticleSystem* system = new TestParticleSystem(10, 0.1f, 1.0f);
    EXPECT_EQ(system->GetParticleSize(), 0.5f);
    EXPECT_EQ(system->GetMaxParticleSize(), 8.0f);
    // Arguments are count, size, maximum size, batch, ring capacity and mode. A mode value outside
    // the named modes is stored and reported unchanged.
    ASSERT_EQ(system->Create(10, 2.0f, 16.0f, 4, 40, static_cast<CParticleSystem::EParticleMode>(3)), 0);
    EXPECT_EQ(system->GetParticleCount(), 10u);
    EXPECT_EQ(system->GetParticleSize(), 2.0f);
    EXPECT_EQ(system->GetMaxParticleSize(), 16.0f);
    EXPECT_EQ(system->GetMode(), 3u);
    std::vector<FakeCall> created = m_Fake.Calls("CreateVertexBuffer");
    ASSERT_EQ(created.size(), 1u);
    // The buffer is sized by the capacity (40 vertices), not by the particle count of 10.
    EXPECT_EQ(created[0].a, 40u * sizeof(CParticleVertex));
    EXPECT_EQ(created[0].b, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS));
    EXPECT_EQ(created[0].c, 0x42u);

    // A second Create replaces the buffer.
    ASSERT_EQ(system->Create(10, 2.0f, 16.0f, 4, 40, CParticleSystem::ParticleModeDefault), 0);
    // The second Create releases the first buffer, and Release frees the second, giving two
    // releases in all.
    EXPECT_EQ(m_Fake.Calls("ReleaseBuffer").size(), 1u);
    system->Release();
    EXPECT_EQ(m_Fake.Calls("ReleaseBuffer").size(), 2u);
}

TEST_F(CParticleSystemTest, CreateRefusesBatchesThatDoNotFitTheRingAndFailedBuffers)
{
    struct Case
    {
        unsigned batch, capacity;
        bool failBuffers;
    } cases[] = {{0, 100, false}, {101, 100, false}, {10, 100, true}};
    for (const Case& c : cases)
    {
        m_Fake.m_FailBuffers = c.failBuffers;
        TestParticleSystem* system = new TestParticleSystem(5, 0.1f, 1.0f);
        system->SetMaterial(m_Material);
        EXPECT_EQ(system->Create(5, 1.0f, 8.0f, c.batch, c.capacity, CParticleSystem::ParticleModeDefault), 1)
            << c.batch << " of " << c.capacity;
        // After a failed Create, Eval and Render must still return without drawing anything.
        system->Eval(1.0f, 0);
        system->Render(2, 1.0f, 0);
        EXPECT_TRUE(Draws().empty());
        system->Release();
    }
}

// Worked case: at 0.1205 s, particles emitted at 0, 0.001, up to 0.120 s exist, which is 121;
// batches of 100 give draws of 100 and 21. At 10.1005 s, the 101 particles emitted up to 0.1005 s
// have lived ten seconds, which leaves 149 as 100 plus 49.
TEST_F(CParticleSystemTest, ActiveParticlesGoOutInFullBatchesAndOnePartOne)
{
    // Emitted every millisecond for a tenth of a second; each lives ten seconds.
    struct Case
    {
        float time;
        std::vector<std::pair<DWORD, DWORD>> draws;
    } cases[] = {
        {1.0f, {{0, 100}, {100, 100}, {200, 50}}},      // all 250 alive
        {0.1205f, {{0, 100}, {100, 21}}},               // particles 0 to 120 emitted
        {10.1005f, {{0, 100}, {100, 49}}},              // 0 to 100 have died
        {-1.0f, {}},                                    // none emitted yet
    };
    for (const Case& c : cases)
    {
        // Clearing the log keeps the previous case's draws out of this case's comparison.
        m_Fake.m_Calls.clear();
        TestParticleSystem* system = new TestParticleSystem(250, 0.001f, 10.0f);
        ASSERT_EQ(system->Create(250, 0.5f, 8.0f, 100, 1000, CParticleSystem::ParticleModeDefault), 0);
        system->SetMaterial(m_Material);
        system->Eval(c.time, 0);
        system->Render(2, c.time, 0);
        EXPECT_EQ(Draws(), c.draws) << "time " << c.time;
        system->Release();
    }
}

// Each frame draws 250 particles as 100, 100 and 50, but every batch advances the ring by a full
// batch of 100. The frames therefore start at 0, 300, 600 and 900. The fourth frame fills 900 to
// 1000 exactly and wraps to 0 for its last two batches.
TEST_F(CParticleSystemTest, BatchesRunRoundTheRingAndRestartWithADiscard)
{
    TestParticleSystem* system = new TestParticleSystem(250, 0.001f, 10.0f);
    ASSERT_EQ(system->Create(250, 0.5f, 8.0f, 100, 1000, CParticleSystem::ParticleModeDefault), 0);
    system->SetMaterial(m_Material);
    system->Eval(1.0f, 0);
    for (int frame = 0; frame < 4; ++frame)
        system->Render(2, 1.0f, 0);
    std::vector<std::pair<DWORD, DWORD>> expected = {{0, 100},   {100, 100}, {200, 50},  {300, 100},
                                                     {400, 100}, {500, 50},  {600, 100}, {700, 100},
                                                     {800, 50},  {900, 100}, {0, 100},   {100, 50}};
    EXPECT_EQ(Draws(), expected);

    // The first lock of each buffer fill discards; the rest append without overwriting.
    std::vector<FakeCall> locks = m_Fake.Calls("Lock");
    ASSERT_EQ(locks.size(), 12u);
    for (size_t i = 0; i < locks.size(); ++i)
    {
        DWORD start = expected[i].first;
        // Offsets are in bytes at 16 bytes per vertex. The locked size is always a full batch,
        // even when only 50 particles are written.
        EXPECT_EQ(locks[i].a, start * 16) << i;
        EXPECT_EQ(locks[i].b, 100u * 16) << i;
        // Lock 0 is the first fill and lock 10 is the wrap back to the start of the ring; only
        // these two discard.
        bool restart = i == 0 || i == 10;
        EXPECT_EQ(locks[i].c, static_cast<DWORD>(restart ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE)) << i;
    }
    EXPECT_EQ(m_Fake.Calls("Unlock").size(), 12u);
    system->Release();
}

// Three particles in batches of 2 give draws of 2 and 1.
TEST_F(CParticleSystemTest, PointSpriteStatesAreSetForTheDrawAndSwitchedOffAfter)
{
    TestParticleSystem* system = new TestParticleSystem(3, 0.1f, 1.0f);
    ASSERT_EQ(system->Create(3, 1.5f, 12.0f, 2, 8, CParticleSystem::ParticleModeDefault), 0);
    system->SetMaterial(m_Material);
    system->Eval(0.5f, 0);
    system->Render(2, 0.5f, 0);
    // The size, minimum and maximum come from Create's values and the fixed minimum. Point scaling
    // is set to depend only on the constant term.
    EXPECT_EQ(LastState(D3DRS_POINTSIZE), Bits(1.5f));
    EXPECT_EQ(LastState(D3DRS_POINTSIZE_MIN), Bits(1.0f));
    EXPECT_EQ(LastState(D3DRS_POINTSIZE_MAX), Bits(12.0f));
    EXPECT_EQ(LastState(D3DRS_POINTSCALE_A), Bits(0.0f));
    EXPECT_EQ(LastState(D3DRS_POINTSCALE_B), Bits(0.0f));
    EXPECT_EQ(LastState(D3DRS_POINTSCALE_C), Bits(1.0f));
    // Sprites and scaling are switched off again after the draw, so their last logged value is
    // FALSE.
    EXPECT_EQ(LastState(D3DRS_POINTSPRITEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(LastState(D3DRS_POINTSCALEENABLE), static_cast<DWORD>(FALSE));
    std::vector<FakeCall> streams = m_Fake.Calls("SetStreamSource");
    ASSERT_FALSE(streams.empty());
    // The stream stride matches the 16-byte vertex seen in the lock offsets.
    EXPECT_EQ(streams.back().c, 16u);
    EXPECT_EQ(Draws(), (std::vector<std::pair<DWORD, DWORD>>{{0, 2}, {2, 1}}));

    // Without a material nothing is drawn.
    m_Fake.m_Calls.clear();
    system->SetMaterial(nullptr);
    // Clearing the material drops the system's reference, leaving only the fixture's.
    EXPECT_EQ(m_Material->GetRefCount(), 1u);
    system->Render(2, 0.5f, 0);
    // Without a material, Render makes no device call at all, not even state changes.
    EXPECT_TRUE(m_Fake.m_Calls.empty());
    system->Release();
}
