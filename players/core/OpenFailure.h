#ifndef PLAYERS_OPENFAILURE_H
#define PLAYERS_OPENFAILURE_H

#include <windows.h>

// Why a tune file did not open, from the file layer's last error: what the back ends give as
// their load error.
inline const char* OpenFailureReason()
{
    switch (GetLastError())
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "the file cannot be read: there is no such file";
    case ERROR_ACCESS_DENIED:
        return "the file cannot be read: access is denied, or it is a folder";
    case ERROR_NOT_SUPPORTED:
        return "the file cannot be read: it is not a regular file (a pipe, socket or device)";
    default:
        return "the file cannot be read";
    }
}

#endif
