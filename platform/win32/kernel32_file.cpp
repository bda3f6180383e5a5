// kernel32 files on POSIX descriptors, and the handle table shared by all kernel objects.
#include "winbase.h"
#include "win32_handle.h"
#include "linux_path.h"

#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Owns its descriptor; deleting the object, as CloseHandle does, closes it.
struct FileObject : Win32Handle::Object
{
    int fd = -1;
    ~FileObject() override
    {
        if (fd >= 0)
            close(fd);
    }
};

// Process-wide table of live handles; any thread may touch it under its mutex. It lives until
// the process ends: a handle that an object in static storage closes from its destructor is
// looked up after every exit-time destructor that may have run before.
std::mutex g_HandleLock;
std::set<Win32Handle::Object*>& Handles()
{
    static std::set<Win32Handle::Object*>* handles = new std::set<Win32Handle::Object*>;
    return *handles;
}

// Per thread, so one thread's failure never overwrites another's error code.
thread_local DWORD g_LastError = 0;

// Any errno not listed becomes ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int e)
{
    switch (e)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENXIO:
    case ENODEV:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

FileObject* FileFromHandle(HANDLE h)
{
    FileObject* file = Win32Handle::As<FileObject>(h);
    // Every entry point taking a file handle reports a non-file handle this way.
    if (!file)
        g_LastError = ERROR_INVALID_HANDLE;
    return file;
}
}

namespace Win32Handle
{
HANDLE Register(Object* object)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    Handles().insert(object);
    // The handle value is the object's address itself.
    return static_cast<HANDLE>(object);
}

Object* Lookup(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    Object* object = static_cast<Object*>(handle);
    // Only addresses in the set resolve, so a closed handle or an arbitrary pointer yields null.
    return Handles().count(object) ? object : nullptr;
}

Object* Unregister(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(g_HandleLock);
    Object* object = static_cast<Object*>(handle);
    // Erasing succeeds once per registration, so a second close of the same handle gets null; the
    // caller deletes the object.
    return Handles().erase(object) ? object : nullptr;
}
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    if (!lpFileName || !*lpFileName)
    {
        g_LastError = ERROR_PATH_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    bool read = (dwDesiredAccess & GENERIC_READ) != 0;
    bool write = (dwDesiredAccess & GENERIC_WRITE) != 0;
    // Neither flag opens read-only; GENERIC_WRITE alone opens write-only.
    flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (dwCreationDisposition)
    {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        g_LastError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    // Only a regular file is opened: a directory is no file, and a FIFO, device or socket would
    // block the open or the reads, or never end. The path is checked before it is opened, so
    // that no device sees an open, and the descriptor after, without waiting in between.
    // An entry the name gives as written that is no link is what the check would see.
    struct stat st;
    bool written = false;
    std::string path = Win32Path::Resolve(lpFileName, &st, &written);
    bool seen = written && !S_ISLNK(st.st_mode);
    // A path that does not exist yet fails the stat and goes on to open, so the create
    // dispositions can make it.
    if ((seen || stat(path.c_str(), &st) == 0) && !S_ISREG(st.st_mode))
    {
        g_LastError = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED;
        return INVALID_HANDLE_VALUE;
    }
    // O_NONBLOCK keeps the open from waiting; mode 0644 applies only when the file is created.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
    {
        g_LastError = ErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    // The descriptor is checked again, since the path may have been replaced between the check and
    // the open.
    bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode))
    {
        g_LastError = known && S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED;
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    // Reads of a regular file wait as they always do. The open set no other status flag.
    fcntl(fd, F_SETFL, 0);
    FileObject* file = new FileObject;
    file->fd = fd;
    g_LastError = ERROR_SUCCESS;
    return Win32Handle::Register(file);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    FileObject* file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (nNumberOfBytesToRead && !lpBuffer)
    {
        g_LastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    // One call reads everything available, as whole-file loads expect.
    DWORD total = 0;
    // Loops until the request is filled or end of file; a signal interruption retries. Asking 100
    // bytes of a 30-byte file reads 30, then 0, and returns TRUE with 30.
    while (total < nNumberOfBytesToRead)
    {
        ssize_t n = read(file->fd, static_cast<char*>(lpBuffer) + total, nNumberOfBytesToRead - total);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            g_LastError = ErrorFromErrno(errno);
            // On error the bytes already read are still reported.
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = total;
            return FALSE;
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = total;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    FileObject* file = FileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (nNumberOfBytesToWrite && !lpBuffer)
    {
        g_LastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    DWORD total = 0;
    // Short writes continue from where they stopped until everything is written or an error
    // occurs.
    while (total < nNumberOfBytesToWrite)
    {
        ssize_t n = write(file->fd, static_cast<const char*>(lpBuffer) + total, nNumberOfBytesToWrite - total);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            g_LastError = ErrorFromErrno(errno);
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = total;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    FileObject* file = FileFromHandle(hFile);
    struct stat st;
    if (!file || fstat(file->fd, &st) != 0)
    {
        if (lpFileSizeHigh)
            *lpFileSizeHigh = 0;
        return INVALID_FILE_SIZE;
    }
    // Example: 5 GiB is 0x140000000, returned as high 1 and low 0x40000000; without lpFileSizeHigh
    // only the low part is seen.
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    FileObject* file = FileFromHandle(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int whence;
    switch (dwMoveMethod)
    {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        g_LastError = ERROR_INVALID_PARAMETER;
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the distance is the sign-extended 32-bit value; with one, high and low
    // form a 64-bit offset, so high 1 and low 0 mean 0x100000000.
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh)
        distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                        static_cast<uint32_t>(lDistanceToMove));
    off_t pos = lseek(file->fd, static_cast<off_t>(distance), whence);
    if (pos < 0)
    {
        g_LastError = ERROR_INVALID_PARAMETER;
        return INVALID_SET_FILE_POINTER;
    }
    // The new position's high half goes back through the same pointer.
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    g_LastError = ERROR_SUCCESS;
    return static_cast<DWORD>(pos);
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    Win32Handle::Object* object = Win32Handle::Unregister(hObject);
    if (!object)
    {
        g_LastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    // Any registered kind of object is deleted here, and its destructor releases what it holds.
    delete object;
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName)
{
    // A null name fails without setting the last error.
    if (!lpFileName)
        return FALSE;
    if (unlink(Win32Path::Resolve(lpFileName).c_str()) != 0)
    {
        g_LastError = ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    struct stat st;
    if (!lpFileName || stat(Win32Path::Resolve(lpFileName).c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    // Only directory or normal is reported; stat follows symbolic links.
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD WINAPI GetLastError(void)
{
    return g_LastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    g_LastError = dwErrCode;
}
