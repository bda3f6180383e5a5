/*
 * Stores a property's channel values in the one array chosen by the type word and converts between
 * int, float and text on every Set and read. It also keeps channel names, enum pairs, resource
 * types and file types parsed from comma-separated lists. Create sets the type and sizes the value
 * array and the animation slots before it applies the default text, so Set finds its channels.
 * DeepCopy repeats that sizing without carrying any animation. Enum and file-type entries are
 * deleted with the property, while envelopes and expressions are released.
 */
#include "CProperty.h"
#include "CEnvelope.h"
#include "CExpression.h"
#include "CPropertyEnum.h"
#include "CPropertyFileType.h"
#include "CTokenizer.h"

#include <stdio.h>
#include <stdlib.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// Process-wide text of the last AsString number; main thread only.
char g_NumberText[512];

// A type is not keyframeable when it has the explicit flag 0x001, a string or file data bit
// (0x008, 0x040, 0x200) or the fixed-int bit 0x010.
const unsigned kNotKeyframeableBits = 0x001 | 0x008 | 0x010 | 0x040 | 0x200;

// Truncation toward zero; not-a-number gives 0 and the result is held to the int range.
int TruncateToInt(float value)
{
    // Not-a-number is the only value that is unequal to itself.
    if (value != value)
        return 0;
    // 2147483648 is 2^31, the first float above the int range, so converting it would not fit.
    // Example: 3e9f gives 2147483647.
    if (value >= 2147483648.0f)
        return 2147483647;
    // -2^31 is exact in float and is the lowest int, so it and anything below it map to that
    // value.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    // Example: -2.7f gives -2 and 2.9f gives 2.
    return static_cast<int>(value);
}

// "a:b" items separated by commas; leading colons are skipped and a missing piece is empty.
template <typename TEntry>
void AddPairs(std::vector<TEntry*>& entries, const char* list)
{
    if (!list)
        return;
    CTokenizer items(list, ",");
    CString item;
    while (items.Next(item))
    {
        CTokenizer pieces(item, ":");
        CString first;
        CString second;
        // Example: "Low:0,High" adds (Low, 0) and (High, empty).
        pieces.Next(first);
        pieces.Next(second);
        // Each entry is allocated here and deleted by the property's destructor.
        entries.push_back(new TEntry(first, second));
    }
}
}

// A count of zero makes IsChannel reject every index until Create runs.
CProperty::CProperty() : m_Type(0), m_ChannelCount(0)
{
}

CProperty::CProperty(const char* name, unsigned channels, const char* channelNames, const char* defaultValue,
                     unsigned type)
    : m_Type(0), m_ChannelCount(0)
{
    Create(name, channels, channelNames, defaultValue, type);
}

CProperty::~CProperty()
{
    // Drops the held references on envelopes and expressions before the owned list entries are
    // deleted.
    ReleaseAnimation();
    for (CPropertyEnum* entry : m_Enums)
        delete entry;
    for (CPropertyFileType* entry : m_FileTypes)
        delete entry;
}

void CProperty::ReleaseAnimation()
{
    for (CEnvelope* envelope : m_Envelopes)
        if (envelope)
            envelope->Release();
    for (CExpression* expression : m_Expressions)
        if (expression)
            expression->Release();
    // The slots are nulled rather than removed, so the vectors keep one slot per channel.
    m_Envelopes.assign(m_Envelopes.size(), nullptr);
    m_Expressions.assign(m_Expressions.size(), nullptr);
}

long CProperty::Create(const char* name, unsigned channels, const char* channelNames, const char* defaultValue,
                       unsigned type)
{
    m_Name = CString(name);
    m_ChannelCount = static_cast<int>(channels);
    m_Type = type;
    m_Envelopes.assign(channels, nullptr);
    m_Expressions.assign(channels, nullptr);
    m_IntValues.clear();
    m_FloatValues.clear();
    m_StringValues.clear();
    // GetDataType reads m_Type, so the type must be stored first. Only the matching array gets one
    // element per channel, and the other two stay empty.
    switch (GetDataType())
    {
    case DataTypeInt:
        m_IntValues.assign(channels, 0);
        break;
    case DataTypeFloat:
        m_FloatValues.assign(channels, 0.0f);
        break;
    case DataTypeString:
        m_StringValues.assign(channels, CString());
        break;
    default:
        break;
    }
    // The default is parsed after sizing. Example: 3 float channels with "1,2.5" hold 1, 2.5 and
    // 0.
    if (defaultValue)
        Set(defaultValue);
    if (channelNames)
    {
        // Names are appended to any already present, and their count is not checked against the
        // channel count.
        CTokenizer names(channelNames, ",");
        CString piece;
        while (names.Next(piece))
            m_ChannelNames.push_back(piece);
    }
    return 0;
}

