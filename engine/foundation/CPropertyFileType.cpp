/*
 * Holds one file-type entry's description and pattern, which GetName and AsString return as they
 * are.
 */
#include "CPropertyFileType.h"

namespace Quendral
{
namespace Kernal
{
CPropertyFileType::CPropertyFileType(const char* description, const char* pattern)
    : m_Description(description), m_Pattern(pattern)
{
}

CPropertyFileType::~CPropertyFileType()
{
}

const char* CPropertyFileType::GetName() const
{
    return m_Description;
}

const char* CPropertyFileType::AsString() const
{
    return m_Pattern;
}
}
}
