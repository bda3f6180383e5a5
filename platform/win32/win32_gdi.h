#ifndef PLATFORM_WIN32_GDI_H
#define PLATFORM_WIN32_GDI_H

// GDI objects behind HGDIOBJ, HDC, HBITMAP, HBRUSH and HRGN. Handles are the objects'
// addresses, checked against the live set before use.
#include "windef.h"
#include "wingdi.h"

#include <vector>

namespace Win32Gdi
{
struct Object
{
    virtual ~Object() {}
    DWORD type = 0;     // OBJ_ value
    bool stock = false; // never deleted
    bool held = false;  // in use (selected into a DC, or a window's region); DeleteObject refuses
};

// Rows [top, bottom) whose covered columns are the pairs x0 < x1 in xs, sorted and apart.
struct Band
{
    int top;
    int bottom;
    std::vector<int> xs;
};

struct Region : Object
{
    std::vector<Band> bands; // sorted, disjoint, none empty, neighbours never equal and touching
};

HGDIOBJ Register(Object* object);
Object* Lookup(HGDIOBJ handle);
// Unregisters and deletes.
void Destroy(Object* object);

template <class T> T* As(HGDIOBJ handle)
{
    return dynamic_cast<T*>(Lookup(handle));
}
}

#endif
