/*
 * Gives an effect counted ownership of its render and of an ordered list of child effects, and
 * passes initialisation, the frame calls and property evaluation down that tree. A child gets a
 * call only when the parent's time lies in its window, and it gets that time converted to its own
 * local time. Save writes the same tree back as nested Effect elements, so one reader rebuilds it.
 */
#include "CEffect.h"

#include "CEffectRender.h"
#include "CFile.h"
#include "CProperty.h"
#include "ScriptText.h"

namespace Quendral
{
namespace Kernal
{
// The reference taken here is the one the destructor gives back; a null render stays null and is
// never released.
CEffect::CEffect(CEffectRender* render) : m_Render(render)
{
    if (m_Render)
        m_Render->AddRef();
}

CEffect::~CEffect()
{
    // Each child gives back the reference AddEffect took; the render reference goes last.
    for (CEffect* effect : m_Effects)
        effect->Release();
    m_Effects.clear();
    if (m_Render)
        m_Render->Release();
}

long CEffect::Initialize()
{
    for (unsigned i = 0; i < m_Effects.size(); ++i)
        if (m_Effects[i]->Initialize() != 0)
            return 1;
    return 0;
}

void CEffect::BeginFrame(float time, float delta)
{
    // The count is read again after every call.
    for (unsigned i = 0; i < m_Effects.size(); ++i)
    {
        CEffect* effect = m_Effects[i];
        // A child outside its window is skipped together with its whole subtree, since only the
        // child passes calls to its own children.
        if (effect->ValidateTime(time))
            effect->BeginFrame(effect->LocalizeTime(time), delta);
    }
}

void CEffect::EndFrame(float time, float delta)
{
    for (unsigned i = 0; i < m_Effects.size(); ++i)
    {
        CEffect* effect = m_Effects[i];
        if (effect->ValidateTime(time))
            effect->EndFrame(effect->LocalizeTime(time), delta);
    }
}

void CEffect::Eval(float time, float delta)
{
    // Own properties are evaluated at the parent's time; only the children get a localized time.
    CPropertyContainer::Eval(time, delta);
    for (unsigned i = 0; i < m_Effects.size(); ++i)
    {
        CEffect* effect = m_Effects[i];
        if (effect->ValidateTime(time))
            effect->Eval(effect->LocalizeTime(time), delta);
    }
}

unsigned CEffect::GetEffectCount() const
{
    return static_cast<unsigned>(m_Effects.size());
}

CEffect* CEffect::GetEffect(unsigned index) const
{
    return m_Effects[index];
}

void CEffect::AddEffect(CEffect* effect)
{
    if (!effect)
        return;
    effect->AddRef();
    m_Effects.push_back(effect);
}

void CEffect::RemoveEffect(unsigned index)
{
    CEffect* effect = m_Effects[index];
    // The entry is erased before the release, so a release that destroys the child leaves no list
    // entry pointing at it.
    m_Effects.erase(m_Effects.begin() + index);
    effect->Release();
}

long CEffect::Save(CFile* file, unsigned depth)
{
    CString line;
    // The kind's identifier is escaped for the attribute, so a saved effect reloads through the
    // prototype with the same UID.
    line.Format("<Effect import='%s' start='%f' end='%f'>", static_cast<const char*>(ScriptText::Escape(GetUID())),
                GetStart(), GetEnd());
    // Failures are ORed together and writing goes on, so one short line still leaves the rest of
    // the element written while the answer becomes 1.
    long result = ScriptText::WriteLine(file, line, depth) ? 0 : 1;
    for (unsigned i = 0; i < GetPropertyCount(); ++i)
        result |= GetProperty(i)->Save(file, depth + 1);
    for (unsigned i = 0; i < m_Effects.size(); ++i)
        result |= m_Effects[i]->Save(file, depth + 1);
    if (!ScriptText::WriteLine(file, CString("</Effect>"), depth))
        result = 1;
    return result;
}
}
}
