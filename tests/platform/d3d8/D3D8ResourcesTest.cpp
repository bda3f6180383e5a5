// Buffers, locks, indexed drawing, texture formats and surface copies.
#include "D3D8TestDevice.h"

#include <d3d8_blocks.h>
#include <epoxy/gl.h>

#include <algorithm>

namespace
{
using D3D8Resources = D3D8TestDevice;

// Locks a 64-byte dynamic vertex buffer at a table of offsets and sizes, and checks both the
// result and where each returned pointer lands, counted from the buffer's start.
TEST_F(D3D8Resources, BufferLockRanges)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(m_Device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, RhwFvf, D3DPOOL_DEFAULT, &vb),
        D3D_OK);
    // One lock request: the offset and size passed to Lock, its flags, the HRESULT expected, and
    // the expected distance in bytes of the returned pointer from the start; at is checked only
    // when result is D3D_OK.
    struct Case
    {
        UINT offset, size;
        DWORD flags;
        HRESULT result;
        ptrdiff_t at;
    } cases[] = {{0, 0, 0, D3D_OK, 0}, {16, 0, D3DLOCK_NOOVERWRITE, D3D_OK, 16}, {16, 48, D3DLOCK_DISCARD, D3D_OK, 16},
        {16, 49, 0, D3DERR_INVALIDCALL, 0}, {65, 0, 0, D3DERR_INVALIDCALL, 0}, {64, 0, 0, D3D_OK, 64}};
    // A read-only lock of the whole buffer records its start, so every later pointer is compared
    // against that one base; the test thereby expects each lock, discarding ones included, to
    // return memory at the same address.
    BYTE* base = nullptr;
    vb->Lock(0, 0, &base, D3DLOCK_READONLY);
    vb->Unlock();
    // Size 0 means up to the end: {16, 0} maps bytes 16 to 63, {16, 48} ends exactly at 64 and
    // passes, {16, 49} would end at 65 and fails, and offset 64 with size 0 is accepted as an
    // empty range at the end while 65 is refused.
    for (const Case& c : cases)
    {
        BYTE* data = nullptr;
        EXPECT_EQ(vb->Lock(c.offset, c.size, &data, c.flags), c.result) << c.offset << "+" << c.size;
        // Only successful locks are unlocked, so a failed lock must leave the buffer unlocked for
        // the next case.
        if (c.result == D3D_OK)
        {
            EXPECT_EQ(data - base, c.at);
            vb->Unlock();
        }
    }
    // Every successful lock above was matched by an unlock, so one more Unlock has nothing to
    // release and fails.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc;
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.FVF, RhwFvf);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(vb->Release(), 0u);
}

// Writes four vertices (x1, y1), (x2, y1), (x1, y2), (x2, y2) with depth 0.5, rhw 1 and the last
// two fields zero; that order lets both the index list 0,1,2,2,1,3 and a two-triangle strip cover
// the quad. v must have room for four RhwVertex.
void Fill(RhwVertex* v, float x1, float y1, float x2, float y2, D3DCOLOR color)
{
    RhwVertex quad[4] = {{x1, y1, 0.5f, 1, color, 0, 0}, {x2, y1, 0.5f, 1, color, 0, 0},
        {x1, y2, 0.5f, 1, color, 0, 0}, {x2, y2, 0.5f, 1, color, 0, 0}};
    memcpy(v, quad, sizeof(quad));
}

