// The device: GL context, back buffers, presentation, render targets and the Direct3D state it keeps.
#include "d3d8_internal.h"
#include "d3d8_counters.h"

#include <cmath>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace D3D8GL
{

bool SetDeviceCursor(const DWORD* pixels, int width, int height, int hotX, int hotY, void*& cursor);
void FreeDeviceCursor(void* cursor);
void ReleaseReplacedCursor(void* cursor);
BOOL ShowDeviceCursor(BOOL show, BOOL previous);

namespace
{
// Render states hold floats as their raw bits in a DWORD, 1.f as 0x3f800000. memcpy copies the
// bits without breaking aliasing rules.
DWORD FloatBits(float value)
{
    DWORD bits;
    memcpy(&bits, &value, 4);
    return bits;
}

void Identity(D3DMATRIX& m)
{
    memset(&m, 0, sizeof(m));
    m._11 = m._22 = m._33 = m._44 = 1.f;
}

// Takes the new reference before dropping the old one, so setting a slot to the object it already
// holds never frees that object between the two calls.
template <class T>
void SetRef(T*& slot, T* value)
{
    if (value)
    {
        value->AddRef();
    }
    if (slot)
    {
        slot->Release();
    }
    slot = value;
}

// Drops every reference a state holds on textures, vertex buffers and the index buffer, and leaves
// those slots null.
void ReleaseStateRefs(DeviceState& state)
{
    for (auto& texture : state.textures)
    {
        SetRef<IDirect3DBaseTexture8>(texture, nullptr);
    }
    for (auto& stream : state.streams)
    {
        SetRef<IDirect3DVertexBuffer8>(stream, nullptr);
    }
    SetRef<IDirect3DIndexBuffer8>(state.indices, nullptr);
}

// Picks the render states a D3DSBT_PIXELSTATE block records. Some, such as the fog and shade
// states, are also in the vertex list, so both kinds of block capture them.
bool IsPixelRenderState(DWORD state)
{
    switch (state)
    {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_LINEPATTERN: case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_ZFUNC:
    case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC: case D3DRS_DITHERENABLE: case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SPECULARENABLE: case D3DRS_ZVISIBLE: case D3DRS_FOGCOLOR: case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY: case D3DRS_EDGEANTIALIAS: case D3DRS_ZBIAS:
    case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR: case D3DRS_WRAP0: case D3DRS_WRAP1: case D3DRS_WRAP2: case D3DRS_WRAP3:
    case D3DRS_WRAP4: case D3DRS_WRAP5: case D3DRS_WRAP6: case D3DRS_WRAP7: case D3DRS_COLORWRITEENABLE:
    case D3DRS_BLENDOP:
        return true;
    default:
        return false;
    }
}

// Picks the render states a D3DSBT_VERTEXSTATE block records.
bool IsVertexRenderState(DWORD state)
{
    switch (state)
    {
    case D3DRS_SHADEMODE: case D3DRS_SPECULARENABLE: case D3DRS_CULLMODE: case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR: case D3DRS_FOGTABLEMODE: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_RANGEFOGENABLE: case D3DRS_AMBIENT: case D3DRS_COLORVERTEX: case D3DRS_FOGVERTEXMODE:
    case D3DRS_CLIPPING: case D3DRS_LIGHTING: case D3DRS_NORMALIZENORMALS: case D3DRS_LOCALVIEWER:
    case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE: case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_VERTEXBLEND: case D3DRS_CLIPPLANEENABLE:
    case D3DRS_SOFTWAREVERTEXPROCESSING: case D3DRS_POINTSIZE: case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSPRITEENABLE: case D3DRS_POINTSCALEENABLE: case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C: case D3DRS_MULTISAMPLEANTIALIAS: case D3DRS_MULTISAMPLEMASK:
    case D3DRS_PATCHEDGESTYLE: case D3DRS_PATCHSEGMENTS: case D3DRS_POINTSIZE_MAX:
    case D3DRS_INDEXEDVERTEXBLENDENABLE: case D3DRS_TWEENFACTOR: case D3DRS_POSITIONORDER: case D3DRS_NORMALORDER:
        return true;
    default:
        return false;
    }
}

// The only stage states a vertex state block records; a pixel state block records every stage
// state.
bool IsVertexStageState(DWORD type)
{
    return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS;
}

// The stage states a sampler object holds.
bool IsSamplerStageState(DWORD type)
{
    // SetTextureStageState routes a change in one of these to the sampler dirty bit rather than to
    // a program rebuild.
    switch (type)
    {
    case D3DTSS_ADDRESSU: case D3DTSS_ADDRESSV: case D3DTSS_ADDRESSW: case D3DTSS_BORDERCOLOR: case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER: case D3DTSS_MIPFILTER: case D3DTSS_MIPMAPLODBIAS: case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
        return true;
    default:
        return false;
    }
}

// The render states the generated programs read as uniforms.
bool IsUniformRenderState(DWORD state)
{
    // A change in one of these bumps m_UniformSerial, so the uniforms are sent again.
    switch (state)
    {
    case D3DRS_TEXTUREFACTOR: case D3DRS_ALPHAREF: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
    case D3DRS_FOGCOLOR: case D3DRS_AMBIENT: case D3DRS_POINTSIZE: case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A: case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
        return true;
    default:
        return false;
    }
}

// The state is used as an index into renderStates, which the device loops over from 0 to 255.
// Index 0 is no render state.
bool ValidRenderState(DWORD state)
{
    return state > 0 && state < 256;
}

// Bounds checks both indices of stageStates, whose second dimension the loops treat as 32 entries.
// Type 0 is no stage state.
bool ValidStageState(DWORD stage, DWORD type)
{
    return stage < (DWORD)MaxStages && type > 0 && type < 32;
}

// The low 32 bits of a framebuffer key when there is no depth surface. GL never names a
// renderbuffer 0, so 0 cannot clash with a real one.
constexpr uint64_t NoDepth = 0;

// A software GL driver bins each frame into memory it takes from the heap and frees when the frame is
// drawn. With the allocator's default thresholds that memory goes back to the system every frame and
// every page of it faults in again on the next, which costs more than the drawing once textures change
// between draws. Keeping freed memory in the process (up to a bound) makes it cheap to reuse.
// The same holds for textures: a load makes a system copy of each level and the driver its storage
// for the chain, and frees them with the texture. Blocks at or above the mapping threshold are
// mapped and unmapped each time, and every page of them faults in on first touch (a 1024 x 1024
// level 0 is 4 MB, over a thousand faults for each of its blocks). The threshold is set to the
// largest the allocator takes on 64-bit systems, 32 MB: blocks of textures up to 2048 x 2048 (16 MB
// at level 0, 21 MB for the driver's chain) are reused from the heap, and only larger blocks, whose
// decoding costs far more than their faults, are mapped and so go back at once when freed.
void KeepFreedMemory()
{
#ifdef __GLIBC__
    // The flag keeps a second device from setting the thresholds again.
    static bool done = false;
    if (!done)
    {
        done = true;
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        // glibc hands free memory at the top of the heap back to the system only once it passes 64
        // MB, so the bins of a frame stay mapped for the next.
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }
#endif
}
} // namespace

// Maps a Direct3D transform type to an index in DeviceState::transforms; world matrix n is type
// 256 + n. Type 259 gives SlotWorld0 + 3. An unknown type gives -1: the setters then do nothing,
// and GetTransform answers with identity.
int TransformSlot(D3DTRANSFORMSTATETYPE state)
{
    DWORD s = (DWORD)state;
    if (s == D3DTS_VIEW)
    {
        return SlotView;
    }
    if (s == D3DTS_PROJECTION)
    {
        return SlotProjection;
    }
    if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7)
    {
        return SlotTexture0 + (int)(s - D3DTS_TEXTURE0);
    }
    // World matrices past MaxWorldMatrices fall through to -1 and are ignored.
    if (s >= 256 && s < 256 + (DWORD)MaxWorldMatrices)
    {
        return SlotWorld0 + (int)(s - 256);
    }
    return -1;
}

// Holds a reference on the Direct3D object, released in the destructor.
CDevice::CDevice(CDirect3D* d3d, SDL_Window* window, HWND hwnd, DWORD behavior, D3DDEVTYPE type)
    : m_D3D(d3d), m_Window(window), m_Hwnd(hwnd), m_Behavior(behavior), m_DevType(type)
{
    m_D3D->AddRef();
    memset(&m_Params, 0, sizeof(m_Params));
    memset(&m_Key, 0, sizeof(m_Key));
    ForgetGLState();
    for (int i = 0; i < 256; ++i)
    {
        // Starts with an identity gamma ramp: i * 257 maps 0 to 0 and 255 to 65535, the full
        // 16-bit range.
        m_Gamma.red[i] = m_Gamma.green[i] = m_Gamma.blue[i] = (WORD)(i * 257);
    }
}

// Runs once, when the last outside reference goes. It releases state, state blocks, targets, back
// buffers and GL in that order, and the GL work comes last so the resources released before it can
// still delete their own GL objects.
void CDevice::Teardown()
{
    if (m_TornDown)
    {
        return;
    }
    // Without the extra child, the last child released during teardown would bring m_Children to
    // zero with m_TornDown already set, and ReleaseChild would delete the device halfway through
    // this method.
    m_TornDown = true;
    // Held while the device lets go of its resources, whose destruction reports back here.
    ++m_Children;
    if (m_Context)
    {
        // Made current first so that children released below can delete their GL objects in this
        // context.
        MakeCurrent();
    }
    ReleaseStateRefs(m_State);
    for (auto& block : m_StateBlocks)
    {
        ReleaseStateRefs(block.second->state);
    }
    m_StateBlocks.clear();
    if (m_Recording)
    {
        ReleaseStateRefs(m_Recording->state);
        delete m_Recording;
        m_Recording = nullptr;
    }
    SetRef<CSurface>(m_RenderTarget, nullptr);
    SetRef<CSurface>(m_DepthStencil, nullptr);
    ReleaseBackBuffers();
    // ReleaseGL deletes the context last, after everything above has let go of it.
    ReleaseGL();
    --m_Children;
}

