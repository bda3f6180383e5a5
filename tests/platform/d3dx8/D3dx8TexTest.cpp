// D3DX texture creation, surface loading with each filter, mip chains and vertex sizes.
#include "../d3d8/D3D8TestDevice.h"

#include <d3dx8.h>
#include <d3dx8tex_internal.h>

namespace
{
using D3dx8Tex = D3D8TestDevice;

// Limits the texture paths' vector code while it lives.
struct VectorCodeLimit
{
    // Keeps the limit LimitVectorCode hands back and restores it in the destructor, so an ASSERT
    // that leaves the test early still puts the setting back for whatever runs next.
    explicit VectorCodeLimit(unsigned widest) : previous(D3dx8Surface::LimitVectorCode(widest)) {}
    ~VectorCodeLimit() { D3dx8Surface::LimitVectorCode(previous); }
    unsigned previous;
};

TEST(D3dx8TexSizes, FvfVertexSizes)
{
    // Each case pairs a flexible vertex format with its vertex size in bytes. Traced from the
    // named flags: a 12-byte position plus one three-float coordinate set gives 24; a position
    // with two blend weights (8) and a normal (12) gives 32; position, point size and specular
    // colour, 4 bytes each past the position, give 20; two coordinate sets, two floats then one,
    // give 12 + 8 + 4 = 24. An empty format is 0 bytes.
    struct Case
    {
        DWORD fvf;
        UINT size;
    } cases[] = {{0x102, 20}, {0x42, 16}, {0x144, 28}, {0x252, 44}, {0x242, 32}, {0x142, 24},
        {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24}, {D3DFVF_XYZB2 | D3DFVF_NORMAL, 32},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_SPECULAR, 20}, {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(1), 24},
        {0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
    }
}

TEST_F(D3dx8Tex, CreationAdjustsFormatAndLevels)
{
    // Levels 0 and D3DX_DEFAULT both ask for the full chain, and a count that is too large is cut
    // to it: 64x32 halves through 64, 32, 16, 8, 4, 2, 1 for 7 levels, and 100x60 goes 100, 50,
    // 25, 12, 6, 3, 1, also 7 where 20 were asked. The expected formats show DXT2 coming back as
    // A8R8G8B8 and R8G8B8 as X8R8G8B8, while the size is kept unrounded in every case.
    struct Case
    {
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        D3DFORMAT created;
        UINT createdLevels;
    } cases[] = {
        {64, 32, 0, 0, D3DFMT_DXT2, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, 7},
        {64, 32, D3DX_DEFAULT, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DFMT_X8R8G8B8, 7},
        {512, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, 1},
        {100, 60, 20, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DFMT_X8R8G8B8, 7},
    };
    for (const Case& c : cases)
    {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(m_Device, c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture), D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.created);
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(texture->GetLevelCount(), c.createdLevels);
        texture->Release();
    }
    // A one-level cube render target in the default pool must hand out a face surface;
    // GetCubeMapSurface adds a reference, which is released before the cube.
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTexture(m_Device, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube),
        D3D_OK);
    IDirect3DSurface8* face = nullptr;
    EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Z, 0, &face), D3D_OK);
    face->Release();
    cube->Release();
}

// A fresh image surface with every byte set to fill.
static IDirect3DSurface8* ImageSurface(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, BYTE fill = 0x5a)
{
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->CreateImageSurface(width, height, format, &surface), D3D_OK);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, 0);
    // Pitch times height also covers each row's padding, so every byte of the locked area holds
    // fill and a texel that no load wrote can be told apart by that value.
    memset(locked.pBits, fill, (size_t)locked.Pitch * height);
    surface->UnlockRect();
    return surface;
}

