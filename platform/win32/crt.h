#ifndef PLATFORM_CRT_H
#define PLATFORM_CRT_H

// The Windows run-time helpers the system uses: case-insensitive compares, _splitpath and
// the 15-bit rand generator (state * 214013 + 2531011, value bits 16..30).
#include <stdlib.h>
#include <string.h>
#include <stdio.h>
#ifdef __cplusplus
#include <cstdlib>
#endif
#include "platform_export.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

WINBASEAPI int _stricmp(const char* a, const char* b);
WINBASEAPI int _strnicmp(const char* a, const char* b, size_t count);
WINBASEAPI void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

WINBASEAPI int win32_rand(void);
WINBASEAPI void win32_srand(unsigned int seed);

#undef RAND_MAX
#define RAND_MAX 0x7FFF
#define rand win32_rand
#define srand win32_srand
#ifdef __cplusplus
// Headers that name std::rand after this point reach the same generator.
namespace std
{
using ::win32_rand;
using ::win32_srand;
}
#endif

#endif