// Deletes every GL object the device knows of and then the context itself. Afterwards each live
// texture, surface and buffer holds name 0 and no pending upload, so later use or release needs no
// GL.
void CDevice::ReleaseGL()
{
    if (!m_Context)
    {
        return;
    }
    // Without the context current nothing is deleted one by one: everything goes with the context.
    const bool current = MakeCurrent();
    ForgetKeptTextures();
    // Resources the application still holds keep their memory copies; their GL objects go with the
    // context, so releasing them later needs no GL (nor the window, which may be gone by then).
    for (CBaseTexture* texture : m_LiveTextures)
    {
        if (current)
        {
            glDeleteTextures(1, &texture->m_Texture);
        }
        // A texture's surfaces share its GL name, so each of them is cleared with it; m_SysDirty
        // is cleared because there is nothing left to upload to.
        texture->m_Texture = 0;
        for (CSurface* surface : texture->m_Surfaces)
        {
            surface->m_Texture = 0;
            surface->m_SysDirty = false;
            surface->m_GpuNewer = false;
        }
    }
    m_LiveTextures.clear();
    for (CSurface* surface : m_LiveSurfaces)
    {
        if (current && surface->m_Texture)
        {
            glDeleteTextures(1, &surface->m_Texture);
        }
        if (current && surface->m_Renderbuffer)
        {
            glDeleteRenderbuffers(1, &surface->m_Renderbuffer);
        }
        surface->m_Texture = 0;
        surface->m_Renderbuffer = 0;
        surface->m_SysDirty = false;
        surface->m_GpuNewer = false;
    }
    m_LiveSurfaces.clear();
    // Buffers delete their own GL storage when the context is current; the name is cleared either
    // way.
    for (CBufferData* buffer : m_LiveBuffers)
    {
        if (current)
        {
            buffer->ReleaseGL();
        }
        buffer->m_Buffer = 0;
    }
    m_LiveBuffers.clear();
    // Pipelines are listed under m_ProgramsByCode and the stage programs in m_StagePrograms; both
    // are deleted before any of the three maps is cleared.
    for (auto& pipeline : m_ProgramsByCode)
    {
        if (current && pipeline.second->pipeline)
        {
            glDeleteProgramPipelines(1, &pipeline.second->pipeline);
        }
    }
    for (auto& program : m_StagePrograms)
    {
        if (current)
        {
            glDeleteProgram(program.second->program);
        }
    }
    m_Programs.clear();
    m_ProgramsByCode.clear();
    m_StagePrograms.clear();
    m_CurrentProgram = nullptr;
    for (auto& fbo : m_Framebuffers)
    {
        if (current)
        {
            glDeleteFramebuffers(1, &fbo.second);
        }
    }
    m_Framebuffers.clear();
    // The samplers, the buffers for drawing from user memory and the vertex array were made in
    // Init; without a current context they go with the context.
    if (current)
    {
        glDeleteSamplers(MaxStages, m_Samplers);
        glDeleteBuffers(1, &m_UpBuffer);
        glDeleteBuffers(1, &m_UpIndexBuffer);
        glDeleteVertexArrays(1, &m_Vao);
    }
    memset(m_Samplers, 0, sizeof(m_Samplers));
    m_UpBuffer = m_UpIndexBuffer = m_Vao = 0;
    // The context is released from the thread before deletion, so nothing stays current on a
    // deleted context.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(m_Context);
    m_Context = nullptr;
    // The spare window is destroyed only after the context made current on it is gone.
    if (m_SpareWindow)
    {
        SDL_DestroyWindow(m_SpareWindow);
        m_SpareWindow = nullptr;
    }
}

// Called as each child resource goes. The device is deleted here only once it has been torn down
// and its last child has gone; before teardown the count alone deletes nothing.
void CDevice::ReleaseChild()
{
    if (--m_Children == 0 && m_TornDown)
    {
        delete this;
    }
}

CDevice::~CDevice()
{
    // A no-op when Teardown already released GL, since m_Context is null by then.
    ReleaseGL();
    if (m_Cursor)
    {
        FreeDeviceCursor(m_Cursor);
    }
    m_D3D->Release();
}

// Returns whether this device's context is current on return. Callers then either make GL calls or
// skip them and let the objects go with the context.
bool CDevice::MakeCurrent()
{
    if (!m_Context)
    {
        return false;
    }
    if (SDL_GL_GetCurrentContext() == m_Context)
    {
        return true;
    }
    // A switch of context marks all cached state dirty, so the next draw sends it all again rather
    // than trusting the cache.
    m_Dirty = DirtyAll;
    SDL_Window* window = DrawableWindow();
    if (window && SDL_GL_MakeCurrent(window, m_Context) == 0)
    {
        return true;
    }
    // On failure no context is left current, so a stray GL call cannot land in another device's
    // context.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    return false;
}

bool CDevice::ContextIsCurrent() const
{
    return m_Context && SDL_GL_GetCurrentContext() == m_Context;
}

SDL_Window* CDevice::DrawableWindow()
{
    // Window ids are never reused, so the look-up tells whether the window is still there without
    // touching it.
    if (SDL_GetWindowFromID(m_WindowId) == m_Window)
    {
        return m_Window;
    }
    // The device outlived its window (a resource still held it when the window went): the context
    // is made current on a hidden window of the same kind, so its objects can still be released.
    // It may fail (no display left, say): the caller then has no window, and MakeCurrent says so.
    if (!m_SpareWindow)
    {
        m_SpareWindow = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }
    return m_SpareWindow;
}

