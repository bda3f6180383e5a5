/*
 * Draws a concrete system's active particles as scaled point sprites, streaming them through a
 * ring of fixed-size batches in one dynamic vertex buffer. Create sizes the ring and must succeed
 * before Render draws anything. Render locks one batch at a time, fills it, draws it and moves on,
 * wrapping to the start and flushing the buffer when the next batch would begin at or past the
 * capacity.
 */
#include "CParticleSystem.h"

#include <cstring>

#include "CColor.h"
#include "CMaterial.h"
#include "CParticle.h"
#include "CParticleVertex.h"
#include "CRenderDevice.h"
#include "CVertexBuffer.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
DWORD FloatBits(float value)
{
    DWORD bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}

CParticleSystem::CParticleSystem()
    : m_Mode(ParticleModeDefault), m_Material(nullptr), m_BatchStart(0), m_BatchSize(0), m_Capacity(0),
      m_VertexBuffer(nullptr), m_ParticleCount(0), m_ParticleSize(0.5f), m_MaxParticleSize(8.0f)
{
}

CParticleSystem::~CParticleSystem()
{
    if (m_VertexBuffer)
        m_VertexBuffer->Release();
    SetMaterial(nullptr);
}

void CParticleSystem::Eval(float, float)
{
}

void CParticleSystem::SetMaterial(CMaterial* material)
{
    // The new reference first, so setting the current material keeps it alive.
    if (material)
        material->AddRef();
    CMaterial* old = m_Material;
    m_Material = material;
    if (old)
        old->Release();
}

long CParticleSystem::Create(unsigned particleCount, float particleSize, float maxParticleSize, unsigned batchSize,
                             unsigned capacity, EParticleMode mode)
{
    m_ParticleCount = particleCount;
    m_ParticleSize = particleSize;
    m_MaxParticleSize = maxParticleSize;
    m_BatchSize = batchSize;
    m_Mode = mode;
    // The first batch begins with a restart of the ring.
    m_Capacity = capacity;
    // Starting at capacity makes the first NextBatch wrap to 0 and flush.
    m_BatchStart = capacity;
    // The old buffer is released before the checks, so a failed call leaves no buffer and Render
    // returns early.
    if (m_VertexBuffer)
    {
        m_VertexBuffer->Release();
        m_VertexBuffer = nullptr;
    }
    // A batch must fit the ring, or its vertices would overrun the lock.
    if (batchSize == 0 || batchSize > capacity)
        return 1;
    Kernal::CRenderDevice* device = Kernal::CRenderDevice::GetRenderDevice();
    if (!device)
        return 1;
    return device->CreateDynamicVertexBuffer(&m_VertexBuffer, CParticleVertex::Fvf, capacity, D3DPOOL_DEFAULT, true,
                                             true) == 0
               ? 0
               : 1;
}

void* CParticleSystem::NextBatch()
{
    // With capacity 1024 and batch size 256, the batches start at 0, 256, 512 and 768, then wrap
    // to 0 with a flush.
    m_BatchStart += m_BatchSize;
    if (m_BatchStart >= m_Capacity)
    {
        m_BatchStart = 0;
        m_VertexBuffer->Flush();
    }
    return m_VertexBuffer->Lock(m_BatchSize, m_BatchStart);
}

void CParticleSystem::Render(unsigned, float, float)
{
    if (!m_Material || m_ParticleCount == 0 || !m_VertexBuffer || !Kernal::CRenderDevice::GetRenderDevice())
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(m_ParticleSize));
    device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
    device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(m_MaxParticleSize));
    // With A and B at 0 and C at 1, Direct3D scales each sprite by the inverse of its distance,
    // clamped between 1 and the maximum size.
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));

    m_VertexBuffer->Bind(0);
    device->SetVertexShader(CParticleVertex::Fvf);
    m_Material->Enable();

    CParticleVertex* batch = static_cast<CParticleVertex*>(NextBatch());
    unsigned filled = 0;
    for (unsigned j = 0; batch && j < m_ParticleCount; ++j)
    {
        // Inactive particles are skipped without taking a slot.
        if (!IsParticleActive(j))
            continue;
        const CParticle* particle = GetParticle(j);
        batch[filled++] = CParticleVertex(particle->x, particle->y, particle->z,
                                          Kernal::CColor(particle->r, particle->g, particle->b, particle->a));
        if (filled == m_BatchSize)
        {
            // A full batch is drawn from its ring start before the next is locked; a failed lock
            // ends the loop, and the remaining particles are not drawn this frame.
            m_VertexBuffer->Unlock();
            device->DrawPrimitive(D3DPT_POINTLIST, m_BatchStart, m_BatchSize);
            filled = 0;
            batch = static_cast<CParticleVertex*>(NextBatch());
        }
    }
    if (batch)
    {
        m_VertexBuffer->Unlock();
        // The last partial batch draws only its filled vertices: 700 active particles in batches
        // of 256 draw 256, 256 and then 188.
        if (filled > 0)
            device->DrawPrimitive(D3DPT_POINTLIST, m_BatchStart, filled);
    }

    // Only the sprite and scale switches are reset; the size states stay as they were set.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
}
}
}
