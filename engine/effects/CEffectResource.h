#ifndef QUENDRAL_CEFFECTRESOURCE_H
#define QUENDRAL_CEFFECTRESOURCE_H

#include "CPropertyContainer.h"
#include "CRefCounter.h"
#include "CString.h"
#include "QuendralExport.h"

#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
class CEffectResourceImport;
class CFile;

// Data that effects share, found by its resource id; made by an importer, whose properties
// it copies. Plug-ins derive from it.
class QUENDRAL_API CEffectResource : public CRefCounter, public CPropertyContainer
{
public:
    // Copies the importer's identifier and properties; keeps no reference to it.
    explicit CEffectResource(CEffectResourceImport* importer);
    ~CEffectResource() override;

    // The loaded data and its size in bytes, for the effects that use it.
    virtual void* GetData() = 0;
    virtual unsigned GetSize() = 0;

    unsigned GetResourceId() const { return m_ResourceId; }
    void SetResourceId(unsigned id) { m_ResourceId = id; }
    const char* GetDescription() const { return m_Description; }
    void SetDescription(const char* description) { m_Description = description; }
    const char* GetResourceImportUID() const { return m_ResourceImportUID; }
    void SetResourceImportUID(const char* uid) { m_ResourceImportUID = uid; }
    const char* GetComment() const { return m_Comment; }
    void SetComment(const char* comment) { m_Comment = comment; }

    // The Resource element with its properties; 1 when a line was not written.
    long Save(CFile* file, unsigned depth);

private:
    CEffectResource(const CEffectResource&);
    CEffectResource& operator=(const CEffectResource&);

    uint32_t m_ResourceId;
    CString m_Description;
    CString m_ResourceImportUID;
    CString m_Comment;
};
}
}

#endif
