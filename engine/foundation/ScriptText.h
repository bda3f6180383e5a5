#ifndef QUENDRAL_SCRIPTTEXT_H
#define QUENDRAL_SCRIPTTEXT_H

#include "CString.h"

namespace Quendral
{
namespace Kernal
{
class CFile;

// Helpers of the engine's XML script writers; internal to the engine library.
namespace ScriptText
{
// The text with & < > ' and " as entities, so it reads back unchanged from an attribute.
CString Escape(const char* text);
// One indented line; false when not all of it went out.
bool WriteLine(CFile* file, const CString& line, unsigned depth);
}
}
}

#endif
