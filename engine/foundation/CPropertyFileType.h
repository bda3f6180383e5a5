#ifndef QUENDRAL_CPROPERTYFILETYPE_H
#define QUENDRAL_CPROPERTYFILETYPE_H

#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// A file type an editor offers for a file property, as "description:pattern" in a list.
class QUENDRAL_API CPropertyFileType
{
public:
    // Null texts become empty.
    CPropertyFileType(const char* description, const char* pattern);
    virtual ~CPropertyFileType();

    // The description.
    const char* GetName() const;
    // The pattern.
    const char* AsString() const;

private:
    CString m_Description;
    CString m_Pattern;
};
}
}

#endif
