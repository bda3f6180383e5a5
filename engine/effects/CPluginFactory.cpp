/*
 * Owns one loaded plug-in module and the effect and importer prototypes it made, each held with a
 * counted reference taken when added; destruction drops those references before unloading the
 * module.
 */
#include "CPluginFactory.h"

#include "CEffect.h"
#include "CEffectResourceImport.h"

namespace Quendral
{
namespace Kernal
{
CPluginFactory::CPluginFactory(HINSTANCE module, const char* dllName) : m_Module(module), m_DllName(dllName)
{
}

CPluginFactory::~CPluginFactory()
{
    for (CEffect* effect : m_Effects)
        effect->Release();
    m_Effects.clear();
    for (CEffectResourceImport* importer : m_ResourceImports)
        importer->Release();
    m_ResourceImports.clear();
    // A null module handle skips FreeLibrary, so a factory can exist without a module.
    if (m_Module)
        FreeLibrary(m_Module);
}

unsigned CPluginFactory::GetEffectCount() const
{
    return static_cast<unsigned>(m_Effects.size());
}

CEffect* CPluginFactory::GetEffect(unsigned index) const
{
    return m_Effects[index];
}

void CPluginFactory::AddEffect(CEffect* effect)
{
    if (!effect)
        return;
    effect->AddRef();
    m_Effects.push_back(effect);
}

unsigned CPluginFactory::GetResourceImportCount() const
{
    return static_cast<unsigned>(m_ResourceImports.size());
}

CEffectResourceImport* CPluginFactory::GetResourceImport(unsigned index) const
{
    return m_ResourceImports[index];
}

void CPluginFactory::AddResourceImport(CEffectResourceImport* importer)
{
    // Null importers are ignored, as with effects, so the counts cover only non-null prototypes.
    if (!importer)
        return;
    importer->AddRef();
    m_ResourceImports.push_back(importer);
}
}
}
