// Surfaces, 2D and cube textures, vertex and index buffers.
#include "d3d8_internal.h"

#include "d3d8_blocks.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace D3D8GL
{

namespace
{
// Implements the Direct3D 8 surface, 2D texture, cube texture, vertex buffer and index buffer
// objects on OpenGL, each holding a system-memory copy that locks read and write. Texture levels
// are CSurface objects owned by a CBaseTexture. A write lock marks a level dirty, and
// CBaseTexture::Prepare creates any deferred GL storage and uploads the dirty levels; a surface
// flagged GPU-newer is read back from GL before its next lock. Buffers track one dirty byte range
// that CBufferData::Prepare sends to GL. A released texture filled from memory may be kept by its
// device for a later texture of the same shape, and a process-wide list of keeping devices lets
// those textures be counted or freed.
const GLuint ScratchUnit = 15;
} // namespace

// Frees a surface's system copy through the block allocator, passing back the byte count stored
// when the block was allocated.
void SystemCopyDeleter::operator()(BYTE* bits) const
{
    D3D8GL_FreeBlock(bits, bytes);
}

namespace
{
// True for IUnknown or the one interface given, so each QueryInterface below needs to test only
// its extra interfaces.
bool IsUnknown(REFIID riid, const IID& own)
{
    return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, own);
}

// X8R8G8B8 levels filled from memory go to the driver with an alpha byte of 255 (UploadBound), so
// they sample as A8R8G8B8 levels do and share the programs the driver compiles for those; render
// targets and the other formats without alpha read one through the swizzle.
bool StoresOpaqueAlpha(D3DFORMAT format, DWORD usage)
{
    return format == D3DFMT_X8R8G8B8 && !(usage & D3DUSAGE_RENDERTARGET);
}

// ORs 0xff000000 into each 32-bit pixel, setting byte 3 (alpha in the B, G, R, A byte layout) and
// leaving the colour bytes alone. Four pixels go per 16-byte SSE step and the scalar loop finishes
// the rest: with 10 pixels, two SSE steps cover pixels 0 to 7 and the tail sets bytes 35 and 39.
void SetAlphaBytes(BYTE* bits, size_t pixels)
{
    const __m128i alpha = _mm_set1_epi32((int)0xff000000u);
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4)
    {
        BYTE* at = bits + i * 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), alpha));
    }
    for (; i < pixels; ++i)
    {
        bits[i * 4 + 3] = 0xff;
    }
}

// Sets the texture's swizzle so that formats stored in fewer GL channels sample as Direct3D
// defines them. The target must already be bound on the active unit. Formats that need no swizzle
// return without any GL call.
void ApplySwizzle(GLenum target, D3DFORMAT format, DWORD usage)
{
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    switch (format)
    {
    case D3DFMT_X8R8G8B8:
        if (StoresOpaqueAlpha(format, usage))
        {
            // The identity every texture starts with.
            return;
        }
        swizzle[3] = GL_ONE;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R5G6B5:
        swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8:
        // A8 is stored in the red channel of an R8 texture, so red becomes alpha and colour reads
        // as zero.
        swizzle[0] = swizzle[1] = swizzle[2] = GL_ZERO;
        swizzle[3] = GL_RED;
        break;
    case D3DFMT_L8:
        // L8 is also stored in red, which is copied to all three colour channels, and alpha reads
        // as one.
        swizzle[0] = swizzle[1] = swizzle[2] = GL_RED;
        swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8L8:
        // A8L8 is stored as RG8, with luminance in red and alpha in green.
        swizzle[0] = swizzle[1] = swizzle[2] = GL_RED;
        swizzle[3] = GL_GREEN;
        break;
    default:
        return;
    }
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}
} // namespace

// Maps a Direct3D format to its bytes per pixel, GL internal format, upload format and upload
// type, plus three flags. The fifth field is true for formats with no stored alpha and for all
// depth formats. The sixth marks depth formats, and the last is set only for the packed
// depth-stencil group. Unknown formats return zero bytes, which IsTextureFormat treats as
// unsupported.
FormatInfo GetFormatInfo(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        return {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false};
    case D3DFMT_X8R8G8B8:
        return {4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true, false, false};
    case D3DFMT_R5G6B5:
        return {2, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true, false, false};
    case D3DFMT_X1R5G5B5:
        return {2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true, false, false};
    case D3DFMT_A1R5G5B5:
        return {2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, false};
    case D3DFMT_A4R4G4B4:
        return {2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false, false};
    case D3DFMT_X4R4G4B4:
        return {2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true, false, false};
    case D3DFMT_A8:
        return {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, false};
    case D3DFMT_L8:
        return {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, true, false, false};
    case D3DFMT_A8L8:
        return {2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, false, false};
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return {2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, true, true, false};
    case D3DFMT_D24X8:
        return {4, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true, true, false};
    case D3DFMT_D32:
        return {4, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, true, true, false};
    case D3DFMT_D24S8:
    // Both of these are stored in GL's 24-bit depth, 8-bit stencil format, like D24S8.
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
        return {4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true, true, true};
    default:
        return {0, 0, 0, 0, true, false, false};
    }
}

