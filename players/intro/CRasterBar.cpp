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
    CPalette palette;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            m_Image.SetPixel(x, y, palette.GetArgb(kRows[y]));
}
