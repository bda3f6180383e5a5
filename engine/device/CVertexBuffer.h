#ifndef QUENDRAL_CVERTEXBUFFER_H
#define QUENDRAL_CVERTEXBUFFER_H

#include "CRefCounter.h"
#include "QuendralExport.h"

#include <d3d8.h>

namespace Quendral
{
namespace Kernal
{
// A Direct3D vertex buffer of one flexible vertex format. Lock hands out the next range and
// its first vertex; draw with that start.
class QUENDRAL_API CVertexBuffer : public CRefCounter
{
public:
    ~CVertexBuffer() override;

    // The whole buffer.
    virtual void* Lock() = 0;
    // count vertices; start receives the first of them (0 on failure, with null returned).
    virtual void* Lock(const unsigned& count, unsigned& start) = 0;
    virtual void Unlock() = 0;
    // No reference is added.
    virtual IDirect3DVertexBuffer8* GetVertexBuffer() = 0;
    virtual unsigned GetVertexCount() = 0;
    virtual void Flush() = 0;
    virtual const D3DVERTEXBUFFER_DESC* GetVertexBufferDesc() = 0;
    // SetStreamSource on the current device, with the buffer's own stride or the given one.
    virtual void Bind(unsigned stream) = 0;
    virtual void Bind(unsigned stream, unsigned stride) = 0;

protected:
    CVertexBuffer();
};

// Filled anew each frame: every Lock appends behind the last one without disturbing what the
// device may still draw, and starts over with a discard when the request does not fit, after
// Create and after Flush.
class QUENDRAL_API CDynamicVertexBuffer : public CVertexBuffer
{
public:
    CDynamicVertexBuffer();
    CDynamicVertexBuffer(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly, bool points);
    // Unlocks when locked, then releases the buffer.
    ~CDynamicVertexBuffer() override;

    long Create(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly, bool points);

    void* Lock() override;
    void* Lock(const unsigned& count, unsigned& start) override;
    void Unlock() override;
    IDirect3DVertexBuffer8* GetVertexBuffer() override { return m_Buffer; }
    unsigned GetVertexCount() override { return m_Capacity; }
    void Flush() override;
    const D3DVERTEXBUFFER_DESC* GetVertexBufferDesc() override { return &m_Desc; }
    void Bind(unsigned stream) override;
    void Bind(unsigned stream, unsigned stride) override;

private:
    IDirect3DVertexBuffer8* m_Buffer;
    D3DVERTEXBUFFER_DESC m_Desc;
    bool m_Locked;
    bool m_DiscardNext;
    unsigned m_Capacity;
    unsigned m_Position;
    unsigned m_Stride;
};

// Filled once: each Lock takes the next range behind the data already written and a full
// buffer refuses further locks; Flush does nothing.
class QUENDRAL_API CStaticVertexBuffer : public CVertexBuffer
{
public:
    CStaticVertexBuffer();
    CStaticVertexBuffer(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly, bool points);
    ~CStaticVertexBuffer() override;

    long Create(const DWORD& fvf, const unsigned& count, D3DPOOL pool, bool writeOnly, bool points);

    void* Lock() override;
    void* Lock(const unsigned& count, unsigned& start) override;
    void Unlock() override;
    IDirect3DVertexBuffer8* GetVertexBuffer() override { return m_Buffer; }
    unsigned GetVertexCount() override { return m_Capacity; }
    void Flush() override;
    const D3DVERTEXBUFFER_DESC* GetVertexBufferDesc() override { return &m_Desc; }
    void Bind(unsigned stream) override;
    void Bind(unsigned stream, unsigned stride) override;

private:
    IDirect3DVertexBuffer8* m_Buffer;
    D3DVERTEXBUFFER_DESC m_Desc;
    bool m_Locked;
    unsigned m_Capacity;
    unsigned m_Position;
    unsigned m_Stride;
};
}
}

#endif
