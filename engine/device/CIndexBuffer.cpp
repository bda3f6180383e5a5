/*
 * Two index buffers of 16-bit indices built on one shared creation helper and one range-lock
 * helper. Lock returns a pointer to count indices and puts the first of them in start, which is
 * the offset to draw from. The dynamic buffer appends with no-overwrite and wraps to 0 with a
 * discard when a range does not fit, after Create and after Flush. The static buffer never wraps,
 * so once it is full every Lock fails until Create is called again.
 */
#include "CIndexBuffer.h"

#include "CRenderDevice.h"

#include <string.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// Any earlier buffer is released first, so on failure the reference holds null. desc is filled
// even when creation fails.
long CreateIndexBuffer(IDirect3DIndexBuffer8*& buffer, D3DINDEXBUFFER_DESC& desc, unsigned count, D3DPOOL pool,
                       DWORD usage)
{
    if (buffer != nullptr)
    {
        buffer->Release();
        buffer = nullptr;
    }
    memset(&desc, 0, sizeof(desc));
    desc.Format = D3DFMT_INDEX16;
    desc.Type = D3DRTYPE_INDEXBUFFER;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = count * 2;
    // Above 0x7FFFFFFF indices the byte size count * 2 would not fit in 32 bits, so such counts
    // fail.
    if (count > 0x7FFFFFFFu)
        return 1;
    IDirect3DIndexBuffer8* created = nullptr;
    HRESULT result =
        CRenderDevice::GetDirect3DDevice()->CreateIndexBuffer(count * 2, usage, D3DFMT_INDEX16, pool, &created);
    if (FAILED(result) || created == nullptr)
        return 1;
    buffer = created;
    return 0;
}

// first and count are in indices, while the lock takes bytes at two per index. For example, first
// 100 with count 50 locks bytes 200 to 299.
unsigned short* LockRange(IDirect3DIndexBuffer8* buffer, unsigned first, unsigned count, DWORD flags)
{
    BYTE* data = nullptr;
    if (FAILED(buffer->Lock(first * 2, count * 2, &data, flags)))
        return nullptr;
    return reinterpret_cast<unsigned short*>(data);
}
}

CIndexBuffer::CIndexBuffer()
{
}

CIndexBuffer::~CIndexBuffer()
{
}

CDynamicIndexBuffer::CDynamicIndexBuffer()
    : m_Buffer(nullptr), m_Capacity(0), m_Position(0), m_Locked(false), m_DiscardNext(true)
{
    // The zeroed desc is what GetIndexBufferDesc returns until Create runs.
    memset(&m_Desc, 0, sizeof(m_Desc));
}

CDynamicIndexBuffer::CDynamicIndexBuffer(unsigned count, D3DPOOL pool, bool writeOnly) : CDynamicIndexBuffer()
{
    Create(count, pool, writeOnly);
}

