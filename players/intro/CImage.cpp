/*
 * Holds and fills the player's software frames. Create allocates width x height ARGB words; the
 * clear and fill methods turn a float colour into a word through CColor and write it with Fill;
 * Blit copies another image in with clipping. Create must succeed before any fill or Blit, which
 * all address m_Pixels through m_Width and m_Height.
 */
#include "CImage.h"
#include "CColor.h"

#include <algorithm>
#include <new>
#include <string.h>

using Quendral::Kernal::CColor;

namespace
{
uint32_t ToArgb(float red, float green, float blue, float alpha)
{
    return static_cast<uint32_t>(CColor(red, green, blue, alpha));
}

// Example: 0xFFFFFFFF equals 0xFF x 0x01010101, so memset writes byte 0xFF; 0xFF000000 fails the
// test and is filled word by word.
void Fill(uint32_t* pixels, size_t count, uint32_t argb)
{
    // A word of four equal bytes (black, white) is a byte fill.
    if (argb == (argb & 0xFFu) * 0x01010101u)
        memset(pixels, static_cast<int>(argb & 0xFFu), count * sizeof(uint32_t));
    else
        std::fill_n(pixels, count, argb);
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
    // The old pixels are freed first, so a failed Create leaves an empty image, not the old one.
    delete[] m_Pixels;
    m_Pixels = nullptr;
    m_Width = 0;
    m_Height = 0;
    // With both sides at most 16384, the largest pixel count 16384 x 16384 = 268435456 still fits
    // the int index arithmetic of GetPixel and SetPixel.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return 1;
    // With nothrow, a failed allocation gives null and Create returns 1 instead of throwing.
    m_Pixels = new (std::nothrow) uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
    if (!m_Pixels)
        return 1;
    m_Width = width;
    m_Height = height;
    return 0;
}

void CImage::Clear(float red, float green, float blue, float alpha)
{
    Fill(m_Pixels, static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), ToArgb(red, green, blue, alpha));
}

void CImage::ClearRows(int first, int end, float red, float green, float blue, float alpha)
{
    // Example: first -5 and end 300 on a 200-row image clear rows 0 to 199.
    if (first < 0)
        first = 0;
    if (end > m_Height)
        end = m_Height;
    if (first >= end)
        return;
    Fill(m_Pixels + static_cast<size_t>(first) * m_Width, static_cast<size_t>(end - first) * m_Width,
         ToArgb(red, green, blue, alpha));
}

void CImage::FillRow(int y, float red, float green, float blue, float alpha)
{
    if (y < 0 || y >= m_Height)
        return;
    Fill(m_Pixels + static_cast<size_t>(y) * m_Width, static_cast<size_t>(m_Width), ToArgb(red, green, blue, alpha));
}

void CImage::Blit(const CImage* source, int x, int y)
{
    if (!source)
        return;
    // Row by row, the part of each source row that lands inside this image.
    int left = x < 0 ? -x : 0;
    // Example: x -10, source width 50, this width 320 give left 10 and right 50, so 40 words from
    // source column 10 land at column 0.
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
        // memmove lets the two ranges overlap, as when the source is this image.
        memmove(m_Pixels + static_cast<size_t>(row) * m_Width + x + left,
               source->GetPixels() + static_cast<size_t>(i) * source->GetWidth() + left,
               static_cast<size_t>(right - left) * 4);
    }
}
