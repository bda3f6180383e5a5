#ifndef INTRO_CIMAGE_H
#define INTRO_CIMAGE_H

#include <stdint.h>

// A software image of 32-bit ARGB words, row-major, top row first. Pixel access clips.
class CImage
{
public:
    CImage();
    virtual ~CImage();

    // Allocates width x height pixels (contents undefined); a size that is not positive or
    // too large leaves the image empty and returns 1.
    long Create(int width, int height);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    uint32_t* GetPixels() { return m_Pixels; }
    const uint32_t* GetPixels() const { return m_Pixels; }

    // 0 outside the image.
    uint32_t GetPixel(int x, int y) const
    {
        return Inside(x, y) ? m_Pixels[x + y * m_Width] : 0;
    }
    void SetPixel(int x, int y, uint32_t argb)
    {
        if (Inside(x, y))
            m_Pixels[x + y * m_Width] = argb;
    }
    // The pixel (x, y) of a width x height block that lies wholly inside the image, rows
    // GetWidth() words apart; null when any of it lies outside.
    uint32_t* Block(int x, int y, int width, int height)
    {
        if (x < 0 || y < 0 || width > m_Width - x || height > m_Height - y)
            return nullptr;
        return m_Pixels + x + static_cast<long>(y) * m_Width;
    }
    void Clear(float red, float green, float blue, float alpha);
    // Clear for the rows first to end - 1 (cut to the image).
    void ClearRows(int first, int end, float red, float green, float blue, float alpha);
    void FillRow(int y, float red, float green, float blue, float alpha);
    // Copies every source pixel (no transparency) with its top-left corner at (x, y).
    void Blit(const CImage* source, int x, int y);

private:
    // The image owns its pixels: it is passed by pointer, never copied.
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    bool Inside(int x, int y) const
    {
        return static_cast<unsigned>(x) < static_cast<unsigned>(m_Width) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(m_Height);
    }

    int m_Width;
    int m_Height;
    uint32_t* m_Pixels;
};

#endif
