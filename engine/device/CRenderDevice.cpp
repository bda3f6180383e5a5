/*
 * Owns one Direct3D 8 device and, unless a host window is given, its popup window. The last device
 * opened is the current one, and the static getters hand its device to the buffer and texture
 * classes. Open creates the window, the device, the state blocks and the fog shader in that order;
 * Close releases them in reverse, and Open calls Close first. Textures load through a cache keyed
 * by a normalised file name, and each cached texture holds one reference in the cache and one for
 * each caller.
 */
#include "CRenderDevice.h"

#include "CIndexBuffer.h"
#include "CTexture.h"
#include "CVertexBuffer.h"
#include <d3dx8.h>
#include <d3dx8tex_internal.h>
#include "TextureImage.h"

#include <crt.h>

#include <ctype.h>
#include <string.h>

#include <new>

namespace Quendral
{
namespace Kernal
{
namespace
{
const char* const WindowClassName = "QUENDRAL.ENGINE";
// No frame or caption is used, so AdjustWindowRect leaves the rect at the mode's size.
const DWORD WindowStyle = WS_POPUP | WS_VISIBLE;
// ApplyDefaultStates resets this many stages, which is the most a Direct3D 8 device has.
const unsigned TextureStageCount = 8;

// Shader tokens: a parameter token has bit 31 set, its register type in bits 28 to 30.
constexpr DWORD ShaderRegister(DWORD type, DWORD number)
{
    return 0x80000000u | (type << D3DSP_REGTYPE_SHIFT) | number;
}

constexpr DWORD FogOut(DWORD type, DWORD number, DWORD mask)
{
    // Builds a destination token: the register plus a write mask, so each instruction writes one
    // component.
    return ShaderRegister(type, number) | mask;
}

constexpr DWORD FogIn(DWORD type, DWORD number)
{
    // Builds a source token that reads the register's x, y, z and w unchanged.
    return ShaderRegister(type, number) | D3DVS_NOSWIZZLE;
}
}

CRenderDevice* CRenderDevice::m_CurrentRenderDevice = nullptr;
DWORD CRenderDevice::FogVertexShaderHandle = 0;

// Four DP4s of input v0 with constants c0 to c3 write the x, y, z and w of the position output, so
// c0 to c3 hold the transform, one output component each. A fifth DP4 with c3 writes the same w
// into the w of attribute output 0. Only v0 is read.
const DWORD CRenderDevice::FogVertexShaderFunction[] = {
    D3DVS_VERSION(1, 1),
    D3DSIO_DP4, FogOut(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_0), FogIn(D3DSPR_INPUT, 0),
    FogIn(D3DSPR_CONST, 0),
    D3DSIO_DP4, FogOut(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_1), FogIn(D3DSPR_INPUT, 0),
    FogIn(D3DSPR_CONST, 1),
    D3DSIO_DP4, FogOut(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_2), FogIn(D3DSPR_INPUT, 0),
    FogIn(D3DSPR_CONST, 2),
    D3DSIO_DP4, FogOut(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_3), FogIn(D3DSPR_INPUT, 0),
    FogIn(D3DSPR_CONST, 3),
    D3DSIO_DP4, FogOut(D3DSPR_ATTROUT, 0, D3DSP_WRITEMASK_3), FogIn(D3DSPR_INPUT, 0), FogIn(D3DSPR_CONST, 3),
    D3DVS_END(),
};

// Each stream-0 vertex holds v0 float3, v3 float3, v5 a colour, and v7 and v8 float2 each. That is
// 12 + 12 + 4 + 8 + 8 = 44 bytes, which the vertex buffers drawn with this shader must match.
const DWORD CRenderDevice::FogVertexShaderDeclaration[] = {
    D3DVSD_STREAM(0),
    D3DVSD_REG(0, D3DVSDT_FLOAT3),
    D3DVSD_REG(3, D3DVSDT_FLOAT3),
    D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
    D3DVSD_REG(7, D3DVSDT_FLOAT2),
    D3DVSD_REG(8, D3DVSDT_FLOAT2),
    D3DVSD_END(),
};

CRenderDevice::CRenderDevice()
    : m_Instance(nullptr), m_OwnsWindow(true), m_Window(nullptr), m_Device(nullptr), m_Direct3D(nullptr),
      m_DefaultRenderTarget(nullptr), m_DefaultDepthSurface(nullptr), m_StateBlocks(nullptr), m_StateDepth(0),
      m_FogVertexShader(0)
{
    // Nothing is created until Open, so Close on this state only resets fields.
    memset(&m_DisplayMode, 0, sizeof(m_DisplayMode));
}

CRenderDevice::~CRenderDevice()
{
    Close();
    // Close has already released everything; the swap then frees the cache vector's memory, which
    // clear would keep.
    std::vector<CTexture*>().swap(m_TextureCache);
}

long CRenderDevice::CreateOwnWindow(const CRenderMode& mode, const char* title)
{
    m_OwnsWindow = true;
    m_Instance = GetModuleHandleA(nullptr);

    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof(windowClass));
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = m_WinProc;
    windowClass.cbClsExtra = 0;
    // One pointer at index 0, read and written pointer-wide.
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = m_Instance;
    windowClass.hIcon = LoadIconA(m_Instance, MAKEINTRESOURCEA(32512));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = WindowClassName;
    RegisterClassA(&windowClass);

