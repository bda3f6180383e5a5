#ifndef QUENDRAL_CEFFECTRESOURCEIMPORT_H
#define QUENDRAL_CEFFECTRESOURCEIMPORT_H

#include "CPropertyContainer.h"
#include "CRefCounter.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CEffectRender;
class CEffectResource;

// Makes resources from its properties (a file name, for instance). Plug-ins derive from it;
// the runtime makes an instance of the prototype for each Resource element of a script.
class QUENDRAL_API CEffectResourceImport : public CRefCounter, public CPropertyContainer
{
public:
    // Holds a reference on render until destroyed.
    explicit CEffectResourceImport(CEffectRender* render);
    ~CEffectResourceImport() override;

    // A new importer of the same kind, with one reference for the caller.
    virtual CEffectResourceImport* CreateInstance() = 0;
    // The kind's identifier, as scripts name it.
    virtual const char* GetUID() = 0;
    // The kind's display name and description, for tools; the runtime does not ask them.
    virtual const char* GetName() = 0;
    virtual const char* GetDescription() = 0;
    // A new resource from the current properties with one reference for the caller, or null.
    virtual CEffectResource* Import() = 0;

    // No reference added.
    CEffectRender* GetRender() const { return m_Render; }

private:
    CEffectResourceImport(const CEffectResourceImport&);
    CEffectResourceImport& operator=(const CEffectResourceImport&);

    CEffectRender* m_Render;
};
}
}

#endif
