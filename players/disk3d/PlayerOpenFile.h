#ifndef PLAYER_PLAYEROPENFILE_H
#define PLAYER_PLAYEROPENFILE_H

#include <windows.h>
#include "CString.h"

// The "Add music to playlist" dialog of both players. The chosen path stays in a process-wide
// 512-character buffer, so the next dialog opens with it. True when the user chose a file.
bool PlayerOpenFileDialog(HWND owner, Quendral::Kernal::CString& path);

#endif