// Checks that the base vertex given to SetIndices shifts every index, that vertices appended
// behind drawn ones with a no-overwrite lock are seen by the next draw, and that index ranges past
// the buffer are refused.
TEST_F(D3D8Resources, IndexedDrawsAddTheBaseVertexAndAppendsSeeNewData)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    // Room for 12 vertices: the red and green quads at 0 to 7 written now, a blue one appended at
    // 8 to 11 later.
    ASSERT_EQ(m_Device->CreateVertexBuffer(12 * sizeof(RhwVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, RhwFvf,
                  D3DPOOL_DEFAULT, &vb),
        D3D_OK);
    // 12 bytes of 16-bit indices hold exactly six indices, one quad as two triangles.
    ASSERT_EQ(m_Device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    BYTE* data = nullptr;
    // Only the first 8 vertices are locked and filled; 8 to 11 stay unwritten until the append
    // below.
    vb->Lock(0, 8 * sizeof(RhwVertex), &data, D3DLOCK_DISCARD);
    Fill(reinterpret_cast<RhwVertex*>(data), 0, 0, 32, 32, 0xffff0000);
    Fill(reinterpret_cast<RhwVertex*>(data) + 4, 0, 0, 32, 32, 0xff00ff00);
    vb->Unlock();
    ib->Lock(0, 0, &data, D3DLOCK_DISCARD);
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    memcpy(data, indices, sizeof(indices));
    ib->Unlock();
    m_Device->SetVertexShader(RhwFvf);
    m_Device->SetStreamSource(0, vb, sizeof(RhwVertex));
    // The colour comes from the vertex diffuse alone, so the pixel shows which quad was drawn
    // last.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetIndices(ib, 0);
    // Base vertex 0: indices 0 to 3 pick the red quad at vertices 0 to 3.
    ASSERT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(5, 5), 0xffff0000u);
    // Base vertex 4 turns the same indices into vertices 4 to 7, the green quad, with no change to
    // the index data.
    m_Device->SetIndices(ib, 4);
    ASSERT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(5, 5), 0xff00ff00u);
    // Appending behind data already drawn, then drawing the new range.
    vb->Lock(8 * sizeof(RhwVertex), 4 * sizeof(RhwVertex), &data, D3DLOCK_NOOVERWRITE);
    Fill(reinterpret_cast<RhwVertex*>(data), 0, 0, 32, 32, 0xff0000ff);
    vb->Unlock();
    // Start vertex 8 and two strip triangles use vertices 8 to 11, the quad written by the append
    // lock.
    ASSERT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 8, 2), D3D_OK);
    EXPECT_EQ(Pixel(5, 5), 0xff0000ffu);
    // Drawing past the indices is refused, also where the start and the count would wrap round
    // to a range inside them in 32 bits.
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL);
    // 0xFFFFFFFA plus two triangles of 3 indices wraps to 0 in 32 bits.
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0xFFFFFFFAu, 2), D3DERR_INVALIDCALL);
    // 0x55555557 triangles times 3 is 0x100000005, which is 5 in 32 bits, inside the six indices
    // present.
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 0x55555557u), D3DERR_INVALIDCALL);
    // A strip needs the primitive count plus 2 indices: 0xFFFFFFFF + 2 wraps to 1.
    EXPECT_EQ(m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4, 0, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    // Stream and indices are unbound first so both Release calls below can return 0.
    m_Device->SetStreamSource(0, nullptr, 0);
    m_Device->SetIndices(nullptr, 0);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
}