// Loads a source into a fresh surface and returns its pixels.
std::vector<DWORD> Load(IDirect3DDevice8* device, UINT dw, UINT dh, D3DFORMAT destFormat, const void* src,
    D3DFORMAT srcFormat, UINT pitch, RECT srcRect, DWORD filter, D3DCOLOR key = 0, const RECT* destRect = nullptr)
{
    // Filled with 0x11 bytes, so a texel outside the destination rectangle reads back as
    // 0x11111111, as the destination-rectangle check below expects.
    IDirect3DSurface8* surface = ImageSurface(device, dw, dh, destFormat, 0x11);
    D3DLOCKED_RECT locked;
    // No palette is given, and a null destRect loads into the whole surface; the source rectangle
    // is always passed, since a null one is refused.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, destRect, src, srcFormat, pitch, nullptr, &srcRect, filter,
                  key),
        D3D_OK);
    std::vector<DWORD> out;
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < dh; ++y)
    {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        for (UINT x = 0; x < dw; ++x)
        {
            // R5G6B5 texels are two bytes and are widened to a DWORD; every other destination this
            // helper is given here has four bytes per texel.
            out.push_back(destFormat == D3DFMT_R5G6B5 ? reinterpret_cast<const WORD*>(row)[x]
                                                      : reinterpret_cast<const DWORD*>(row)[x]);
        }
    }
    surface->UnlockRect();
    surface->Release();
    return out;
}

TEST_F(D3dx8Tex, LoadSurfaceFromMemoryFiltersAndConverts)
{
    const DWORD quad[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff}; // red green / blue white
    const RECT whole = {0, 0, 2, 2};
    // Traced expectations: shrinking to 1x1 with the triangle, box or default filter averages all
    // four texels, (255 + 0 + 0 + 255) / 4 = 127.5 per channel, so 0x80. In the linear 4x2 case,
    // pixel 1 has its centre at 1.5 * 2 / 4 = 0.75 in the source, 0.25 past the first texel
    // centre, which gives 0.75 red and 0.25 green, 0xbf and 0x40. Point sampling takes the texel
    // under each destination centre: 1.75, texel 1, for pixel 3 of a row of 4, hence green, and
    // 1.0 on both axes for 1x1, hence white.
    struct Case
    {
        UINT dw, dh;
        D3DFORMAT dest;
        DWORD filter;
        UINT index;
        DWORD expected;
    } cases[] = {
        {1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_TRIANGLE, 0, 0xff808080},
        {1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX, 0, 0xff808080},
        {1, 1, D3DFMT_A8R8G8B8, D3DX_DEFAULT, 0, 0xff808080},
        {1, 1, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT, 0, 0xffffffff},
        {4, 4, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT, 0, 0xffff0000},
        {4, 4, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT, 3, 0xff00ff00},
        {4, 4, D3DFMT_A8R8G8B8, D3DX_FILTER_POINT, 15, 0xffffffff},
        {4, 4, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, 1, 0xff00ff00},
        {4, 4, D3DFMT_A8R8G8B8, D3DX_FILTER_NONE, 2, 0x00000000}, // outside the source: transparent black
        {4, 2, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, 1, 0xffbf4000},
        {2, 2, D3DFMT_R5G6B5, D3DX_FILTER_NONE, 0, 0xf800},
        {2, 2, D3DFMT_R5G6B5, D3DX_FILTER_NONE, 2, 0x001f},
    };
    for (const Case& c : cases)
    {
        std::vector<DWORD> out = Load(m_Device, c.dw, c.dh, c.dest, quad, D3DFMT_A8R8G8B8, 8, whole, c.filter);
        // Sixteen-bit results must match exactly; 32-bit ones must pass ColorNear and must also
        // have an equal alpha byte.
        bool match = c.dest == D3DFMT_R5G6B5 ? out[c.index] == c.expected
                                             : ColorNear(out[c.index], c.expected, 1) &&
                (out[c.index] >> 24) == (c.expected >> 24);
        EXPECT_TRUE(match)
            << std::hex << "filter " << c.filter << " size " << c.dw << " pixel " << c.index << " got " << out[c.index];
    }
    // Three-byte sources are blue, green, red in memory; the missing alpha is opaque.
    const BYTE rgb[6] = {0x30, 0x20, 0x10, 0xff, 0x00, 0x80};
    // Pitch 6 is two three-byte texels. The first reads blue 0x30, green 0x20, red 0x10, giving
    // 0xff102030, and the second gives 0xff8000ff.
    std::vector<DWORD> out = Load(m_Device, 2, 1, D3DFMT_A8R8G8B8, rgb, D3DFMT_R8G8B8, 6, {0, 0, 2, 1},
        D3DX_FILTER_POINT);
    EXPECT_EQ(out[0], 0xff102030u);
    EXPECT_EQ(out[1], 0xff8000ffu);
    // A sub-rectangle of the source, the colour key and a destination rectangle.
    out = Load(m_Device, 1, 1, D3DFMT_A8R8G8B8, quad, D3DFMT_A8R8G8B8, 8, {1, 1, 2, 2}, D3DX_FILTER_NONE);
    // The sub-rectangle {1, 1, 2, 2} holds only the bottom-right texel, which is white.
    EXPECT_EQ(out[0], 0xffffffffu);
    // The key equals the green texel at (1, 0), which is written as transparent black, 0; the red
    // texel beside it is kept.
    out = Load(m_Device, 2, 2, D3DFMT_A8R8G8B8, quad, D3DFMT_A8R8G8B8, 8, whole, D3DX_FILTER_NONE, 0xff00ff00);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[0], 0xffff0000u);
    RECT destRect = {1, 0, 2, 1};
    // The top-left red texel goes to destination (1, 0), index 1, and its top byte reads 0xff in
    // the X8R8G8B8 surface; pixel 0 lies outside the rectangle and keeps the 0x11 fill.
    out = Load(m_Device, 2, 2, D3DFMT_X8R8G8B8, quad, D3DFMT_A8R8G8B8, 8, {0, 0, 1, 1}, D3DX_FILTER_NONE, 0, &destRect);
    EXPECT_EQ(out[1], 0xffff0000u);
    EXPECT_EQ(out[0], 0x11111111u);
    // No source rectangle, or a pitch shorter than it, is refused.
    IDirect3DSurface8* surface = nullptr;
    m_Device->CreateImageSurface(2, 2, D3DFMT_A8R8G8B8, &surface);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, quad, D3DFMT_A8R8G8B8, 8, nullptr, nullptr,
                  D3DX_FILTER_NONE, 0),
        D3DERR_INVALIDCALL);
    // Pitch 4 holds one A8R8G8B8 texel, while the rectangle is two texels wide, 8 bytes.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, quad, D3DFMT_A8R8G8B8, 4, nullptr, &whole,
                  D3DX_FILTER_NONE, 0),
        D3DERR_INVALIDCALL);
    surface->Release();
}

