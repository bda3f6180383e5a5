#ifndef PLATFORM_EXPORT_H
#define PLATFORM_EXPORT_H

// Symbols of the platform layers are visible from the shared library that holds them.
#define PLATFORM_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define PLATFORM_EXTERN_C extern "C"
#else
#define PLATFORM_EXTERN_C
#endif

#define WINBASEAPI PLATFORM_EXTERN_C PLATFORM_API

#endif
