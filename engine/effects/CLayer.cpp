/*
 * Keeps a counted list of effects inside a time window and drives them: Initialize once, then per
 * frame Eval or Render, each turning script time into layer time and then into each effect's own
 * time before calling it; Save writes the layer as nested script text.
 */
#include "CLayer.h"

#include "CEffect.h"
#include "CFile.h"
#include "CProperty.h"
#include "ScriptText.h"

namespace Quendral
{
namespace Kernal
{
CLayer::CLayer() : m_Name("Untitled Layer")
{
}

CLayer::~CLayer()
{
    for (CEffect* effect : m_Effects)
        effect->Release();
    m_Effects.clear();
}

unsigned CLayer::GetEffectCount() const
{
    return static_cast<unsigned>(m_Effects.size());
}

CEffect* CLayer::GetEffect(unsigned index) const
{
    return m_Effects[index];
}

void CLayer::AddEffect(CEffect* effect)
{
    if (!effect)
        return;
    effect->AddRef();
    m_Effects.push_back(effect);
}

void CLayer::RemoveEffect(unsigned index)
{
    CEffect* effect = m_Effects[index];
    // The effect is erased before Release, so the list never holds a pointer that the release may
    // have freed.
    m_Effects.erase(m_Effects.begin() + index);
    effect->Release();
}

long CLayer::Initialize()
{
    for (unsigned i = 0; i < m_Effects.size(); ++i)
        if (m_Effects[i]->Initialize() != 0)
            return 1;
    return 0;
}

void CLayer::Eval(float time, float delta)
{
    if (!ValidateTime(time))
        return;
    float local = LocalizeTime(time);
    // The count is read again after every call.
    for (unsigned i = 0; i < m_Effects.size(); ++i)
    {
        CEffect* effect = m_Effects[i];
        // For a layer from 10 to 20 at time 12, local is 2; an effect from 1 to 3 passes this test
        // and is evaluated at time 1.
        if (effect->ValidateTime(local))
            effect->Eval(effect->LocalizeTime(local), delta);
    }
}

void CLayer::Render(float time, float delta)
{
    if (!ValidateTime(time))
        return;
    float local = LocalizeTime(time);
    for (unsigned i = 0; i < m_Effects.size(); ++i)
    {
        CEffect* effect = m_Effects[i];
        if (!effect->ValidateTime(local))
            continue;
        float effectTime = effect->LocalizeTime(local);
        effect->BeginFrame(effectTime, delta);
        effect->EndFrame(effectTime, delta);
    }
}

long CLayer::Save(CFile* file, unsigned depth)
{
    CString line;
    line.Format("<Layer name='%s' start='%f' end='%f'>", static_cast<const char*>(ScriptText::Escape(m_Name)),
                GetStart(), GetEnd());
    long result = ScriptText::WriteLine(file, line, depth) ? 0 : 1;
    // Properties come before effects, both one level deeper than the Layer line.
    for (unsigned i = 0; i < GetPropertyCount(); ++i)
        result |= GetProperty(i)->Save(file, depth + 1);
    for (unsigned i = 0; i < m_Effects.size(); ++i)
        result |= m_Effects[i]->Save(file, depth + 1);
    if (!ScriptText::WriteLine(file, CString("</Layer>"), depth))
        result = 1;
    return result;
}
}
}