TEST_F(D3dx8Tex, FilterTextureBuildsEveryLevelFromTheOneAbove)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(m_Device, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // The left two columns are white and the right two black, so each 2x2 block of level 0 is one
    // solid colour.
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                x < 2 ? 0xffffffff : 0xff000000;
        }
    }
    texture->UnlockRect(0);
    // Level 1 must keep the two colours apart, white then black, because each of its texels covers
    // one solid block; level 2 averages them to grey 0x80.
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, D3DX_DEFAULT, D3DX_FILTER_TRIANGLE), D3D_OK);
    texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[0], 0xffffffffu);
    EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[1], 0xff000000u);
    texture->UnlockRect(1);
    texture->LockRect(2, &locked, nullptr, D3DLOCK_READONLY);
    EXPECT_TRUE(ColorNear(static_cast<const DWORD*>(locked.pBits)[0], 0xff808080, 1));
    texture->UnlockRect(2);
    // The smallest level is what the device samples far away.
    m_Device->SetTexture(0, texture);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // MAXMIPLEVEL 2 limits sampling to the last level. SELECTARG1 with the default first argument,
    // the texture, passes the texel through, so the drawn pixel should be that grey.
    m_Device->SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, 2);
    m_Device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    FullRect(0xffffffff);
    EXPECT_TRUE(ColorNear(Pixel(3, 3), 0xff808080, 2));
    m_Device->SetTexture(0, nullptr);
    texture->Release();
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
}
} // namespace

namespace
{
// Every format the loader reads; all but the three-byte one are surface formats too.
const D3DFORMAT SourceFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
    D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8L8, D3DFMT_A8, D3DFMT_L8};

UINT TexelBytes(D3DFORMAT format)
{
    // Every 16-bit format in SourceFormats falls to the default case: R5G6B5, the 5-5-5 and
    // 4-4-4-4 variants, and A8L8.
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8:
    case D3DFMT_L8:
        return 1;
    default:
        return 2;
    }
}

std::vector<BYTE> Noise(size_t count, uint32_t seed)
{
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes)
    {
        // This is a linear congruential step. The top byte is kept because its bits vary most. The
        // same seed always gives the same bytes, so a failure repeats.
        seed = seed * 1664525u + 1013904223u;
        b = (BYTE)(seed >> 24);
    }
    return bytes;
}

