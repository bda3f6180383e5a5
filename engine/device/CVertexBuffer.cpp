/*
 * Wraps Direct3D vertex buffers in two kinds that share one creation helper and one lock helper.
 * The dynamic buffer is filled as a ring: each Lock appends after the previous range without
 * overwriting, and after Flush or when a range would pass the end it discards the contents and
 * restarts at vertex 0. The static buffer only appends and refuses a range past its capacity; only
 * Create resets its position. Lock returns the range's first vertex through start, for the draw
 * call.
 */
#include "CVertexBuffer.h"

#include "CRenderDevice.h"
#include <d3dx8.h>

#include <string.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// Creates the Direct3D buffer and fills the description; the stride comes from the format.
long CreateVertexBuffer(IDirect3DVertexBuffer8*& buffer, D3DVERTEXBUFFER_DESC& desc, unsigned& stride, DWORD fvf,
                        unsigned count, D3DPOOL pool, DWORD usage)
{
    // Releasing the earlier buffer first means a failed re-Create leaves the wrapper with no
    // buffer, and Lock then returns null.
    if (buffer != nullptr)
    {
        buffer->Release();
        buffer = nullptr;
    }
    stride = D3DXGetFVFVertexSize(fvf);
    memset(&desc, 0, sizeof(desc));
    desc.Format = D3DFMT_VERTEXDATA;
    desc.Type = D3DRTYPE_VERTEXBUFFER;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = stride * count;
    desc.FVF = fvf;
    // Example: a 32-byte stride allows at most 134217727 vertices; one more would wrap the byte
    // size past 32 bits, so the call fails before it reaches the device.
    if (stride != 0 && count > 0xFFFFFFFFu / stride)
        return 1;
    IDirect3DVertexBuffer8* created = nullptr;
    HRESULT result = CRenderDevice::GetDirect3DDevice()->CreateVertexBuffer(stride * count, usage, fvf, pool, &created);
    if (FAILED(result) || created == nullptr)
        return 1;
    buffer = created;
    return 0;
}

void* LockRange(IDirect3DVertexBuffer8* buffer, unsigned first, unsigned count, unsigned stride, DWORD flags)
{
    BYTE* data = nullptr;
    // Offsets and sizes are in bytes: vertex numbers are scaled by the stride, so vertices 10 to
    // 14 of a 24-byte format lock 120 bytes from offset 240.
    if (FAILED(buffer->Lock(first * stride, count * stride, &data, flags)))
        return nullptr;
    return data;
}
}

CVertexBuffer::CVertexBuffer()
{
}

CVertexBuffer::~CVertexBuffer()
{
}

CDynamicVertexBuffer::CDynamicVertexBuffer()
    : m_Buffer(nullptr), m_Locked(false), m_DiscardNext(true), m_Capacity(0), m_Position(0), m_Stride(0)
{
    memset(&m_Desc, 0, sizeof(m_Desc));
}

CDynamicVertexBuffer::CDynamicVertexBuffer(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly,
                                           bool points)
    : CDynamicVertexBuffer()
{
    Create(fvf, count, pool, writeOnly, points);
}

