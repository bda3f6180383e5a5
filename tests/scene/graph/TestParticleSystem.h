#ifndef SYLVARIN_TESTS_TESTPARTICLESYSTEM_H
#define SYLVARIN_TESTS_TESTPARTICLESYSTEM_H

// A fountain for the tests: particle j is emitted at j x Interval, rises one unit per second
// and lives Life seconds; the system is alive until its last particle has died.
#include "CParticle.h"
#include "CParticleSystem.h"

#include <vector>

class TestParticleSystem : public Quendral::Sylvarin::CParticleSystem
{
public:
    TestParticleSystem(unsigned count, float interval, float life)
        : m_Particles(count), m_Active(count, false), m_Interval(interval), m_Life(life)
    {
        for (Quendral::Sylvarin::CParticle& p : m_Particles)
            p = Quendral::Sylvarin::CParticle(0, 0, 0, 1, 1, 1, 1);
    }

    void Eval(float time, float) override
    {
        ++m_Evals;
        m_Time = time;
        for (unsigned j = 0; j < m_Particles.size(); ++j)
        {
            float age = time - j * m_Interval;
            m_Active[j] = age >= 0 && age < m_Life;
            m_Particles[j].y = age;
        }
    }
    bool IsAlive() override { return m_Time < (m_Particles.size() - 1) * m_Interval + m_Life; }
    Quendral::Sylvarin::CParticle* GetParticle(unsigned index) override { return &m_Particles[index]; }
    bool IsParticleActive(unsigned index) override { return m_Active[index]; }
    void Render(unsigned pass, float time, float second) override
    {
        m_RenderPasses.push_back(pass);
        CParticleSystem::Render(pass, time, second);
    }

    std::vector<Quendral::Sylvarin::CParticle> m_Particles;
    std::vector<bool> m_Active;
    std::vector<unsigned> m_RenderPasses;
    float m_Interval;
    float m_Life;
    float m_Time = 0;
    int m_Evals = 0;
};

#endif