    RECT rect = {0, 0, static_cast<LONG>(mode.width), static_cast<LONG>(mode.height)};
    AdjustWindowRect(&rect, WindowStyle, FALSE);
    // Centred on the screen, rounded towards minus infinity.
    long dx = static_cast<long>(GetSystemMetrics(SM_CXSCREEN)) - static_cast<long>(mode.width);
    long dy = static_cast<long>(GetSystemMetrics(SM_CYSCREEN)) - static_cast<long>(mode.height);
    // For dx of -5 this gives -((5 + 1) / 2) = -3, the floor of -2.5, where dx / 2 would give -2.
    int left = static_cast<int>(dx >= 0 ? dx / 2 : -((-dx + 1) / 2));
    int top = static_cast<int>(dy >= 0 ? dy / 2 : -((-dy + 1) / 2));

    m_Window = CreateWindowExA(0, WindowClassName, title, WindowStyle, left, top, rect.right - rect.left,
                               rect.bottom - rect.top, nullptr, nullptr, m_Instance, nullptr);
    if (m_Window == nullptr)
        return 1;
    // The pointer is stored only after creation, so messages sent during CreateWindowExA reach
    // m_WinProc with null and go to DefWindowProcA.
    SetWindowLongPtrA(m_Window, 0, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(m_Window, SW_SHOWDEFAULT);
    UpdateWindow(m_Window);
    return 0;
}

// Returns 0 on success or 1 at the first failing step. Whatever was made before that step stays
// held until Close or the destructor.
long CRenderDevice::Open(CRenderMode* mode, const char* title, HWND window)
{
    if (mode == nullptr)
        return 1;
    Close();

    // A host window is used as it is and never destroyed; with none, a popup of the mode's size is
    // created.
    if (window != nullptr)
    {
        m_OwnsWindow = false;
        m_Window = window;
    }
    else if (CreateOwnWindow(*mode, title) != 0)
        return 1;

    m_Direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (m_Direct3D == nullptr)
        return 1;

    D3DPRESENT_PARAMETERS parameters;
    memset(&parameters, 0, sizeof(parameters));
    parameters.BackBufferWidth = mode->width;
    parameters.BackBufferHeight = mode->height;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = m_Window;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.Flags = 0;
    parameters.FullScreen_RefreshRateInHz = 0;
    // Full screen takes a fixed format, two back buffers and D24S8 without checking the adapter.
    // Vertical sync chooses between presenting once per refresh and presenting immediately.
    if (mode->fullscreen)
    {
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 2;
        parameters.Windowed = FALSE;
        parameters.AutoDepthStencilFormat = D3DFMT_D24S8;
        parameters.FullScreen_PresentationInterval =
            mode->verticalSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    else
    {
        D3DDISPLAYMODE desktop;
        memset(&desktop, 0, sizeof(desktop));
        // A windowed back buffer must match the desktop's format, so the format is read from the
        // adapter.
        m_Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
        parameters.BackBufferFormat = desktop.Format;
        // In Direct3D 8 a count of 0 means one back buffer.
        parameters.BackBufferCount = 0;
        parameters.Windowed = TRUE;
        // The scene's shadows and mirrors need stencil bits: take them whenever the adapter
        // offers them with the desktop's format, as in full screen.
        const bool stencil =
            SUCCEEDED(m_Direct3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, desktop.Format,
                                                    D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8)) &&
            SUCCEEDED(m_Direct3D->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, desktop.Format,
                                                         desktop.Format, D3DFMT_D24S8));
        parameters.AutoDepthStencilFormat = stencil ? D3DFMT_D24S8 : D3DFMT_D16;
        parameters.FullScreen_PresentationInterval = 0;
    }