// Fills a small managed texture of each format with one texel value, draws it over a black clear
// with source-alpha blending, and compares the first and last drawn pixel with the colour
// Direct3D's layout of that value gives.
TEST_F(D3D8Resources, TextureFormatsUploadAsDirect3DLaysThemOut)
{
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // One format case: the value written to every texel (its low 8 or 16 bits for the smaller
    // formats), the colour expected over black, and the side, 2 unless given.
    struct Case
    {
        D3DFORMAT format;
        DWORD texel;
        DWORD expected; // over black
        UINT size = 2;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0xff102030, 0xff102030},
        {D3DFMT_A8R8G8B8, 0x80ffffff, 0xff808080},
        {D3DFMT_X8R8G8B8, 0x00ff8000, 0xffff8000}, // the unused byte is not alpha
        {D3DFMT_X8R8G8B8, 0x40ff8000, 0xffff8000, 3},
        {D3DFMT_R5G6B5, 0xf800, 0xffff0000},
        {D3DFMT_A1R5G5B5, 0x801f, 0xff0000ff},
        {D3DFMT_A1R5G5B5, 0x001f, 0xff000000},
        {D3DFMT_X1R5G5B5, 0x03e0, 0xff00ff00},
        {D3DFMT_A4R4G4B4, 0xf0f0, 0xff00ff00},
        {D3DFMT_L8, 0x80, 0xff808080},
    };
    // Worked cases: 0x80ffffff is white at alpha 0x80, blended over black to 0x80 per channel;
    // A4R4G4B4 0xf0f0 is alpha f, red 0, green f, blue 0, hence opaque green; A1R5G5B5 0x001f has
    // its alpha bit clear, so its blue blends away to black.
    for (const Case& c : cases)
    {
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(m_Device->CreateTexture(c.size, c.size, 1, 0, c.format, D3DPOOL_MANAGED, &texture), D3D_OK)
            << c.format;
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < c.size; ++y)
        {
            // Rows are reached through Pitch rather than side times texel bytes; the 3-wide case
            // has 12 bytes of texels per row.
            BYTE* row = static_cast<BYTE*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < c.size; ++x)
            {
                // Texel size follows the format: one byte for L8, four for the 8-bit-per-channel
                // formats, two for the 16-bit ones.
                if (c.format == D3DFMT_L8)
                {
                    row[x] = (BYTE)c.texel;
                }
                else if (c.format == D3DFMT_A8R8G8B8 || c.format == D3DFMT_X8R8G8B8)
                {
                    reinterpret_cast<DWORD*>(row)[x] = c.texel;
                }
                else
                {
                    reinterpret_cast<WORD*>(row)[x] = (WORD)c.texel;
                }
            }
        }
        texture->UnlockRect(0);
        m_Device->SetTexture(0, texture);
        // Each case starts from opaque black, so the blended result depends only on the texel.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
        FullRect(0xffffffff);
        // The first texel and the last.
        EXPECT_TRUE(ColorNear(Pixel(4, 4), c.expected, 9)) << "format " << c.format << ", " << c.size << " wide";
        EXPECT_TRUE(ColorNear(Pixel(Width - 4, Height - 4), c.expected, 9))
            << "format " << c.format << ", " << c.size << " wide";
        m_Device->SetTexture(0, nullptr);
        texture->Release();
    }
    // What a draw leaves in an X8R8G8B8 target's unused byte is not alpha either.
    IDirect3DTexture8* target = nullptr;
    // A 4x4 X8R8G8B8 render-target texture, drawn into with an alpha of 0x40 and then sampled with
    // blending on.
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
        D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    IDirect3DSurface8* level = nullptr;
    // The current colour and depth surfaces are fetched, adding references released at the end, so
    // they can be restored after drawing into the texture.
    ASSERT_EQ(m_Device->GetRenderTarget(&backBuffer), D3D_OK);
    ASSERT_EQ(m_Device->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(m_Device->SetRenderTarget(level, nullptr), D3D_OK);
    // Blending off writes the diffuse colour and its 0x40 alpha straight into the target.
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    Rect(0.f, 0.f, 4.f, 4.f, 0x40ff8000);
    ASSERT_EQ(m_Device->SetRenderTarget(backBuffer, depth), D3D_OK);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // With source-alpha blending, an alpha of 0x40 kept in the unused byte would darken red to
    // about 0x40; the expected full 0xffff8000 shows the byte is read as opaque.
    m_Device->SetTexture(0, target);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.f, 0);
    FullRect(0xffffffff);
    EXPECT_TRUE(ColorNear(Pixel(4, 4), 0xffff8000, 9)) << "X8R8G8B8 render target";
    m_Device->SetTexture(0, nullptr);
    level->Release();
    depth->Release();
    backBuffer->Release();
    target->Release();
}

