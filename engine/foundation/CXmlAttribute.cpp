/*
 * Stores an attribute's name and value and keeps a list of comma-separated channels that is
 * rebuilt from the value each time the value is set. The indexed getters read that list without
 * splitting the value again.
 */
#include "CXmlAttribute.h"
#include "CTokenizer.h"

#include <stdlib.h>

namespace Quendral
{
namespace Kernal
{
CXmlAttribute::CXmlAttribute()
{
}

CXmlAttribute::CXmlAttribute(const char* name, const char* value) : m_Name(name), m_Value(value)
{
    // The channels must follow the value, so they are split as soon as it is stored; SetName
    // leaves them alone.
    SplitChannels();
}

CXmlAttribute::~CXmlAttribute()
{
}

void CXmlAttribute::SetName(const char* name)
{
    m_Name = CString(name);
}

void CXmlAttribute::SetValue(const char* value)
{
    m_Value = CString(value);
    SplitChannels();
}

const char* CXmlAttribute::GetName() const
{
    return m_Name;
}

const char* CXmlAttribute::GetValue() const
{
    return m_Value;
}

unsigned CXmlAttribute::GetChannelCount() const
{
    return static_cast<unsigned>(m_Channels.size());
}

const char* CXmlAttribute::GetValueAsString(unsigned i) const
{
    return i < m_Channels.size() ? static_cast<const char*>(m_Channels[i]) : nullptr;
}

float CXmlAttribute::GetValueAsFloat(unsigned i) const
{
    // atof yields 0 for a channel that does not start with a number, so a result of 0 cannot tell
    // "0" apart from text.
    return i < m_Channels.size() ? static_cast<float>(atof(m_Channels[i])) : 0.0f;
}

int CXmlAttribute::GetValueAsInt(unsigned i) const
{
    return i < m_Channels.size() ? atoi(m_Channels[i]) : 0;
}

void CXmlAttribute::SplitChannels()
{
    m_Channels.clear();
    // A null value leaves the list empty, so every indexed getter returns its fallback.
    if (m_Value.IsNull())
        return;
    CTokenizer tokenizer(m_Value, ",");
    CString token;
    while (tokenizer.Next(token))
        m_Channels.push_back(token);
}
}
}
