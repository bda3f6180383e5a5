#ifndef D3D8_COUNTERS_H
#define D3D8_COUNTERS_H

// GL calls the Direct3D layer has made since the process started, for benchmarks. Only a build of
// the layer with D3D8GL_COUNT_GL_CALLS (the benchmark build) counts them; other builds report none.
#include <platform_export.h>

// Whether this build of the layer counts its GL calls.
PLATFORM_EXTERN_C PLATFORM_API int D3D8GL_CountsGLCalls();
// Calls of the GL entry point of that name ("glDrawArrays"), or of all of them when name is null.
PLATFORM_EXTERN_C PLATFORM_API unsigned long long D3D8GL_GLCalls(const char* name);
// Name of the counted entry point number i, null from the last on; for listing the calls.
PLATFORM_EXTERN_C PLATFORM_API const char* D3D8GL_GLEntryName(int i);

#endif