    IDirect3DDevice8* device = nullptr;
    // Software vertex processing lets the vs 1.1 fog shader run on any adapter.
    HRESULT result = m_Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_Window,
                                              D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device);
    if (FAILED(result) || device == nullptr)
        return 1;
    m_Device = device;

    // The default target and depth surface each hold a reference until Close.
    // SetDefaultRenderTarget uses them to return after rendering into a texture.
    m_Device->GetDisplayMode(&m_DisplayMode);
    m_Device->GetDepthStencilSurface(&m_DefaultDepthSurface);
    m_Device->GetRenderTarget(&m_DefaultRenderTarget);

    m_StateBlocks = new DWORD[StateBlockCount];
    // Every handle starts at 0, so Close can tell made blocks from unmade ones when creation stops
    // partway.
    memset(m_StateBlocks, 0, sizeof(DWORD) * StateBlockCount);
    for (unsigned i = 0; i < StateBlockCount; ++i)
        if (FAILED(m_Device->CreateStateBlock(D3DSBT_ALL, &m_StateBlocks[i])))
            return 1;
    m_StateDepth = 0;

    ApplyDefaultStates();
    // The defaults are captured into block 0, so a pop can return to them.
    PushStates();

    // Each device has its own shader; the process-wide handle follows the current device.
    DWORD shader = 0;
    if (SUCCEEDED(m_Device->CreateVertexShader(FogVertexShaderDeclaration, FogVertexShaderFunction, &shader, 0)))
        m_FogVertexShader = shader;

    // The device becomes current only here, after every required step has succeeded.
    m_CurrentRenderDevice = this;
    FogVertexShaderHandle = m_FogVertexShader;
    return 0;
}

void CRenderDevice::Close()
{
    // Textures and shared image buffers go first, while the device they belong to still exists.
    // The device goes before Direct3D, and the window goes last. Each step checks for null, so
    // Close on a closed or half-opened device does only what is left.
    ReleaseAllTextures();
    ReleaseSharedImageBuffers();
    if (m_Device != nullptr && m_FogVertexShader != 0)
        m_Device->DeleteVertexShader(m_FogVertexShader);
    m_FogVertexShader = 0;
    if (m_StateBlocks != nullptr)
    {
        for (unsigned i = 0; i < StateBlockCount; ++i)
            if (m_Device != nullptr && m_StateBlocks[i] != 0)
                m_Device->DeleteStateBlock(m_StateBlocks[i]);
        delete[] m_StateBlocks;
        m_StateBlocks = nullptr;
    }
    if (m_DefaultDepthSurface != nullptr)
        m_DefaultDepthSurface->Release();
    m_DefaultDepthSurface = nullptr;
    if (m_DefaultRenderTarget != nullptr)
        m_DefaultRenderTarget->Release();
    m_DefaultRenderTarget = nullptr;
    if (m_Device != nullptr)
        m_Device->Release();
    m_Device = nullptr;
    if (m_Direct3D != nullptr)
        m_Direct3D->Release();
    m_Direct3D = nullptr;
    if (m_Window != nullptr && m_OwnsWindow)
        DestroyWindow(m_Window);
    m_Window = nullptr;
    m_Instance = nullptr;
    m_OwnsWindow = true;
    // Another device that is current stays current, with its fog shader.
    if (m_CurrentRenderDevice == this)
    {
        m_CurrentRenderDevice = nullptr;
        FogVertexShaderHandle = 0;
    }
}

long CRenderDevice::MessageHandler(HWND window, unsigned message, unsigned wParam, long lParam)
{
    // The base handler claims no message, so every message falls through to DefWindowProcA.
    return 0;
}

