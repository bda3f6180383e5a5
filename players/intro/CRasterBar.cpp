/*
 * Owns a 320 by 21 image, and each Update fills every row with one palette colour taken from a
 * fixed row table.
 */
#include "CRasterBar.h"
#include "CPalette.h"

CRasterBar::CRasterBar()
{
    m_Image.Create(Width, Height);
}

CRasterBar::~CRasterBar()
{
}

void CRasterBar::Update(float time, float delta)
{
    // Dark green, light green and white stripes, symmetric about row 10.
    static const int kRows[Height] = {3, 3, 11, 3, 11, 11, 11, 1, 11, 1, 1, 1, 11, 1, 11, 11, 11, 3, 11, 3, 3};
    static const CPalette palette;
    uint32_t* pixels = m_Image.Block(0, 0, Width, Height);
    if (!pixels)
        return;
    // The pointer steps by the image's own width, so each pass starts on the next image row.
    for (int y = 0; y < Height; ++y, pixels += m_Image.GetWidth())
    {
        uint32_t argb = palette.GetArgb(kRows[y]);
        for (int x = 0; x < Width; ++x)
            pixels[x] = argb;
    }
}
