#ifndef QUENDRAL_CINDEXBUFFER_H
#define QUENDRAL_CINDEXBUFFER_H

#include "CRefCounter.h"
#include "QuendralExport.h"

#include <d3d8.h>

namespace Quendral
{
namespace Kernal
{
// A Direct3D buffer of 16-bit indices. Lock hands out the next range and its first index.
class QUENDRAL_API CIndexBuffer : public CRefCounter
{
public:
    ~CIndexBuffer() override;

    // The whole buffer.
    virtual unsigned short* Lock() = 0;
    // count indices; start receives the first of them (0 on failure, with null returned).
    virtual unsigned short* Lock(const unsigned& count, unsigned& start) = 0;
    virtual void Unlock() = 0;
    // No reference is added.
    virtual IDirect3DIndexBuffer8* GetIndexBuffer() = 0;
    virtual unsigned GetIndexCount() = 0;
    virtual void Flush() = 0;
    virtual const D3DINDEXBUFFER_DESC* GetIndexBufferDesc() = 0;
    // SetIndices on the current device with base vertex 0 or the given one.
    virtual void Bind() = 0;
    virtual void Bind(unsigned baseVertexIndex) = 0;

protected:
    CIndexBuffer();
};

// Appends at every Lock; starts over with a discard when a request does not fit, after Create
// and after Flush.
class QUENDRAL_API CDynamicIndexBuffer : public CIndexBuffer
{
public:
    CDynamicIndexBuffer();
    CDynamicIndexBuffer(unsigned count, D3DPOOL pool, bool writeOnly);
    // Unlocks when locked, then releases the buffer.
    ~CDynamicIndexBuffer() override;

    long Create(unsigned count, D3DPOOL pool, bool writeOnly);

    unsigned short* Lock() override;
    unsigned short* Lock(const unsigned& count, unsigned& start) override;
    void Unlock() override;
    IDirect3DIndexBuffer8* GetIndexBuffer() override { return m_Buffer; }
    unsigned GetIndexCount() override { return m_Capacity; }
    void Flush() override;
    const D3DINDEXBUFFER_DESC* GetIndexBufferDesc() override { return &m_Desc; }
    void Bind() override;
    void Bind(unsigned baseVertexIndex) override;

private:
    IDirect3DIndexBuffer8* m_Buffer;
    unsigned m_Capacity;
    unsigned m_Position;
    bool m_Locked;
    bool m_DiscardNext;
    D3DINDEXBUFFER_DESC m_Desc;
};

// Filled once: consecutive ranges, never overrun; Flush does nothing.
class QUENDRAL_API CStaticIndexBuffer : public CIndexBuffer
{
public:
    CStaticIndexBuffer();
    CStaticIndexBuffer(unsigned count, D3DPOOL pool, bool writeOnly);
    ~CStaticIndexBuffer() override;

    long Create(unsigned count, D3DPOOL pool, bool writeOnly);

    unsigned short* Lock() override;
    unsigned short* Lock(const unsigned& count, unsigned& start) override;
    void Unlock() override;
    IDirect3DIndexBuffer8* GetIndexBuffer() override { return m_Buffer; }
    unsigned GetIndexCount() override { return m_Capacity; }
    void Flush() override;
    const D3DINDEXBUFFER_DESC* GetIndexBufferDesc() override { return &m_Desc; }
    void Bind() override;
    void Bind(unsigned baseVertexIndex) override;

private:
    IDirect3DIndexBuffer8* m_Buffer;
    unsigned m_Capacity;
    unsigned m_Position;
    bool m_Locked;
    D3DINDEXBUFFER_DESC m_Desc;
};
}
}

#endif
