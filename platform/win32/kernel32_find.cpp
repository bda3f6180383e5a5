// kernel32 directory search and the current directory.
#include "winbase.h"
#include "win32_handle.h"
#include "linux_path.h"
#include "crt.h"

#include <algorithm>
#include <ctype.h>
#include <dirent.h>
#include <limits.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Matching names are gathered and sorted once by FindFirstFileA; next indexes the next name to
// report, and directory is the resolved path each name is stat'ed under.
struct FindObject : Win32Handle::Object
{
    std::string directory;
    std::vector<std::string> names;
    size_t next = 0;
};

// '*' any run, '?' any one character, ignoring case.
bool Match(const char* pattern, const char* name)
{
    // An empty pattern matches only an empty name.
    if (!*pattern)
        return !*name;
    if (*pattern == '*')
    {
        // '*' tries every remaining suffix of the name, the empty one included, so "*.BMP" matches
        // "skin.bmp".
        for (const char* p = name;; ++p)
        {
            if (Match(pattern + 1, p))
                return true;
            if (!*p)
                return false;
        }
    }
    if (!*name)
        return false;
    if (*pattern != '?' && tolower(static_cast<unsigned char>(*pattern)) != tolower(static_cast<unsigned char>(*name)))
        return false;
    return Match(pattern + 1, name + 1);
}

// Seconds since 1970 as 100 ns units since 1601.
FILETIME FileTimeOf(const struct timespec& t)
{
    // Example: the epoch itself, t = 0, gives 116444736000000000.
    unsigned long long v = (static_cast<unsigned long long>(t.tv_sec) + 11644473600ULL) * 10000000ULL +
                           static_cast<unsigned long long>(t.tv_nsec) / 100;
    FILETIME f = {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
    return f;
}

bool Fill(const FindObject* find, const std::string& name, LPWIN32_FIND_DATAA data)
{
    memset(data, 0, sizeof(*data));
    struct stat st;
    std::string path = find->directory + "/" + name;
    // An entry removed since the listing fails here and is skipped by NextEntry.
    if (stat(path.c_str(), &st) != 0)
        return false;
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // A non-directory the process cannot write is reported READONLY instead of NORMAL.
    if (access(path.c_str(), W_OK) != 0 && !S_ISDIR(st.st_mode))
        data->dwFileAttributes = (data->dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
    data->ftCreationTime = FileTimeOf(st.st_ctim);
    data->ftLastAccessTime = FileTimeOf(st.st_atim);
    data->ftLastWriteTime = FileTimeOf(st.st_mtim);
    unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    // The name is cut to fit, and the memset above leaves its terminator.
    size_t n = std::min(name.size(), sizeof(data->cFileName) - 1);
    memcpy(data->cFileName, name.data(), n);
    return true;
}

bool NextEntry(FindObject* find, LPWIN32_FIND_DATAA data)
{
    while (find->next < find->names.size())
    {
        if (Fill(find, find->names[find->next++], data))
            return true;
    }
    return false;
}
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData || !*lpFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string search = lpFileName;
    std::replace(search.begin(), search.end(), '\\', '/');
    size_t slash = search.rfind('/');
    // Splits at the last slash: "skins\*.bmp" searches "skins" for "*.bmp", "/x" searches "/", and
    // a bare pattern searches the current directory. "." and ".." match "*" like any name.
    std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : search.substr(0, slash));
    std::string pattern = slash == std::string::npos ? search : search.substr(slash + 1);
    FindObject* find = new FindObject;
    find->directory = Win32Path::Resolve(directory.c_str());
    if (DIR* dir = opendir(find->directory.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            if (Match(pattern.c_str(), entry->d_name))
                find->names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    else
    {
        delete find;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir's order is arbitrary; sorted names make "first found" repeatable.
    std::sort(find->names.begin(), find->names.end(),
              [](const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) < 0; });
    // An empty result registers no handle and reports ERROR_FILE_NOT_FOUND.
    if (!NextEntry(find, lpFindFileData))
    {
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return Win32Handle::Register(find);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    FindObject* find = Win32Handle::As<FindObject>(hFindFile);
    if (!find || !lpFindFileData)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!NextEntry(find, lpFindFileData))
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile)
{
    // The type is checked before unregistering, so a file handle passed here is neither closed nor
    // deleted.
    if (!Win32Handle::As<FindObject>(hFindFile))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete Win32Handle::Unregister(hFindFile);
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof(buffer)))
        return 0;
    DWORD length = static_cast<DWORD>(strlen(buffer));
    // Too small a buffer gets nothing and the size it needs, the NUL included.
    if (!lpBuffer || nBufferLength <= length)
        return length + 1;
    memcpy(lpBuffer, buffer, length + 1);
    return length;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName || !*lpPathName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The name goes through the same path resolution as file names; any chdir failure reports
    // ERROR_PATH_NOT_FOUND.
    std::string path = Win32Path::Resolve(lpPathName);
    if (chdir(path.c_str()) != 0)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
