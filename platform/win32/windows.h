#ifndef WINDOWS_H
#define WINDOWS_H

// Umbrella header of the Win32 layer.
#include "windef.h"
#include "winbase.h"
#include "crt.h"
#if __has_include("winuser.h")
#include "winuser.h"
#endif
#if __has_include("wingdi.h")
#include "wingdi.h"
#endif

#endif
