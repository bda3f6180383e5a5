/*
 * Holds named properties whose channels form one array of ints, floats or strings, chosen from the
 * flags by GetDataType. Create frees any old array, stores the name, count and flags, allocates
 * zeroed values, applies the default text through Set and splits the channel names. Set, AsString
 * and AsInt then switch on the same data type to write or read that array. CLitePropertyContainer
 * owns a list of these properties, builds each one through AddProperty and finds them by name.
 */
#include "CLiteProperty.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

using Quendral::Kernal::CString;

namespace
{
// Shared result buffer of AsString (main thread only).
char g_PropertyText[512];

// Splits at any comma; empty tokens between commas are skipped.
std::vector<CString> SplitAtCommas(const char* text)
{
    std::vector<CString> tokens;
    if (!text)
        return tokens;
    CString token;
    // The loop runs up to and including the terminator, so the 0 case flushes the last token;
    // "a,,b" yields "a" then "b", and spaces stay inside tokens.
    for (const char* p = text;; ++p)
    {
        if (*p == ',' || *p == 0)
        {
            if (!token.IsNull())
                tokens.push_back(token);
            token.Clear();
            if (*p == 0)
                break;
        }
        else
            token += *p;
    }
    return tokens;
}
}

CLiteProperty::CLiteProperty() : m_ChannelCount(0), m_Flags(0), m_Values(nullptr)
{
}

CLiteProperty::~CLiteProperty()
{
    FreeValues();
}

void CLiteProperty::FreeValues()
{
    // The array is deleted as the element type it was allocated with; type 0 never allocated one.
    switch (GetDataType())
    {
    case 2:
        delete[] static_cast<int*>(m_Values);
        break;
    case 4:
        delete[] static_cast<float*>(m_Values);
        break;
    case 8:
        delete[] static_cast<CString*>(m_Values);
        break;
    }
    m_Values = nullptr;
}

unsigned CLiteProperty::GetDataType() const
{
    // The first entry whose bit is set wins, so the table order is the priority: flags 0x14 match
    // 0x4 before 0x10 and give 4, float.
    static const unsigned kOrder[9][2] = {{0x2, 2},  {0x4, 4},   {0x8, 8},   {0x10, 2}, {0x20, 4},
                                          {0x40, 8}, {0x80, 2}, {0x100, 4}, {0x200, 8}};
    for (const auto& entry : kOrder)
        if (m_Flags & entry[0])
            return entry[1];
    return 0;
}

long CLiteProperty::Create(const char* name, unsigned channels, const char* channelNames, const char* defaultText,
                           unsigned flags)
{
    // This runs before m_Flags is replaced, so the old array is deleted with the type it was
    // created as.
    FreeValues();
    m_Name = name;
    m_ChannelCount = channels;
    m_Flags = flags;
    switch (GetDataType())
    {
    case 2:
        // The trailing () zero-fills ints and floats, so channels the default text does not reach
        // read 0.
        m_Values = new int[channels]();
        break;
    case 4:
        m_Values = new float[channels]();
        break;
    case 8:
        m_Values = new CString[channels];
        break;
    }
    if (defaultText)
        Set(defaultText);
    // Names are split independently of the channel count: names "x,y" on three channels leave
    // channel 2 without a name.
    m_ChannelNames = SplitAtCommas(channelNames);
    return 0;
}

void CLiteProperty::Set(const char* text)
{
    std::vector<CString> tokens = SplitAtCommas(text);
    // Only the first min(tokens, channels) channels change: "5" on three int channels sets channel
    // 0 to 5 and keeps the others; extra tokens are dropped.
    unsigned count = tokens.size() < m_ChannelCount ? static_cast<unsigned>(tokens.size()) : m_ChannelCount;
    for (unsigned i = 0; i < count; ++i)
    {
        switch (GetDataType())
        {
        case 2:
            // atoi stops at the first non-digit, so "3.7" gives 3 and a word gives 0.
            static_cast<int*>(m_Values)[i] = atoi(tokens[i]);
            break;
        case 4:
            static_cast<float*>(m_Values)[i] = static_cast<float>(atof(tokens[i]));
            break;
        case 8:
            static_cast<CString*>(m_Values)[i] = tokens[i];
            break;
        }
    }
}

const char* CLiteProperty::AsString(unsigned channel) const
{
    if (channel >= m_ChannelCount || !m_Values)
        return nullptr;
    switch (GetDataType())
    {
    case 2:
        memset(g_PropertyText, 0, sizeof(g_PropertyText));
        snprintf(g_PropertyText, sizeof(g_PropertyText), "%d", static_cast<int*>(m_Values)[channel]);
        return g_PropertyText;
    case 4:
        memset(g_PropertyText, 0, sizeof(g_PropertyText));
        // "%f" prints six decimals, so 0.5 becomes "0.500000".
        snprintf(g_PropertyText, sizeof(g_PropertyText), "%f", static_cast<float*>(m_Values)[channel]);
        return g_PropertyText;
    case 8:
        return static_cast<CString*>(m_Values)[channel];
    }
    return nullptr;
}

int CLiteProperty::AsInt(unsigned channel) const
{
    if (channel >= m_ChannelCount || !m_Values)
        return 0;
    switch (GetDataType())
    {
    case 2:
        return static_cast<int*>(m_Values)[channel];
    case 4:
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<int>(static_cast<float*>(m_Values)[channel]);
    case 8:
        return atoi(static_cast<CString*>(m_Values)[channel]);
    }
    return 0;
}

const char* CLiteProperty::GetChannelName(unsigned channel) const
{
    return channel < m_ChannelNames.size() ? static_cast<const char*>(m_ChannelNames[channel]) : nullptr;
}

CLitePropertyContainer::CLitePropertyContainer()
{
}

CLitePropertyContainer::~CLitePropertyContainer()
{
    for (CLiteProperty* property : m_Properties)
        delete property;
}

CLiteProperty* CLitePropertyContainer::Property(const char* name)
{
    if (!name)
        return nullptr;
    for (CLiteProperty* property : m_Properties)
        if (_stricmp(property->GetName(), name) == 0)
            return property;
    return nullptr;
}

void CLitePropertyContainer::AddProperty(const char* name, unsigned channels, const char* channelNames,
                                         const char* defaultText, unsigned flags)
{
    CLiteProperty* property = new CLiteProperty;
    // The property is appended even when the name already exists, and Property then finds only the
    // earliest one.
    property->Create(name, channels, channelNames, defaultText, flags);
    m_Properties.push_back(property);
}
