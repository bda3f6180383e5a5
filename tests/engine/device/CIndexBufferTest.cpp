/*
 * Tests the index buffer classes against FakeDirect3DDevice, whose m_Calls list holds each call it
 * received, by name, with arguments a, b and c. The fixture attaches a CFakeRenderDevice to the
 * fake before each test and closes it afterwards. RunLocks drives a table of LockStep rows through
 * one buffer, checking each lock's start index and the byte offset, size and flags the fake saw.
 * Indices are 16-bit, so byte figures are twice the index counts.
 */
#include "CIndexBuffer.h"

#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendral::Kernal;

namespace
{
class CIndexBufferTest : public testing::Test
{
protected:
    void SetUp() override { m_Device.Attach(&m_Fake); }
    void TearDown() override { m_Device.Close(); }

    FakeDirect3DDevice m_Fake;
    CFakeRenderDevice m_Device;
};

// One expected lock: count indices, flush to call Flush first, locks for whether Lock succeeds,
// start for the expected first index, and flags for those passed to Direct3D.
struct LockStep
{
    const char* name;
    unsigned count;
    bool flush;
    bool locks;
    unsigned start;
    DWORD flags;
};

// Runs the steps on the buffer: each lock is unlocked again and checked against the byte range
// and flags handed to Direct3D.
void RunLocks(CIndexBuffer& buffer, FakeDirect3DDevice& fake, const LockStep* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const LockStep& step = steps[i];
        SCOPED_TRACE(step.name);
        if (step.flush)
            buffer.Flush();
        fake.m_Calls.clear();
        // Preset to 99 so a lock that leaves start untouched is caught; a failed lock must set it
        // to 0.
        unsigned start = 99;
        unsigned short* data = buffer.Lock(step.count, start);
        EXPECT_EQ(data != nullptr, step.locks);
        EXPECT_EQ(start, step.locks ? step.start : 0u);
        std::vector<FakeCall> locks = fake.Calls("Lock");
        ASSERT_EQ(locks.size(), step.locks ? 1u : 0u);
        if (!step.locks)
            continue;
        EXPECT_EQ(locks[0].a, step.start * 2);
        EXPECT_EQ(locks[0].b, step.count * 2);
        EXPECT_EQ(locks[0].c, step.flags);
        buffer.Unlock();
    }
}
}

TEST_F(CIndexBufferTest, DynamicBufferAppendsAndDiscards)
{
    CDynamicIndexBuffer buffer(100, D3DPOOL_DEFAULT, true);
    // With capacity 100: 0 + 60 fits, and 60 + 30 = 90 appends. 90 + 20 = 110 does not fit, so the
    // buffer discards and starts at 0. 101 exceeds the buffer and locks nothing. 20 + 80 = 100
    // fits exactly. After Flush the next lock discards.
    const LockStep steps[] = {
        {"first lock discards", 60, false, true, 0, D3DLOCK_DISCARD},
        {"fits behind", 30, false, true, 60, D3DLOCK_NOOVERWRITE},
        {"does not fit", 20, false, true, 0, D3DLOCK_DISCARD},
        {"larger than the buffer", 101, false, false, 0, 0},
        {"appends again", 80, false, true, 20, D3DLOCK_NOOVERWRITE},
        {"after a flush", 1, true, true, 0, D3DLOCK_DISCARD},
    };
    RunLocks(buffer, m_Fake, steps, sizeof(steps) / sizeof(steps[0]));
    // The count reports capacity, not what was written.
    EXPECT_EQ(buffer.GetIndexCount(), 100u);
}

TEST_F(CIndexBufferTest, StaticBufferIsNeverOverrun)
{
    CStaticIndexBuffer buffer(100, D3DPOOL_MANAGED, false);
    // A static buffer keeps its position across Flush. The second range follows at 60, and once
    // all 100 indices are used even a flushed one-index lock fails.
    const LockStep steps[] = {
        {"first range", 60, false, true, 0, D3DLOCK_NOSYSLOCK},
        {"the rest", 40, true, true, 60, D3DLOCK_NOSYSLOCK},
        {"full", 1, true, false, 0, 0},
    };
    RunLocks(buffer, m_Fake, steps, sizeof(steps) / sizeof(steps[0]));
}

