/*
 * Holds a counted reference on the render for the importer's whole life, and lets a property
 * container take an importer's properties.
 */
#include "CEffectResourceImport.h"

#include "CEffectRender.h"

namespace Quendral
{
namespace Kernal
{
CEffectResourceImport::CEffectResourceImport(CEffectRender* render) : m_Render(render)
{
    if (m_Render)
        m_Render->AddRef();
}

CEffectResourceImport::~CEffectResourceImport()
{
    if (m_Render)
        m_Render->Release();
}

void CPropertyContainer::AddResourceProperty(CEffectResourceImport* importer)
{
    CopyProperties(importer);
}
}
}
