/*
 * Holds one enum entry's name and value text and gives the value back as text, float or int
 * through CString's conversions.
 */
#include "CPropertyEnum.h"

namespace Quendral
{
namespace Kernal
{
CPropertyEnum::CPropertyEnum(const char* name, const char* value) : m_Name(name), m_Value(value)
{
}

CPropertyEnum::~CPropertyEnum()
{
}

const char* CPropertyEnum::GetName() const
{
    return m_Name;
}

const char* CPropertyEnum::AsString() const
{
    return m_Value;
}

float CPropertyEnum::AsFloat() const
{
    return m_Value.AsFloat();
}

int CPropertyEnum::AsInt() const
{
    return m_Value.AsInt();
}
}
}
