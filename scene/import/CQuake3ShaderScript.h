#ifndef SYLVARIN_CQUAKE3SHADERSCRIPT_H
#define SYLVARIN_CQUAKE3SHADERSCRIPT_H

#include "CString.h"
#include "SylvarinExport.h"

#include <d3d8.h>

// Line helpers of the shader-script reader.
namespace Quendral
{
namespace Sylvarin
{
SYLVARIN_API bool ShaderLineOpensBlock(const char* line);
SYLVARIN_API bool ShaderLineClosesBlock(const char* line);
// Token n of the line (0 is the keyword), split at runs of spaces and tabs; empty when there
// are fewer.
SYLVARIN_API void GetShaderToken(const char* line, int n, Kernal::CString& token);
// The position of the line's keyword in the space-separated list, ignoring case; -1 when it
// is absent or the line holds only spaces and tabs.
SYLVARIN_API int FindShaderKeyword(const char* line, const char* list);
// The blend factor of a GL factor name, ignoring case; D3DBLEND_ONE for other names.
SYLVARIN_API D3DBLEND GetBlendFactor(const Kernal::CString& name);
}
}

#endif
