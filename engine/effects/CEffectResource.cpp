/*
 * Writes an effect resource as a Resource element of script text: self-closing when it has no
 * properties, otherwise an opening line, each property one level deeper, then the closing line.
 */
#include "CEffectResource.h"

#include "CEffectResourceImport.h"
#include "CFile.h"
#include "CProperty.h"
#include "ScriptText.h"

namespace Quendral
{
namespace Kernal
{
// A null importer leaves the import identifier empty and copies no properties.
CEffectResource::CEffectResource(CEffectResourceImport* importer) : m_ResourceId(0)
{
    if (!importer)
        return;
    m_ResourceImportUID = importer->GetUID();
    AddResourceProperty(importer);
}

CEffectResource::~CEffectResource()
{
}

long CEffectResource::Save(CFile* file, unsigned depth)
{
    CString line;
    CString uid = ScriptText::Escape(m_ResourceImportUID);
    if (GetPropertyCount() == 0)
    {
        line.Format("<Resource import='%s' rid='%d'/>", static_cast<const char*>(uid), static_cast<int>(m_ResourceId));
        return ScriptText::WriteLine(file, line, depth) ? 0 : 1;
    }
    line.Format("<Resource import='%s' rid='%d'>", static_cast<const char*>(uid), static_cast<int>(m_ResourceId));
    long result = ScriptText::WriteLine(file, line, depth) ? 0 : 1;
    for (unsigned i = 0; i < GetPropertyCount(); ++i)
        result |= GetProperty(i)->Save(file, depth + 1);
    // A failed closing line forces 1 even when every earlier step succeeded.
    if (!ScriptText::WriteLine(file, CString("</Resource>"), depth))
        result = 1;
    return result;
}
}
}