const char* CProperty::GetName() const
{
    return m_Name;
}

unsigned CProperty::GetPropertyType() const
{
    return m_Type;
}

unsigned CProperty::GetDataType() const
{
    // First bit in this order wins.
    static const struct
    {
        unsigned bit;
        unsigned dataType;
    } kOrder[] = {
        {0x002, DataTypeInt}, {0x004, DataTypeFloat}, {0x008, DataTypeString},
        {0x010, DataTypeInt}, {0x020, DataTypeFloat}, {0x040, DataTypeString},
        {0x080, DataTypeInt}, {0x100, DataTypeFloat}, {0x200, DataTypeString},
    };
    // Example: 0x001 | 0x020 gives DataTypeFloat, and 0x082 gives DataTypeInt because 0x002 comes
    // before 0x080.
    for (const auto& entry : kOrder)
        if (m_Type & entry.bit)
            return entry.dataType;
    return DataTypeNone;
}

bool CProperty::IsKeyframeAble() const
{
    // Example: 0x004 is keyframeable, and 0x021 is not because of 0x001.
    return (m_Type & kNotKeyframeableBits) == 0;
}

bool CProperty::IsChannel(unsigned channel) const
{
    // The count is an int, and the > 0 test keeps a negative count from comparing as a huge
    // unsigned value.
    return m_ChannelCount > 0 && channel < static_cast<unsigned>(m_ChannelCount);
}

void CProperty::Set(const char* values)
{
    if (!values)
        return;
    CTokenizer pieces(values, ",");
    CString piece;
    // Stops when the channels or the pieces run out. Example: "1,2,3,4" into 2 channels sets
    // channels 0 and 1, and unused channels keep their values.
    for (unsigned channel = 0; IsChannel(channel) && pieces.Next(piece); ++channel)
        Set(channel, static_cast<const char*>(piece));
}

void CProperty::Set(unsigned channel, const char* text)
{
    if (!IsChannel(channel) || !text)
        return;
    switch (GetDataType())
    {
    case DataTypeInt:
        // Example: atoi gives 2 for "2.9" and 0 for text that is not a number.
        m_IntValues[channel] = atoi(text);
        break;
    case DataTypeFloat:
        m_FloatValues[channel] = static_cast<float>(atof(text));
        break;
    case DataTypeString:
        m_StringValues[channel] = CString(text);
        break;
    default:
        break;
    }
}

void CProperty::Set(unsigned channel, int value)
{
    if (!IsChannel(channel))
        return;
    switch (GetDataType())
    {
    case DataTypeInt:
        m_IntValues[channel] = value;
        break;
    case DataTypeFloat:
        m_FloatValues[channel] = static_cast<float>(value);
        break;
    case DataTypeString:
        m_StringValues[channel].Format("%d", value);
        break;
    default:
        break;
    }
}

void CProperty::Set(unsigned channel, float value)
{
    if (!IsChannel(channel))
        return;
    switch (GetDataType())
    {
    case DataTypeInt:
        // Example: 2.9f stores 2, and not-a-number stores 0.
        m_IntValues[channel] = TruncateToInt(value);
        break;
    case DataTypeFloat:
        m_FloatValues[channel] = value;
        break;
    case DataTypeString:
        // "%f" gives six decimals: 0.5 becomes "0.500000".
        m_StringValues[channel].Format("%f", value);
        break;
    default:
        break;
    }
}