bool IsTextureFormat(D3DFORMAT format)
{
    FormatInfo info = GetFormatInfo(format);
    return info.bytes != 0 && !info.depth;
}

bool IsDepthFormat(D3DFORMAT format)
{
    return GetFormatInfo(format).depth;
}

// Gets the implementation object from a base-texture pointer by casting through the interface that
// GetType reports. The result is null for a null pointer or any other resource type.
CBaseTexture* ToImpl(IDirect3DBaseTexture8* texture)
{
    if (!texture)
    {
        return nullptr;
    }
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
    {
        return static_cast<CCubeTexture*>(static_cast<IDirect3DCubeTexture8*>(texture));
    }
    if (texture->GetType() == D3DRTYPE_TEXTURE)
    {
        return static_cast<CTexture*>(static_cast<IDirect3DTexture8*>(texture));
    }
    return nullptr;
}

// Shared by the four resource classes instantiated at the end of the file. It returns the owning
// device with one added reference, which the caller must release.
template <class Interface>
HRESULT STDMETHODCALLTYPE CResource<Interface>::GetDevice(IDirect3DDevice8** ppDevice)
{
    if (!ppDevice)
    {
        return D3DERR_INVALIDCALL;
    }
    m_ResourceDevice->AddRef();
    *ppDevice = m_ResourceDevice;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Surfaces

CSurface::CSurface(CDevice* device, ESurfaceKind kind, UINT width, UINT height, D3DFORMAT format, DWORD usage,
    D3DPOOL pool)
    : m_Device(device), m_Kind(kind), m_Width(width), m_Height(height), m_Format(format), m_Usage(usage),
      m_Pool(pool), m_Info(GetFormatInfo(format))
{
    // Texture levels count toward the device only through their container, so only stand-alone
    // surfaces register as device children.
    if (kind != SurfaceTextureLevel)
    {
        m_Device->AddChild();
    }
}

CSurface::~CSurface()
{
    // Only surfaces that made their own GL objects in CreateGL delete them. Texture levels share
    // their container's texture name and leave it alone.
    if (m_OwnsGL)
    {
        const bool current = m_Device->MakeCurrent();
        m_Device->ForgetSurface(this);
        // GL names are deleted only if the device's context could be made current, but the device
        // forgets the surface either way.
        if (current && m_Texture)
        {
            glDeleteTextures(1, &m_Texture);
        }
        if (current && m_Renderbuffer)
        {
            glDeleteRenderbuffers(1, &m_Renderbuffer);
        }
    }
    if (m_Kind != SurfaceTextureLevel)
    {
        m_Device->ReleaseChild();
    }
}

// Gives a stand-alone surface its own GL object: a renderbuffer for depth surfaces, otherwise a
// single-level 2D texture with nearest filtering and the format's swizzle. The device tracks the
// surface from this point, and the destructor undoes that.
void CSurface::CreateGL()
{
    m_Device->MakeCurrent();
    m_OwnsGL = true;
    m_Device->TrackSurface(this);
    if (m_Kind == SurfaceDepth)
    {
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, m_Info.internalFormat, m_Width, m_Height);
        return;
    }
    glGenTextures(1, &m_Texture);
    m_Target = GL_TEXTURE_2D;
    // Binding on unit 15 leaves the textures bound on every other unit as they were.
    glActiveTexture(GL_TEXTURE0 + ScratchUnit);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glTexImage2D(GL_TEXTURE_2D, 0, m_Info.internalFormat, m_Width, m_Height, 0, m_Info.format, m_Info.type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ApplySwizzle(GL_TEXTURE_2D, m_Format, m_Usage);
    // Nothing stays bound on the scratch unit: a bound render target slows every draw.
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Allocates the system copy on first use, sized as Pitch() times height, and keeps it until the
// surface is destroyed. The memory is zeroed unless overwrite is set, which the caller uses when
// it will write every byte. Allocation failure throws std::bad_alloc and does not return null.
BYTE* CSurface::Bits(bool overwrite)
{
    if (!m_Bits)
    {
        size_t bytes = (size_t)Pitch() * m_Height;
        m_Bits = std::unique_ptr<BYTE, SystemCopyDeleter>(static_cast<BYTE*>(D3D8GL_AllocateBlock(bytes)),
                                                          SystemCopyDeleter{bytes});
        if (!m_Bits)
        {
            throw std::bad_alloc();
        }
        if (!overwrite)
        {
            memset(m_Bits.get(), 0, bytes);
        }
    }
    return m_Bits.get();
}

// Uploads a dirty stand-alone surface or level on its own. Nothing happens if the system copy is
// clean or there is no GL texture yet.
void CSurface::UploadIfDirty()
{
    if (!m_SysDirty || !m_Texture)
    {
        return;
    }
    m_Device->MakeCurrent();
    // A level's m_Target is a cube face for cube textures, but binding needs GL_TEXTURE_CUBE_MAP
    // itself.
    GLenum target = m_Target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    glActiveTexture(GL_TEXTURE0 + ScratchUnit);
    glBindTexture(target, m_Texture);
    // With alignment 1 and row length 0, GL reads the rows back to back with no padding between
    // them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    UploadBound();
    glBindTexture(target, 0);
}

// Expects the texture to be bound on the active unit already; Prepare binds once for several
// levels. The dirty flag is cleared before the upload.
void CSurface::UploadBound()
{
    m_SysDirty = false;
    if (m_Kind == SurfaceTextureLevel && StoresOpaqueAlpha(m_Format, m_Usage))
    {
        // The X byte's value is the application's to leave undefined; the driver gets 255.
        SetAlphaBytes(Bits(), (size_t)m_Width * m_Height);
    }
    glTexSubImage2D(m_Target, m_Level, 0, 0, m_Width, m_Height, m_Info.format, m_Info.type, Bits());
}

// Copies GL contents into the system copy when the GPU copy was written more recently. The flag is
// cleared first and stays cleared even if the read does nothing.
void CSurface::ReadBackIfNewer()
{
    if (!m_GpuNewer)
    {
        return;
    }
    m_GpuNewer = false;
    m_Device->ReadSurface(this, Bits());
}

HRESULT STDMETHODCALLTYPE CSurface::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsUnknown(riid, IID_IDirect3DSurface8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3DSurface8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

// A texture level has no count of its own. Its references go to the container, so a level stays
// alive exactly as long as its texture does.
ULONG STDMETHODCALLTYPE CSurface::AddRef()
{
    if (m_Container)
    {
        return m_Container->AddRefContainer();
    }
    return m_Ref.AddRefCount();
}

ULONG STDMETHODCALLTYPE CSurface::Release()
{
    if (m_Container)
    {
        return m_Container->ReleaseContainer();
    }
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        delete this;
    }
    return count;
}

HRESULT STDMETHODCALLTYPE CSurface::GetDevice(IDirect3DDevice8** ppDevice)
{
    if (!ppDevice)
    {
        return D3DERR_INVALIDCALL;
    }
    m_Device->AddRef();
    *ppDevice = m_Device;
    return D3D_OK;
}

// Private data is accepted and discarded, so GetPrivateData never finds anything.
HRESULT STDMETHODCALLTYPE CSurface::SetPrivateData(REFGUID, CONST void*, DWORD, DWORD)
{
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CSurface::GetPrivateData(REFGUID, void*, DWORD*)
{
    return D3DERR_NOTFOUND;
}

HRESULT STDMETHODCALLTYPE CSurface::FreePrivateData(REFGUID)
{
    return D3D_OK;
}

// A texture level reports its texture through the texture's QueryInterface; a stand-alone surface
// reports the device.
HRESULT STDMETHODCALLTYPE CSurface::GetContainer(REFIID riid, void** ppContainer)
{
    if (!ppContainer)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Container)
    {
        return m_Container->Interface()->QueryInterface(riid, ppContainer);
    }
    return m_Device->QueryInterface(riid, ppContainer);
}

HRESULT STDMETHODCALLTYPE CSurface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
    {
        return D3DERR_INVALIDCALL;
    }
    pDesc->Format = m_Format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = m_Usage;
    pDesc->Pool = m_Pool;
    // The size is the whole system copy, pitch times height, the same size Bits allocates.
    pDesc->Size = Pitch() * m_Height;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->Width = m_Width;
    pDesc->Height = m_Height;
    return D3D_OK;
}

// Nested locks, depth surfaces and formats with no byte size are refused. A rectangle must be
// non-empty and lie inside the surface.
HRESULT STDMETHODCALLTYPE CSurface::LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags)
{
    if (!pLockedRect || m_Locked || m_Kind == SurfaceDepth || m_Info.bytes == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    RECT r = {0, 0, (LONG)m_Width, (LONG)m_Height};
    if (pRect)
    {
        if (pRect->left < 0 || pRect->top < 0 || pRect->right > (LONG)m_Width || pRect->bottom > (LONG)m_Height ||
            pRect->left >= pRect->right || pRect->top >= pRect->bottom)
        {
            return D3DERR_INVALIDCALL;
        }
        r = *pRect;
    }
    // Reading back before handing out the pointer lets the caller see what was last rendered into
    // the surface.
    ReadBackIfNewer();
    m_Locked = true;
    m_LockReadOnly = (Flags & D3DLOCK_READONLY) != 0;
    // A discarding lock of the whole surface is written whole: its first memory is not cleared.
    bool whole = r.left == 0 && r.top == 0 && r.right == (LONG)m_Width && r.bottom == (LONG)m_Height;
    bool overwrite = whole && (Flags & D3DLOCK_DISCARD) != 0 && !m_LockReadOnly;
    pLockedRect->Pitch = (INT)Pitch();
    // The pointer is offset to the rectangle's corner. For example, top 2 and left 3 on a 4-byte
    // format start 2 * Pitch() + 12 bytes into the copy.
    pLockedRect->pBits = Bits(overwrite) + (size_t)r.top * Pitch() + (size_t)r.left * m_Info.bytes;
    return D3D_OK;
}

// After a write lock, GPU contents no longer count as newer. Every kind except SurfaceImage is
// marked for upload, because image surfaces have no GL object to update.
HRESULT STDMETHODCALLTYPE CSurface::UnlockRect()
{
    if (!m_Locked)
    {
        return D3DERR_INVALIDCALL;
    }
    m_Locked = false;
    if (!m_LockReadOnly)
    {
        m_SysDirty = m_Kind != SurfaceImage;
        m_GpuNewer = false;
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Textures

void CBaseTexture::CreateOrDeferGL()
{
    // Render targets get GL storage now because they may be drawn into. Other textures wait for
    // their first Prepare, when their levels have usually been filled.
    m_Device->TrackTexture(this);
    if (m_Usage & D3DUSAGE_RENDERTARGET)
    {
        CreateGL();
    }
    else
    {
        m_GLPending = true;
    }
}

// Gives the texture a GL name and points every level at it. A kept texture of the same target,
// format, size and level count is reused when one exists; otherwise new storage is made. If the
// context cannot be made current, it returns with nothing created.
void CBaseTexture::CreateGL()
{
    m_GLPending = false;
    if (!m_Device->MakeCurrent())
    {
        return;
    }
    m_Texture = m_Device->TakeKeptTexture(*this);
    if (m_Texture)
    {
        // The kept texture holds another's levels: every level goes up from its system copy,
        // which for a level never written is cleared as fresh storage would be.
        for (CSurface* surface : m_Surfaces)
        {
            surface->m_Texture = m_Texture;
            surface->m_SysDirty = true;
        }
        return;
    }
    const UINT width = m_Width;
    const UINT height = m_Height;
    FormatInfo info = GetFormatInfo(m_Format);
    glGenTextures(1, &m_Texture);
    glActiveTexture(GL_TEXTURE0 + ScratchUnit);
    glBindTexture(m_Target, m_Texture);
    // The level range tells GL exactly how many levels the chain has, so a short chain is complete
    // without the levels below it.
    glTexParameteri(m_Target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(m_Target, GL_TEXTURE_MAX_LEVEL, m_Levels - 1);
    // 32-bit levels are stored as their locks lay them out (blue, green, red, alpha bytes), so the
    // driver copies each upload as it is instead of converting every pixel. Only an unsized format
    // given with data of that layout asks for such storage, and only glTexImage2D takes one; made
    // from level 0 up, the driver makes the whole chain at the first call.
    bool asLocked = info.format == GL_BGRA && info.type == GL_UNSIGNED_INT_8_8_8_8_REV;
    // Else the whole chain at once where the driver can: storage made level by level in a format
    // of the driver's choosing may be made again, and copied, when the texture is first drawn.
    if (!asLocked && (epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage")))
    {
        // Cube textures also take this path: glTexStorage2D on the cube-map target makes all six
        // faces at every level.
        glTexStorage2D(m_Target, (GLsizei)m_Levels, info.internalFormat, (GLsizei)width, (GLsizei)height);
    }
    else
    {
        GLint internalFormat = asLocked ? GL_RGBA : (GLint)info.internalFormat;
        for (UINT level = 0; level < m_Levels; ++level)
        {
            // A dimension that shifts to zero stays at 1. For example, 256x64 at level 7 is 2x1.
            UINT w = width >> level ? width >> level : 1;
            UINT h = height >> level ? height >> level : 1;
            int faces = IsCube() ? 6 : 1;
            for (int face = 0; face < faces; ++face)
            {
                GLenum target = IsCube() ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
                glTexImage2D(target, level, internalFormat, w, h, 0, info.format, info.type, nullptr);
            }
        }
    }
    ApplySwizzle(m_Target, m_Format, m_Usage);
    glBindTexture(m_Target, 0);
    // Levels read the name from here, so this must follow any change to m_Texture.
    for (CSurface* surface : m_Surfaces)
    {
        surface->m_Texture = m_Texture;
    }
}

// Hands the GL name to the device's kept list when KeepTexture accepts it, and deletes it
// otherwise. The name is zeroed either way.
void CBaseTexture::ReleaseGL()
{
    if (m_Texture && m_Device->MakeCurrent() && !m_Device->KeepTexture(*this))
    {
        glDeleteTextures(1, &m_Texture);
    }
    m_Texture = 0;
}

// Only managed textures change their limit, clamped to the last level. For example, with 5 levels
// a request of 9 sets 4. The device is told only when the value actually changes, and the old
// value is returned.
DWORD CBaseTexture::SetLevelLimit(DWORD lod)
{
    DWORD old = m_LOD;
    if (m_Pool == D3DPOOL_MANAGED)
    {
        m_LOD = lod < m_Levels ? lod : m_Levels - 1;
    }
    if (m_LOD != old)
    {
        m_Device->LevelLimitChanged(*this);
    }
    return old;
}

// Adds pitch times height over every level surface, including all six faces of a cube. This is the
// size the kept-texture list charges for the texture.
size_t CBaseTexture::StorageBytes() const
{
    size_t bytes = 0;
    for (const CSurface* surface : m_Surfaces)
    {
        bytes += (size_t)surface->Pitch() * surface->m_Height;
    }
    return bytes;
}

// Makes any deferred GL storage, then uploads dirty levels and returns the GL name. The context is
// made current and the texture bound only if at least one level needs uploading.
GLuint CBaseTexture::Prepare()
{
    if (m_GLPending)
    {
        CreateGL();
    }
    // Every level written since the last draw goes up in one call of its own, all under one bind.
    bool bound = false;
    for (CSurface* surface : m_Surfaces)
    {
        if (!surface->m_SysDirty || !surface->m_Texture)
        {
            continue;
        }
        if (!bound)
        {
            m_Device->MakeCurrent();
            glActiveTexture(GL_TEXTURE0 + ScratchUnit);
            glBindTexture(m_Target, m_Texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            bound = true;
        }
        surface->UploadBound();
    }
    if (bound)
    {
        glBindTexture(m_Target, 0);
    }
    return m_Texture;
}

namespace
{
// Counts levels by halving down to 1x1. For example, 256x64 gives 9 levels and 1x1 gives 1.
UINT FullChain(UINT width, UINT height)
{
    UINT levels = 1;
    while (width > 1 || height > 1)
    {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}
} // namespace

CTexture::CTexture(CDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    m_ResourceDevice = device;
    m_Device = device;
    m_Target = GL_TEXTURE_2D;
    UINT full = FullChain(width, height);
    // Zero, or more levels than the size allows, asks for the full chain.
    m_Levels = levels == 0 || levels > full ? full : levels;
    m_Format = format;
    m_Usage = usage;
    m_Pool = pool;
    device->AddChild();
    for (UINT level = 0; level < m_Levels; ++level)
    {
        UINT w = width >> level ? width >> level : 1;
        UINT h = height >> level ? height >> level : 1;
        CSurface* surface = new CSurface(device, SurfaceTextureLevel, w, h, format, usage, pool);
        surface->m_Container = this;
        surface->m_Target = GL_TEXTURE_2D;
        surface->m_Level = (GLint)level;
        m_Surfaces.push_back(surface);
    }
    // CreateOrDeferGL runs last because CreateGL reads the surfaces, size and level count set
    // above.
    m_Width = width;
    m_Height = height;
    CreateOrDeferGL();
}

CTexture::~CTexture()
{
    // The device is told first, then the GL name goes to ReleaseGL while the level surfaces still
    // exist, because KeepTexture sizes the texture from them. The surfaces are deleted only after
    // that.
    m_Device->OnResourceGone(this);
    CBaseTexture::ReleaseGL();
    for (CSurface* surface : m_Surfaces)
    {
        delete surface;
    }
    m_Device->ReleaseChild();
}

HRESULT STDMETHODCALLTYPE CTexture::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsUnknown(riid, IID_IDirect3DTexture8) || IsEqualGUID(riid, IID_IDirect3DBaseTexture8) ||
        IsEqualGUID(riid, IID_IDirect3DResource8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3DTexture8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTexture::AddRef()
{
    return m_Ref.AddRefCount();
}

ULONG STDMETHODCALLTYPE CTexture::Release()
{
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        delete this;
    }
    return count;
}

DWORD STDMETHODCALLTYPE CTexture::SetLOD(DWORD LODNew)
{
    return SetLevelLimit(LODNew);
}

HRESULT STDMETHODCALLTYPE CTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level >= m_Levels)
    {
        return D3DERR_INVALIDCALL;
    }
    return m_Surfaces[Level]->GetDesc(pDesc);
}

HRESULT STDMETHODCALLTYPE CTexture::GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel)
{
    if (Level >= m_Levels || !ppSurfaceLevel)
    {
        return D3DERR_INVALIDCALL;
    }
    // The reference is taken on the texture, where the level's own AddRef and Release also go.
    AddRef();
    *ppSurfaceLevel = m_Surfaces[Level];
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CTexture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags)
{
    if (Level >= m_Levels)
    {
        return D3DERR_INVALIDCALL;
    }
    return m_Surfaces[Level]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT STDMETHODCALLTYPE CTexture::UnlockRect(UINT Level)
{
    if (Level >= m_Levels)
    {
        return D3DERR_INVALIDCALL;
    }
    return m_Surfaces[Level]->UnlockRect();
}

CCubeTexture::CCubeTexture(CDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    m_ResourceDevice = device;
    m_Device = device;
    m_Target = GL_TEXTURE_CUBE_MAP;
    UINT full = FullChain(edge, edge);
    m_Levels = levels == 0 || levels > full ? full : levels;
    m_Format = format;
    m_Usage = usage;
    m_Pool = pool;
    device->AddChild();
    for (UINT level = 0; level < m_Levels; ++level)
    {
        UINT w = edge >> level ? edge >> level : 1;
        // Surfaces are stored level-major, six faces per level in GL's face order, so level L face
        // F is at index L * 6 + F. For example, level 2 face 3 is at index 15.
        for (int face = 0; face < 6; ++face)
        {
            CSurface* surface = new CSurface(device, SurfaceTextureLevel, w, w, format, usage, pool);
            surface->m_Container = this;
            surface->m_Target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            surface->m_Level = (GLint)level;
            m_Surfaces.push_back(surface);
        }
    }
    m_Width = edge;
    m_Height = edge;
    CreateOrDeferGL();
}

CCubeTexture::~CCubeTexture()
{
    m_Device->OnResourceGone(this);
    CBaseTexture::ReleaseGL();
    for (CSurface* surface : m_Surfaces)
    {
        delete surface;
    }
    m_Device->ReleaseChild();
}

HRESULT STDMETHODCALLTYPE CCubeTexture::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsUnknown(riid, IID_IDirect3DCubeTexture8) || IsEqualGUID(riid, IID_IDirect3DBaseTexture8) ||
        IsEqualGUID(riid, IID_IDirect3DResource8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3DCubeTexture8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CCubeTexture::AddRef()
{
    return m_Ref.AddRefCount();
}

ULONG STDMETHODCALLTYPE CCubeTexture::Release()
{
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        delete this;
    }
    return count;
}

DWORD STDMETHODCALLTYPE CCubeTexture::SetLOD(DWORD LODNew)
{
    return SetLevelLimit(LODNew);
}

HRESULT STDMETHODCALLTYPE CCubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level >= m_Levels)
    {
        return D3DERR_INVALIDCALL;
    }
    // Face 0 stands for the level, since every face of a level has the same description.
    return m_Surfaces[Level * 6]->GetDesc(pDesc);
}

HRESULT STDMETHODCALLTYPE CCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
    IDirect3DSurface8** ppCubeMapSurface)
{
    if (Level >= m_Levels || (DWORD)FaceType > 5 || !ppCubeMapSurface)
    {
        return D3DERR_INVALIDCALL;
    }
    AddRef();
    *ppCubeMapSurface = m_Surfaces[Level * 6 + FaceType];
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CCubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
    CONST RECT* pRect, DWORD Flags)
{
    if (Level >= m_Levels || (DWORD)FaceType > 5)
    {
        return D3DERR_INVALIDCALL;
    }
    return m_Surfaces[Level * 6 + FaceType]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT STDMETHODCALLTYPE CCubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    if (Level >= m_Levels || (DWORD)FaceType > 5)
    {
        return D3DERR_INVALIDCALL;
    }
    return m_Surfaces[Level * 6 + FaceType]->UnlockRect();
}

// ---------------------------------------------------------------------------------------------------------
// Buffers

HRESULT CBufferData::LockData(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    UINT length = (UINT)m_Data.size();
    if (!data || offset > length)
    {
        return D3DERR_INVALIDCALL;
    }
    if (size == 0)
    {
        size = length - offset;
    }
    if (size > length - offset)
    {
        return D3DERR_INVALIDCALL;
    }
    *data = m_Data.data() + offset;
    // The count tracks nesting, and each Unlock must match one successful Lock.
    ++m_LockCount;
    if (!(flags & D3DLOCK_READONLY))
    {
        // An empty range (begin not below end) is replaced rather than merged, since Prepare
        // resets both ends to zero.
        if (m_DirtyBegin >= m_DirtyEnd)
        {
            m_DirtyBegin = offset;
            m_DirtyEnd = offset + size;
        }
        else
        {
            m_DirtyBegin = offset < m_DirtyBegin ? offset : m_DirtyBegin;
            m_DirtyEnd = offset + size > m_DirtyEnd ? offset + size : m_DirtyEnd;
        }
    }
    return D3D_OK;
}

HRESULT CBufferData::UnlockData()
{
    if (m_LockCount == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    --m_LockCount;
    return D3D_OK;
}

// Creates the GL buffer on first use from the whole system copy. Later calls upload only the dirty
// range. The buffer is bound to the target when asked or when data must go up, so a caller that
// passes false cannot rely on it being bound.
GLuint CBufferData::Prepare(GLenum target, bool bind)
{
    if (!m_Buffer)
    {
        glGenBuffers(1, &m_Buffer);
        glBindBuffer(target, m_Buffer);
        glBufferData(target, m_Data.size(), m_Data.data(), GL_DYNAMIC_DRAW);
        m_DirtyBegin = m_DirtyEnd = 0;
        return m_Buffer;
    }
    if (bind || m_DirtyBegin < m_DirtyEnd)
    {
        glBindBuffer(target, m_Buffer);
    }
    if (m_DirtyBegin < m_DirtyEnd)
    {
        // A fully dirty buffer is given new storage with glBufferData. A partial range is copied
        // into the existing storage with glBufferSubData.
        if (m_DirtyBegin == 0 && m_DirtyEnd == m_Data.size())
        {
            glBufferData(target, m_Data.size(), m_Data.data(), GL_DYNAMIC_DRAW);
        }
        else
        {
            glBufferSubData(target, m_DirtyBegin, m_DirtyEnd - m_DirtyBegin, m_Data.data() + m_DirtyBegin);
        }
        m_DirtyBegin = m_DirtyEnd = 0;
    }
    return m_Buffer;
}

void CBufferData::ReleaseGL()
{
    if (m_Buffer)
    {
        glDeleteBuffers(1, &m_Buffer);
        m_Buffer = 0;
    }
}

CVertexBuffer::CVertexBuffer(CDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : m_Usage(usage), m_FVF(fvf), m_Pool(pool)
{
    m_ResourceDevice = device;
    device->AddChild();
    device->TrackBuffer(this);
    // The system copy starts zero-filled at the requested length, and that length is what GetDesc
    // reports.
    m_Data.assign(length, 0);
}

CVertexBuffer::~CVertexBuffer()
{
    m_ResourceDevice->OnBufferGone(this);
    // The GL buffer is deleted only if the context can be made current; the device is told the
    // buffer is gone first in either case.
    if (m_Buffer && m_ResourceDevice->MakeCurrent())
    {
        ReleaseGL();
    }
    m_ResourceDevice->ReleaseChild();
}

HRESULT STDMETHODCALLTYPE CVertexBuffer::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsUnknown(riid, IID_IDirect3DVertexBuffer8) || IsEqualGUID(riid, IID_IDirect3DResource8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3DVertexBuffer8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CVertexBuffer::AddRef()
{
    return m_Ref.AddRefCount();
}

ULONG STDMETHODCALLTYPE CVertexBuffer::Release()
{
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        delete this;
    }
    return count;
}

HRESULT STDMETHODCALLTYPE CVertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags)
{
    return LockData(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT STDMETHODCALLTYPE CVertexBuffer::Unlock()
{
    return UnlockData();
}

HRESULT STDMETHODCALLTYPE CVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
    {
        return D3DERR_INVALIDCALL;
    }
    pDesc->Format = D3DFMT_VERTEXDATA;
    pDesc->Type = D3DRTYPE_VERTEXBUFFER;
    pDesc->Usage = m_Usage;
    pDesc->Pool = m_Pool;
    pDesc->Size = (UINT)m_Data.size();
    pDesc->FVF = m_FVF;
    return D3D_OK;
}

CIndexBuffer::CIndexBuffer(CDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_Usage(usage), m_Format(format), m_Pool(pool)
{
    m_ResourceDevice = device;
    device->AddChild();
    device->TrackBuffer(this);
    m_Data.assign(length, 0);
}

CIndexBuffer::~CIndexBuffer()
{
    m_ResourceDevice->OnBufferGone(this);
    if (m_Buffer && m_ResourceDevice->MakeCurrent())
    {
        ReleaseGL();
    }
    m_ResourceDevice->ReleaseChild();
}

HRESULT STDMETHODCALLTYPE CIndexBuffer::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsUnknown(riid, IID_IDirect3DIndexBuffer8) || IsEqualGUID(riid, IID_IDirect3DResource8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3DIndexBuffer8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CIndexBuffer::AddRef()
{
    return m_Ref.AddRefCount();
}

ULONG STDMETHODCALLTYPE CIndexBuffer::Release()
{
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        delete this;
    }
    return count;
}

HRESULT STDMETHODCALLTYPE CIndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags)
{
    return LockData(OffsetToLock, SizeToLock, ppbData, Flags);
}

HRESULT STDMETHODCALLTYPE CIndexBuffer::Unlock()
{
    return UnlockData();
}

HRESULT STDMETHODCALLTYPE CIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
    {
        return D3DERR_INVALIDCALL;
    }
    pDesc->Format = m_Format;
    pDesc->Type = D3DRTYPE_INDEXBUFFER;
    pDesc->Usage = m_Usage;
    pDesc->Pool = m_Pool;
    pDesc->Size = (UINT)m_Data.size();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// Kept GL textures

namespace
{
// Upper bound on how many textures one device keeps, separate from the byte limit.
const size_t MaxKeptTextures = 64;

// The devices keeping textures. Made on first use and never destroyed.
struct SKeepingDevices
{
    std::mutex lock;
    std::vector<CDevice*> devices;
};

// Storage for the registry is static, and the object is placement-new'd into it, so no destructor
// runs at exit and calls during shutdown still find a valid mutex and list.
SKeepingDevices& KeepingDevices()
{
    alignas(SKeepingDevices) static unsigned char storage[sizeof(SKeepingDevices)];
    static SKeepingDevices* keeping = new (storage) SKeepingDevices();
    return *keeping;
}

// Adds or removes the device under the lock. Adding a device already listed, or removing one that
// is absent, changes nothing.
void SetKeeping(CDevice* device, bool keeping)
{
    SKeepingDevices& all = KeepingDevices();
    std::lock_guard<std::mutex> guard(all.lock);
    auto found = std::find(all.devices.begin(), all.devices.end(), device);
    if (keeping && found == all.devices.end())
    {
        all.devices.push_back(device);
    }
    else if (!keeping && found != all.devices.end())
    {
        all.devices.erase(found);
    }
}
} // namespace

// Called from ReleaseGL with the context current. It accepts the texture's GL name into the
// device's list and returns true, or returns false so the caller deletes it. Oldest entries are
// deleted first until there is room under both the count and byte limits.
bool CDevice::KeepTexture(const CBaseTexture& texture)
{
    // Render targets keep their own storage; only textures filled from memory are kept.
    if (texture.m_Usage & D3DUSAGE_RENDERTARGET)
    {
        return false;
    }
    size_t bytes = texture.StorageBytes();
    // A texture larger than the whole budget is refused up front, so the eviction loop below can
    // always reach a fit.
    if (bytes > D3D8GL_KeptTextureLimit)
    {
        return false;
    }
    size_t drop = 0;
    size_t kept = m_KeptTextureBytes;
    // With 64 entries kept, one is dropped even when the bytes fit. Over the byte limit, entries
    // are dropped from the front until the new texture fits.
    while (drop < m_KeptTextures.size() &&
           (m_KeptTextures.size() - drop == MaxKeptTextures || kept + bytes > D3D8GL_KeptTextureLimit))
    {
        kept -= m_KeptTextures[drop].bytes;
        glDeleteTextures(1, &m_KeptTextures[drop].name);
        ++drop;
    }
    m_KeptTextures.erase(m_KeptTextures.begin(), m_KeptTextures.begin() + (std::ptrdiff_t)drop);
    m_KeptTextures.push_back({texture.m_Texture, texture.m_Target, texture.m_Format, texture.m_Width,
        texture.m_Height, texture.m_Levels, bytes});
    m_KeptTextureBytes = kept + bytes;
    SetKeeping(this, true);
    return true;
}

// Searches newest first for an exact match of target, format, size and level count. On a match it
// removes the entry, subtracts its bytes and returns its name; it returns 0 when nothing matches.
GLuint CDevice::TakeKeptTexture(const CBaseTexture& texture)
{
    for (size_t i = m_KeptTextures.size(); i-- > 0;)
    {
        const KeptTexture& kept = m_KeptTextures[i];
        if (kept.target == texture.m_Target && kept.format == texture.m_Format && kept.width == texture.m_Width &&
            kept.height == texture.m_Height && kept.levels == texture.m_Levels)
        {
            GLuint name = kept.name;
            m_KeptTextureBytes -= kept.bytes;
            m_KeptTextures.erase(m_KeptTextures.begin() + (std::ptrdiff_t)i);
            return name;
        }
    }
    return 0;
}

// Deletes every kept name if the context can be made current. The list is emptied and the device
// unregistered even when it cannot be.
void CDevice::TrimKeptTextures()
{
    if (MakeCurrent())
    {
        for (KeptTexture& kept : m_KeptTextures)
        {
            glDeleteTextures(1, &kept.name);
        }
    }
    ForgetKeptTextures();
}

void CDevice::ForgetKeptTextures()
{
    m_KeptTextures.clear();
    m_KeptTextureBytes = 0;
    SetKeeping(this, false);
}

// The device list is copied and the lock released before trimming, because TrimKeptTextures
// reaches SetKeeping, which takes the same non-recursive mutex.
void TrimAllKeptTextures()
{
    std::vector<CDevice*> devices;
    {
        SKeepingDevices& all = KeepingDevices();
        std::lock_guard<std::mutex> guard(all.lock);
        devices = all.devices;
    }
    for (CDevice* device : devices)
    {
        device->TrimKeptTextures();
    }
}

// Sums the kept bytes of every registered device while holding the registry lock.
size_t KeptTextureBytes()
{
    SKeepingDevices& all = KeepingDevices();
    std::lock_guard<std::mutex> guard(all.lock);
    size_t bytes = 0;
    for (CDevice* device : all.devices)
    {
        bytes += device->KeptTextureBytes();
    }
    return bytes;
}

// Explicit instantiation emits CResource's methods, such as GetDevice, for these four interfaces
// in this translation unit.
template class CResource<IDirect3DTexture8>;
template class CResource<IDirect3DCubeTexture8>;
template class CResource<IDirect3DVertexBuffer8>;
template class CResource<IDirect3DIndexBuffer8>;

} // namespace D3D8GL

// Exposes the process-wide kept-texture byte count through a function outside the namespace.
size_t D3D8GL_KeptTextureBytes(void)
{
    return D3D8GL::KeptTextureBytes();
}