LRESULT CALLBACK CRenderDevice::m_WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is null before CreateOwnWindow stores the pointer.
    CRenderDevice* device = reinterpret_cast<CRenderDevice*>(GetWindowLongPtrA(window, 0));
    if (device != nullptr)
    {
        long result =
            device->MessageHandler(window, message, static_cast<unsigned>(wParam), static_cast<long>(lParam));
        // A nonzero result ends handling, so a handler cannot report 0 as a handled result.
        if (result != 0)
            return result;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CRenderDevice::UpdateMsg()
{
    // The host pumps between frames: a burst of texture loads is over, and the buffers that its
    // larger images grew go back.
    TrimSharedImageBuffers();
    // A host window is pumped by its host. PeekMessageA is filtered on m_Window, so only this
    // popup's messages are pumped here.
    if (!m_OwnsWindow || m_Window == nullptr)
        return;
    MSG message;
    while (PeekMessageA(&message, m_Window, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

CRenderDevice* CRenderDevice::GetRenderDevice()
{
    return m_CurrentRenderDevice;
}

IDirect3DDevice8* CRenderDevice::GetDirect3DDevice()
{
    // This is null when no device is current. The buffer and texture classes act on whichever
    // device is current at the call, not on the one that made them.
    return m_CurrentRenderDevice ? m_CurrentRenderDevice->m_Device : nullptr;
}

void CRenderDevice::SetDefaultRenderTarget()
{
    // Returns to the back buffer and the automatic depth surface fetched in Open.
    m_Device->SetRenderTarget(m_DefaultRenderTarget, m_DefaultDepthSurface);
}

void CRenderDevice::ApplyDefaultStates()
{
    D3DMATRIX identity;
    memset(&identity, 0, sizeof(identity));
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    for (DWORD stage = 0; stage < TextureStageCount; ++stage)
    {
        // Each stage gets no texture, linear filtering, coordinate set 0 and an identity matrix
        // that is not applied. Its colour and alpha operations are disabled, so a draw with no
        // setup shows only the vertex colour.
        m_Device->SetTexture(stage, nullptr);
        m_Device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        m_Device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_Device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        m_Device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
        m_Device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        m_Device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &identity);
        m_Device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_Device->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_Device->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_Device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        m_Device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        m_Device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // No blending, counter-clockwise culling, a less-or-equal depth test with writes, and no
    // lighting; the diffuse colour comes from the vertex.
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    m_Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    m_Device->SetRenderState(D3DRS_CLIPPING, TRUE);
    m_Device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_Device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    m_Device->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    m_Device->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
    m_Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    m_Device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    m_Device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    m_Device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    m_Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

void CRenderDevice::PushStates()
{
    // Captures into the block at the current depth, then moves up. At the top block the depth
    // stays put, so further pushes overwrite that block.
    m_Device->CaptureStateBlock(m_StateBlocks[m_StateDepth]);
    if (m_StateDepth < StateBlockCount - 1)
        ++m_StateDepth;
}

void CRenderDevice::PopStates()
{
    // At depth 0 nothing happens. When StateBlockCount exceeds 1, the push in Open leaves depth 1,
    // so a pop without a push of its own restores the defaults.
    if (m_StateDepth < 1)
        return;
    m_Device->ApplyStateBlock(m_StateBlocks[m_StateDepth - 1]);
    --m_StateDepth;
}

long CRenderDevice::Screenshot(const char* path, unsigned quality)
{
    // Reads from the current device, which need not be this one, at the display mode's size into
    // an A8R8G8B8 image surface. The result is written as a JPEG with the given quality.
    if (path == nullptr || m_CurrentRenderDevice == nullptr || m_CurrentRenderDevice->m_Device == nullptr)
        return 1;
    IDirect3DDevice8* device = m_CurrentRenderDevice->m_Device;
    D3DDISPLAYMODE mode;
    memset(&mode, 0, sizeof(mode));
    if (FAILED(device->GetDisplayMode(&mode)) || mode.Width < 1 || mode.Height < 1)
        return 1;
    IDirect3DSurface8* surface = nullptr;
    if (FAILED(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface)) || surface == nullptr)
        return 1;
    if (FAILED(device->GetFrontBuffer(surface)))
    {
        surface->Release();
        return 1;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)) || locked.pBits == nullptr)
    {
        surface->Release();
        return 1;
    }
    unsigned char* rgb = new (std::nothrow) unsigned char[static_cast<size_t>(mode.Width) * mode.Height * 3];
    if (rgb != nullptr)
    {
        unsigned char* out = rgb;
        for (unsigned y = 0; y < mode.Height; ++y)
        {
            const DWORD* row =
                reinterpret_cast<const DWORD*>(static_cast<const unsigned char*>(locked.pBits) + y * locked.Pitch);
            for (unsigned x = 0; x < mode.Width; ++x)
            {
                // Red sits in bits 16 to 23, so 0xFF336699 becomes the bytes 0x33, 0x66 and 0x99,
                // and alpha is dropped.
                DWORD p = row[x];
                *out++ = static_cast<unsigned char>(p >> 16);
                *out++ = static_cast<unsigned char>(p >> 8);
                *out++ = static_cast<unsigned char>(p);
            }
        }
    }
    // The surface is unlocked and released on both paths before the allocation result is checked.
    surface->UnlockRect();
    surface->Release();
    if (rgb == nullptr)
        return 1;
    long result = WriteJpegFile(path, rgb, mode.Width, mode.Height, quality);
    delete[] rgb;
    return result;
}

unsigned CRenderDevice::GetTextureCount()
{
    return static_cast<unsigned>(m_TextureCache.size());
}

CTexture* CRenderDevice::GetTexture(unsigned index)
{
    // There is no range check, so index must be below GetTextureCount.
    return m_TextureCache[index];
}

namespace
{
// The cache's key of a file name: '\\' and '/' alike, repeated separators and "." components
// dropped, a ".." taking away the component before it, letters folded as _stricmp folds them.
std::string TextureKey(const char* name)
{
    // For A\.\b//..\C.png the components are A, ., b, empty, .. and C.png, so the key goes a, a/b,
    // a and ends as a/c.png. Tex\Wall.png and ./tex/wall.png both give tex/wall.png.
    bool rooted = *name == '/' || *name == '\\';
    std::string key = rooted ? "/" : "";
    key.reserve(strlen(name) + 1);
    // The components start after the root.
    const size_t base = key.size();
    const char* p = name;
    while (*p != 0)
    {
        const char* end = p;
        while (*end != 0 && *end != '/' && *end != '\\')
            ++end;
        size_t length = static_cast<size_t>(end - p);
        // A .. removes the last kept component. At the root it is dropped, so /x/.. gives /. On an
        // unrooted path with nothing left to remove it is kept, so ../.. stays ../..
        if (length == 2 && p[0] == '.' && p[1] == '.')
        {
            if (key.size() > base)
            {
                size_t slash = key.find_last_of('/');
                size_t last = slash == std::string::npos || slash < base ? base : slash + 1;
                if (key.compare(last, std::string::npos, "..") != 0)
                    key.resize(last > base ? last - 1 : base);
                else if (!rooted)
                    key += "/..";
            }
            else if (!rooted)
                key += "..";
        }
        else if (length > 0 && !(length == 1 && p[0] == '.'))
        {
            if (key.size() > base)
                key += '/';
            for (const char* c = p; c < end; ++c)
                key += static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        }
        p = *end != 0 ? end + 1 : end;
    }
    return key;
}
}

CTexture* CRenderDevice::GetTexture(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    // Two spellings of one path find the same entry.
    auto found = m_TextureKeys.find(TextureKey(fileName));
    return found != m_TextureKeys.end() ? found->second : nullptr;
}

void CRenderDevice::ReleaseAllTextures()
{
    std::vector<CTexture*> cache;
    // The cache and the key map are emptied before any texture is released.
    cache.swap(m_TextureCache);
    m_TextureKeys.clear();
    for (CTexture* texture : cache)
        texture->Release();
}

namespace
{
// The filters D3DXLoadSurfaceFromMemory takes.
bool LoadFilterAccepted(unsigned filter)
{
    unsigned kind = filter & 0xFFFF;
    // The low half picks the filter and any flags in the upper half are ignored, so
    // D3DX_FILTER_LINEAR | D3DX_FILTER_DITHER passes.
    return filter == D3DX_DEFAULT || (kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX);
}

// A new texture made for the image once its size is known. Where its level 0 is an A8R8G8B8
// surface of the image's size in rows of its width, the image is decoded straight into it (a
// load of the same size and format copies every word as it is); else it is read into the shared
// buffer and loaded from there. Where the mip filter makes level 1 by exact halving, the target
// makes it from each pair of rows the reader finishes, as D3DXFilterTexture would.
class CTextureTarget : public CImageTarget
{
public:
    CTextureTarget(D3DFORMAT format, D3DPOOL pool, unsigned filter, unsigned mipLevels, unsigned mipFilter)
        : m_Format(format), m_Pool(pool), m_Filter(filter), m_MipLevels(mipLevels), m_MipFilter(mipFilter)
    {
    }
    CTextureTarget(const CTextureTarget&) = delete;
    CTextureTarget& operator=(const CTextureTarget&) = delete;
    ~CTextureTarget() override
    {
        Unlock();
        if (m_Texture != nullptr)
            m_Texture->Release();
    }

    uint32_t* Pixels(unsigned width, unsigned height) override
    {
        // Pixels is called once per image, and a second call returns null. The texture is created
        // even when direct decoding is refused below, and LoadTexture then loads into it.
        if (m_Texture != nullptr)
            return nullptr;
        m_Texture = new CTexture();
        if (m_Texture->Create(width, height, m_MipLevels, m_Format, m_Pool, false) != 0)
        {
            m_Texture->Release();
            m_Texture = nullptr;
            return nullptr;
        }
        IDirect3DTexture8* texture = *m_Texture;
        D3DSURFACE_DESC desc;
        // A filter outside LoadFilterAccepted also refuses direct decoding, which leaves that
        // filter to D3DXLoadSurfaceFromMemory in LoadTexture.
        if (!LoadFilterAccepted(m_Filter) || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width != width ||
            desc.Height != height || desc.Format != D3DFMT_A8R8G8B8)
            return nullptr;
        D3DLOCKED_RECT locked;
        m_Level = LockLevel(texture, 0, &locked);
        if (m_Level == nullptr)
            return nullptr;
        // A padded row cannot take a run of width * 4 bytes, so level 0 is unlocked and the image
        // goes to the shared buffer.
        if (locked.Pitch != static_cast<INT>(width * 4))
        {
            Unlock();
            return nullptr;
        }
        m_Pixels = static_cast<uint32_t*>(locked.pBits);
        m_Width = width;
        m_Height = height;
        // Level 1 is locked only once level 0 is known to receive the pixels, since its rows are
        // made from them.
        LockHalf(texture);
        return m_Pixels;
    }

    // Finished rows are asked for only while level 1 is locked.
    bool WantsRows() override { return m_Half != nullptr; }

    void RowsDone(unsigned first, unsigned count) override
    {
        if (m_Half == nullptr)
            return;
        unsigned pitch = m_Width * 4;
        unsigned lowerPitch = m_HalfWidth * 4;
        // The lower rows whose upper pair lies in the range; an image of one row is its own pair.
        unsigned begin = m_Height == 1 ? 0 : (first + 1) / 2;
        unsigned end = m_Height == 1 ? (count > 0 ? 1 : 0) : (first + count) / 2;
        if (end <= begin)
            return;
        const BYTE* upper = reinterpret_cast<const BYTE*>(m_Pixels) + static_cast<size_t>(begin) * 2 * pitch;
        if (m_Height == 1)
            upper = reinterpret_cast<const BYTE*>(m_Pixels);
        D3dx8Surface::HalveMipRows(upper, pitch, m_Width, m_Height,
                                   reinterpret_cast<BYTE*>(m_Half) + static_cast<size_t>(begin) * lowerPitch,
                                   lowerPitch, m_HalfWidth, end - begin, D3DFMT_A8R8G8B8, m_MipFilter);
        // This count of made rows is what HalfMade checks.
        m_HalfRows += end - begin;
    }

    // The texture with its levels unlocked; null when none could be made.
    CTexture* Finish()
    {
        // Both levels must be unlocked before LoadTexture loads or filters the texture. The target
        // still owns the texture until Forget.
        Unlock();
        return m_Texture;
    }
    // Whether the image was decoded into level 0.
    bool Direct() const { return m_Level != nullptr; }
    // Whether every row of level 1 was made from the image's rows.
    bool HalfMade() const { return m_Half != nullptr && m_HalfRows == m_HalfHeight; }
    // After this the destructor no longer releases the texture; until then each failing return in
    // LoadTexture releases it.
    void Forget() { m_Texture = nullptr; }

private:
    static IDirect3DSurface8* LockLevel(IDirect3DTexture8* texture, unsigned index, D3DLOCKED_RECT* locked)
    {
        // The result is the level with its reference held and locked with DISCARD, and Unlock
        // gives both back. On failure it is null with nothing held.
        IDirect3DSurface8* level = nullptr;
        if (FAILED(texture->GetSurfaceLevel(index, &level)) || level == nullptr)
            return nullptr;
        if (FAILED(level->LockRect(locked, nullptr, D3DLOCK_DISCARD)))
        {
            level->Release();
            return nullptr;
        }
        return level;
    }

    // Level 1, where the mip filter makes it by halving level 0 and its rows are its width.
    void LockHalf(IDirect3DTexture8* texture)
    {
        D3DSURFACE_DESC desc;
        // Skipped when one level was asked for, when the texture has fewer than two, or when
        // D3dx8Surface::MipLevelHalves does not judge level 1 an exact halving under the mip
        // filter.
        if (m_MipLevels == 1 || texture->GetLevelCount() < 2 || FAILED(texture->GetLevelDesc(1, &desc)) ||
            desc.Format != D3DFMT_A8R8G8B8 ||
            !D3dx8Surface::MipLevelHalves(m_Width, m_Height, desc.Width, desc.Height, D3DFMT_A8R8G8B8, m_MipFilter))
            return;
        D3DLOCKED_RECT locked;
        IDirect3DSurface8* level = LockLevel(texture, 1, &locked);
        if (level == nullptr)
            return;
        // The level is kept even when its pitch does not fit, so Unlock still releases it. m_Half
        // stays null and no rows are asked for.
        m_HalfLevel = level;
        if (locked.Pitch != static_cast<INT>(desc.Width * 4))
            return;
        m_Half = static_cast<uint32_t*>(locked.pBits);
        m_HalfWidth = desc.Width;
        m_HalfHeight = desc.Height;
    }

    void Unlock()
    {
        // Level 1 is given back before level 0.
        if (m_HalfLevel != nullptr)
        {
            m_HalfLevel->UnlockRect();
            m_HalfLevel->Release();
            m_HalfLevel = nullptr;
        }
        if (m_Level == nullptr)
            return;
        m_Level->UnlockRect();
        m_Level->Release();
        m_Level = nullptr;
    }

    D3DFORMAT m_Format;
    D3DPOOL m_Pool;
    unsigned m_Filter;
    unsigned m_MipLevels;
    unsigned m_MipFilter;
    CTexture* m_Texture = nullptr;
    IDirect3DSurface8* m_Level = nullptr;
    uint32_t* m_Pixels = nullptr;
    unsigned m_Width = 0;
    unsigned m_Height = 0;
    IDirect3DSurface8* m_HalfLevel = nullptr;
    uint32_t* m_Half = nullptr;
    unsigned m_HalfWidth = 0;
    unsigned m_HalfHeight = 0;
    unsigned m_HalfRows = 0;
};
}


namespace
{
// The pixels of the current device's largest texture; any number when it cannot tell.
uint64_t LargestTexturePixels()
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    D3DCAPS8 caps;
    if (device == nullptr || FAILED(device->GetDeviceCaps(&caps)) || caps.MaxTextureWidth == 0 ||
        caps.MaxTextureHeight == 0)
        return MaxImagePixels;
    // For a 2048 by 2048 device the cap is 4194304 pixels; with no device or no caps,
    // MaxImagePixels applies.
    return static_cast<uint64_t>(caps.MaxTextureWidth) * caps.MaxTextureHeight;
}
}

long CRenderDevice::LoadTexture(CTexture** texture, const char* colorFile, const char* alphaFile, D3DFORMAT format,
                                D3DPOOL pool, unsigned filter, unsigned mipLevels, unsigned mipFilter)
{
    // Returns 0 with *texture holding a reference for the caller, or 1 with *texture null.
    if (texture == nullptr)
        return 1;
    *texture = nullptr;
    if (colorFile == nullptr)
        return 1;

    std::string key = TextureKey(colorFile);
    auto found = m_TextureKeys.find(key);
    // A cached name only gains a reference, so the later call's alpha file, format, pool and
    // filters are not applied.
    if (found != m_TextureKeys.end())
    {
        found->second->AddRef();
        *texture = found->second;
        return 0;
    }

    // The image goes straight into the texture where it can, else it lives in the loads' shared
    // buffers until the next load.
    unsigned width = 0;
    unsigned height = 0;
    CTextureTarget target(format, pool, filter, mipLevels, mipFilter);
    // The decoder returns the width and height, and a null image means the decode failed.
    const uint32_t* image = LoadColorAndAlphaInto(colorFile, alphaFile, &width, &height, &target,
                                                    LargestTexturePixels());
    bool direct = target.Direct();
    // halfMade counts only for a direct decode, since rows are handed over only then.
    bool halfMade = direct && target.HalfMade();
    // The target still owns the texture here, so each return below releases it through the
    // target's destructor.
    CTexture* created = target.Finish();
    if (image == nullptr || created == nullptr)
        return 1;

    // A texture whose level 0 could not be filled is not kept.
    IDirect3DTexture8* direct3DTexture = *created;
    if (!direct)
    {
        IDirect3DSurface8* level = nullptr;
        HRESULT result = direct3DTexture->GetSurfaceLevel(0, &level);
        if (SUCCEEDED(result) && level != nullptr)
        {
            RECT source = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
            // A pitch of width * 4 matches the shared buffer's rows of 32-bit pixels, and the
            // caller's load filter applies.
            result = D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, image, D3DFMT_A8R8G8B8, width * 4, nullptr,
                                               &source, filter, 0);
            level->Release();
        }
        else if (SUCCEEDED(result))
            result = E_FAIL;
        if (FAILED(result))
            return 1;
    }
    target.Forget();

    if (mipLevels != 1)
        D3DXFilterTexture(direct3DTexture, nullptr, halfMade ? 1 : D3DX_DEFAULT, mipFilter);

    // The cache keeps the creation reference and the caller gets a second one. The stored name is
    // the caller's spelling, while the key is normalised.
    created->SetFileName(colorFile);
    m_TextureCache.push_back(created);
    m_TextureKeys.emplace(std::move(key), created);
    created->AddRef();
    *texture = created;
    return 0;
}

