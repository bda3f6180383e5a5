/*
 * A scene node that owns a list of counted particle systems: Eval advances each one and releases
 * those that have finished, and Render draws them in the unlit pass inside its own scene bracket
 * before recursing into the children like any node.
 */
#include "CParticleEmitter.h"

#include "CParticleSystem.h"
#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
CParticleEmitter::CParticleEmitter()
{
}

CParticleEmitter::~CParticleEmitter()
{
    // Removing from the back avoids shifting the remaining entries on every step.
    while (!m_ParticleSystems.empty())
        RemoveParticleSystem(static_cast<unsigned>(m_ParticleSystems.size() - 1));
}

ENodeType CParticleEmitter::GetNodeType()
{
    return NodeTypeParticleEmitter;
}

void CParticleEmitter::AddParticleSystem(CParticleSystem* system)
{
    if (!system)
        return;
    system->AddRef();
    m_ParticleSystems.push_back(system);
}

void CParticleEmitter::RemoveParticleSystem(CParticleSystem* system)
{
    for (unsigned i = 0; i < m_ParticleSystems.size(); ++i)
    {
        if (m_ParticleSystems[i] == system)
        {
            RemoveParticleSystem(i);
            return;
        }
    }
}

void CParticleEmitter::RemoveParticleSystem(unsigned index)
{
    CParticleSystem* system = m_ParticleSystems[index];
    // The entry is erased before Release, so the list never holds a pointer the release may have
    // freed.
    m_ParticleSystems.erase(m_ParticleSystems.begin() + index);
    system->Release();
}

void CParticleEmitter::Eval(float time, float second)
{
    CNode::Eval(time, second);
    // A removed system's place is taken by the next one, which is evaluated in turn.
    unsigned i = 0;
    while (i < m_ParticleSystems.size())
    {
        CParticleSystem* system = m_ParticleSystems[i];
        system->Eval(time, second);
        if (system->IsAlive())
            ++i;
        else
            RemoveParticleSystem(i);
    }
}

void CParticleEmitter::Render(unsigned pass, float time, float second)
{
    // Systems draw only in the unlit pass and only with a device, using the node's world matrix.
    if (pass == ScenePassUnlit && Kernal::CRenderDevice::GetRenderDevice())
    {
        Kernal::CRenderDevice* renderDevice = Kernal::CRenderDevice::GetRenderDevice();
        IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
        // The emitter's own BeginScene and pushed states wrap the point-sprite states the systems
        // set.
        device->BeginScene();
        renderDevice->PushStates();
        device->SetTransform(D3DTS_WORLD,
                             reinterpret_cast<const D3DMATRIX*>(static_cast<const float*>(*GetTransformationMatrix())));
        for (size_t i = 0; i < m_ParticleSystems.size(); ++i)
            m_ParticleSystems[i]->Render(ScenePassUnlit, time, second);
        renderDevice->PopStates();
        device->EndScene();
    }
    // Children are visited in every pass, the unlit one included, after the systems.
    CNode::Render(pass, time, second);
}
}
}
