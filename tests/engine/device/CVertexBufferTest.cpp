/*
 * Tests vertex buffers in two settings. Most tests run against a fake device attached by the
 * fixture. They check the lock offsets, sizes and flags of a dynamic buffer that appends batches
 * and discards when full. They also check that a static buffer is filled once, and that creation
 * maps the dynamic, write-only and points options onto usage flags, with stream binding using the
 * vertex stride. The last test opens a real device. It draws two batches from the start vertices
 * their locks returned, to show that an append leaves earlier data intact.
 */
#include "CVertexBuffer.h"

#include "CRenderMode.h"

#include "DeviceTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendral::Kernal;

namespace
{
// The stride is 44 bytes: position 12, normal 12, diffuse 4 and two 2D texture coordinate sets 16.
// The lock checks below multiply by this.
const DWORD MeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;
// The stride is 28 bytes: position 12, normal 12 and diffuse 4.
const DWORD ColouredFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

class CVertexBufferTest : public testing::Test
{
protected:
    void SetUp() override { m_Device.Attach(&m_Fake); }
    void TearDown() override { m_Device.Close(); }

    FakeDirect3DDevice m_Fake;
    CFakeRenderDevice m_Device;
};
}

TEST_F(CVertexBufferTest, DynamicBufferAppendsAndDiscards)
{
    CDynamicVertexBuffer buffer(MeshFvf, 100, D3DPOOL_DEFAULT, true, false);
    struct Step
    {
        unsigned count;
        bool flush;
        void* (*lock)(CVertexBuffer&, unsigned, unsigned&);
        bool locks;
        unsigned start;
        unsigned size;
        DWORD flags;
    };
    auto counted = [](CVertexBuffer& b, unsigned n, unsigned& start) { return b.Lock(n, start); };
    auto whole = [](CVertexBuffer& b, unsigned, unsigned& start) {
        start = 0;
        return b.Lock();
    };
    // A trace with capacity 100. The first 60 start at 0 with DISCARD. Then 30 fit in the
    // remaining 40 and are appended at 60 with NOOVERWRITE. Then 20 no longer fit in 10, so they
    // wrap to 0 with DISCARD. A request for 101 exceeds the whole buffer and fails without a
    // device lock. After Flush, 10 restart at 0 with DISCARD. A whole-buffer lock covers all 100
    // with DISCARD.
    const Step steps[] = {
        {60, false, counted, true, 0, 60, D3DLOCK_DISCARD},
        {30, false, counted, true, 60, 30, D3DLOCK_NOOVERWRITE},
        {20, false, counted, true, 0, 20, D3DLOCK_DISCARD},
        {101, false, counted, false, 0, 0, 0},
        {10, true, counted, true, 0, 10, D3DLOCK_DISCARD},
        {0, false, whole, true, 0, 100, D3DLOCK_DISCARD},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        if (step.flush)
            buffer.Flush();
        // The call log is cleared so that each step counts only its own lock.
        m_Fake.m_Calls.clear();
        // The 99 sentinel shows that even the failed lock writes 0 to start.
        unsigned start = 99;
        void* data = step.lock(buffer, step.count, start);
        EXPECT_EQ(data != nullptr, step.locks);
        EXPECT_EQ(start, step.start);
        std::vector<FakeCall> locks = m_Fake.Calls("Lock");
        ASSERT_EQ(locks.size(), step.locks ? 1u : 0u);
        if (!step.locks)
            continue;
        // The device lock takes byte offsets, so vertices are multiplied by the stride. For step 2
        // that is 60 × 44 = 2640 for the offset and 30 × 44 = 1320 for the size.
        EXPECT_EQ(locks[0].a, step.start * 44);
        EXPECT_EQ(locks[0].b, step.size * 44);
        EXPECT_EQ(locks[0].c, step.flags);
        buffer.Unlock();
    }
}