// Checks and completes the presentation parameters, writes them back through params, makes the
// context and its shared GL objects, then builds the back buffers and clears them.
HRESULT CDevice::Init(D3DPRESENT_PARAMETERS* params)
{
    // At most 3 back buffers, no multisampling, and an automatic depth buffer only in a depth
    // format; a count of 0 becomes 1 below.
    if (params->BackBufferCount > 3 || params->MultiSampleType != D3DMULTISAMPLE_NONE ||
        (params->EnableAutoDepthStencil && !IsDepthFormat(params->AutoDepthStencilFormat)))
    {
        return D3DERR_INVALIDCALL;
    }
    if (params->BackBufferFormat == D3DFMT_UNKNOWN)
    {
        if (!params->Windowed)
        {
            return D3DERR_INVALIDCALL;
        }
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (!IsTextureFormat(params->BackBufferFormat))
    {
        return D3DERR_INVALIDCALL;
    }
    if (!params->Windowed)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        {
            mode.w = (int)params->BackBufferWidth;
            mode.h = (int)params->BackBufferHeight;
            SDL_SetWindowDisplayMode(m_Window, &mode);
        }
        SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN);
    }
    // A zero width or height takes the window's, and never less than 1: a window 800 wide with
    // height 0 asked gives 800 x its height.
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0)
    {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_Window, &w, &h);
        if (params->BackBufferWidth == 0)
        {
            params->BackBufferWidth = w > 0 ? (UINT)w : 1;
        }
        if (params->BackBufferHeight == 0)
        {
            params->BackBufferHeight = h > 0 ? (UINT)h : 1;
        }
    }
    if (params->BackBufferCount == 0)
    {
        params->BackBufferCount = 1;
    }
    m_Params = *params;

    // The default framebuffer gets no depth or stencil bits: depth lives in the device's own
    // renderbuffers, and the window only receives the presented image.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    m_WindowId = SDL_GetWindowID(m_Window);
    m_Context = SDL_GL_CreateContext(m_Window);
    if (!m_Context)
    {
        return D3DERR_NOTAVAILABLE;
    }
    KeepFreedMemory();
    SDL_GL_MakeCurrent(m_Window, m_Context);
    // GL 3.3 is the floor, and glClipControl, core from 4.5, must be there; 4.2 without
    // GL_ARB_clip_control gives D3DERR_NOTAVAILABLE.
    if (epoxy_gl_version() < 33 || (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")))
    {
        return D3DERR_NOTAVAILABLE;
    }
    // Separate shader objects are core from 4.1 or come from the extension.
    m_Separable = epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_separate_shader_objects");
    // Windowed presentation never waits for the vertical blank; full screen waits unless the
    // interval asks for immediate.
    bool immediate = params->Windowed || params->FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
    SDL_GL_SetSwapInterval(immediate ? 0 : 1);

    // One vertex array stays bound for the life of the context.
    glGenVertexArrays(1, &m_Vao);
    glBindVertexArray(m_Vao);
    glGenBuffers(1, &m_UpBuffer);
    glGenBuffers(1, &m_UpIndexBuffer);
    glGenSamplers(MaxStages, m_Samplers);
    // Direct3D's depth range is 0 to 1, not GL's -1 to 1; with this the projection needs no
    // remapping.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Flat shading takes its colour from the first vertex of each primitive, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    // Rows are read and written tightly packed, so a 3-pixel row of a 16-bit format is 6 bytes,
    // not padded to 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row 0 of every target is its top row, so winding seen on screen is the reverse of GL's.
    glFrontFace(GL_CCW);

    CreateBackBuffers(params->BackBufferWidth, params->BackBufferHeight, params->EnableAutoDepthStencil,
        params->AutoDepthStencilFormat);
    SetDefaults();
    // Depth and stencil are cleared only when an automatic depth buffer was made.
    Clear(0, nullptr, D3DCLEAR_TARGET | (m_DepthStencil ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0), 0, 1.f, 0);
    return D3D_OK;
}

// Makes the back buffer, which becomes the render target, the optional automatic depth buffer, and
// a front texture with its framebuffer. Present blits the back buffer into the front texture, and
// GetFrontBuffer reads it.
void CDevice::CreateBackBuffers(UINT width, UINT height, BOOL autoDepth, D3DFORMAT depthFormat)
{
    m_BackBuffer = new CSurface(this, SurfaceRenderTarget, width, height, m_Params.BackBufferFormat,
        D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    m_BackBuffer->CreateGL();
    SetRef<CSurface>(m_RenderTarget, m_BackBuffer);
    if (autoDepth)
    {
        m_AutoDepth = new CSurface(this, SurfaceDepth, width, height, depthFormat, D3DUSAGE_DEPTHSTENCIL,
            D3DPOOL_DEFAULT);
        m_AutoDepth->CreateGL();
        SetRef<CSurface>(m_DepthStencil, m_AutoDepth);
    }
    glGenTextures(1, &m_FrontTexture);
    // Binding and then unbinding the front texture on unit 15 changes that unit's binding; m_Dirty
    // below makes the cache send bindings again.
    glActiveTexture(GL_TEXTURE0 + 15);
    glBindTexture(GL_TEXTURE_2D, m_FrontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_FrontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FrontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    m_FrontWidth = width;
    m_FrontHeight = height;
    // The framebuffer binding changed here too, under the device's cache.
    m_Dirty = DirtyAll;
}

// Drops the device's own references to the back buffer and automatic depth buffer; the render
// target and depth slots hold references of their own.
void CDevice::ReleaseBackBuffers()
{
    SetRef<CSurface>(m_BackBuffer, nullptr);
    SetRef<CSurface>(m_AutoDepth, nullptr);
    // Without the context current the front framebuffer and texture go with the context.
    if (m_FrontFbo)
    {
        // Without the context current they go with it.
        if (ContextIsCurrent())
        {
            glDeleteFramebuffers(1, &m_FrontFbo);
            glDeleteTextures(1, &m_FrontTexture);
        }
        m_FrontFbo = m_FrontTexture = 0;
    }
}

// Puts every render state, stage state, transform, material, light, viewport, clip plane, stream
// and shader back to Direct3D's defaults. It reads m_RenderTarget for the viewport, so it runs
// after CreateBackBuffers.
void CDevice::SetDefaults()
{
    DWORD* rs = m_State.renderStates;
    memset(rs, 0, sizeof(m_State.renderStates));
    // Depth testing is on by default only when an automatic depth buffer exists.
    rs[D3DRS_ZENABLE] = m_Params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float render states are stored as bits through FloatBits, as SetRenderState receives them.
    rs[D3DRS_FOGSTART] = FloatBits(0.f);
    rs[D3DRS_FOGEND] = FloatBits(1.f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xffffffff;
    rs[D3DRS_STENCILWRITEMASK] = 0xffffffff;
    rs[D3DRS_TEXTUREFACTOR] = 0xffffffff;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (m_Behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    rs[D3DRS_POINTSIZE] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(0.f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xffffffff;
    rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.f);
    rs[D3DRS_COLORWRITEENABLE] = 0xf;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = D3DORDER_CUBIC;
    rs[D3DRS_NORMALORDER] = D3DORDER_LINEAR;
    // Stage 0 modulates texture and diffuse colour and takes texture alpha; later stages start
    // disabled, and each reads texture coordinate set number stage.
    for (int stage = 0; stage < MaxStages; ++stage)
    {
        DWORD* ts = m_State.stageStates[stage];
        memset(ts, 0, sizeof(m_State.stageStates[stage]));
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = (DWORD)stage;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& m : m_State.transforms)
    {
        Identity(m);
    }
    memset(&m_State.material, 0, sizeof(m_State.material));
    m_State.lights.clear();
    m_State.viewport = {0, 0, m_RenderTarget->m_Width, m_RenderTarget->m_Height, 0.f, 1.f};
    memset(m_State.clipPlanes, 0, sizeof(m_State.clipPlanes));
    // The texture, stream and index references are dropped after the other defaults are set.
    ReleaseStateRefs(m_State);
    memset(m_State.strides, 0, sizeof(m_State.strides));
    m_State.baseVertex = 0;
    m_State.vertexShader = 0;
    m_State.pixelShader = 0;
    memset(m_State.vsConstants, 0, sizeof(m_State.vsConstants));
    m_Dirty = DirtyAll;
    // Uniforms read from the reset state are sent again on the next draw.
    ++m_UniformSerial;
}

// Only IUnknown and IDirect3DDevice8 are answered; the output is nulled for any other interface.
HRESULT STDMETHODCALLTYPE CDevice::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DDevice8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3DDevice8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CDevice::AddRef()
{
    return m_Ref.AddRefCount();
}

// At a count of zero the device tears down. It is deleted here only when no child resource still
// reports to it; otherwise ReleaseChild deletes it when the last one goes.
ULONG STDMETHODCALLTYPE CDevice::Release()
{
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        Teardown();
        if (m_Children == 0)
        {
            delete this;
        }
    }
    return count;
}

HRESULT STDMETHODCALLTYPE CDevice::GetDirect3D(IDirect3D8** ppD3D8)
{
    if (!ppD3D8)
    {
        return D3DERR_INVALIDCALL;
    }
    m_D3D->AddRef();
    *ppD3D8 = m_D3D;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetDeviceCaps(D3DCAPS8* pCaps)
{
    if (!pCaps)
    {
        return D3DERR_INVALIDCALL;
    }
    FillCaps(pCaps);
    pCaps->DeviceType = m_DevType;
    return D3D_OK;
}

// Full screen reports the mode the device set; windowed reports the adapter's current mode.
HRESULT STDMETHODCALLTYPE CDevice::GetDisplayMode(D3DDISPLAYMODE* pMode)
{
    if (!pMode)
    {
        return D3DERR_INVALIDCALL;
    }
    if (!m_Params.Windowed)
    {
        pMode->Width = m_Params.BackBufferWidth;
        pMode->Height = m_Params.BackBufferHeight;
        pMode->RefreshRate = m_Params.FullScreen_RefreshRateInHz;
        pMode->Format = m_Params.BackBufferFormat;
        return D3D_OK;
    }
    return m_D3D->GetAdapterDisplayMode(0, pMode);
}

HRESULT STDMETHODCALLTYPE CDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    if (!pParameters)
    {
        return D3DERR_INVALIDCALL;
    }
    pParameters->AdapterOrdinal = 0;
    pParameters->DeviceType = m_DevType;
    pParameters->hFocusWindow = m_Hwnd;
    pParameters->BehaviorFlags = m_Behavior;
    return D3D_OK;
}

// The cursor image must be 32-bit A8R8G8B8, with the hot spot inside the surface.
HRESULT STDMETHODCALLTYPE CDevice::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap)
{
    CSurface* surface = static_cast<CSurface*>(pCursorBitmap);
    if (!surface || surface->m_Format != D3DFMT_A8R8G8B8 || XHotSpot >= surface->m_Width ||
        YHotSpot >= surface->m_Height)
    {
        return D3DERR_INVALIDCALL;
    }
    // Pixels drawn by the GPU are read into the system copy before the cursor is built from it.
    surface->ReadBackIfNewer();
    void* cursor = nullptr;
    if (!SetDeviceCursor(reinterpret_cast<const DWORD*>(surface->Bits()), (int)surface->m_Width,
            (int)surface->m_Height, (int)XHotSpot, (int)YHotSpot, cursor))
    {
        return D3DERR_INVALIDCALL;
    }
    // When the helper hands back the handle the device already holds, nothing is released.
    if (m_Cursor && m_Cursor != cursor)
    {
        // The new cursor is in use already, so the old one can go.
        ReleaseReplacedCursor(m_Cursor);
    }
    m_Cursor = static_cast<SDL_Cursor*>(cursor);
    return D3D_OK;
}

void STDMETHODCALLTYPE CDevice::SetCursorPosition(int X, int Y, DWORD)
{
    SDL_WarpMouseInWindow(m_Window, X, Y);
}

// Returns the shown state before this call, as Direct3D does.
BOOL STDMETHODCALLTYPE CDevice::ShowCursor(BOOL bShow)
{
    BOOL previous = m_CursorShown ? TRUE : FALSE;
    m_CursorShown = bShow != FALSE;
    return ShowDeviceCursor(bShow, previous);
}

// Completes the new parameters as Init does, rebuilds the back buffers at the new size and
// restores every default state. The completed parameters are written back to the caller.
HRESULT STDMETHODCALLTYPE CDevice::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    if (!pPresentationParameters)
    {
        return D3DERR_INVALIDCALL;
    }
    MakeCurrent();
    D3DPRESENT_PARAMETERS params = *pPresentationParameters;
    // A zero width or height takes the window's, and never less than 1.
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)
    {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(m_Window, &w, &h);
        params.BackBufferWidth = params.BackBufferWidth ? params.BackBufferWidth : (UINT)(w > 0 ? w : 1);
        params.BackBufferHeight = params.BackBufferHeight ? params.BackBufferHeight : (UINT)(h > 0 ? h : 1);
    }
    if (params.BackBufferFormat == D3DFMT_UNKNOWN)
    {
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
    }
    if (!IsTextureFormat(params.BackBufferFormat) ||
        (params.EnableAutoDepthStencil && !IsDepthFormat(params.AutoDepthStencilFormat)))
    {
        return D3DERR_INVALIDCALL;
    }
    // Switches between windowed and full screen on the window itself.
    SDL_SetWindowFullscreen(m_Window, params.Windowed ? 0 : SDL_WINDOW_FULLSCREEN);
    // The render target and depth slots are emptied before the back buffers go, so neither keeps
    // the old surfaces alive.
    SetRef<CSurface>(m_RenderTarget, nullptr);
    SetRef<CSurface>(m_DepthStencil, nullptr);
    ReleaseBackBuffers();
    m_Params = params;
    *pPresentationParameters = params;
    CreateBackBuffers(params.BackBufferWidth, params.BackBufferHeight, params.EnableAutoDepthStencil,
        params.AutoDepthStencilFormat);
    // A reset drops all state set before it, as Direct3D does.
    SetDefaults();
    return D3D_OK;
}

// Copies the back buffer into the front texture, which keeps the last frame for GetFrontBuffer,
// then blits that to the window and swaps. The rectangles, window override and region are ignored.
HRESULT STDMETHODCALLTYPE CDevice::Present(CONST RECT*, CONST RECT*, HWND, CONST _RGNDATA*)
{
    MakeCurrent();
    // FramebufferFor may create and bind a framebuffer, which is why the bindings are set again
    // below.
    GLuint source = FramebufferFor(m_BackBuffer, nullptr);
    UINT w = m_BackBuffer->m_Width;
    UINT h = m_BackBuffer->m_Height;
    // Blits are clipped by the scissor test, so it is turned off first.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_FrontFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(m_Window, &dw, &dh);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    bool same = (UINT)dw == w && (UINT)dh == h;
    // Destination rows run from dh down to 0, flipping the image: target rows start at the top and
    // the window's at the bottom. Sizes that differ use linear filtering; a 640 x 480 back buffer
    // on a 1280 x 960 drawable is stretched smoothly.
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(m_Window);
    // The framebuffer binding changed, so the next draw binds its target again.
    m_Dirty |= DirtyTarget;
    return D3D_OK;
}

// Any index below the back buffer count answers with the single back buffer surface the device
// has.
HRESULT STDMETHODCALLTYPE CDevice::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface8** ppBackBuffer)
{
    if (!ppBackBuffer || BackBuffer >= m_Params.BackBufferCount)
    {
        return D3DERR_INVALIDCALL;
    }
    m_BackBuffer->AddRef();
    *ppBackBuffer = m_BackBuffer;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetRasterStatus(D3DRASTER_STATUS* pRasterStatus)
{
    if (!pRasterStatus)
    {
        return D3DERR_INVALIDCALL;
    }
    pRasterStatus->InVBlank = TRUE;
    pRasterStatus->ScanLine = 0;
    return D3D_OK;
}

// Kept for GetGammaRamp and applied to the window at once.
void STDMETHODCALLTYPE CDevice::SetGammaRamp(DWORD, CONST D3DGAMMARAMP* pRamp)
{
    if (pRamp)
    {
        m_Gamma = *pRamp;
        SDL_SetWindowGammaRamp(m_Window, m_Gamma.red, m_Gamma.green, m_Gamma.blue);
    }
}

void STDMETHODCALLTYPE CDevice::GetGammaRamp(D3DGAMMARAMP* pRamp)
{
    if (pRamp)
    {
        *pRamp = m_Gamma;
    }
}

// Textures are limited to 4096 on a side. Render targets must be in the default pool, and dynamic
// textures cannot be managed.
HRESULT STDMETHODCALLTYPE CDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
    D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    if (!ppTexture)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = nullptr;
    if (Width == 0 || Height == 0 || Width > 4096 || Height > 4096 || !IsTextureFormat(Format) ||
        ((Usage & D3DUSAGE_RENDERTARGET) && Pool != D3DPOOL_DEFAULT) ||
        ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED))
    {
        return D3DERR_INVALIDCALL;
    }
    MakeCurrent();
    *ppTexture = new CTexture(this, Width, Height, Levels, Usage, Format, Pool);
    return D3D_OK;
}

