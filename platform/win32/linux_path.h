#ifndef PLATFORM_LINUX_PATH_H
#define PLATFORM_LINUX_PATH_H

// Names from config and scene files were written for a case-insensitive file system with
// '\' separators. These map such a name onto the Linux file that matches it.
#include <stdio.h>
#include <sys/stat.h>
#include <string>
#include "platform_export.h"

namespace Win32Path
{
// '\' becomes '/'. When the name does not exist as written, each component is matched
// ignoring case against its directory. A component with no match is kept as written, so a
// name for a new file resolves its directories and keeps its own spelling.
PLATFORM_API std::string Resolve(const char* name);
// The same; where the name exists as written, its entry (not followed when it is a link) goes to
// found and written is set, else written is cleared.
PLATFORM_API std::string Resolve(const char* name, struct stat* found, bool* written);

// fopen through Resolve.
PLATFORM_API FILE* Open(const char* name, const char* mode);
}

#endif
