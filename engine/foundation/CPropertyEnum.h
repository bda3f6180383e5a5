#ifndef QUENDRAL_CPROPERTYENUM_H
#define QUENDRAL_CPROPERTYENUM_H

#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// One named value of an enumerated property, as "name:value" in a list.
class QUENDRAL_API CPropertyEnum
{
public:
    // Null texts become empty.
    CPropertyEnum(const char* name, const char* value);
    virtual ~CPropertyEnum();

    const char* GetName() const;
    const char* AsString() const;
    float AsFloat() const;
    int AsInt() const;

private:
    CString m_Name;
    CString m_Value;
};
}
}

#endif
