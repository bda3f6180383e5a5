#ifndef INTRO_CLITEPROPERTY_H
#define INTRO_CLITEPROPERTY_H

#include <vector>
#include "CString.h"

// A reduced property: named, typed channels set from comma-separated text. No envelopes,
// expressions, enumerations or saving.
class CLiteProperty
{
public:
    CLiteProperty();
    virtual ~CLiteProperty();

    long Create(const char* name, unsigned channels, const char* channelNames, const char* defaultText,
                unsigned flags);
    // Token i of the comma-separated text goes to channel i; runs of commas are one separator.
    void Set(const char* text);
    // Ints as "%d" and floats as "%f" into one process-wide buffer that the next call overwrites;
    // a text channel returns its own characters; null for other types or channels.
    const char* AsString(unsigned channel) const;
    int AsInt(unsigned channel) const;
    // 2 int, 4 float, 8 text, 0 none: the first flag found in the engine's order.
    unsigned GetDataType() const;

    const Quendral::Kernal::CString& GetName() const { return m_Name; }
    unsigned GetChannelCount() const { return m_ChannelCount; }
    unsigned GetFlags() const { return m_Flags; }
    const char* GetChannelName(unsigned channel) const;

private:
    CLiteProperty(const CLiteProperty&) = delete;
    CLiteProperty& operator=(const CLiteProperty&) = delete;
    void FreeValues();

    Quendral::Kernal::CString m_Name;
    unsigned m_ChannelCount;
    unsigned m_Flags;
    void* m_Values;
    std::vector<Quendral::Kernal::CString> m_ChannelNames;
};

// Owns its properties outright.
class CLitePropertyContainer
{
public:
    CLitePropertyContainer();
    virtual ~CLitePropertyContainer();

    // The first property with this name, compared without regard to case; null when none.
    CLiteProperty* Property(const char* name);
    void AddProperty(const char* name, unsigned channels, const char* channelNames, const char* defaultText,
                     unsigned flags);

private:
    CLitePropertyContainer(const CLitePropertyContainer&) = delete;
    CLitePropertyContainer& operator=(const CLitePropertyContainer&) = delete;

    std::vector<CLiteProperty*> m_Properties;
};

#endif
