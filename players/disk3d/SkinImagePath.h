#ifndef PLAYER_SKINIMAGEPATH_H
#define PLAYER_SKINIMAGEPATH_H

#include "CString.h"

// The alpha image beside a skin image: "_alpha" after the file name, before the extension
// (skins/stdskin/window.jpg -> skins/stdskin/window_alpha.jpg).
Quendral::Kernal::CString AlphaFileName(const char* path);

#endif