TEST_F(CVertexBufferTest, StaticBufferIsNeverOverrun)
{
    CStaticVertexBuffer buffer(ColouredFvf, 10, D3DPOOL_MANAGED, false, false);
    unsigned start = 0;
    // The 6 and 4 fill the 10 vertices exactly. The next lock has no room, and Flush does not
    // reclaim space in a static buffer.
    ASSERT_NE(buffer.Lock(6, start), nullptr);
    buffer.Unlock();
    ASSERT_NE(buffer.Lock(4, start), nullptr);
    EXPECT_EQ(start, 6u);
    buffer.Unlock();
    EXPECT_EQ(buffer.Lock(1, start), nullptr);
    buffer.Flush();
    EXPECT_EQ(buffer.Lock(1, start), nullptr);
    std::vector<FakeCall> locks = m_Fake.Calls("Lock");
    ASSERT_EQ(locks.size(), 2u);
    // The second device lock begins after the first six vertices, at 6 × 28 = 168 bytes. It uses
    // NOSYSLOCK rather than a discard or no-overwrite flag.
    EXPECT_EQ(locks[1].a, 6u * 28);
    EXPECT_EQ(locks[1].c, static_cast<DWORD>(D3DLOCK_NOSYSLOCK));
}

TEST_F(CVertexBufferTest, CreationUsageStrideAndBinding)
{
    struct Case
    {
        bool dynamic, writeOnly, points;
        DWORD usage;
    } cases[] = {
        {true, true, true, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS},
        {true, false, false, D3DUSAGE_DYNAMIC},
        {false, true, false, D3DUSAGE_WRITEONLY},
        {false, false, true, D3DUSAGE_POINTS},
        {false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        m_Fake.m_Calls.clear();
        CVertexBuffer* buffer = nullptr;
        long result =
            c.dynamic ? m_Device.CreateDynamicVertexBuffer(&buffer, ColouredFvf, 5, D3DPOOL_DEFAULT, c.writeOnly, c.points)
                      : m_Device.CreateStaticVertexBuffer(&buffer, ColouredFvf, 5, D3DPOOL_DEFAULT, c.writeOnly, c.points);
        ASSERT_EQ(result, 0);
        std::vector<FakeCall> created = m_Fake.Calls("CreateVertexBuffer");
        ASSERT_EQ(created.size(), 1u);
        // The length is in bytes: 5 × 28 = 140.
        EXPECT_EQ(created[0].a, 5u * 28);
        EXPECT_EQ(created[0].b, c.usage);
        EXPECT_EQ(created[0].c, ColouredFvf);
        const D3DVERTEXBUFFER_DESC* desc = buffer->GetVertexBufferDesc();
        EXPECT_EQ(desc->Format, D3DFMT_VERTEXDATA);
        EXPECT_EQ(desc->Type, D3DRTYPE_VERTEXBUFFER);
        EXPECT_EQ(desc->Size, 5u * 28);
        EXPECT_EQ(desc->FVF, ColouredFvf);
        EXPECT_EQ(buffer->GetVertexCount(), 5u);
        // Without a stride argument the FVF stride of 28 is used; the explicit 12 overrides it.
        buffer->Bind(2);
        buffer->Bind(3, 12);
        std::vector<FakeCall> binds = m_Fake.Calls("SetStreamSource");
        ASSERT_EQ(binds.size(), 2u);
        EXPECT_EQ(binds[0].a, 2u);
        EXPECT_EQ(binds[0].c, 28u);
        EXPECT_EQ(binds[1].a, 3u);
        EXPECT_EQ(binds[1].c, 12u);
        buffer->Release();
    }
    CVertexBuffer* none = nullptr;
    // A null output pointer makes creation fail with 1.
    EXPECT_EQ(m_Device.CreateDynamicVertexBuffer(nullptr, ColouredFvf, 5, D3DPOOL_DEFAULT, true, false), 1);
    // With the fake refusing buffers, creation returns 1 and leaves the output pointer null.
    m_Fake.m_FailBuffers = true;
    EXPECT_EQ(m_Device.CreateStaticVertexBuffer(&none, ColouredFvf, 5, D3DPOOL_DEFAULT, true, false), 1);
    EXPECT_EQ(none, nullptr);
}

namespace
{
// The layout must match ScreenFvf: four floats for the transformed position, then the diffuse
// colour, 20 bytes in all.
struct ScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};
const DWORD ScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Writes four pre-transformed vertices in triangle-strip order. Drawn as two triangles, they fill
// the columns from left to right over rows 0 to 32.
void WriteRect(void* data, float left, float right, D3DCOLOR colour)
{
    ScreenVertex* v = static_cast<ScreenVertex*>(data);
    const ScreenVertex rect[4] = {{left, 0, 0.5f, 1, colour},
                                  {right, 0, 0.5f, 1, colour},
                                  {left, 32, 0.5f, 1, colour},
                                  {right, 32, 0.5f, 1, colour}};
    for (int i = 0; i < 4; ++i)
        v[i] = rect[i];
}

// Reads one pixel of the current render target. The result is masked to its colour bits so that
// alpha does not matter. It returns 0 when there is no target or the lock fails.
DWORD BackBufferPixel(int x, int y)
{
    IDirect3DSurface8* target = nullptr;
    CRenderDevice::GetDirect3DDevice()->GetRenderTarget(&target);
    D3DLOCKED_RECT locked;
    DWORD value = 0;
    if (target != nullptr && SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        // Pitch counts bytes per row, so the row is found on a byte pointer before the pixel is
        // read as a 32-bit value.
        value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        target->UnlockRect();
    }
    if (target != nullptr)
        target->Release();
    return value & 0xFFFFFFu;
}
}

