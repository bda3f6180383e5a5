/*
 * Maps a Windows-style name onto a Linux path. Separators are converted and the name is tried as
 * written. Failing that, each component is replaced by a case-insensitive match found by listing
 * its directory, and Open passes the result to fopen.
 */
#include "linux_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace
{
// Uses lstat, so a dangling link still counts as existing; found receives the entry when it is
// given.
bool PathExists(const std::string& path, struct stat* found = nullptr)
{
    struct stat st;
    return lstat(path.c_str(), found != nullptr ? found : &st) == 0;
}

// The entry of dir whose name equals name ignoring case; empty when there is none.
std::string FindEntry(const std::string& dir, const std::string& name)
{
    // An empty dir, as for the first component of a relative name, lists the current directory.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return std::string();
    std::string found;
    while (struct dirent* e = readdir(d))
    {
        if (strcasecmp(e->d_name, name.c_str()) == 0)
        {
            found = e->d_name;
            // An exact match stops the search; otherwise the last case-insensitive match in
            // readdir order is kept.
            if (found == name)
                break;
        }
    }
    closedir(d);
    return found;
}
}

namespace Win32Path
{
std::string Resolve(const char* name)
{
    struct stat found;
    bool written = false;
    return Resolve(name, &found, &written);
}

std::string Resolve(const char* name, struct stat* found, bool* written)
{
    *written = false;
    if (!name)
        return std::string();
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty())
        return path;
    if (PathExists(path, found))
    {
        *written = true;
        return path;
    }

    std::string result;
    size_t pos = 0;
    if (path[0] == '/')
    {
        result = "/";
        pos = 1;
    }
    while (pos <= path.size())
    {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(pos, end - pos);
        // Empty components from doubled or trailing separators add nothing, so "a//b" becomes
        // "a/b".
        if (!part.empty())
        {
            std::string candidate = result + part;
            // "." and ".." are kept as written. A component under a directory that does not exist
            // gets no listing and also stays as written.
            if (part != "." && part != ".." && !PathExists(candidate))
            {
                std::string match = FindEntry(result, part);
                if (!match.empty())
                    candidate = result + match;
            }
            result = candidate;
            if (end < path.size())
                result += '/';
        }
        pos = end + 1;
    }
    return result;
}

FILE* Open(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    return fopen(Resolve(name).c_str(), mode);
}
}
