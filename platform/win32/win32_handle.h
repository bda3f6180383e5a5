#ifndef PLATFORM_WIN32_HANDLE_H
#define PLATFORM_WIN32_HANDLE_H

// Kernel objects behind a HANDLE. Every layer that hands out handles derives from
// Win32Object and registers it, so CloseHandle can tell live handles from stale ones.
#include "windef.h"

namespace Win32Handle
{
struct Object
{
    virtual ~Object() {}
};

PLATFORM_API HANDLE Register(Object* object);
// The live object behind a handle, or null.
PLATFORM_API Object* Lookup(HANDLE handle);
// Unregisters and returns the object; the caller deletes it.
PLATFORM_API Object* Unregister(HANDLE handle);

template <class T> T* As(HANDLE handle)
{
    return dynamic_cast<T*>(Lookup(handle));
}
}

#endif
