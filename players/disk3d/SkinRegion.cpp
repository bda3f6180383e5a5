/*
 * Turns skin images into window shapes. GetBitmapBits24 reads a bitmap into a top-down 24-bit
 * buffer that the caller frees with delete[]. CreateRegionFromBitmap starts from the full
 * rectangle and cuts out every run of key-coloured pixels, freeing that buffer itself.
 * CreateBitmapFromSurface copies a Direct3D surface into a 32-bit GDI bitmap through a tightly
 * packed copy.
 */
#include "SkinRegion.h"

#include <d3d8.h>
#include <string.h>

#include <vector>

BYTE* GetBitmapBits24(HBITMAP bitmap, WORD* width, WORD* height)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof(info), &info))
        return nullptr;
    // Each 24-bit row then ends on a 4-byte boundary with no filler bytes.
    WORD w = static_cast<WORD>(info.bmWidth & ~3);
    WORD h = static_cast<WORD>(info.bmHeight);
    if (w == 0 || h == 0)
        return nullptr;
    size_t size = static_cast<size_t>(w) * h * 3;
    BYTE* pixels = new BYTE[size];

    BITMAPINFO header = {};
    header.bmiHeader.biSize = 40;
    header.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for top-down rows, so row 0 of the buffer is the image's
    // top, matching y in the region.
    header.bmiHeader.biHeight = -static_cast<LONG>(h);
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 24;
    header.bmiHeader.biCompression = BI_RGB;
    header.bmiHeader.biSizeImage = static_cast<DWORD>(size);
    // GetDIBits needs a device context; the screen's is borrowed for the call and released at
    // once.
    HDC screen = GetWindowDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, h, pixels, &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows <= 0)
    {
        delete[] pixels;
        return nullptr;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return pixels;
}

HRGN CreateRegionFromBitmap(HBITMAP bitmap, BYTE red, BYTE green, BYTE blue)
{
    WORD width = 0, height = 0;
    BYTE* pixels = GetBitmapBits24(bitmap, &width, &height);
    if (!pixels)
        return nullptr;
    HRGN region = CreateRectRgn(0, 0, width, height);
    if (!region)
    {
        delete[] pixels;
        return nullptr;
    }
    // Key pixels are cut out a run of a row at a time: the same region as one cut per pixel.
    for (int y = 0; y < height; ++y)
    {
        const BYTE* row = pixels + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width;)
        {
            int end = x;
            // The buffer holds blue, green, red for each pixel, so the key is compared in that
            // order.
            while (end < width && row[end * 3] == blue && row[end * 3 + 1] == green && row[end * 3 + 2] == red)
                ++end;
            if (end == x)
            {
                ++x;
                continue;
            }
            HRGN run = CreateRectRgn(x, y, end, y + 1);
            // Each run lies inside the starting rectangle and no two runs overlap, so XOR removes
            // exactly that run.
            CombineRgn(region, region, run, RGN_XOR);
            DeleteObject(run);
            x = end;
        }
    }
    delete[] pixels;
    return region;
}

HBITMAP CreateBitmapFromSurface(IDirect3DSurface8* surface, int* width, int* height)
{
    D3DSURFACE_DESC desc = {};
    if (!surface || FAILED(surface->GetDesc(&desc)) || desc.Width == 0 || desc.Height == 0)
        return nullptr;
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return nullptr;
    // Rows of exactly width x 4 bytes, whatever the surface's pitch.
    size_t row = static_cast<size_t>(desc.Width) * 4;
    std::vector<BYTE> pixels(row * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        memcpy(&pixels[y * row], static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, row);
    surface->UnlockRect();
    // The size is written before CreateBitmap, so it is filled even when the bitmap cannot be
    // made.
    if (width)
        *width = static_cast<int>(desc.Width);
    if (height)
        *height = static_cast<int>(desc.Height);
    return CreateBitmap(static_cast<int>(desc.Width), static_cast<int>(desc.Height), 1, 32, pixels.data());
}
