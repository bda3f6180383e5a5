#include "CImage.h"
#include "CColor.h"

#include <new>
#include <string.h>

using Quendral::Kernal::CColor;

namespace
{
uint32_t ToArgb(float red, float green, float blue, float alpha)
{
    return static_cast<uint32_t>(CColor(red, green, blue, alpha));
}
}

CImage::CImage() : m_Width(0), m_Height(0), m_Pixels(nullptr)
{
}

CImage::~CImage()
{
    delete[] m_Pixels;
}

long CImage::Create(int width, int height)
{
    delete[] m_Pixels;
    m_Pixels = nullptr;
    m_Width = 0;
    m_Height = 0;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 1;
    m_Pixels = new (std::nothrow) uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
    if (!m_Pixels)
        return 1;
    m_Width = width;
    m_Height = height;
    return 0;
}

void CImage::Clear(float red, float green, float blue, float alpha)
{
    uint32_t argb = ToArgb(red, green, blue, alpha);
    int count = m_Width * m_Height;
    for (int i = 0; i < count; ++i)
        m_Pixels[i] = argb;
}

void CImage::FillRow(int y, float red, float green, float blue, float alpha)
{
    if (y < 0 || y >= m_Height)
        return;
    uint32_t argb = ToArgb(red, green, blue, alpha);
    uint32_t* row = m_Pixels + static_cast<size_t>(y) * m_Width;
    for (int x = 0; x < m_Width; ++x)
        row[x] = argb;
}

void CImage::Blit(const CImage* source, int x, int y)
{
    if (!source)
        return;
    // Row by row, the part of each source row that lands inside this image.
    int left = x < 0 ? -x : 0;
    int right = source->GetWidth();
    if (right > m_Width - x)
        right = m_Width - x;
    if (left >= right)
        return;
    for (int i = 0; i < source->GetHeight(); ++i)
    {
        int row = y + i;
        if (row < 0 || row >= m_Height)
            continue;
        memmove(m_Pixels + static_cast<size_t>(row) * m_Width + x + left,
               source->GetPixels() + static_cast<size_t>(i) * source->GetWidth() + left,
               static_cast<size_t>(right - left) * 4);
    }
}