// Volume textures are not supported; the output is nulled and the call fails.
HRESULT STDMETHODCALLTYPE CDevice::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
    IDirect3DVolumeTexture8** ppVolumeTexture)
{
    if (ppVolumeTexture)
    {
        *ppVolumeTexture = nullptr;
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CDevice::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
    D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture)
{
    if (!ppCubeTexture)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppCubeTexture = nullptr;
    if (EdgeLength == 0 || EdgeLength > 4096 || !IsTextureFormat(Format) ||
        ((Usage & D3DUSAGE_RENDERTARGET) && Pool != D3DPOOL_DEFAULT) ||
        ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED))
    {
        return D3DERR_INVALIDCALL;
    }
    MakeCurrent();
    *ppCubeTexture = new CCubeTexture(this, EdgeLength, Levels, Usage, Format, Pool);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
    IDirect3DVertexBuffer8** ppVertexBuffer)
{
    if (!ppVertexBuffer)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppVertexBuffer = nullptr;
    // Empty buffers are refused, and dynamic buffers cannot be managed.
    if (Length == 0 || ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED))
    {
        return D3DERR_INVALIDCALL;
    }
    *ppVertexBuffer = new CVertexBuffer(this, Length, Usage, FVF, Pool);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
    IDirect3DIndexBuffer8** ppIndexBuffer)
{
    if (!ppIndexBuffer)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppIndexBuffer = nullptr;
    if (Length == 0 || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32) ||
        ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED))
    {
        return D3DERR_INVALIDCALL;
    }
    *ppIndexBuffer = new CIndexBuffer(this, Length, Usage, Format, Pool);
    return D3D_OK;
}

// The lockable flag is ignored, and multisampling is refused.
HRESULT STDMETHODCALLTYPE CDevice::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
    D3DMULTISAMPLE_TYPE MultiSample, BOOL, IDirect3DSurface8** ppSurface)
{
    if (!ppSurface)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppSurface = nullptr;
    if (Width == 0 || Height == 0 || !IsTextureFormat(Format) || MultiSample != D3DMULTISAMPLE_NONE)
    {
        return D3DERR_INVALIDCALL;
    }
    CSurface* surface = new CSurface(this, SurfaceRenderTarget, Width, Height, Format, D3DUSAGE_RENDERTARGET,
        D3DPOOL_DEFAULT);
    surface->CreateGL();
    *ppSurface = surface;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
    D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface)
{
    if (!ppSurface)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppSurface = nullptr;
    if (Width == 0 || Height == 0 || !IsDepthFormat(Format) || MultiSample != D3DMULTISAMPLE_NONE)
    {
        return D3DERR_INVALIDCALL;
    }
    CSurface* surface = new CSurface(this, SurfaceDepth, Width, Height, Format, D3DUSAGE_DEPTHSTENCIL,
        D3DPOOL_DEFAULT);
    surface->CreateGL();
    *ppSurface = surface;
    return D3D_OK;
}

// Image surfaces live in system memory only and get no GL object; any format with a pixel size
// except depth formats is accepted, up to 16384 on a side.
HRESULT STDMETHODCALLTYPE CDevice::CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format,
    IDirect3DSurface8** ppSurface)
{
    if (!ppSurface)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppSurface = nullptr;
    FormatInfo info = GetFormatInfo(Format);
    if (Width == 0 || Height == 0 || Width > 16384 || Height > 16384 || info.bytes == 0 || info.depth)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppSurface = new CSurface(this, SurfaceImage, Width, Height, Format, 0, D3DPOOL_SYSTEMMEM);
    return D3D_OK;
}

// Copies rectangles between the system copies of two surfaces of the same format, row by row, then
// uploads a non-image destination.
HRESULT STDMETHODCALLTYPE CDevice::CopyRects(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray,
    UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray)
{
    CSurface* src = static_cast<CSurface*>(pSourceSurface);
    CSurface* dst = static_cast<CSurface*>(pDestinationSurface);
    if (!src || !dst || src == dst || src->m_Format != dst->m_Format || src->m_Kind == SurfaceDepth ||
        dst->m_Kind == SurfaceDepth)
    {
        return D3DERR_INVALIDCALL;
    }
    RECT whole = {0, 0, (LONG)src->m_Width, (LONG)src->m_Height};
    // With no rectangles the whole source is one rectangle, and a missing point puts each
    // rectangle at its own place in the destination.
    if (!pSourceRectsArray)
    {
        cRects = 1;
    }
    // Both are read back: the source for its pixels, the destination because the copy leaves the
    // rest of it unchanged and the whole copy is uploaded afterwards.
    src->ReadBackIfNewer();
    dst->ReadBackIfNewer();
    UINT bpp = src->m_Info.bytes;
    for (UINT i = 0; i < cRects; ++i)
    {
        RECT r = pSourceRectsArray ? pSourceRectsArray[i] : whole;
        POINT p = pDestPointsArray ? pDestPointsArray[i] : POINT{r.left, r.top};
        // A rectangle out of bounds fails the call, with the rectangles before it already copied.
        if (r.left < 0 || r.top < 0 || r.right > (LONG)src->m_Width || r.bottom > (LONG)src->m_Height ||
            r.left >= r.right || r.top >= r.bottom || p.x < 0 || p.y < 0 ||
            p.x + (r.right - r.left) > (LONG)dst->m_Width || p.y + (r.bottom - r.top) > (LONG)dst->m_Height)
        {
            return D3DERR_INVALIDCALL;
        }
        // A row starts at its y times the pitch plus x times the bytes per pixel: with 4 bytes per
        // pixel, left 4 starts 16 bytes into the row.
        for (LONG y = r.top; y < r.bottom; ++y)
        {
            memcpy(dst->Bits() + (size_t)(p.y + y - r.top) * dst->Pitch() + (size_t)p.x * bpp,
                src->Bits() + (size_t)y * src->Pitch() + (size_t)r.left * bpp, (size_t)(r.right - r.left) * bpp);
        }
    }
    if (dst->m_Kind != SurfaceImage)
    {
        dst->m_SysDirty = true;
        dst->UploadIfDirty();
    }
    return D3D_OK;
}