TEST(CVertexBuffer, BatchesDrawFromTheStartsTheirLocksGave)
{
    CRenderDevice device;
    CRenderMode mode;
    mode.width = 32;
    mode.height = 32;
    ASSERT_EQ(device.Open(&mode, "buffers", nullptr), 0);
    IDirect3DDevice8* d3d = CRenderDevice::GetDirect3DDevice();
    // Culling is off so the strip's winding cannot hide a triangle. Depth testing is off so no
    // depth buffer is needed.
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    {
        CDynamicVertexBuffer buffer(ScreenFvf, 8, D3DPOOL_DEFAULT, true, false);
        unsigned left = 99, right = 99;
        // The first lock starts at vertex 0, and the second appends after those four at vertex 4.
        void* data = buffer.Lock(4, left);
        ASSERT_NE(data, nullptr);
        WriteRect(data, 0, 16, 0xFFFF0000u);
        buffer.Unlock();
        data = buffer.Lock(4, right);
        ASSERT_NE(data, nullptr);
        WriteRect(data, 16, 32, 0xFF00FF00u);
        buffer.Unlock();
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(right, 4u);

        d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        d3d->BeginScene();
        buffer.Bind(0);
        d3d->SetVertexShader(ScreenFvf);
        // Only the right batch is drawn here, so the left half must still be the black clear
        // colour.
        d3d->DrawPrimitive(D3DPT_TRIANGLESTRIP, right, 2);
        EXPECT_EQ(BackBufferPixel(8, 16), 0u);
        EXPECT_EQ(BackBufferPixel(24, 16), 0x00FF00u);
        // The append did not disturb the batch before it.
        d3d->DrawPrimitive(D3DPT_TRIANGLESTRIP, left, 2);
        d3d->EndScene();
        // Red now appears on the left. This shows that the second lock's append did not overwrite
        // the first four vertices.
        EXPECT_EQ(BackBufferPixel(8, 16), 0xFF0000u);
        EXPECT_EQ(BackBufferPixel(24, 16), 0x00FF00u);
        // The stream is unbound before the buffer is destroyed at the end of this scope.
        d3d->SetStreamSource(0, nullptr, 0);
    }
    // The device is closed only after the buffer's scope has ended, so the buffer is released
    // first.
    device.Close();
}
