/*
 * Wraps the system open-file dialog, starting in the current directory with a fixed filter list of
 * music formats.
 */
#include "PlayerOpenFile.h"

#include <commdlg.h>
#include <string.h>

namespace
{
// The last chosen path (main thread only).
char g_FileName[512];

// Each text ends in a NUL and the list in a second one.
const char kFilter[] =
    "All supported files \0*.mp3;*.xm;*.it;*.s3m;*.sid;*.mod;*.wav;*.ogg;*.mid;*.asf;*.wma\0"
    "MP3 files (*.mp3)\0*.mp3\0"
    "XM files (*.xm)\0*.xm\0"
    "IT files (*.it)\0*.it\0"
    "S3M files (*.s3m)\0*.s3m\0"
    "SID files (*.sid)\0*.sid\0"
    "MOD files (*.mod)\0*.mod\0"
    "WAV files (*.wav)\0*.wav\0"
    "OGG files (*.ogg)\0*.ogg\0"
    "ASF files (*.asf)\0*.asf\0"
    "WMA files (*.wma)\0*.wma\0"
    "MID files (*.mid)\0*.mid\0"
    " All files (*.*)\0*.*\0";
}

bool PlayerOpenFileDialog(HWND owner, Quendral::Kernal::CString& path)
{
    char directory[512] = {};
    GetCurrentDirectoryA(sizeof(directory), directory);

    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    // The same buffer seeds the dialog and receives the choice.
    ofn.lpstrFile = g_FileName;
    ofn.nMaxFile = sizeof(g_FileName);
    ofn.lpstrInitialDir = directory;
    ofn.lpstrTitle = "Add music to playlist";
    // Only an existing file can be chosen; cancelling or a failed dialog returns false and leaves
    // path unchanged.
    ofn.Flags = OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameA(&ofn))
        return false;
    // Forces a terminator into the last byte before the buffer is copied into path.
    g_FileName[sizeof(g_FileName) - 1] = 0;
    path = g_FileName;
    return true;
}
