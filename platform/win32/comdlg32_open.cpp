// comdlg32's open-file dialog: the desktop's file chooser (zenity, else kdialog) runs as a child
// process with an argument vector, never through a shell. While it is open the owner takes no
// input but every window keeps painting.
#include "commdlg.h"
#include "win32_dialog.h"
#include "win32_user.h"
#include "linux_path.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that the chooser runs with this process's environment.
extern char** environ;

namespace
{
// Process-wide: the test hook and the last error, used by the thread showing dialogs.
Win32OpenFileHook g_Hook = nullptr;
// Reset to 0 at the start of each GetOpenFileNameA call and returned by CommDlgExtendedError. A
// cancelled chooser, a failed spawn or a file rejected by OFN_FILEMUSTEXIST all leave it at 0.
DWORD g_Error = 0;

// Searches the PATH entries in order and returns the first "dir/name" that is executable, or an
// empty string when none is. Without PATH it searches "/usr/bin:/bin". Empty entries are skipped
// rather than taken as the current directory.
std::string FindProgram(const char* name)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The loop runs while start <= size so that the last entry, which has no trailing ':', is
    // still checked. After that entry, start is size + 1 and the loop ends.
    while (start <= dirs.size())
    {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty())
        {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

struct Filter
{
    std::string name;
    std::vector<std::string> patterns;
};

// "Name\0*.a;*.b\0...\0\0"
std::vector<Filter> ParseFilters(const char* list)
{
    std::vector<Filter> filters;
    if (!list)
        return filters;
    const char* p = list;
    // Each pass reads a NUL-terminated name and then its NUL-terminated pattern string. For
    // example, "Images\0*.bmp; *.png\0\0" gives one filter "Images" with the patterns "*.bmp" and
    // "*.png".
    while (*p)
    {
        Filter f;
        f.name = p;
        p += f.name.size() + 1;
        std::string patterns = p;
        p += patterns.size() + 1;
        size_t start = 0;
        // Patterns are split at ';'. Leading spaces are stripped, and pieces left empty are
        // dropped.
        while (start <= patterns.size())
        {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            std::string one = patterns.substr(start, end - start);
            while (!one.empty() && one[0] == ' ')
                one.erase(0, 1);
            if (!one.empty())
                f.patterns.push_back(one);
            start = end + 1;
        }
        filters.push_back(f);
        // An empty pattern string may be the list's closing NUL. In that case p already points
        // past the end, so parsing stops instead of reading on. The filter is kept with no
        // patterns.
        if (patterns.empty())
            break;
    }
    return filters;
}

// The chooser matches patterns with case; Windows does not, so letters match either case.
std::string Caseless(const std::string& pattern)
{
    // Each ASCII letter becomes a bracket pair of its lower and upper case, and other characters
    // pass through unchanged. For example, "*.Bmp" becomes "*.[bB][mM][pP]".
    std::string out;
    for (char c : pattern)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        {
            out += '[';
            out += static_cast<char>(c | 0x20);
            out += static_cast<char>(c & ~0x20);
            out += ']';
        }
        else
            out += c;
    }
    return out;
}

// Prefers lpstrFile when it names an existing path. lpstrInitialDir is used only when it is an
// existing directory. A directory gets a trailing '/'. Returns an empty string when neither
// applies.
std::string StartPath(const OPENFILENAMEA* ofn)
{
    struct stat st;
    if (ofn->lpstrFile && ofn->lpstrFile[0])
    {
        std::string file = Win32Path::Resolve(ofn->lpstrFile);
        if (stat(file.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) ? file + "/" : file;
    }
    if (ofn->lpstrInitialDir && ofn->lpstrInitialDir[0])
    {
        std::string dir = Win32Path::Resolve(ofn->lpstrInitialDir);
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return dir + "/";
    }
    return std::string();
}

std::vector<std::string> ChooserArguments(const std::string& program, const OPENFILENAMEA* ofn)
{
    std::vector<Filter> filters = ParseFilters(ofn->lpstrFilter);
    // nFilterIndex counts from 1, and 0 is treated as the first filter. The selected filter is
    // moved to the front, so filters A, B, C with index 3 are passed as C, A, B.
    size_t chosen = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;
    if (chosen < filters.size() && chosen > 0)
    {
        Filter f = filters[chosen];
        filters.erase(filters.begin() + static_cast<long>(chosen));
        filters.insert(filters.begin(), f);
    }
    std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : "Open";
    std::string start = StartPath(ofn);
    std::vector<std::string> args;
    // kdialog is recognised by the program name ending in "kdialog". It takes the start path as a
    // positional argument ("." when there is none), then one newline-separated string of
    // "patterns|name" lines, such as "*.bmp *.png|Images".
    if (program.size() >= 7 && program.compare(program.size() - 7, 7, "kdialog") == 0)
    {
        args = {program, "--title", title, "--getopenfilename", start.empty() ? "." : start};
        std::string list;
        for (const Filter& f : filters)
        {
            std::string line;
            for (const std::string& p : f.patterns)
                line += (line.empty() ? "" : " ") + p;
            if (!list.empty())
                list += "\n";
            list += line + "|" + f.name;
        }
        if (!list.empty())
            args.push_back(list);
        return args;
    }
    // zenity's filter argument is "name |patterns". Any '|' in the name becomes '/', because '|'
    // separates the name from its patterns.
    args = {program, "--file-selection", "--title=" + title};
    if (!start.empty())
        args.push_back("--filename=" + start);
    for (const Filter& f : filters)
    {
        std::string name = f.name;
        for (char& c : name)
        {
            if (c == '|')
                c = '/';
        }
        std::string patterns;
        for (const std::string& p : f.patterns)
            patterns += " " + Caseless(p);
        args.push_back("--file-filter=" + name + " |" + patterns);
    }
    return args;
}

// Runs the chooser; true with its first output line when it ended with status 0.
bool RunChooser(const std::vector<std::string>& args, std::string* answer)
{
    int fds[2];
    // The child's stdin is /dev/null, and its stdout is the pipe's write end via dup2.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The chooser's own warnings are not the program's output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copy of the write end. Otherwise read never returns 0 after the
    // chooser exits, and the loop below never ends.
    close(fds[1]);
    if (spawned != 0)
    {
        close(fds[0]);
        return false;
    }
    std::string output;
    for (;;)
    {
        struct pollfd p = {fds[0], POLLIN, 0};
        // The 20 ms timeout lets every turn pump window events and run pending paints while the
        // chooser is open. The loop ends on end of file or on any read error other than EINTR.
        int ready = poll(&p, 1, 20);
        if (ready > 0)
        {
            char buffer[4096];
            ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n > 0)
                output.append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                break;
        }
        Win32User::PumpEvents();
        Win32User::PaintPending();
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child, retrying when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A non-zero exit, as on cancel, gives false. Only the first output line is used, and an empty
    // one also gives false.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    size_t end = output.find('\n');
    *answer = output.substr(0, end);
    return !answer->empty();
}

BOOL Fill(OPENFILENAMEA* ofn, const std::string& path)
{
    // The path needs size + 1 bytes for its NUL. When the buffer is smaller, the needed count goes
    // into the first two bytes, capped at 0xFFFF. For example, a 300-character path and nMaxFile
    // 260 store 301.
    if (path.size() + 1 > ofn->nMaxFile)
    {
        // The size needed goes into the buffer's first two bytes.
        if (ofn->nMaxFile >= 2)
        {
            WORD needed = static_cast<WORD>(path.size() + 1 > 0xFFFF ? 0xFFFF : path.size() + 1);
            memcpy(ofn->lpstrFile, &needed, sizeof(needed));
        }
        g_Error = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // nFileExtension points past the last dot only when that dot is inside the file name;
    // otherwise it is 0. For "/tmp/x.txt" the offsets are 5 and 7. For "/home/a.b/file" the dot at
    // 7 lies before the name start of 10, so the value is 0.
    size_t dot = path.rfind('.');
    ofn->nFileOffset = static_cast<WORD>(nameStart);
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameStart ? dot + 1 : 0);
    // The file name is cut to nMaxFileTitle - 1 bytes and always NUL-terminated.
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
    {
        std::string name = path.substr(nameStart);
        size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
        memcpy(ofn->lpstrFileTitle, name.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}
}

// Returns the hook being replaced so that the caller can put it back.
Win32OpenFileHook Win32Dialog_SetOpenFileHook(Win32OpenFileHook hook)
{
    Win32OpenFileHook previous = g_Hook;
    g_Hook = hook;
    return previous;
}

DWORD WINAPI CommDlgExtendedError(void)
{
    return g_Error;
}

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn)
{
    g_Error = 0;
    // Accepts a structure size of exactly 76, or any size at least OPENFILENAME_SIZE_VERSION_400A.
    if (!lpofn || (lpofn->lStructSize != 76 && lpofn->lStructSize < OPENFILENAME_SIZE_VERSION_400A))
    {
        g_Error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!lpofn->lpstrFile || lpofn->nMaxFile == 0)
    {
        g_Error = CDERR_INITIALIZATION;
        return FALSE;
    }
    // Once the structure checks pass, a hook replaces the chooser entirely, and its result is
    // returned as is.
    if (g_Hook)
        return g_Hook(lpofn);
    // zenity is preferred, and kdialog is used only when zenity is not found on PATH.
    std::string program = FindProgram("zenity");
    if (program.empty())
        program = FindProgram("kdialog");
    if (program.empty())
    {
        g_Error = CDERR_DIALOGFAILURE;
        return FALSE;
    }
    // The owner takes no input while the chooser runs. It is looked up again afterwards instead of
    // reusing this pointer, because RunChooser pumps window events in between.
    Win32User::Window* owner = Win32User::Find(lpofn->hwndOwner);
    if (owner)
        owner->enabled = false;
    std::string answer;
    bool chosen = RunChooser(ChooserArguments(program, lpofn), &answer);
    if ((owner = Win32User::Find(lpofn->hwndOwner)))
        owner->enabled = true;
    if (!chosen)
        return FALSE;
    struct stat st;
    // With OFN_FILEMUSTEXIST, an answer that is missing or is a directory gives FALSE.
    bool exists = stat(answer.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if ((lpofn->Flags & OFN_FILEMUSTEXIST) && !exists)
        return FALSE;
    return Fill(lpofn, answer);
}