// The bytes of a surface's texels, rows from the top, without the pitch's padding.
std::vector<BYTE> SurfaceBytes(IDirect3DSurface8* surface)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    std::vector<BYTE> bytes;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
    {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + (size_t)y * locked.Pitch;
        // Only width times texel bytes is kept from each row, so surfaces with different pitches
        // compare equal when their texels do.
        bytes.insert(bytes.end(), row, row + (size_t)desc.Width * TexelBytes(desc.Format));
    }
    surface->UnlockRect();
    return bytes;
}

} // namespace

// At 1:1 every filter returns the source texel: the integer copy must give the bytes of the
// resampling path for every pair of formats, with and without a colour key, into a sub-rectangle.
TEST_F(D3dx8Tex, SameSizeLoadsGiveTheResamplingPathsBytes)
{
    // A pitch of 31 exceeds any row of 7 texels (at most 28 bytes) and is not a multiple of 4, so
    // rows of 4-byte formats start unaligned.
    const UINT width = 7, height = 5, pitch = width * 4 + 3;
    const RECT srcRect = {1, 1, 6, 5};
    // Both rectangles are 5x4, so the copy is 1:1; destination column 0 lies outside destRect and
    // keeps the fill.
    const RECT destRect = {1, 0, 6, 4};
    const DWORD filters[] = {D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE,
        D3DX_FILTER_BOX, D3DX_DEFAULT, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER};
    for (D3DFORMAT srcFormat : SourceFormats)
    {
        // The seed is the format's value, so each source format gets its own bytes.
        std::vector<BYTE> src = Noise((size_t)pitch * height, (uint32_t)srcFormat);
        UINT bytes = TexelBytes(srcFormat);
        // The texel at (1, 1) again at (3, 2) and (5, 4), so that a key on it hits three times.
        for (UINT at : {2 * pitch + 3 * bytes, 4 * pitch + 5 * bytes})
        {
            // Offset pitch + bytes is texel (1, 1). Both copies fall inside srcRect, whose columns
            // are 1 to 5 and rows 1 to 4.
            memcpy(&src[at], &src[pitch + bytes], bytes);
        }
        // The key is that texel as A8R8G8B8, read by the resampling path.
        IDirect3DSurface8* one = ImageSurface(m_Device, 1, 1, D3DFMT_A8R8G8B8);
        RECT texel = {1, 1, 2, 2};
        // Loading texel (1, 1) with no filter into a one-texel A8R8G8B8 surface gives its colour
        // as the resampling path reads it.
        ASSERT_EQ(D3dx8Surface::LoadSurfaceResampled(one, nullptr, src.data(), srcFormat, pitch, &texel,
                      D3DX_FILTER_NONE, 0),
            D3D_OK);
        std::vector<BYTE> keyBytes = SurfaceBytes(one);
        one->Release();
        D3DCOLOR key;
        // The four bytes of an A8R8G8B8 texel, read as a little-endian DWORD, are the D3DCOLOR.
        memcpy(&key, keyBytes.data(), 4);
        for (D3DFORMAT destFormat : SourceFormats)
        {
            if (destFormat == D3DFMT_R8G8B8)
            {
                continue;
            }
            for (DWORD filter : filters)
            {
                // The key's colour without its alpha matches no texel of a format without alpha.
                for (D3DCOLOR colorKey : {(D3DCOLOR)0, key, key & 0x00ffffffu})
                {
                    SCOPED_TRACE(testing::Message() << "from " << srcFormat << " to " << destFormat << " filter "
                                                    << std::hex << filter << " key " << colorKey);
                    // Both targets start with the same fill, so texels outside destRect compare
                    // equal too.
                    IDirect3DSurface8* fast = ImageSurface(m_Device, 6, 4, destFormat);
                    IDirect3DSurface8* reference = ImageSurface(m_Device, 6, 4, destFormat);
                    ASSERT_EQ(D3DXLoadSurfaceFromMemory(fast, nullptr, &destRect, src.data(), srcFormat, pitch, nullptr,
                                  &srcRect, filter, colorKey),
                        D3D_OK);
                    ASSERT_EQ(D3dx8Surface::LoadSurfaceResampled(reference, &destRect, src.data(), srcFormat, pitch,
                                  &srcRect, filter, colorKey),
                        D3D_OK);
                    EXPECT_EQ(SurfaceBytes(fast), SurfaceBytes(reference));
                    fast->Release();
                    reference->Release();
                }
            }
        }
    }
}