const char* CProperty::AsString(unsigned channel) const
{
    if (!IsChannel(channel))
        return nullptr;
    switch (GetDataType())
    {
    case DataTypeInt:
        snprintf(g_NumberText, sizeof(g_NumberText), "%d", m_IntValues[channel]);
        return g_NumberText;
    case DataTypeFloat:
        snprintf(g_NumberText, sizeof(g_NumberText), "%f", m_FloatValues[channel]);
        return g_NumberText;
    case DataTypeString:
        // String channels return their own storage, which the next Set of that channel replaces.
        return m_StringValues[channel];
    default:
        return nullptr;
    }
}

float CProperty::AsFloat(unsigned channel) const
{
    if (!IsChannel(channel))
        return 0.0f;
    switch (GetDataType())
    {
    case DataTypeInt:
        return static_cast<float>(m_IntValues[channel]);
    case DataTypeFloat:
        return m_FloatValues[channel];
    case DataTypeString:
        return m_StringValues[channel].AsFloat();
    default:
        return 0.0f;
    }
}

int CProperty::AsInt(unsigned channel) const
{
    if (!IsChannel(channel))
        return 0;
    switch (GetDataType())
    {
    case DataTypeInt:
        return m_IntValues[channel];
    case DataTypeFloat:
        return TruncateToInt(m_FloatValues[channel]);
    case DataTypeString:
        return m_StringValues[channel].AsInt();
    default:
        return 0;
    }
}

void CProperty::GetValueAsCommaSeperatedString(CString& out) const
{
    // Uses the count directly, so a non-positive count appends nothing. out is not cleared first.
    // Example: float channels 1, 2.5 give "1.000000,2.500000".
    for (int channel = 0; channel < m_ChannelCount; ++channel)
    {
        if (channel)
            out += ',';
        // Copied at once: the number buffer is shared.
        if (const char* text = AsString(static_cast<unsigned>(channel)))
            out += CString(text);
    }
}

const char* CProperty::GetChannelName(unsigned i) const
{
    return i < m_ChannelNames.size() ? static_cast<const char*>(m_ChannelNames[i]) : nullptr;
}

void CProperty::AddEnum(const char* list)
{
    AddPairs(m_Enums, list);
}

unsigned CProperty::GetEnumCount() const
{
    return static_cast<unsigned>(m_Enums.size());
}

CPropertyEnum* CProperty::GetEnum(unsigned i) const
{
    // i must be below GetEnumCount, because vector indexing does no check.
    return m_Enums[i];
}

void CProperty::AddResourceType(const char* list)
{
    if (!list)
        return;
    CTokenizer names(list, ",");
    CString name;
    // Each piece is appended after those from earlier calls.
    while (names.Next(name))
        m_ResourceTypes.push_back(name);
}

unsigned CProperty::GetResourceTypeCount() const
{
    return static_cast<unsigned>(m_ResourceTypes.size());
}

const char* CProperty::GetResourceType(unsigned i) const
{
    return m_ResourceTypes[i];
}

void CProperty::AddFileType(const char* list)
{
    AddPairs(m_FileTypes, list);
}

unsigned CProperty::GetFileTypeCount() const
{
    return static_cast<unsigned>(m_FileTypes.size());
}

CPropertyFileType* CProperty::GetFileType(unsigned i) const
{
    return m_FileTypes[i];
}

void CProperty::DeepCopy(CProperty* from)
{
    // A null source or a copy onto itself leaves the property unchanged. Copying onto itself would
    // otherwise release its own animation first.
    if (!from || from == this)
        return;
    // Drops the references held for the old channels before the slot vectors are resized.
    ReleaseAnimation();
    m_Name = from->m_Name;
    m_Type = from->m_Type;
    m_ChannelCount = from->m_ChannelCount;
    m_IntValues = from->m_IntValues;
    m_FloatValues = from->m_FloatValues;
    m_StringValues = from->m_StringValues;
    // A negative count becomes 0 so that assign never gets a huge size.
    unsigned channels = m_ChannelCount > 0 ? static_cast<unsigned>(m_ChannelCount) : 0;
    // Fresh null slots mean the copy never shares envelopes or expressions with the source.
    m_Envelopes.assign(channels, nullptr);
    m_Expressions.assign(channels, nullptr);
}
}
}
