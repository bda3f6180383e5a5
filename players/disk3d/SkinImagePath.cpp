/*
 * Splits the path into drive, folder, name and extension and joins them again with "_alpha" before
 * the extension; a null path counts as empty.
 */
#include "SkinImagePath.h"

#include <windows.h>

using Quendral::Kernal::CString;

CString AlphaFileName(const char* path)
{
    char drive[_MAX_DRIVE] = {};
    char dir[_MAX_DIR] = {};
    char name[_MAX_FNAME] = {};
    char ext[_MAX_EXT] = {};
    _splitpath(path ? path : "", drive, dir, name, ext);
    CString result(drive);
    result += CString(dir);
    result += CString(name);
    result += CString("_alpha");
    result += CString(ext);
    return result;
}