// A managed texture's level limit picks the most detailed level drawn, also when it changes while
// the texture is set.
TEST_F(D3D8Resources, LevelLimitPicksTheLevelDrawn)
{
    // Two levels: level 0 is 4x4 red, level 1 is 2x2 green.
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    const DWORD colours[2] = {0xffff0000, 0xff00ff00};
    for (UINT level = 0; level < 2; ++level)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // 4u >> level gives 4 rows for level 0 and 2 for level 1.
        for (UINT y = 0; y < (4u >> level); ++y)
        {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            std::fill(row, row + (4 >> level), colours[level]);
        }
        texture->UnlockRect(level);
    }
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point filtering, mip filter included, takes each pixel from one texel of one level, so the
    // colour names the level sampled.
    for (D3DTEXTURESTAGESTATETYPE filter : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER})
    {
        m_Device->SetTextureStageState(0, filter, D3DTEXF_POINT);
    }
    struct Step
    {
        bool bind;  // set the texture again before drawing
        DWORD lod;
        DWORD drawn;
    } steps[] = {{true, 0, colours[0]}, {false, 1, colours[1]}, {false, 0, colours[0]}, {true, 1, colours[1]},
        {false, 5, colours[1]}};
    // Steps two and three change the limit while the texture stays set, so the draw alone must
    // pick up the change; the last step asks for level 5 of two and still draws level 1.
    for (const Step& step : steps)
    {
        texture->SetLOD(step.lod);
        if (step.bind)
        {
            // Clearing the stage first makes the next call a change of texture, not a repeat of
            // the one bound.
            m_Device->SetTexture(0, nullptr);
            m_Device->SetTexture(0, texture);
        }
        FullRect(0xffffffff);
        EXPECT_EQ(Pixel(16, 16), step.drawn) << "level limit " << step.lod << (step.bind ? ", set again" : "");
    }
    // SetLOD(5) is held as 1, the last of two levels.
    EXPECT_EQ(texture->GetLOD(), 1u); // at most the last level
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3D8Resources, SubRectLocksCopiesAndUpdates)
{
    // A 4x4 A8R8G8B8 texture whose texels read back opaque black, as checked below.
    IDirect3DTexture8* texture = SolidTexture(0xff000000, D3DFMT_A8R8G8B8, 4);
    // RECT is left, top, right, bottom: columns 2 and 3 of rows 1 and 2.
    RECT rect = {2, 1, 4, 3};
    D3DLOCKED_RECT locked;
    // pBits points at texel (2, 1), and Pitch is the full row of 4 texels of 4 bytes, not the
    // rect's 8-byte width.
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    static_cast<DWORD*>(locked.pBits)[0] = 0xffffffff; // texel (2, 1)
    texture->UnlockRect(0);
    // Right edge 5 passes the 4-texel width.
    RECT outside = {2, 1, 5, 3};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const DWORD* texels = static_cast<const DWORD*>(locked.pBits);
    // Row 1, column 2 of the packed 16-byte rows is index 6, the white texel; index 5 beside it
    // stayed black.
    EXPECT_EQ(texels[1 * 4 + 2], 0xffffffffu);
    EXPECT_EQ(texels[1 * 4 + 1], 0xff000000u);
    // A second lock of the level fails while the read-only lock is held.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    texture->UnlockRect(0);

    // An image surface copied into the texture's level, and a system-memory texture updating a default one.
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_Device->CreateImageSurface(2, 2, D3DFMT_A8R8G8B8, &image), D3D_OK);
    image->LockRect(&locked, nullptr, 0);
    EXPECT_EQ(locked.Pitch, 8);
    for (int i = 0; i < 4; ++i)
    {
        // i / 2 picks the row and i % 2 the column, so i from 0 to 3 covers all four texels.
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + (i / 2) * locked.Pitch)[i % 2] = 0xff00ff00;
    }
    image->UnlockRect();
    IDirect3DSurface8* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    POINT at = {0, 0};
    // Null source rects with a count of 0 copy the whole 2x2 image to (0, 0) of level 0; only
    // texels (0, 0) to (1, 1) turn green.
    ASSERT_EQ(m_Device->CopyRects(image, nullptr, 0, level, &at), D3D_OK);
    m_Device->SetTexture(0, texture);
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    FullRect(0xffffffff);
    EXPECT_EQ(Pixel(2, 2), 0xff00ff00u);   // texel (0, 0)
    EXPECT_EQ(Pixel(30, 30), 0xff000000u); // texel (3, 3)
    m_Device->SetTexture(0, nullptr);
    level->Release();
    image->Release();
    texture->Release();
}