// Copies each level of the destination from the source level of the same index, so a source with
// more levels must match the destination in size level by level from level 0. The new levels go up
// to GL when next used.
HRESULT STDMETHODCALLTYPE CDevice::UpdateTexture(IDirect3DBaseTexture8* pSourceTexture,
    IDirect3DBaseTexture8* pDestinationTexture)
{
    CBaseTexture* src = ToImpl(pSourceTexture);
    CBaseTexture* dst = ToImpl(pDestinationTexture);
    // A missing texture, different kinds, different formats or fewer source levels fail the call.
    if (!src || !dst || src->m_Target != dst->m_Target || src->m_Format != dst->m_Format ||
        src->m_Surfaces.size() < dst->m_Surfaces.size())
    {
        return D3DERR_INVALIDCALL;
    }
    for (size_t i = 0; i < dst->m_Surfaces.size(); ++i)
    {
        CSurface* s = src->m_Surfaces[i];
        CSurface* d = dst->m_Surfaces[i];
        if (s->m_Width != d->m_Width || s->m_Height != d->m_Height)
        {
            return D3DERR_INVALIDCALL;
        }
        s->ReadBackIfNewer();
        // The whole level is copied, pitch times height; dirty regions are ignored.
        memcpy(d->Bits(), s->Bits(), (size_t)d->Pitch() * d->m_Height);
        d->m_SysDirty = true;
        // The system copy is now the newer one, so no read-back may overwrite it.
        d->m_GpuNewer = false;
    }
    return D3D_OK;
}

// Fills a 32-bit A8R8G8B8 surface from the front texture, which holds the last presented frame,
// and forces every pixel opaque.
HRESULT STDMETHODCALLTYPE CDevice::GetFrontBuffer(IDirect3DSurface8* pDestSurface)
{
    CSurface* dst = static_cast<CSurface*>(pDestSurface);
    if (!dst || dst->m_Format != D3DFMT_A8R8G8B8)
    {
        return D3DERR_INVALIDCALL;
    }
    MakeCurrent();
    std::vector<DWORD> front((size_t)m_FrontWidth * m_FrontHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_FrontFbo);
    glReadPixels(0, 0, m_FrontWidth, m_FrontHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, front.data());
    m_Dirty |= DirtyTarget;
    // A desktop-sized surface receives the window at its place on the desktop.
    int x = 0;
    int y = 0;
    // Only a windowed device with a surface larger than the frame places the frame at the window's
    // position; otherwise it is at the corner.
    if (m_Params.Windowed && (dst->m_Width > m_FrontWidth || dst->m_Height > m_FrontHeight))
    {
        SDL_GetWindowPosition(m_Window, &x, &y);
    }
    dst->ReadBackIfNewer();
    DWORD* out = reinterpret_cast<DWORD*>(dst->Bits());
    for (UINT row = 0; row < dst->m_Height; ++row)
    {
        for (UINT col = 0; col < dst->m_Width; ++col)
        {
            long fx = (long)col - x;
            long fy = (long)row - y;
            DWORD pixel = 0;
            if (fx >= 0 && fy >= 0 && fx < (long)m_FrontWidth && fy < (long)m_FrontHeight)
            {
                pixel = front[(size_t)fy * m_FrontWidth + (size_t)fx];
            }
            // With the window at (100, 50), surface pixel (100, 50) takes front pixel (0, 0);
            // pixels outside the frame are black.
            out[(size_t)row * dst->m_Width + col] = pixel | 0xff000000u;
        }
    }
    // Surfaces with GL storage upload the new pixels when next used.
    if (dst->m_Kind != SurfaceImage)
    {
        dst->m_SysDirty = true;
    }
    return D3D_OK;
}

// A null colour target keeps the current one, while a null depth surface unbinds depth. The depth
// surface must be at least as large as the colour target, and the viewport resets to the whole
// target.
HRESULT STDMETHODCALLTYPE CDevice::SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil)
{
    CSurface* color = static_cast<CSurface*>(pRenderTarget);
    CSurface* depth = static_cast<CSurface*>(pNewZStencil);
    if (color && (color->m_Kind == SurfaceDepth || color->m_Kind == SurfaceImage ||
                     !(color->m_Usage & D3DUSAGE_RENDERTARGET)))
    {
        return D3DERR_INVALIDCALL;
    }
    if (depth && depth->m_Kind != SurfaceDepth)
    {
        return D3DERR_INVALIDCALL;
    }
    CSurface* newColor = color ? color : m_RenderTarget;
    // A 640 x 480 target rejects a 512 x 512 depth surface, which is too short in width.
    if (depth && (depth->m_Width < newColor->m_Width || depth->m_Height < newColor->m_Height))
    {
        return D3DERR_INVALIDCALL;
    }
    if (color)
    {
        SetRef<CSurface>(m_RenderTarget, color);
    }
    // Set even when null, so no depth buffer stays bound.
    SetRef<CSurface>(m_DepthStencil, depth);
    m_State.viewport = {0, 0, m_RenderTarget->m_Width, m_RenderTarget->m_Height, 0.f, 1.f};
    m_Dirty |= DirtyTarget | DirtyViewport | DirtyUniforms;
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetRenderTarget(IDirect3DSurface8** ppRenderTarget)
{
    if (!ppRenderTarget)
    {
        return D3DERR_INVALIDCALL;
    }
    m_RenderTarget->AddRef();
    *ppRenderTarget = m_RenderTarget;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface)
{
    if (!ppZStencilSurface)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppZStencilSurface = m_DepthStencil;
    // With no depth surface the output is null and the call reports D3DERR_NOTFOUND.
    if (!m_DepthStencil)
    {
        return D3DERR_NOTFOUND;
    }
    m_DepthStencil->AddRef();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::BeginScene()
{
    // Nested brackets are counted rather than refused.
    ++m_SceneDepth;
    return D3D_OK;
}

// An extra EndScene leaves the count at 0 instead of going below it.
HRESULT STDMETHODCALLTYPE CDevice::EndScene()
{
    if (m_SceneDepth > 0)
    {
        --m_SceneDepth;
    }
    return D3D_OK;
}

// Finds or makes the framebuffer for one colour target and one depth surface. The key is the
// colour texture name, plus a 64-bit word holding the GL target from bit 40, the mip level in bits
// 32 to 39, and the depth renderbuffer in the low 32 bits. A new framebuffer is left bound to
// GL_FRAMEBUFFER.
GLuint CDevice::FramebufferFor(CSurface* color, CSurface* depth)
{
    GLuint colorName = color ? color->m_Texture : 0;
    // Renderbuffer names fit in the low 32 bits that ForgetSurface later compares.
    uint64_t rest = depth ? depth->m_Renderbuffer : NoDepth;
    if (color)
    {
        // The level is masked to 8 bits; one texture at different levels or cube faces gets
        // different framebuffers.
        rest |= ((uint64_t)color->m_Target << 40) | ((uint64_t)(color->m_Level & 0xff) << 32);
    }
    auto key = std::make_pair(colorName, rest);
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
    {
        return found->second;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (color)
    {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, color->m_Target, color->m_Texture,
            color->m_Level);
    }
    if (depth)
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth->m_Info.stencil ? GL_DEPTH_STENCIL_ATTACHMENT :
            GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->m_Renderbuffer);
    }
    m_Framebuffers[key] = fbo;
    return fbo;
}

