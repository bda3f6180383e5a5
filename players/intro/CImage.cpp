#include "CImage.h"
#include "CColor.h"

#include <new>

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

uint32_t CImage::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    return m_Pixels[x + y * m_Width];
}

void CImage::SetPixel(int x, int y, uint32_t argb)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    m_Pixels[x + y * m_Width] = argb;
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
    uint32_t argb = ToArgb(red, green, blue, alpha);
    for (int x = 0; x < m_Width; ++x)
        SetPixel(x, y, argb);
}

void CImage::Blit(const CImage* source, int x, int y)
{
    if (!source)
        return;
    for (int i = 0; i < source->GetHeight(); ++i)
        for (int j = 0; j < source->GetWidth(); ++j)
            SetPixel(x + j, y + i, source->GetPixel(j, i));
}
