#ifndef QUENDRAL_EFFECT_TEST_SUPPORT_H
#define QUENDRAL_EFFECT_TEST_SUPPORT_H

#include "CEffect.h"
#include "CProperty.h"

#include <stdio.h>
#include <string>
#include <vector>

namespace Quendral
{
namespace Kernal
{
class CXmlDocument;
}
}

namespace EffectTest
{
// An effect that logs every call as "name.Call(time)" into a shared list, then passes it on
// to the base.
class RecordingEffect : public Quendral::Kernal::CEffect
{
public:
    RecordingEffect(Quendral::Kernal::CEffectRender* render, const char* name, std::vector<std::string>* log)
        : CEffect(render), m_Name(name), m_Log(log), m_InitResult(0)
    {
    }
    const char* GetUID() override { return "REC"; }
    const char* GetName() override { return m_Name.c_str(); }
    const char* GetDescription() override { return ""; }
    Quendral::Kernal::CEffect* CreateInstance() override
    {
        return new RecordingEffect(GetRender(), m_Name.c_str(), m_Log);
    }
    long Initialize() override
    {
        Record("Initialize", 0.0f);
        return m_InitResult != 0 ? m_InitResult : CEffect::Initialize();
    }
    void BeginFrame(float time, float delta) override
    {
        Record("BeginFrame", time);
        CEffect::BeginFrame(time, delta);
    }
    void EndFrame(float time, float delta) override
    {
        Record("EndFrame", time);
        CEffect::EndFrame(time, delta);
    }
    void Eval(float time, float delta) override
    {
        Record("Eval", time);
        m_LastDelta = delta;
        CEffect::Eval(time, delta);
    }

    void SetInitResult(long result) { m_InitResult = result; }
    float GetLastDelta() const { return m_LastDelta; }

private:
    void Record(const char* call, float time)
    {
        char text[128];
        snprintf(text, sizeof(text), "%s.%s(%g)", m_Name.c_str(), call, time);
        m_Log->push_back(text);
    }

    std::string m_Name;
    std::vector<std::string>* m_Log;
    long m_InitResult;
    float m_LastDelta = 0.0f;
};

// The folder of the test plug-in modules built beside the tests.
inline std::string ModuleDir()
{
    return std::string(QUENDRAL_BINARY_DIR) + "/tests/fx";
}

// Copies a built test module into dir under the given name.
bool CopyModule(const std::string& module, const std::string& dir, const std::string& name);

// A script text parsed into a new document with one reference for the caller; null when
// the text does not parse.
Quendral::Kernal::CXmlDocument* ParseScript(const std::string& text);
}

#endif
