#ifndef INTRO_CPALETTE_H
#define INTRO_CPALETTE_H

#include "CColor.h"

// The intro screen's fixed 16 colours; every colour has alpha 0.
class CPalette
{
public:
    CPalette();
    virtual ~CPalette();

    // Entry index & 15.
    Quendral::Kernal::CColor GetColor(int index) const;
    // The entry as the ARGB word the screen writes.
    uint32_t GetArgb(int index) const;

private:
    Quendral::Kernal::CColor m_Colors[16];
};

#endif