long CRenderDevice::LoadTexture(CTexture** texture, const char* colorFile, D3DFORMAT format, D3DPOOL pool,
                                unsigned filter, unsigned mipLevels, unsigned mipFilter)
{
    return LoadTexture(texture, colorFile, nullptr, format, pool, filter, mipLevels, mipFilter);
}

long CRenderDevice::LoadTextureToSurface(IDirect3DSurface8** surface, const char* colorFile, const char* alphaFile)
{
    // There is no cache here: each call decodes into a new image surface of the image's size,
    // loaded without filtering. *surface is set before the load, so a failed load returns 1 with
    // the surface still handed to the caller.
    if (surface == nullptr || colorFile == nullptr)
        return 1;
    *surface = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    const uint32_t* image = LoadColorAndAlphaShared(colorFile, alphaFile, &width, &height);
    if (image == nullptr)
        return 1;
    IDirect3DSurface8* created = nullptr;
    if (FAILED(GetDirect3DDevice()->CreateImageSurface(width, height, D3DFMT_A8R8G8B8, &created)) ||
        created == nullptr)
        return 1;
    *surface = created;
    RECT source = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    HRESULT result = D3DXLoadSurfaceFromMemory(created, nullptr, nullptr, image, D3DFMT_A8R8G8B8, width * 4, nullptr,
                                               &source, D3DX_FILTER_NONE, 0);
    return FAILED(result) ? 1 : 0;
}