CDynamicIndexBuffer::~CDynamicIndexBuffer()
{
    Unlock();
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

long CDynamicIndexBuffer::Create(unsigned count, D3DPOOL pool, bool writeOnly)
{
    Unlock();
    m_Capacity = count;
    m_Position = 0;
    // The first Lock on a fresh buffer discards.
    m_DiscardNext = true;
    DWORD usage = D3DUSAGE_DYNAMIC | (writeOnly ? D3DUSAGE_WRITEONLY : 0);
    return CreateIndexBuffer(m_Buffer, m_Desc, count, pool, usage);
}

unsigned short* CDynamicIndexBuffer::Lock()
{
    unsigned start = 0;
    // This asks for the whole capacity, so it discards and returns start 0 unless the position is
    // still 0 with no discard pending.
    return Lock(m_Capacity, start);
}

unsigned short* CDynamicIndexBuffer::Lock(const unsigned& count, unsigned& start)
{
    start = 0;
    if (count > m_Capacity || m_Buffer == nullptr)
        return nullptr;
    // With a capacity of 1000, Lock(400) discards and starts at 0, and Lock(400) appends at 400.
    // Lock(300) then finds 800 + 300 over 1000, so it discards again and starts at 0.
    DWORD flags = D3DLOCK_NOOVERWRITE;
    if (m_DiscardNext || m_Position + count > m_Capacity)
    {
        m_DiscardNext = false;
        m_Position = 0;
        // After a discard the data in ranges handed out earlier is gone, so those ranges must
        // already have been drawn.
        flags = D3DLOCK_DISCARD;
    }
    unsigned short* data = LockRange(m_Buffer, m_Position, count, flags);
    if (data == nullptr)
        return nullptr;
    // The position advances only on a successful lock.
    m_Locked = true;
    start = m_Position;
    m_Position += count;
    return data;
}

void CDynamicIndexBuffer::Unlock()
{
    // Unlock without a lock, or a second Unlock, does nothing.
    if (!m_Locked || m_Buffer == nullptr)
        return;
    m_Buffer->Unlock();
    m_Locked = false;
}

void CDynamicIndexBuffer::Flush()
{
    // Flush only marks the next Lock to discard; the data stays until then.
    m_DiscardNext = true;
}

void CDynamicIndexBuffer::Bind()
{
    Bind(0);
}

void CDynamicIndexBuffer::Bind(unsigned baseVertexIndex)
{
    // Direct3D 8 takes the base vertex with the index buffer and adds it to every index read.
    CRenderDevice::GetDirect3DDevice()->SetIndices(m_Buffer, baseVertexIndex);
}

CStaticIndexBuffer::CStaticIndexBuffer() : m_Buffer(nullptr), m_Capacity(0), m_Position(0), m_Locked(false)
{
    memset(&m_Desc, 0, sizeof(m_Desc));
}

CStaticIndexBuffer::CStaticIndexBuffer(unsigned count, D3DPOOL pool, bool writeOnly) : CStaticIndexBuffer()
{
    Create(count, pool, writeOnly);
}

CStaticIndexBuffer::~CStaticIndexBuffer()
{
    Unlock();
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

long CStaticIndexBuffer::Create(unsigned count, D3DPOOL pool, bool writeOnly)
{
    Unlock();
    m_Capacity = count;
    // Create starts filling from index 0 again.
    m_Position = 0;
    DWORD usage = writeOnly ? D3DUSAGE_WRITEONLY : 0;
    return CreateIndexBuffer(m_Buffer, m_Desc, count, pool, usage);
}

unsigned short* CStaticIndexBuffer::Lock()
{
    unsigned start = 0;
    // Once any range has been handed out, the position no longer leaves room for the whole
    // capacity, so this fails.
    return Lock(m_Capacity, start);
}

unsigned short* CStaticIndexBuffer::Lock(const unsigned& count, unsigned& start)
{
    start = 0;
    // With a capacity of 1000, Lock(600) starts at 0 and Lock(400) starts at 600. A further
    // Lock(1) then fails.
    if (count > m_Capacity || m_Buffer == nullptr || m_Position + count > m_Capacity)
        return nullptr;
    // NOSYSLOCK keeps the system-wide lock from being held while this buffer is locked.
    unsigned short* data = LockRange(m_Buffer, m_Position, count, D3DLOCK_NOSYSLOCK);
    if (data == nullptr)
        return nullptr;
    m_Locked = true;
    start = m_Position;
    m_Position += count;
    return data;
}

void CStaticIndexBuffer::Unlock()
{
    if (!m_Locked || m_Buffer == nullptr)
        return;
    m_Buffer->Unlock();
    m_Locked = false;
}

void CStaticIndexBuffer::Flush()
{
}

void CStaticIndexBuffer::Bind()
{
    Bind(0);
}

void CStaticIndexBuffer::Bind(unsigned baseVertexIndex)
{
    CRenderDevice::GetDirect3DDevice()->SetIndices(m_Buffer, baseVertexIndex);
}
}
}
