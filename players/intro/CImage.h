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
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t argb);
    void Clear(float red, float green, float blue, float alpha);
    void FillRow(int y, float red, float green, float blue, float alpha);
    // Copies every source pixel (no transparency) with its top-left corner at (x, y).
    void Blit(const CImage* source, int x, int y);

private:
    // The image owns its pixels: it is passed by pointer, never copied.
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    int m_Width;
    int m_Height;
    uint32_t* m_Pixels;
};

#endif