namespace
{
template <class Buffer, class Interface, class... Arguments>
long CreateBuffer(Interface** buffer, Arguments... arguments)
{
    // On a failed Create the new object is released and *buffer is left as it was.
    if (buffer == nullptr)
        return 1;
    Buffer* created = new Buffer();
    if (created->Create(arguments...) != 0)
    {
        created->Release();
        return 1;
    }
    *buffer = created;
    return 0;
}
}

long CRenderDevice::CreateDynamicVertexBuffer(CVertexBuffer** buffer, const DWORD& fvf, const unsigned& count,
                                              D3DPOOL pool, bool writeOnly, bool points)
{
    return CreateBuffer<CDynamicVertexBuffer>(buffer, fvf, count, pool, writeOnly, points);
}

long CRenderDevice::CreateStaticVertexBuffer(CVertexBuffer** buffer, const DWORD& fvf, const unsigned& count,
                                             D3DPOOL pool, bool writeOnly, bool points)
{
    return CreateBuffer<CStaticVertexBuffer>(buffer, fvf, count, pool, writeOnly, points);
}

long CRenderDevice::CreateDynamicIndexBuffer(CIndexBuffer** buffer, unsigned count, D3DPOOL pool, bool writeOnly)
{
    return CreateBuffer<CDynamicIndexBuffer>(buffer, count, pool, writeOnly);
}

long CRenderDevice::CreateStaticIndexBuffer(CIndexBuffer** buffer, unsigned count, D3DPOOL pool, bool writeOnly)
{
    return CreateBuffer<CStaticIndexBuffer>(buffer, count, pool, writeOnly);
}

DWORD CRenderDevice::GetVertexShader(EVertexShaderType type)
{
    // Only the fog shader exists, so other types give 0. The fog type also gives 0 when its
    // creation in Open failed.
    return type == VertexShaderTypeFog ? m_FogVertexShader : 0;
}
}
}