CDynamicVertexBuffer::~CDynamicVertexBuffer()
{
    Unlock();
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

long CDynamicVertexBuffer::Create(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly,
                                  bool points)
{
    // Unlocks any open range first, since the buffer it belongs to is about to be released.
    Unlock();
    m_Capacity = count;
    m_Position = 0;
    // The first Lock after Create discards, as a fresh buffer has no range to keep.
    m_DiscardNext = true;
    DWORD usage = D3DUSAGE_DYNAMIC | (writeOnly ? D3DUSAGE_WRITEONLY : 0) | (points ? D3DUSAGE_POINTS : 0);
    return CreateVertexBuffer(m_Buffer, m_Desc, m_Stride, fvf, count, pool, usage);
}

void* CDynamicVertexBuffer::Lock()
{
    unsigned start = 0;
    return Lock(m_Capacity, start);
}

void* CDynamicVertexBuffer::Lock(const unsigned& count, unsigned& start)
{
    start = 0;
    // A range larger than the whole buffer could never fit, even after a discard, so it fails
    // here.
    if (count > m_Capacity || m_Buffer == nullptr)
        return nullptr;
    DWORD flags = D3DLOCK_NOOVERWRITE;
    // Example: capacity 100, position 90, count 20: 110 passes the end, so the lock discards, the
    // range becomes vertices 0 to 19, start is 0 and the position becomes 20.
    if (m_DiscardNext || m_Position + count > m_Capacity)
    {
        m_DiscardNext = false;
        m_Position = 0;
        flags = D3DLOCK_DISCARD;
    }
    void* data = LockRange(m_Buffer, m_Position, count, m_Stride, flags);
    if (data == nullptr)
        return nullptr;
    m_Locked = true;
    start = m_Position;
    m_Position += count;
    return data;
}

void CDynamicVertexBuffer::Unlock()
{
    if (!m_Locked || m_Buffer == nullptr)
        return;
    m_Buffer->Unlock();
    m_Locked = false;
}

void CDynamicVertexBuffer::Flush()
{
    // The discard happens on the next Lock, not here, so a range already locked or drawn is
    // unaffected.
    m_DiscardNext = true;
}

void CDynamicVertexBuffer::Bind(unsigned stream)
{
    Bind(stream, m_Stride);
}

void CDynamicVertexBuffer::Bind(unsigned stream, unsigned stride)
{
    CRenderDevice::GetDirect3DDevice()->SetStreamSource(stream, m_Buffer, stride);
}

CStaticVertexBuffer::CStaticVertexBuffer()
    : m_Buffer(nullptr), m_Locked(false), m_Capacity(0), m_Position(0), m_Stride(0)
{
    memset(&m_Desc, 0, sizeof(m_Desc));
}

CStaticVertexBuffer::CStaticVertexBuffer(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly,
                                         bool points)
    : CStaticVertexBuffer()
{
    Create(fvf, count, pool, writeOnly, points);
}

CStaticVertexBuffer::~CStaticVertexBuffer()
{
    Unlock();
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

long CStaticVertexBuffer::Create(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly, bool points)
{
    Unlock();
    m_Capacity = count;
    m_Position = 0;
    DWORD usage = (writeOnly ? D3DUSAGE_WRITEONLY : 0) | (points ? D3DUSAGE_POINTS : 0);
    return CreateVertexBuffer(m_Buffer, m_Desc, m_Stride, fvf, count, pool, usage);
}

void* CStaticVertexBuffer::Lock()
{
    unsigned start = 0;
    return Lock(m_Capacity, start);
}

void* CStaticVertexBuffer::Lock(const unsigned& count, unsigned& start)
{
    start = 0;
    // Once the appended ranges reach capacity, every Lock fails until Create starts again.
    if (count > m_Capacity || m_Buffer == nullptr || m_Position + count > m_Capacity)
        return nullptr;
    // D3DLOCK_NOSYSLOCK keeps Direct3D from holding its system-wide lock while the range is
    // locked.
    void* data = LockRange(m_Buffer, m_Position, count, m_Stride, D3DLOCK_NOSYSLOCK);
    if (data == nullptr)
        return nullptr;
    m_Locked = true;
    start = m_Position;
    m_Position += count;
    return data;
}

void CStaticVertexBuffer::Unlock()
{
    if (!m_Locked || m_Buffer == nullptr)
        return;
    m_Buffer->Unlock();
    m_Locked = false;
}

void CStaticVertexBuffer::Flush()
{
}

void CStaticVertexBuffer::Bind(unsigned stream)
{
    Bind(stream, m_Stride);
}

void CStaticVertexBuffer::Bind(unsigned stream, unsigned stride)
{
    CRenderDevice::GetDirect3DDevice()->SetStreamSource(stream, m_Buffer, stride);
}
}
}