TEST_F(CIndexBufferTest, CreationUsageAndBinding)
{
    struct Case
    {
        bool dynamic;
        bool writeOnly;
        DWORD usage;
    } cases[] = {{true, true, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY},
                 {true, false, D3DUSAGE_DYNAMIC},
                 {false, true, D3DUSAGE_WRITEONLY},
                 {false, false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        m_Fake.m_Calls.clear();
        CIndexBuffer* buffer = nullptr;
        long result = c.dynamic ? m_Device.CreateDynamicIndexBuffer(&buffer, 12, D3DPOOL_DEFAULT, c.writeOnly)
                                : m_Device.CreateStaticIndexBuffer(&buffer, 12, D3DPOOL_DEFAULT, c.writeOnly);
        ASSERT_EQ(result, 0);
        ASSERT_NE(buffer, nullptr);
        std::vector<FakeCall> created = m_Fake.Calls("CreateIndexBuffer");
        ASSERT_EQ(created.size(), 1u);
        // 12 indices of 2 bytes take 24 bytes.
        EXPECT_EQ(created[0].a, 24u);
        EXPECT_EQ(created[0].b, c.usage);
        EXPECT_EQ(created[0].c, static_cast<DWORD>(D3DFMT_INDEX16));
        const D3DINDEXBUFFER_DESC* desc = buffer->GetIndexBufferDesc();
        EXPECT_EQ(desc->Format, D3DFMT_INDEX16);
        EXPECT_EQ(desc->Type, D3DRTYPE_INDEXBUFFER);
        EXPECT_EQ(desc->Usage, c.usage);
        EXPECT_EQ(desc->Size, 24u);

        buffer->Bind();
        buffer->Bind(5);
        std::vector<FakeCall> binds = m_Fake.Calls("SetIndices");
        ASSERT_EQ(binds.size(), 2u);
        EXPECT_EQ(binds[0].a, 1u);
        // Bind() passes 0 as b, while Bind(5) passes 5.
        EXPECT_EQ(binds[0].b, 0u);
        EXPECT_EQ(binds[1].b, 5u);
        buffer->Release();
    }
}

TEST_F(CIndexBufferTest, LockEdgesAndFailures)
{
    CDynamicIndexBuffer buffer(10, D3DPOOL_DEFAULT, true);
    // Unlocking a buffer that was never locked makes no call on the fake.
    buffer.Unlock();
    EXPECT_TRUE(m_Fake.Calls("Unlock").empty());
    ASSERT_NE(buffer.Lock(), nullptr);
    std::vector<FakeCall> locks = m_Fake.Calls("Lock");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].a, 0u);
    // Lock() with no arguments covers the whole buffer: offset 0 and 10 * 2 = 20 bytes.
    EXPECT_EQ(locks[0].b, 20u);

    // Destroying a locked buffer unlocks it before releasing it.
    CIndexBuffer* locked = new CStaticIndexBuffer(4, D3DPOOL_DEFAULT, false);
    ASSERT_NE(locked->Lock(), nullptr);
    m_Fake.m_Calls.clear();
    locked->Release();
    ASSERT_EQ(m_Fake.m_Calls.size(), 2u);
    EXPECT_EQ(m_Fake.m_Calls[0].name, "Unlock");
    EXPECT_EQ(m_Fake.m_Calls[1].name, "ReleaseBuffer");

    CStaticIndexBuffer empty;
    unsigned start = 7;
    // A default-constructed buffer locks nothing and sets start to 0.
    EXPECT_EQ(empty.Lock(0, start), nullptr);
    EXPECT_EQ(start, 0u);

    CIndexBuffer* none = nullptr;
    // A null output pointer makes creation return 1.
    EXPECT_EQ(m_Device.CreateDynamicIndexBuffer(nullptr, 4, D3DPOOL_DEFAULT, true), 1);
    EXPECT_EQ(m_Device.CreateStaticIndexBuffer(nullptr, 4, D3DPOOL_DEFAULT, true), 1);
    // While m_FailBuffers is set, creation returns 1 and leaves the pointer null, and a buffer
    // constructed meanwhile cannot lock.
    m_Fake.m_FailBuffers = true;
    EXPECT_EQ(m_Device.CreateDynamicIndexBuffer(&none, 4, D3DPOOL_DEFAULT, true), 1);
    EXPECT_EQ(none, nullptr);
    CDynamicIndexBuffer failed(4, D3DPOOL_DEFAULT, true);
    EXPECT_EQ(failed.Lock(1, start), nullptr);
}
