#ifndef QUENDRAL_CXMLATTRIBUTE_H
#define QUENDRAL_CXMLATTRIBUTE_H

#include "CString.h"
#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
// One XML attribute. The value is also split at commas into channels; empty fields give
// no channel and spaces stay inside the channels.
class QUENDRAL_API CXmlAttribute
{
public:
    CXmlAttribute();
    CXmlAttribute(const char* name, const char* value);
    virtual ~CXmlAttribute();

    void SetName(const char* name);
    void SetValue(const char* value);
    const char* GetName() const;
    const char* GetValue() const;

    unsigned GetChannelCount() const;
    // Null, or 0 for the numbers, when i is not below the channel count.
    const char* GetValueAsString(unsigned i) const;
    float GetValueAsFloat(unsigned i) const;
    int GetValueAsInt(unsigned i) const;

private:
    void SplitChannels();

    CString m_Name;
    CString m_Value;
    std::vector<CString> m_Channels;
};
}
}

#endif