// Called when a texture is destroyed. It clears any cached binding of its GL name, since GL may
// give that name to a later texture that must then be bound again, and deletes the framebuffers
// that draw into it.
void CDevice::OnResourceGone(CBaseTexture* texture)
{
    m_LiveTextures.erase(texture);
    for (GLuint& bound : m_BoundTextures)
    {
        if (texture->m_Texture && bound == texture->m_Texture)
        {
            bound = 0;
        }
    }
    // A texture not yet drawn has no GL texture, and so no framebuffer.
    if (!m_Context || !texture->m_Texture)
    {
        return;
    }
    // Framebuffers go from the map even when the context cannot be made current; they are then
    // deleted with the context.
    const bool current = MakeCurrent();
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (it->first.first == texture->m_Texture)
        {
            if (current)
            {
                glDeleteFramebuffers(1, &it->second);
            }
            it = m_Framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void CDevice::OnBufferGone(CBufferData* buffer)
{
    m_LiveBuffers.erase(buffer);
    // A deleted buffer leaves the vertex array, and its name may come back for another one.
    m_AttribsKnown = false;
    // ~0u marks the bound index buffer as unknown, so the next indexed draw binds its buffer
    // again.
    m_BoundIndices = ~0u;
}

// Forgets a surface that is going. It clears its cached binding and deletes every framebuffer that
// uses its texture as colour or its renderbuffer as depth.
void CDevice::ForgetSurface(CSurface* surface)
{
    // The caller has made the context current when it can be.
    const bool current = ContextIsCurrent();
    m_LiveSurfaces.erase(surface);
    for (GLuint& bound : m_BoundTextures)
    {
        if (surface->m_Texture && bound == surface->m_Texture)
        {
            bound = 0;
        }
    }
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        // The depth renderbuffer is compared against the low 32 bits of the key, where
        // FramebufferFor put it.
        bool uses = (surface->m_Texture && it->first.first == surface->m_Texture) ||
            (surface->m_Renderbuffer && (GLuint)(it->first.second & 0xffffffffu) == surface->m_Renderbuffer);
        if (uses)
        {
            if (current)
            {
                glDeleteFramebuffers(1, &it->second);
            }
            it = m_Framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Pending writes to the target's system copy are uploaded before binding, so drawing lands on top
// of them.
void CDevice::BindTarget()
{
    m_RenderTarget->UploadIfDirty();
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(m_RenderTarget, m_DepthStencil));
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

// Reads the whole surface from GL into out, in the surface's GL format and type. Nothing is read
// when there is no context.
void CDevice::ReadSurface(CSurface* surface, BYTE* out)
{
    if (!m_Context)
    {
        return;
    }
    MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(surface, nullptr));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are packed tightly, matching the pitch of the system copy.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, surface->m_Width, surface->m_Height, surface->m_Info.format, surface->m_Info.type, out);
    m_Dirty |= DirtyTarget;
}

// Clears the target, depth and stencil inside the viewport, or inside each given rectangle cut to
// the viewport. Asking for depth or stencil with no depth surface drops those flags, and with
// nothing left the call fails: D3DCLEAR_ZBUFFER alone on a target without depth is
// D3DERR_INVALIDCALL.
HRESULT STDMETHODCALLTYPE CDevice::Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
    DWORD Stencil)
{
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_DepthStencil)
    {
        Flags &= ~(DWORD)(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
        if (!Flags)
        {
            return D3DERR_INVALIDCALL;
        }
    }
    MakeCurrent();
    // The target is bound before clearing, since glClear acts on the bound framebuffer.
    if (m_Dirty & DirtyTarget)
    {
        BindTarget();
        m_Dirty &= ~(uint32_t)DirtyTarget;
    }
    if (m_Dirty & DirtyGLState)
    {
        ForgetGLState();
    }
    GLbitfield bits = 0;
    if (Flags & D3DCLEAR_TARGET)
    {
        bits |= GL_COLOR_BUFFER_BIT;
        // glClear honours the write masks, so colour, depth and stencil writes are opened first;
        // RasterChanged keeps the cache in step.
        if (RasterChanged(RasterColorMask, 0xf))
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        // D3DCOLOR is ARGB: 0x80ff0000 clears to red 1, green 0, blue 0, alpha 128 / 255.
        glClearColor(((Color >> 16) & 0xff) / 255.f, ((Color >> 8) & 0xff) / 255.f, (Color & 0xff) / 255.f,
            ((Color >> 24) & 0xff) / 255.f);
    }
    if (Flags & D3DCLEAR_ZBUFFER)
    {
        bits |= GL_DEPTH_BUFFER_BIT;
        if (RasterChanged(RasterDepthMask, 1))
        {
            glDepthMask(GL_TRUE);
        }
        // Depth is clamped to 0 to 1, so a Z of 1.5 clears to 1.
        glClearDepth(Z < 0.f ? 0.f : Z > 1.f ? 1.f : Z);
    }
    // A stencil clear on a depth buffer without stencil bits leaves the other buffers cleared.
    if ((Flags & D3DCLEAR_STENCIL) && m_DepthStencil->m_Info.stencil)
    {
        bits |= GL_STENCIL_BUFFER_BIT;
        if (RasterChanged(RasterStencilWriteMask, 0xff))
        {
            glStencilMask(0xff);
        }
        glClearStencil((GLint)(Stencil & 0xff));
    }
    const D3DVIEWPORT8& vp = m_State.viewport;
    // The scissor keeps the clear inside the viewport or the rectangle, as Direct3D's clear does.
    glEnable(GL_SCISSOR_TEST);
    if (Count == 0 || !pRects)
    {
        glScissor(vp.X, vp.Y, vp.Width, vp.Height);
        glClear(bits);
    }
    else
    {
        // Each rectangle is cut to the viewport: with the viewport at 0, 0, 640, 480, the
        // rectangle 600, 400 to 700, 500 clears 600, 400 to 640, 480. An empty rectangle is
        // skipped.
        for (DWORD i = 0; i < Count; ++i)
        {
            LONG x1 = pRects[i].x1 > (LONG)vp.X ? pRects[i].x1 : (LONG)vp.X;
            LONG y1 = pRects[i].y1 > (LONG)vp.Y ? pRects[i].y1 : (LONG)vp.Y;
            LONG x2 = pRects[i].x2 < (LONG)(vp.X + vp.Width) ? pRects[i].x2 : (LONG)(vp.X + vp.Width);
            LONG y2 = pRects[i].y2 < (LONG)(vp.Y + vp.Height) ? pRects[i].y2 : (LONG)(vp.Y + vp.Height);
            if (x2 > x1 && y2 > y1)
            {
                glScissor(x1, y1, x2 - x1, y2 - y1);
                glClear(bits);
            }
        }
    }
    // The scissor is left off and the raster state marked dirty, so the next draw sets its own.
    glDisable(GL_SCISSOR_TEST);
    if (Flags & D3DCLEAR_TARGET)
    {
        m_RenderTarget->MarkRendered();
    }
    m_Dirty |= DirtyRaster;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// State

HRESULT STDMETHODCALLTYPE CDevice::SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix)
{
    // An unknown transform type is accepted and ignored, but only after the null check.
    int slot = TransformSlot(State);
    if (!pMatrix)
    {
        return D3DERR_INVALIDCALL;
    }
    // Inside a state block recording, the matrix and its mark go to the block only.
    if (slot < 0)
    {
        return D3D_OK;
    }
    if (m_Recording)
    {
        m_Recording->state.transforms[slot] = *pMatrix;
        m_Recording->mask.transforms[slot] = true;
        return D3D_OK;
    }
    // World matrix 0 has its own serial; every other matrix bumps the uniform serial.
    m_State.transforms[slot] = *pMatrix;
    if (slot == SlotWorld0)
    {
        ++m_WorldSerial;
    }
    else
    {
        ++m_UniformSerial;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    int slot = TransformSlot(State);
    if (!pMatrix)
    {
        return D3DERR_INVALIDCALL;
    }
    if (slot < 0)
    {
        Identity(*pMatrix);
        return D3D_OK;
    }
    *pMatrix = m_State.transforms[slot];
    return D3D_OK;
}

// The product goes through SetTransform, so its serials and recording rules apply.
HRESULT STDMETHODCALLTYPE CDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix)
{
    int slot = TransformSlot(State);
    if (!pMatrix)
    {
        return D3DERR_INVALIDCALL;
    }
    if (slot < 0)
    {
        return D3D_OK;
    }
    // The new matrix is the given one times the current one.
    const D3DMATRIX& a = *pMatrix;
    const D3DMATRIX b = m_State.transforms[slot];
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    // With row vectors v * r = (v * a) * b, so the given matrix acts before the one already set.
    return SetTransform(State, &r);
}

// The viewport must fit inside the current render target and keep 0 <= MinZ <= MaxZ <= 1.
HRESULT STDMETHODCALLTYPE CDevice::SetViewport(CONST D3DVIEWPORT8* pViewport)
{
    if (!pViewport || pViewport->Width == 0 || pViewport->Height == 0 ||
        pViewport->X + pViewport->Width > m_RenderTarget->m_Width ||
        pViewport->Y + pViewport->Height > m_RenderTarget->m_Height || pViewport->MinZ < 0.f ||
        pViewport->MaxZ > 1.f || pViewport->MinZ > pViewport->MaxZ)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        m_Recording->state.viewport = *pViewport;
        m_Recording->mask.viewport = true;
        return D3D_OK;
    }
    m_State.viewport = *pViewport;
    m_Dirty |= DirtyViewport;
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetViewport(D3DVIEWPORT8* pViewport)
{
    if (!pViewport)
    {
        return D3DERR_INVALIDCALL;
    }
    *pViewport = m_State.viewport;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetMaterial(CONST D3DMATERIAL8* pMaterial)
{
    if (!pMaterial)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        m_Recording->state.material = *pMaterial;
        m_Recording->mask.material = true;
        return D3D_OK;
    }
    m_State.material = *pMaterial;
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetMaterial(D3DMATERIAL8* pMaterial)
{
    if (!pMaterial)
    {
        return D3DERR_INVALIDCALL;
    }
    *pMaterial = m_State.material;
    return D3D_OK;
}

namespace
{
// The light LightEnable creates for an index never set: white diffuse, pointing down +z.
D3DLIGHT8 DefaultLight()
{
    D3DLIGHT8 light;
    memset(&light, 0, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.f, 1.f, 1.f, 0.f};
    light.Direction = {0.f, 0.f, 1.f};
    return light;
}
} // namespace

// The light type must be point, spot or directional, and a non-directional light needs a range of
// zero or more. A new index starts disabled.
HRESULT STDMETHODCALLTYPE CDevice::SetLight(DWORD Index, CONST D3DLIGHT8* pLight)
{
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL ||
        (pLight->Type != D3DLIGHT_DIRECTIONAL && pLight->Range < 0.f))
    {
        return D3DERR_INVALIDCALL;
    }
    DeviceState& state = m_Recording ? m_Recording->state : m_State;
    auto found = state.lights.find(Index);
    if (found == state.lights.end())
    {
        state.lights[Index] = {*pLight, FALSE};
    }
    else
    {
        found->second.light = *pLight;
    }
    if (m_Recording)
    {
        m_Recording->mask.lights[Index] = true;
        return D3D_OK;
    }
    // Lights change the generated program as well as its uniforms.
    m_Dirty |= DirtyProgram;
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetLight(DWORD Index, D3DLIGHT8* pLight)
{
    auto found = m_State.lights.find(Index);
    if (!pLight || found == m_State.lights.end())
    {
        return D3DERR_INVALIDCALL;
    }
    *pLight = found->second.light;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::LightEnable(DWORD Index, BOOL Enable)
{
    // Enabling an index never set creates it with the default light, as Direct3D does.
    DeviceState& state = m_Recording ? m_Recording->state : m_State;
    auto found = state.lights.find(Index);
    if (found == state.lights.end())
    {
        state.lights[Index] = {DefaultLight(), Enable ? TRUE : FALSE};
    }
    else
    {
        found->second.enabled = Enable ? TRUE : FALSE;
    }
    if (m_Recording)
    {
        m_Recording->mask.lights[Index] = true;
        return D3D_OK;
    }
    m_Dirty |= DirtyProgram;
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetLightEnable(DWORD Index, BOOL* pEnable)
{
    auto found = m_State.lights.find(Index);
    if (!pEnable || found == m_State.lights.end())
    {
        return D3DERR_INVALIDCALL;
    }
    *pEnable = found->second.enabled;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetClipPlane(DWORD Index, CONST float* pPlane)
{
    if (!pPlane || Index >= (DWORD)MaxClipPlanes)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        memcpy(m_Recording->state.clipPlanes[Index], pPlane, sizeof(float) * 4);
        m_Recording->mask.clipPlanes[Index] = true;
        return D3D_OK;
    }
    memcpy(m_State.clipPlanes[Index], pPlane, sizeof(float) * 4);
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetClipPlane(DWORD Index, float* pPlane)
{
    if (!pPlane || Index >= (DWORD)MaxClipPlanes)
    {
        return D3DERR_INVALIDCALL;
    }
    memcpy(pPlane, m_State.clipPlanes[Index], sizeof(float) * 4);
    return D3D_OK;
}

// Outside recording, a value equal to the current one changes nothing and dirties nothing.
HRESULT STDMETHODCALLTYPE CDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    if (!ValidRenderState(State))
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        m_Recording->state.renderStates[State] = Value;
        m_Recording->mask.renderStates[State] = true;
        return D3D_OK;
    }
    if (m_State.renderStates[State] == Value)
    {
        return D3D_OK;
    }
    m_State.renderStates[State] = Value;
    m_Dirty |= DirtyRaster | DirtyProgram;
    // Only states the programs read as uniforms bump the uniform serial.
    if (IsUniformRenderState(State))
    {
        ++m_UniformSerial;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (!pValue || !ValidRenderState(State))
    {
        return D3DERR_INVALIDCALL;
    }
    *pValue = m_State.renderStates[State];
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (!ValidStageState(Stage, Type))
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        m_Recording->state.stageStates[Stage][Type] = Value;
        m_Recording->mask.stageStates[Stage][Type] = true;
        return D3D_OK;
    }
    if (m_State.stageStates[Stage][Type] == Value)
    {
        return D3D_OK;
    }
    m_State.stageStates[Stage][Type] = Value;
    // A sampler is sent again only when its own states change.
    if (IsSamplerStageState(Type))
    {
        // One bit per stage: a change on stage 2 sets bit 1 << 2, so only that sampler is sent
        // again.
        m_SamplerStages |= 1u << Stage;
        m_Dirty |= DirtySamplers;
    }
    else
    {
        m_Dirty |= DirtyProgram;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (!pValue || !ValidStageState(Stage, Type))
    {
        return D3DERR_INVALIDCALL;
    }
    *pValue = m_State.stageStates[Stage][Type];
    return D3D_OK;
}

// A texture's level limit lives in the sampler, so each stage holding the texture sends its
// sampler again.
void CDevice::LevelLimitChanged(const CBaseTexture& texture)
{
    for (int stage = 0; stage < MaxStages; ++stage)
    {
        if (ToImpl(m_State.textures[stage]) == &texture)
        {
            m_SamplerStages |= 1u << stage;
            m_Dirty |= DirtySamplers;
        }
    }
}

HRESULT STDMETHODCALLTYPE CDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture)
{
    if (Stage >= (DWORD)MaxStages)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        SetRef(m_Recording->state.textures[Stage], pTexture);
        m_Recording->mask.textures[Stage] = true;
        return D3D_OK;
    }
    // Setting the texture already bound changes nothing.
    if (m_State.textures[Stage] == pTexture)
    {
        return D3D_OK;
    }
    CBaseTexture* before = ToImpl(m_State.textures[Stage]);
    CBaseTexture* after = ToImpl(pTexture);
    // Only a change of texture kind changes the program, only a level limit the sampler.
    if (!before || !after || before->IsCube() != after->IsCube())
    {
        // Binding or unbinding a texture also changes the program, since it then samples or does
        // not.
        m_Dirty |= DirtyProgram;
    }
    // A level limit on either side means the sampler must be set or cleared for this stage.
    if ((before && before->m_LOD) || (after && after->m_LOD))
    {
        m_SamplerStages |= 1u << Stage;
        m_Dirty |= DirtySamplers;
    }
    SetRef(m_State.textures[Stage], pTexture);
    m_Dirty |= DirtyTextures;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture)
{
    if (!ppTexture || Stage >= (DWORD)MaxStages)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppTexture = m_State.textures[Stage];
    if (*ppTexture)
    {
        (*ppTexture)->AddRef();
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetClipStatus(CONST D3DCLIPSTATUS8* pClipStatus)
{
    if (!pClipStatus)
    {
        return D3DERR_INVALIDCALL;
    }
    m_ClipStatus = *pClipStatus;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetClipStatus(D3DCLIPSTATUS8* pClipStatus)
{
    if (!pClipStatus)
    {
        return D3DERR_INVALIDCALL;
    }
    *pClipStatus = m_ClipStatus;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::ValidateDevice(DWORD* pNumPasses)
{
    if (pNumPasses)
    {
        *pNumPasses = 1;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetCurrentTexturePalette(UINT* p)
{
    if (!p)
    {
        return D3DERR_INVALIDCALL;
    }
    *p = 0;
    return D3D_OK;
}

// Holds a reference to the buffer and records the stride, in the recording block when one is open.
HRESULT STDMETHODCALLTYPE CDevice::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride)
{
    if (StreamNumber >= (UINT)MaxStreams)
    {
        return D3DERR_INVALIDCALL;
    }
    DeviceState& state = m_Recording ? m_Recording->state : m_State;
    SetRef(state.streams[StreamNumber], pStreamData);
    state.strides[StreamNumber] = Stride;
    if (m_Recording)
    {
        m_Recording->mask.streams[StreamNumber] = true;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData,
    UINT* pStride)
{
    if (StreamNumber >= (UINT)MaxStreams || !ppStreamData || !pStride)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppStreamData = m_State.streams[StreamNumber];
    if (*ppStreamData)
    {
        (*ppStreamData)->AddRef();
    }
    *pStride = m_State.strides[StreamNumber];
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex)
{
    DeviceState& state = m_Recording ? m_Recording->state : m_State;
    SetRef(state.indices, pIndexData);
    state.baseVertex = BaseVertexIndex;
    if (m_Recording)
    {
        m_Recording->mask.indices = true;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex)
{
    if (!ppIndexData || !pBaseVertexIndex)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppIndexData = m_State.indices;
    if (*ppIndexData)
    {
        (*ppIndexData)->AddRef();
    }
    *pBaseVertexIndex = m_State.baseVertex;
    return D3D_OK;
}

// Only handle 0, the fixed-function pipeline, is accepted.
HRESULT STDMETHODCALLTYPE CDevice::SetPixelShader(DWORD Handle)
{
    if (Handle != 0)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        m_Recording->state.pixelShader = 0;
        m_Recording->mask.pixelShader = true;
        return D3D_OK;
    }
    m_State.pixelShader = 0;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetPixelShader(DWORD* pHandle)
{
    if (!pHandle)
    {
        return D3DERR_INVALIDCALL;
    }
    *pHandle = m_State.pixelShader;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// State blocks: a block records values and which of them it holds; applying sets them through the device.

void CDevice::ApplyStateTo(StateBlock& block, bool apply)
{
    StateMask& mask = block.mask;
    DeviceState& values = block.state;
    if (!apply)
    {
        for (int i = 0; i < 256; ++i)
        {
            if (mask.renderStates[i])
            {
                values.renderStates[i] = m_State.renderStates[i];
            }
        }
        for (int s = 0; s < MaxStages; ++s)
        {
            for (int t = 0; t < 32; ++t)
            {
                if (mask.stageStates[s][t])
                {
                    values.stageStates[s][t] = m_State.stageStates[s][t];
                }
            }
            if (mask.textures[s])
            {
                SetRef(values.textures[s], m_State.textures[s]);
            }
        }
        for (int i = 0; i < SlotCount; ++i)
        {
            if (mask.transforms[i])
            {
                values.transforms[i] = m_State.transforms[i];
            }
        }
        if (mask.material)
        {
            values.material = m_State.material;
        }
        for (auto& light : mask.lights)
        {
            auto found = m_State.lights.find(light.first);
            if (found != m_State.lights.end())
            {
                values.lights[light.first] = found->second;
            }
            else
            {
                // A light the device no longer has is erased from the block, so applying the block
                // later removes it from the device.
                values.lights.erase(light.first);
            }
        }
        if (mask.viewport)
        {
            values.viewport = m_State.viewport;
        }
        for (int i = 0; i < MaxClipPlanes; ++i)
        {
            if (mask.clipPlanes[i])
            {
                memcpy(values.clipPlanes[i], m_State.clipPlanes[i], sizeof(float) * 4);
            }
        }
        for (int i = 0; i < MaxStreams; ++i)
        {
            if (mask.streams[i])
            {
                SetRef(values.streams[i], m_State.streams[i]);
                values.strides[i] = m_State.strides[i];
            }
        }
        if (mask.indices)
        {
            SetRef(values.indices, m_State.indices);
            values.baseVertex = m_State.baseVertex;
        }
        if (mask.vertexShader)
        {
            values.vertexShader = m_State.vertexShader;
        }
        if (mask.pixelShader)
        {
            values.pixelShader = m_State.pixelShader;
        }
        for (int i = 0; i < MaxVertexConstants; ++i)
        {
            if (mask.vsConstants[i])
            {
                memcpy(values.vsConstants[i], m_State.vsConstants[i], sizeof(float) * 4);
            }
        }
        return;
    }
    // Applying while recording is refused by ApplyStateBlock, so these setters change the device
    // and not a recording.
    for (int i = 0; i < 256; ++i)
    {
        if (mask.renderStates[i])
        {
            SetRenderState((D3DRENDERSTATETYPE)i, values.renderStates[i]);
        }
    }
    for (int s = 0; s < MaxStages; ++s)
    {
        for (int t = 0; t < 32; ++t)
        {
            if (mask.stageStates[s][t])
            {
                SetTextureStageState((DWORD)s, (D3DTEXTURESTAGESTATETYPE)t, values.stageStates[s][t]);
            }
        }
        if (mask.textures[s])
        {
            SetTexture((DWORD)s, values.textures[s]);
        }
    }
    // Transforms are written directly, and each one bumps the uniform serial.
    for (int i = 0; i < SlotCount; ++i)
    {
        if (mask.transforms[i])
        {
            m_State.transforms[i] = values.transforms[i];
            ++m_UniformSerial;
        }
    }
    if (mask.material)
    {
        SetMaterial(&values.material);
    }
    // A light absent from the block's values is erased from the device.
    for (auto& light : mask.lights)
    {
        auto found = values.lights.find(light.first);
        if (found != values.lights.end())
        {
            m_State.lights[light.first] = found->second;
        }
        else
        {
            m_State.lights.erase(light.first);
        }
        m_Dirty |= DirtyProgram;
        ++m_UniformSerial;
    }
    if (mask.viewport)
    {
        // A viewport captured on another target may not fit this one; keep it inside.
        D3DVIEWPORT8 vp = values.viewport;
        if (SetViewport(&vp) != D3D_OK)
        {
            m_State.viewport = {0, 0, m_RenderTarget->m_Width, m_RenderTarget->m_Height, vp.MinZ, vp.MaxZ};
            m_Dirty |= DirtyViewport;
            ++m_UniformSerial;
        }
    }
    for (int i = 0; i < MaxClipPlanes; ++i)
    {
        if (mask.clipPlanes[i])
        {
            SetClipPlane((DWORD)i, values.clipPlanes[i]);
        }
    }
    for (int i = 0; i < MaxStreams; ++i)
    {
        if (mask.streams[i])
        {
            SetStreamSource((UINT)i, values.streams[i], values.strides[i]);
        }
    }
    if (mask.indices)
    {
        SetIndices(values.indices, values.baseVertex);
    }
    if (mask.vertexShader)
    {
        SetVertexShader(values.vertexShader);
    }
    if (mask.pixelShader)
    {
        m_State.pixelShader = values.pixelShader;
    }
    for (int i = 0; i < MaxVertexConstants; ++i)
    {
        if (mask.vsConstants[i])
        {
            SetVertexShaderConstant((DWORD)i, values.vsConstants[i], 1);
        }
    }
}

// Opens a recording: until EndStateBlock, the setters write into this block and mark what they
// set, leaving the device's state alone.
HRESULT STDMETHODCALLTYPE CDevice::BeginStateBlock()
{
    if (m_Recording)
    {
        return D3DERR_INVALIDCALL;
    }
    m_Recording = new StateBlock();
    // The reference slots start null, so SetRef in the setters never releases a pointer it does
    // not own.
    memset(m_Recording->state.textures, 0, sizeof(m_Recording->state.textures));
    memset(m_Recording->state.streams, 0, sizeof(m_Recording->state.streams));
    m_Recording->state.indices = nullptr;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::EndStateBlock(DWORD* pToken)
{
    if (!m_Recording || !pToken)
    {
        return D3DERR_INVALIDCALL;
    }
    // Tokens come from a counter and the map takes ownership of the block.
    DWORD token = m_NextStateBlock++;
    m_StateBlocks[token].reset(m_Recording);
    m_Recording = nullptr;
    *pToken = token;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::ApplyStateBlock(DWORD Token)
{
    auto found = m_StateBlocks.find(Token);
    // No block can be applied, captured or deleted while one is recording.
    if (found == m_StateBlocks.end() || m_Recording)
    {
        return D3DERR_INVALIDCALL;
    }
    ApplyStateTo(*found->second, true);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::CaptureStateBlock(DWORD Token)
{
    auto found = m_StateBlocks.find(Token);
    if (found == m_StateBlocks.end() || m_Recording)
    {
        return D3DERR_INVALIDCALL;
    }
    ApplyStateTo(*found->second, false);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::DeleteStateBlock(DWORD Token)
{
    auto found = m_StateBlocks.find(Token);
    if (found == m_StateBlocks.end() || m_Recording)
    {
        return D3DERR_INVALIDCALL;
    }
    // The block's references to textures and buffers are dropped before it is erased.
    ReleaseStateRefs(found->second->state);
    m_StateBlocks.erase(found);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken)
{
    // Only the all, pixel and vertex types are accepted, and not while recording.
    if (!pToken || m_Recording || Type < D3DSBT_ALL || Type > D3DSBT_VERTEXSTATE)
    {
        return D3DERR_INVALIDCALL;
    }
    std::unique_ptr<StateBlock> block(new StateBlock());
    memset(block->state.textures, 0, sizeof(block->state.textures));
    memset(block->state.streams, 0, sizeof(block->state.streams));
    block->state.indices = nullptr;
    StateMask& mask = block->mask;
    bool all = Type == D3DSBT_ALL;
    bool pixel = all || Type == D3DSBT_PIXELSTATE;
    bool vertex = all || Type == D3DSBT_VERTEXSTATE;
    // Builds the mask for the type, skipping render state 0 and stage type 0 as the setters do. A
    // vertex block, for example, marks CULLMODE but not ZFUNC, marks TEXCOORDINDEX on each stage,
    // and records no textures.
    for (int i = 1; i < 256; ++i)
    {
        mask.renderStates[i] = all || (pixel && IsPixelRenderState((DWORD)i)) ||
            (vertex && IsVertexRenderState((DWORD)i));
    }
    for (int s = 0; s < MaxStages; ++s)
    {
        for (int t = 1; t < 32; ++t)
        {
            // Pixel blocks record every stage state; vertex blocks only the two vertex stage
            // states.
            mask.stageStates[s][t] = pixel || (vertex && IsVertexStageState((DWORD)t));
        }
        mask.textures[s] = all;
    }
    for (int i = 0; i < SlotCount; ++i)
    {
        mask.transforms[i] = all;
    }
    mask.material = all;
    // Lights are recorded only for indices that exist when the block is made.
    for (auto& light : m_State.lights)
    {
        if (all || vertex)
        {
            mask.lights[light.first] = true;
        }
    }
    mask.viewport = all;
    for (int i = 0; i < MaxClipPlanes; ++i)
    {
        mask.clipPlanes[i] = all;
    }
    for (int i = 0; i < MaxStreams; ++i)
    {
        mask.streams[i] = all;
    }
    mask.indices = all;
    mask.vertexShader = all || vertex;
    mask.pixelShader = all || pixel;
    for (int i = 0; i < MaxVertexConstants; ++i)
    {
        mask.vsConstants[i] = all || vertex;
    }
    // The new block starts with the device's current values for everything it marks.
    ApplyStateTo(*block, false);
    DWORD token = m_NextStateBlock++;
    m_StateBlocks[token] = std::move(block);
    *pToken = token;
    return D3D_OK;
}

} // namespace D3D8GL

// ---------------------------------------------------------------------------------------------------------
// GL call counts

#ifdef D3D8GL_COUNT_GL_CALLS
namespace D3D8GL
{
// One count per GL entry point, indexed by entry number.
unsigned long long g_GLCalls[GLEntryCount] = {};
}

namespace
{
// Built from the same list as the counts, so name i belongs to count i.
const char* const GLEntryNames[] = {
#define D3D8GL_ENTRY_NAME(name) #name,
    D3D8GL_GL_ENTRY_POINTS(D3D8GL_ENTRY_NAME)
#undef D3D8GL_ENTRY_NAME
};
}
#endif

int D3D8GL_CountsGLCalls()
{
#ifdef D3D8GL_COUNT_GL_CALLS
    return 1;
#else
    return 0;
#endif
}

unsigned long long D3D8GL_GLCalls(const char* name)
{
    unsigned long long calls = 0;
#ifdef D3D8GL_COUNT_GL_CALLS
    // A null name sums every entry; a name not in the list finds no entry and gives 0.
    for (int i = 0; i < D3D8GL::GLEntryCount; ++i)
    {
        if (!name || strcmp(name, GLEntryNames[i]) == 0)
        {
            calls += D3D8GL::g_GLCalls[i];
        }
    }
#endif
    return calls;
}

const char* D3D8GL_GLEntryName(int i)
{
#ifdef D3D8GL_COUNT_GL_CALLS
    // Indices from GLEntryCount on, or below 0, give null, which ends a listing.
    if (i >= 0 && i < D3D8GL::GLEntryCount)
    {
        return GLEntryNames[i];
    }
#endif
    return nullptr;
}
