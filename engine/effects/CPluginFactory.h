#ifndef QUENDRAL_CPLUGINFACTORY_H
#define QUENDRAL_CPLUGINFACTORY_H

#include "CRefCounter.h"
#include "CString.h"
#include "QuendralExport.h"

#include <windows.h>

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CEffect;
class CEffectRender;
class CEffectResourceImport;

// The plain exports of an effect plug-in module (extern "C", default visibility). A module
// offers effects when it has both effect functions, importers when it has both importer
// functions. The create functions return a new prototype with one reference for the
// caller, or null to skip the index.
typedef unsigned (*GetEffectCountProc)();
typedef CEffect* (*CreateEffectProc)(unsigned index, CEffectRender* render);
typedef unsigned (*GetResourceImportCountProc)();
typedef CEffectResourceImport* (*CreateResourceImportProc)(unsigned index, CEffectRender* render);

// One loaded plug-in module with the prototypes it made. The prototypes' code lives in the
// module, so the destructor releases them all before it frees the module.
class QUENDRAL_API CPluginFactory : public CRefCounter
{
public:
    CPluginFactory(HINSTANCE module, const char* dllName);
    ~CPluginFactory() override;

    // The module's file name as found, without directory.
    const char* GetDllName() const { return m_DllName; }
    HINSTANCE GetModule() const { return m_Module; }

    unsigned GetEffectCount() const;
    // Not bounds-tested; no reference added.
    CEffect* GetEffect(unsigned index) const;
    // Null is ignored; otherwise appended with a reference taken.
    void AddEffect(CEffect* effect);

    unsigned GetResourceImportCount() const;
    CEffectResourceImport* GetResourceImport(unsigned index) const;
    void AddResourceImport(CEffectResourceImport* importer);

private:
    CPluginFactory(const CPluginFactory&);
    CPluginFactory& operator=(const CPluginFactory&);

    HINSTANCE m_Module;
    CString m_DllName;
    std::vector<CEffect*> m_Effects;
    std::vector<CEffectResourceImport*> m_ResourceImports;
};
}
}

#endif
