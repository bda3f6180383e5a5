/*
 * Keeps properties it allocates in a vector and deletes them with the container. It finds them by
 * name with a case-insensitive compare, where the first match in insertion order wins. The
 * list-adding calls forward to the named property and do nothing when it is missing.
 * CopyProperties rebuilds the whole list from deep copies.
 */
#include "CPropertyContainer.h"
#include "CProperty.h"

#include <windows.h>

namespace Quendral
{
namespace Kernal
{
CPropertyContainer::CPropertyContainer()
{
}

CPropertyContainer::~CPropertyContainer()
{
    for (CProperty* property : m_Properties)
        delete property;
}

void CPropertyContainer::AddProperty(const char* name, unsigned channels, const char* channelNames,
                                     const char* defaultValue, unsigned type)
{
    // Always appended, even when the name already exists.
    m_Properties.push_back(new CProperty(name, channels, channelNames, defaultValue, type));
}

CProperty* CPropertyContainer::Property(const char* name) const
{
    // A null name finds nothing instead of reaching _stricmp.
    if (!name)
        return nullptr;
    for (CProperty* property : m_Properties)
        if (_stricmp(property->GetName(), name) == 0)
            return property;
    return nullptr;
}

void CPropertyContainer::AddEnums(const char* property, const char* list)
{
    if (CProperty* p = Property(property))
        p->AddEnum(list);
}

void CPropertyContainer::AddResourceTypes(const char* property, const char* list)
{
    if (CProperty* p = Property(property))
        p->AddResourceType(list);
}

void CPropertyContainer::AddFileTypes(const char* property, const char* list)
{
    if (CProperty* p = Property(property))
        p->AddFileType(list);
}

unsigned CPropertyContainer::GetPropertyCount() const
{
    return static_cast<unsigned>(m_Properties.size());
}

CProperty* CPropertyContainer::GetProperty(unsigned i) const
{
    return m_Properties[i];
}

void CPropertyContainer::CopyProperties(const CPropertyContainer* source)
{
    // Copy first: the source may be this container.
    std::vector<CProperty*> copies;
    if (source)
        for (CProperty* property : source->m_Properties)
        {
            CProperty* copy = new CProperty;
            // DeepCopy brings name, type and values only, so the copies lack channel names, enum
            // and file lists, and animation.
            copy->DeepCopy(property);
            copies.push_back(copy);
        }
    // The old properties are deleted only after every copy exists. After the swap, the local
    // vector holds only those deleted pointers and is destroyed without using them.
    for (CProperty* property : m_Properties)
        delete property;
    m_Properties.swap(copies);
}
}
}