// Levels made by exact halving give the resampling path's bytes for every filter and surface
// format; sides of one pixel halve on the other side only, and odd sizes take the resampling path.
TEST_F(D3dx8Tex, HalvedLevelsGiveTheResamplingPathsBytes)
{
    // The sizes cover powers of two, one-pixel sides and odd sizes. For example, 5x3 goes 5x3,
    // 2x1, 1x1, and 1x8 goes 1x8, 1x4, 1x2, 1x1, with the one-pixel side staying 1.
    struct Size
    {
        UINT width, height;
    } sizes[] = {{8, 8}, {16, 4}, {4, 16}, {1, 8}, {8, 1}, {2, 1}, {1, 2}, {2, 2}, {5, 3}, {7, 7}, {3, 1}, {1, 5},
        {12, 10}, {34, 6}, {44, 4}};
    struct Filter
    {
        DWORD given, resampled; // as given to the mipmap filter, and the filter it stands for
    } filters[] = {{D3DX_DEFAULT, D3DX_FILTER_BOX}, {D3DX_FILTER_BOX, D3DX_FILTER_BOX},
        {D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE}, {D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR},
        {D3DX_FILTER_POINT, D3DX_FILTER_POINT}, {D3DX_FILTER_NONE, D3DX_FILTER_POINT}};
    // Each vector code the processor has gives the same bytes.
    for (unsigned widest : {0u, 2u})
    {
        // The guard sets the limit for this pass of the loop and restores the previous limit when
        // the pass ends.
        VectorCodeLimit use(widest);
        for (D3DFORMAT format : SourceFormats)
        {
            if (format == D3DFMT_R8G8B8)
            {
                continue;
            }
            for (const Size& size : sizes)
            {
                for (const Filter& filter : filters)
                {
                    SCOPED_TRACE(testing::Message() << "format " << format << " size " << size.width << "x"
                                                    << size.height << " filter " << std::hex << filter.given
                                                    << " vector code up to " << widest);
                    IDirect3DTexture8* texture = nullptr;
                    ASSERT_EQ(m_Device->CreateTexture(size.width, size.height, 0, 0, format, D3DPOOL_MANAGED, &texture),
                        D3D_OK);
                    D3DLOCKED_RECT locked;
                    texture->LockRect(0, &locked, nullptr, 0);
                    // The noise covers pitch times height, padding included, and is seeded by the
                    // size, so each size gets its own picture.
                    std::vector<BYTE> noise = Noise((size_t)locked.Pitch * size.height, size.width * 31 + size.height);
                    memcpy(locked.pBits, noise.data(), noise.size());
                    texture->UnlockRect(0);
                    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, D3DX_DEFAULT, filter.given), D3D_OK);
                    // Each level is checked against a resampled copy of the level above it as that
                    // level now stands, so one wrong level does not make every later level fail
                    // too.
                    for (UINT level = 1; level < texture->GetLevelCount(); ++level)
                    {
                        IDirect3DSurface8* upper = nullptr;
                        IDirect3DSurface8* lower = nullptr;
                        texture->GetSurfaceLevel(level - 1, &upper);
                        texture->GetSurfaceLevel(level, &lower);
                        D3DSURFACE_DESC up, low;
                        upper->GetDesc(&up);
                        lower->GetDesc(&low);
                        std::vector<BYTE> above = SurfaceBytes(upper);
                        IDirect3DSurface8* reference = ImageSurface(m_Device, low.Width, low.Height, format);
                        RECT whole = {0, 0, (LONG)up.Width, (LONG)up.Height};
                        // SurfaceBytes packs the upper level's bytes tightly, so the pitch is its
                        // width times the texel size.
                        ASSERT_EQ(D3dx8Surface::LoadSurfaceResampled(reference, nullptr, above.data(), format,
                                      up.Width * TexelBytes(format), &whole, filter.resampled, 0),
                            D3D_OK);
                        EXPECT_EQ(SurfaceBytes(lower), SurfaceBytes(reference)) << "level " << level;
                        reference->Release();
                        lower->Release();
                        upper->Release();
                    }
                    texture->Release();
                }
            }
        }
    }
}
