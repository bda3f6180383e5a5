#ifndef SYLVARIN_CPARTICLESYSTEM_H
#define SYLVARIN_CPARTICLESYSTEM_H

#include <cstdint>

#include "CAnimated.h"
#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CVertexBuffer;
}

namespace Sylvarin
{
class CMaterial;
class CParticle;

// Source of particles drawn as point sprites. A concrete system owns its particles, moves
// them in Eval and says when it has finished; this class draws the active ones in batches
// through a ring in one dynamic vertex buffer.
class SYLVARIN_API CParticleSystem : public Kernal::CRefCounter, public CAnimated
{
public:
    // Kept for the concrete system; the library gives no value a meaning.
    enum EParticleMode : uint32_t
    {
        ParticleModeDefault = 0
    };

    CParticleSystem();
    // Releases the vertex buffer and the material.
    ~CParticleSystem() override;

    // False once the system has finished; its emitter then drops it.
    virtual bool IsAlive() = 0;
    // Particle index, below the particle count.
    virtual CParticle* GetParticle(unsigned index) = 0;
    // Whether particle index is drawn.
    virtual bool IsParticleActive(unsigned index) = 0;
    // Draws the active particles; the emitter calls it in pass 2 with its world transform.
    virtual void Render(unsigned pass, float time, float second);

    // Nothing here.
    void Eval(float time, float second) override;

    // Stores the values and creates the vertex buffer of capacity vertices, replacing an
    // earlier one. 1 when the batch size is 0 or above the capacity, or the buffer fails.
    long Create(unsigned particleCount, float particleSize, float maxParticleSize, unsigned batchSize,
                unsigned capacity, EParticleMode mode);

    // Borrowed; no reference added.
    CMaterial* GetMaterial() const { return m_Material; }
    // Takes a reference on the new material and releases the old one; null clears.
    void SetMaterial(CMaterial* material);

    unsigned GetParticleCount() const { return m_ParticleCount; }
    float GetParticleSize() const { return m_ParticleSize; }
    void SetParticleSize(float size) { m_ParticleSize = size; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    EParticleMode GetMode() const { return m_Mode; }

private:
    CParticleSystem(const CParticleSystem&);
    CParticleSystem& operator=(const CParticleSystem&);

    // Moves the ring on by one batch and locks it; null when the lock fails.
    void* NextBatch();

    EParticleMode m_Mode;
    CMaterial* m_Material;
    unsigned m_BatchStart;
    unsigned m_BatchSize;
    unsigned m_Capacity;
    Kernal::CVertexBuffer* m_VertexBuffer;
    unsigned m_ParticleCount;
    float m_ParticleSize;
    float m_MaxParticleSize;
};
}
}

#endif
