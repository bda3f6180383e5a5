#ifndef INTRO_CRASTERBAR_H
#define INTRO_CRASTERBAR_H

#include "CImage.h"

// The 320 by 21 green bar that sweeps over the intro screen.
class CRasterBar
{
public:
    enum
    {
        Width = 320,
        Height = 21
    };

    CRasterBar();
    virtual ~CRasterBar();

    CImage* GetImage() { return &m_Image; }
    // Repaints the bar; the picture does not depend on the time.
    void Update(float time, float delta);

private:
    CImage m_Image;
};

#endif