namespace
{
// The sub-image uploads made, counted through libepoxy's entry point.
int g_Uploads = 0;
// The function the counting wrapper forwards to, looked up again each time an UploadCounter is
// made.
PFNGLTEXSUBIMAGE2DPROC g_RealTexSubImage2D = nullptr;

// Counts one upload per call and passes every argument on unchanged, so drawing behaves as without
// the counter.
void GLAPIENTRY CountTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
    GLenum format, GLenum type, const void* pixels)
{
    ++g_Uploads;
    g_RealTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

// Counts the uploads while it lives.
struct UploadCounter
{
    // Captures the entry point before the constructor replaces it; the destructor puts it back, so
    // counting stops when the counter leaves scope.
    PFNGLTEXSUBIMAGE2DPROC saved = epoxy_glTexSubImage2D;
    UploadCounter()
    {
        // The forwarding target comes from SDL's lookup of the GL function, not from the saved
        // libepoxy pointer.
        g_RealTexSubImage2D = reinterpret_cast<PFNGLTEXSUBIMAGE2DPROC>(SDL_GL_GetProcAddress("glTexSubImage2D"));
        // Reset so a test reads only the uploads made while this counter lives.
        g_Uploads = 0;
        epoxy_glTexSubImage2D = CountTexSubImage2D;
    }
    ~UploadCounter() { epoxy_glTexSubImage2D = saved; }
};

// Textures asked of the driver: names made and deleted, and storage made, while it lives.
int g_Gens = 0;
int g_Deletes = 0;
int g_Storage = 0;
// Driver functions the counting wrappers forward to, set by each StorageCounter.
PFNGLGENTEXTURESPROC g_RealGenTextures = nullptr;
PFNGLDELETETEXTURESPROC g_RealDeleteTextures = nullptr;
PFNGLTEXIMAGE2DPROC g_RealTexImage2D = nullptr;
PFNGLTEXSTORAGE2DPROC g_RealTexStorage2D = nullptr;

void GLAPIENTRY CountGenTextures(GLsizei n, GLuint* names)
{
    // Adds n, so one call making several names counts each.
    g_Gens += n;
    g_RealGenTextures(n, names);
}

void GLAPIENTRY CountDeleteTextures(GLsizei n, const GLuint* names)
{
    g_Deletes += n;
    g_RealDeleteTextures(n, names);
}

void GLAPIENTRY CountTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
    GLint border, GLenum format, GLenum type, const void* pixels)
{
    // TexImage2D defines one level per call while TexStorage2D makes a whole chain at once, so the
    // same texture can add one or several; tests rely only on at least one.
    ++g_Storage;
    g_RealTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void GLAPIENTRY CountTexStorage2D(GLenum target, GLsizei levels, GLenum format, GLsizei width, GLsizei height)
{
    ++g_Storage;
    g_RealTexStorage2D(target, levels, format, width, height);
}

// Swaps four libepoxy entry points for counting wrappers while it lives, starting all counts at
// zero, and restores the saved pointers in its destructor.
struct StorageCounter
{
    PFNGLGENTEXTURESPROC savedGen = epoxy_glGenTextures;
    PFNGLDELETETEXTURESPROC savedDelete = epoxy_glDeleteTextures;
    PFNGLTEXIMAGE2DPROC savedImage = epoxy_glTexImage2D;
    PFNGLTEXSTORAGE2DPROC savedStorage = epoxy_glTexStorage2D;
    StorageCounter()
    {
        g_RealGenTextures = reinterpret_cast<PFNGLGENTEXTURESPROC>(SDL_GL_GetProcAddress("glGenTextures"));
        g_RealDeleteTextures = reinterpret_cast<PFNGLDELETETEXTURESPROC>(SDL_GL_GetProcAddress("glDeleteTextures"));
        g_RealTexImage2D = reinterpret_cast<PFNGLTEXIMAGE2DPROC>(SDL_GL_GetProcAddress("glTexImage2D"));
        g_RealTexStorage2D = reinterpret_cast<PFNGLTEXSTORAGE2DPROC>(SDL_GL_GetProcAddress("glTexStorage2D"));
        g_Gens = g_Deletes = g_Storage = 0;
        epoxy_glGenTextures = CountGenTextures;
        epoxy_glDeleteTextures = CountDeleteTextures;
        epoxy_glTexImage2D = CountTexImage2D;
        epoxy_glTexStorage2D = CountTexStorage2D;
    }
    ~StorageCounter()
    {
        epoxy_glGenTextures = savedGen;
        epoxy_glDeleteTextures = savedDelete;
        epoxy_glTexImage2D = savedImage;
        epoxy_glTexStorage2D = savedStorage;
    }
};

// True when the first rowBytes bytes of each of rows rows, stepped by Pitch, all equal value;
// padding past rowBytes is not checked, and 0 rows gives true.
bool AllBytesAre(const D3DLOCKED_RECT& locked, UINT rowBytes, UINT rows, BYTE value)
{
    for (UINT y = 0; y < rows; ++y)
    {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + (size_t)y * locked.Pitch;
        for (UINT x = 0; x < rowBytes; ++x)
        {
            if (row[x] != value)
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

// Memory freshly given to a lock that may read it holds zeros, whatever a released texture of the
// same size left in it, for levels from the heap and levels mapped on their own alike; a
// discarding lock of a whole level is written whole and may skip that.
TEST_F(D3D8Resources, FirstLocksReadZerosWhereTheyMayRead)
{
    struct Case
    {
        UINT size;
        DWORD flags;
        bool partial;
    } cases[] = {{16, 0, false}, {16, D3DLOCK_READONLY, false}, {16, D3DLOCK_DISCARD, true}, {1024, 0, false},
        {1024, D3DLOCK_DISCARD, true}, {1024, D3DLOCK_READONLY, false}};
    // Sides 16 and 1024 at 4 bytes give levels of 1 KiB and 4 MiB.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " flags " << c.flags << (c.partial ? " part" : ""));
        // Round 0 fills what it locked with 0xAB before releasing; round 1 makes a texture of the
        // same size that must still read zeros where it may read.
        for (int round = 0; round < 2; ++round)
        {
            IDirect3DTexture8* texture = nullptr;
            ASSERT_EQ(m_Device->CreateTexture(c.size, c.size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                D3D_OK);
            // For side 16 the inner rect is {1, 1, 15, 15}: side 14, so 56 bytes are checked per
            // row.
            RECT part = {1, 1, (LONG)c.size - 1, (LONG)c.size - 1};
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(0, &locked, c.partial ? &part : nullptr, c.flags), D3D_OK);
            UINT side = c.partial ? c.size - 2 : c.size;
            EXPECT_TRUE(AllBytesAre(locked, side * 4, side, 0)) << "round " << round;
            // Read-only locks leave memory untouched, so only writable ones leave 0xAB behind.
            if (!(c.flags & D3DLOCK_READONLY))
            {
                for (UINT y = 0; y < side; ++y)
                {
                    memset(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch, 0xAB, side * 4);
                }
            }
            texture->UnlockRect(0);
            texture->Release();
        }
    }
    // A discarding lock of the whole level gives memory that is then written whole.
    IDirect3DTexture8* texture = nullptr;
    // A discarding whole-level lock is not checked for zeros; all 1024 rows of 4096 bytes are
    // written with 0x5A and read back through a read-only lock.
    ASSERT_EQ(m_Device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(locked.Pitch, 4096);
    memset(locked.pBits, 0x5A, (size_t)locked.Pitch * 1024);
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_TRUE(AllBytesAre(locked, 4096, 1024, 0x5A));
    texture->UnlockRect(0);
    texture->Release();
}

// A draw uploads each level written since the last one in one call, and nothing when none was.
TEST_F(D3D8Resources, DrawsUploadEachWrittenLevelOnce)
{
    IDirect3DTexture8* texture = nullptr;
    // Zero levels asks for the full chain: 64x32, 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1, seven
    // levels.
    ASSERT_EQ(m_Device->CreateTexture(64, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 7u);
    for (UINT level = 0; level < 7; ++level)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        for (UINT y = 0; y < desc.Height; ++y)
        {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x)
            {
                row[x] = 0xff00ff00;
            }
        }
        texture->UnlockRect(level);
    }
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTexture(0, texture);
    // Made after SetTexture and before the first draw, so it counts only the draws' uploads.
    UploadCounter counter;
    FullRect(0xffffffff);
    EXPECT_EQ(g_Uploads, 7);
    EXPECT_EQ(Pixel(4, 4), 0xff00ff00u);
    FullRect(0xffffffff);
    // Nothing was written since the last draw, so no upload.
    EXPECT_EQ(g_Uploads, 7);
    D3DLOCKED_RECT locked;
    // A writable lock counts as a write even with nothing changed, while the read-only lock of
    // level 3 does not: the next draw adds exactly one upload.
    ASSERT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3D_OK);
    texture->UnlockRect(2);
    ASSERT_EQ(texture->LockRect(3, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    texture->UnlockRect(3);
    FullRect(0xffffffff);
    EXPECT_EQ(g_Uploads, 8);
    m_Device->SetTexture(0, nullptr);
    texture->Release();
}

// A texture asks the driver for storage at its first draw; released, its storage serves the next
// texture of its kind, every level of which is then the new texture's own (zeros where not
// written), until the trim gives it back.
TEST_F(D3D8Resources, DriverStorageIsMadeAtTheFirstDrawAndKeptForTheNextOfItsKind)
{
    // Starts with nothing kept, so the counts below begin from an empty pool.
    D3D8GL_TrimBlocks();
    // Fills levels 0 to levels - 1 with one colour through discarding locks, each sized by its
    // level description.
    auto fill = [](IDirect3DTexture8* texture, UINT levels, DWORD color) {
        for (UINT level = 0; level < levels; ++level)
        {
            D3DSURFACE_DESC desc;
            texture->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
            for (UINT y = 0; y < desc.Height; ++y)
            {
                DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch);
                std::fill(row, row + desc.Width, color);
            }
            texture->UnlockRect(level);
        }
    };
    // 64 x 64 drawn on 32 x 32 samples level 1 with a mip filter.
    m_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_Device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    // The 64x64 chain holds 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 5461 texels, 21844 bytes.
    const size_t chainBytes = (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4;
    StorageCounter counter;

    // Written but never drawn, this texture makes no GL call from creation to release.
    IDirect3DTexture8* unseen = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &unseen), D3D_OK);
    fill(unseen, 7, 0xff0000ff);
    unseen->Release();
    EXPECT_EQ(g_Gens + g_Storage + g_Deletes, 0);

    IDirect3DTexture8* first = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &first), D3D_OK);
    fill(first, 7, 0xff00ff00);
    EXPECT_EQ(g_Gens + g_Storage, 0);
    m_Device->SetTexture(0, first);
    FullRect(0xffffffff);
    EXPECT_EQ(Pixel(5, 5), 0xff00ff00u);
    EXPECT_EQ(g_Gens, 1);
    EXPECT_GE(g_Storage, 1);
    m_Device->SetTexture(0, nullptr);
    first->Release();
    // Release keeps the name and its storage instead of deleting them.
    EXPECT_EQ(g_Deletes, 0);
    EXPECT_EQ(D3D8GL_KeptTextureBytes(), chainBytes);

    // Only level 0 written: level 1 must not show the green the kept storage held.
    const int storage = g_Storage;
    // Same size and format as first, so it takes the kept storage: no new name or storage below.
    IDirect3DTexture8* second = nullptr;
    ASSERT_EQ(m_Device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &second), D3D_OK);
    fill(second, 1, 0xffff0000);
    m_Device->SetTexture(0, second);
    {
        UploadCounter uploads;
        FullRect(0xffffffff);
        // All seven levels upload though only level 0 was written, so levels 1 to 6 replace the
        // kept green with the new texture's zeros.
        EXPECT_EQ(g_Uploads, 7);
    }
    EXPECT_EQ(Pixel(5, 5), 0xff000000u);
    // Without mip filtering level 0 is sampled and shows the red written.
    m_Device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    FullRect(0xffffffff);
    EXPECT_EQ(Pixel(5, 5), 0xffff0000u);
    EXPECT_EQ(g_Gens, 1);
    EXPECT_EQ(g_Storage, storage);
    // The kept storage now belongs to second, so nothing is left kept.
    EXPECT_EQ(D3D8GL_KeptTextureBytes(), 0u);

    // Another size makes its own; the trim deletes what is kept.
    IDirect3DTexture8* other = nullptr;
    // 32x64 is not the kept kind, so a second name is made.
    ASSERT_EQ(m_Device->CreateTexture(32, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3D_OK);
    fill(other, 7, 0xff00ff00);
    m_Device->SetTexture(0, other);
    FullRect(0xffffffff);
    EXPECT_EQ(g_Gens, 2);
    m_Device->SetTexture(0, nullptr);
    second->Release();
    other->Release();
    // second gives back 21844 bytes and other its chain 32x64 to 1x1: 2048 + 512 + 128 + 32 + 8 +
    // 2 + 1 = 2731 texels, 10924 bytes, which is chainBytes / 2 + 2 = 10922 + 2.
    EXPECT_EQ(D3D8GL_KeptTextureBytes(), chainBytes + chainBytes / 2 + 2);
    EXPECT_EQ(g_Deletes, 0);
    D3D8GL_TrimBlocks();
    EXPECT_EQ(D3D8GL_KeptTextureBytes(), 0u);
    // The trim deletes both kept names, one per kind.
    EXPECT_EQ(g_Deletes, 2);
}

