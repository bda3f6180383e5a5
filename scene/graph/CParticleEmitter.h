#ifndef SYLVARIN_CPARTICLEEMITTER_H
#define SYLVARIN_CPARTICLEEMITTER_H

#include <vector>

#include "CNode.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
class CParticleSystem;

// Scene node holding particle systems: evaluates them, drops those that have finished and
// draws the rest in the unlit pass in the node's world transform.
class SYLVARIN_API CParticleEmitter : public CNode
{
public:
    CParticleEmitter();
    // Releases every system still held.
    ~CParticleEmitter() override;

    ENodeType GetNodeType() override;
    // The node, then each system once; a system no longer alive is released at once.
    void Eval(float time, float second) override;
    // Pass 2: the systems; every pass: the children.
    void Render(unsigned pass, float time, float second) override;

    unsigned GetParticleSystemCount() const { return (unsigned)m_ParticleSystems.size(); }
    // Borrowed; index must be below the count.
    CParticleSystem* GetParticleSystem(unsigned index) const { return m_ParticleSystems[index]; }
    // Appends with a reference; null is ignored.
    void AddParticleSystem(CParticleSystem* system);
    // The first entry equal to system; nothing when absent.
    void RemoveParticleSystem(CParticleSystem* system);
    // Index must be below the count; later entries move down.
    void RemoveParticleSystem(unsigned index);

private:
    std::vector<CParticleSystem*> m_ParticleSystems;
};
}
}

#endif
