#ifndef QUENDRAL_CPROPERTYCONTAINER_H
#define QUENDRAL_CPROPERTYCONTAINER_H

#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CEffectResourceImport;
class CProperty;

// An owning list of properties in insertion order, looked up by name ignoring case.
class QUENDRAL_API CPropertyContainer
{
public:
    CPropertyContainer();
    virtual ~CPropertyContainer();

    // No test for an existing name: the first one added wins every lookup.
    void AddProperty(const char* name, unsigned channels, const char* channelNames, const char* defaultValue,
                     unsigned type);
    CProperty* Property(const char* name) const;
    // Nothing happens when the property is absent.
    void AddEnums(const char* property, const char* list);
    void AddResourceTypes(const char* property, const char* list);
    void AddFileTypes(const char* property, const char* list);

    unsigned GetPropertyCount() const;
    // Not bounds-tested.
    CProperty* GetProperty(unsigned i) const;

    // Replaces every own property with a deep copy of each of the importer's, in order. Defined
    // with the importer, which derives from this class.
    void AddResourceProperty(CEffectResourceImport* importer);

    // Eval of every property in list order.
    void Eval(float time, float delta);

private:
    CPropertyContainer(const CPropertyContainer&);
    CPropertyContainer& operator=(const CPropertyContainer&);

    // Replaces every own property with a deep copy of each of source's (none when null).
    void CopyProperties(const CPropertyContainer* source);

    std::vector<CProperty*> m_Properties;
};
}
}

#endif
