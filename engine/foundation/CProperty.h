#ifndef QUENDRAL_CPROPERTY_H
#define QUENDRAL_CPROPERTY_H

#include "CString.h"
#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CEnvelope;
class CExpression;
class CFile;
class CPropertyEnum;
class CPropertyFileType;

// A named, typed value of one or more channels, set from and shown as comma-separated
// text. Each channel has a slot for an envelope and an expression (each holding a
// reference). Channel indices outside the channel count are ignored: reads give 0 or
// null, writes do nothing.
class QUENDRAL_API CProperty
{
public:
    // Bits of the type word; the first of the data bits in this order decides the data type.
    enum EPropertyType : unsigned
    {
        PropertyTypeNotKeyframeable = 0x001,
        PropertyTypeInt = 0x002,
        PropertyTypeFloat = 0x004,
        PropertyTypeString = 0x008,
        PropertyTypeFixedInt = 0x010,
        PropertyTypeFloat2 = 0x020,
        PropertyTypeFile = 0x040,
        PropertyTypeEnum = 0x080,
        PropertyTypeFloat3 = 0x100,
        PropertyTypeString2 = 0x200
    };
    // Answers of GetDataType.
    enum EDataType : unsigned
    {
        DataTypeNone = 0,
        DataTypeInt = 2,
        DataTypeFloat = 4,
        DataTypeString = 8
    };

    CProperty();
    CProperty(const char* name, unsigned channels, const char* channelNames, const char* defaultValue,
              unsigned type);
    virtual ~CProperty();

    // For a fresh property; always 0.
    long Create(const char* name, unsigned channels, const char* channelNames, const char* defaultValue,
                unsigned type);

    const char* GetName() const;
    unsigned GetPropertyType() const;
    unsigned GetDataType() const;
    bool IsKeyframeAble() const;

    // Comma-separated pieces into channels 0, 1, ...; empty fields are skipped.
    void Set(const char* values);
    void Set(unsigned channel, const char* text);
    void Set(unsigned channel, int value);
    void Set(unsigned channel, float value);

    // Numbers are formatted into one process-wide buffer that the next call overwrites.
    const char* AsString(unsigned channel) const;
    float AsFloat(unsigned channel) const;
    int AsInt(unsigned channel) const;
    // Appends every channel's text to out, separated by commas.
    void GetValueAsCommaSeperatedString(CString& out) const;

    // Null when i is not below the number of names.
    const char* GetChannelName(unsigned i) const;

    // "name:value" items separated by commas.
    void AddEnum(const char* list);
    unsigned GetEnumCount() const;
    CPropertyEnum* GetEnum(unsigned i) const;
    void AddResourceType(const char* list);
    unsigned GetResourceTypeCount() const;
    const char* GetResourceType(unsigned i) const;
    // "description:pattern" items separated by commas.
    void AddFileType(const char* list);
    unsigned GetFileTypeCount() const;
    CPropertyFileType* GetFileType(unsigned i) const;

    // Name, type and values only: no envelopes, expressions, names or lists.
    void DeepCopy(CProperty* from);

    // Animation of int and float channels, recomputed by Eval once per frame: the envelope
    // gives the value, then the expression (over TIME, DELTA, CHANNELVALUE, PI, TWOPI,
    // HALFPI and RND) replaces it. The property holds a reference on each.
    CEnvelope* GetChannelEnvelope(unsigned channel) const;
    void SetChannelEnvelope(unsigned channel, CEnvelope* envelope);
    CExpression* GetChannelExpression(unsigned channel) const;
    // A text that does not compile still leaves an expression, which gives 0; null clears.
    void SetChannelExpression(unsigned channel, const char* text);
    void Eval(float time, float delta);
    // Writes the property as script XML lines, texts escaped; 1 when a line is not written.
    long Save(CFile* file, unsigned depth);

private:
    CProperty(const CProperty&);
    CProperty& operator=(const CProperty&);

    bool IsChannel(unsigned channel) const;
    void ReleaseAnimation();

    CString m_Name;
    unsigned m_Type;
    int m_ChannelCount;
    // Only the array of the data type is sized to the channel count.
    std::vector<int> m_IntValues;
    std::vector<float> m_FloatValues;
    std::vector<CString> m_StringValues;
    // One slot per channel, null when none.
    std::vector<CEnvelope*> m_Envelopes;
    std::vector<CExpression*> m_Expressions;
    std::vector<CString> m_ChannelNames;
    std::vector<CPropertyEnum*> m_Enums;
    std::vector<CString> m_ResourceTypes;
    std::vector<CPropertyFileType*> m_FileTypes;
};
}
}

#endif