// Resources still held when the device is released stay safe to use from memory and to release, even
// once the window is gone: the device takes their GL objects with its context.
TEST(D3D8ResourceLifetime, ResourcesOutliveTheirDeviceAndWindow)
{
    // Video stays up for the whole run, as for the device fixture.
    static bool started = Win32Window_InitVideo() == 0;
    // The static runs Win32Window_InitVideo once per process, however often this test runs.
    ASSERT_TRUE(started) << Win32Window_GetVideoError();
    // A hidden 16x16 OpenGL window; its SDL_Window pointer is passed below as the device window
    // handle.
    SDL_Window* window = SDL_CreateWindow("d3d8", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.hDeviceWindow = reinterpret_cast<HWND>(window);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
        D3D_OK);

    IDirect3DTexture8* texture = nullptr;
    IDirect3DTexture8* target = nullptr;
    IDirect3DCubeTexture8* cube = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DSurface8* image = nullptr;
    IDirect3DSurface8* color = nullptr;
    IDirect3DSurface8* depth = nullptr;
    IDirect3DSurface8* back = nullptr;
    // One resource of each kind: managed and render-target textures, a cube texture, vertex and
    // index buffers, an image surface, a lockable render target, a depth surface and a back-buffer
    // reference.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
        D3D_OK);
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(RhwVertex), D3DUSAGE_WRITEONLY, RhwFvf, D3DPOOL_MANAGED, &vb),
        D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &color), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);

    D3DLOCKED_RECT locked;
    // The loop treats the 4x4 level as 16 packed DWORDs.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int i = 0; i < 16; ++i)
    {
        static_cast<DWORD*>(locked.pBits)[i] = 0xff00ff00;
    }
    texture->UnlockRect(0);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // A quad over the whole 16x16 target with texture coordinates 0 to 1; the buffer is compared
    // with this array once the device is gone.
    RhwVertex quad[4] = {{0, 0, 0.5f, 1, 0xffffffff, 0, 0}, {16, 0, 0.5f, 1, 0xffffffff, 1, 0},
        {0, 16, 0.5f, 1, 0xffffffff, 0, 1}, {16, 16, 0.5f, 1, 0xffffffff, 1, 1}};
    memcpy(data, quad, sizeof(quad));
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    memcpy(data, indices, sizeof(indices));
    ib->Unlock();

    // Every kind is used on the GL side: sampled, drawn from and drawn into.
    IDirect3DSurface8* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(RhwFvf);
    device->SetStreamSource(0, vb, sizeof(RhwVertex));
    device->SetIndices(ib, 0);
    device->SetTexture(0, texture);
    // The same draw into the texture's level and into the separate render target, both with the
    // created depth surface.
    for (IDirect3DSurface8* into : {level, color})
    {
        ASSERT_EQ(device->SetRenderTarget(into, depth), D3D_OK);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    }
    device->SetTexture(0, cube);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    // Back to the back buffer with no depth before release, so level, color and depth are no
    // longer bound.
    device->SetRenderTarget(back, nullptr);

    // The device's count reaches 0 while every resource is still held.
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release(); // the device object keeps it until its last resource goes
    SDL_DestroyWindow(window);

    // What was last written to memory is still there.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Index 5 is one of the texels written green before the device went.
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[5], 0xff00ff00u);
    texture->UnlockRect(0);
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(memcmp(data, quad, sizeof(quad)), 0);
    vb->Unlock();
    ASSERT_EQ(color->LockRect(&locked, nullptr, 0), D3D_OK);
    color->UnlockRect();

    // level still counts 1 here while target lives; target's own release below returns 0.
    EXPECT_EQ(level->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(cube->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);
    EXPECT_EQ(color->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
    // GetBackBuffer's reference is the last, so it returns 0.
    EXPECT_EQ(back->Release(), 0u);
}
} // namespace
