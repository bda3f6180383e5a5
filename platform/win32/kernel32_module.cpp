// kernel32 modules on dlopen. Handles are dlopen handles; the program's own is dlopen(NULL).
#include "winbase.h"
#include "linux_path.h"

#include <algorithm>
#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProgramPath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ProgramDirectory()
{
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Where a module name leads: as given when it has a directory, else beside the program, then
// in the current directory; a name found in neither goes to the system's search.
std::string Locate(const char* name)
{
    std::string resolved = Win32Path::Resolve(name);
    if (resolved.find('/') != std::string::npos)
        return resolved;
    std::string beside = Win32Path::Resolve((ProgramDirectory() + "/" + resolved).c_str());
    if (IsFile(beside))
        return beside;
    std::string here = Win32Path::Resolve(("./" + resolved).c_str());
    if (IsFile(here))
        return here;
    return resolved;
}
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (!lpModuleName)
    {
        static void* self = dlopen(nullptr, RTLD_LAZY);
        return static_cast<HMODULE>(self);
    }
    // A loaded module's handle, without taking a reference.
    void* handle = dlopen(Locate(lpModuleName).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);
    return static_cast<HMODULE>(handle);
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName || !*lpLibFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* handle = dlopen(Locate(lpLibFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    // Exports are looked up by name only; ordinals do not exist here.
    if (!hModule || !lpProcName || (reinterpret_cast<uintptr_t>(lpProcName) >> 16) == 0)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(hModule, lpProcName);
    if (!symbol)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    if (!hLibModule || hLibModule == GetModuleHandleA(nullptr))
        return hLibModule != nullptr;
    return dlclose(hLibModule) == 0;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string path = hModule && hModule != GetModuleHandleA(nullptr) ? std::string() : ProgramPath();
    if (path.empty())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A buffer too small keeps the start of the path, terminated, as Win32 does.
    DWORD copied = static_cast<DWORD>(std::min<size_t>(path.size(), nSize - 1));
    memcpy(lpFilename, path.data(), copied);
    lpFilename[copied] = 0;
    if (copied < path.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    return copied;
}
