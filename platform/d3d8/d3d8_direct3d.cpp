// The Direct3D object: adapter queries, capabilities and device creation.
#include "d3d8_internal.h"

#include <win32_window.h>

#include <cstring>

namespace D3D8GL
{

namespace
{
// Reads display 0's desktop mode through SDL. When that query fails, it reports 640x480 at 60 Hz,
// so the caller always gets a filled mode. The format is always reported as X8R8G8B8, whatever
// pixel format SDL gives.
void DesktopMode(D3DDISPLAYMODE* mode)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
    {
        desktop.w = 640;
        desktop.h = 480;
        desktop.refresh_rate = 60;
    }
    mode->Width = (UINT)desktop.w;
    mode->Height = (UINT)desktop.h;
    mode->RefreshRate = (UINT)desktop.refresh_rate;
    mode->Format = D3DFMT_X8R8G8B8;
}

// Lists the five 16- and 32-bit RGB formats that CheckDeviceType accepts for both the display and
// the back buffer. Any other format, such as a depth or palette format, is rejected.
bool IsBackBufferFormat(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
        format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}
} // namespace

// Fills the fixed capability set used for every device type. The struct is zeroed first, so every
// cap not set here reads as unsupported. GetDeviceCaps then overwrites DeviceType with the type
// the caller asked for.
void FillCaps(D3DCAPS8* caps)
{
    memset(caps, 0, sizeof(*caps));
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
        D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP;
    caps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
        D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE |
        D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG;
    caps->ZCmpCaps = caps->AlphaCmpCaps = 0xff;
    caps->SrcBlendCaps = caps->DestBlendCaps = 0x1fff;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
        D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
        D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    caps->TextureFilterCaps = caps->CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
        D3DPTFILTERCAPS_MAGFLINEAR;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
        D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = 4096;
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1e10f;
    caps->GuardBandLeft = caps->GuardBandTop = -8192.f;
    caps->GuardBandRight = caps->GuardBandBottom = 8192.f;
    caps->StencilCaps = 0xff;
    // The low bits of FVFCaps carry the number of texture coordinate sets, so MaxStages is OR'ed
    // in directly, with the point-size-in-vertex flag added.
    caps->FVFCaps = MaxStages | D3DFVFCAPS_PSIZE;
    // Every texture-op bit inside the mask is advertised except the two bump-environment ops.
    caps->TextureOpCaps = 0x03ffffff & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    caps->MaxTextureBlendStages = MaxStages;
    caps->MaxSimultaneousTextures = MaxStages;
    caps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
        D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps->MaxActiveLights = MaxLights;
    caps->MaxUserClipPlanes = MaxClipPlanes;
    caps->MaxPointSize = 64.f;
    caps->MaxPrimitiveCount = 0xfffff;
    caps->MaxVertexIndex = 0xffffff;
    caps->MaxStreams = MaxStreams;
    caps->MaxStreamStride = 255;
    caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps->MaxVertexShaderConst = MaxVertexConstants;
}

// Both IUnknown and IDirect3D8 return the same interface pointer and add a reference. Any other
// IID clears the out pointer before failing.
HRESULT STDMETHODCALLTYPE CDirect3D::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
    {
        return E_POINTER;
    }
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3D8))
    {
        AddRef();
        *ppvObj = static_cast<IDirect3D8*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CDirect3D::AddRef()
{
    return m_Ref.AddRefCount();
}

ULONG STDMETHODCALLTYPE CDirect3D::Release()
{
    // Returns the count left after this release.
    ULONG count = m_Ref.ReleaseCount();
    if (count == 0)
    {
        // The last release destroys the object and drops the video subsystem reference that
        // Direct3DCreate8 took.
        delete this;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return count;
}

HRESULT STDMETHODCALLTYPE CDirect3D::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER8* pIdentifier)
{
    // Only adapter 0 exists, and the flags argument is ignored.
    if (Adapter != 0 || !pIdentifier)
    {
        return D3DERR_INVALIDCALL;
    }
    // Zeroing first leaves every field other than the two strings, including vendor and device IDs
    // and the GUID, as zero.
    memset(pIdentifier, 0, sizeof(*pIdentifier));
    strcpy(pIdentifier->Driver, "opengl");
    strcpy(pIdentifier->Description, "Direct3D 8 on OpenGL");
    return D3D_OK;
}

UINT STDMETHODCALLTYPE CDirect3D::GetAdapterModeCount(UINT Adapter)
{
    if (Adapter != 0)
    {
        return 0;
    }
    // A negative count (an SDL error) or zero still reports one mode, which EnumAdapterModes
    // serves from the desktop mode.
    int count = SDL_GetNumDisplayModes(0);
    return count > 0 ? (UINT)count : 1;
}

HRESULT STDMETHODCALLTYPE CDirect3D::EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode)
{
    if (Adapter != 0 || !pMode)
    {
        return D3DERR_INVALIDCALL;
    }
    SDL_DisplayMode mode;
    // When SDL can't list the mode, mode 0 falls back to the desktop mode, matching the count of 1
    // that GetAdapterModeCount gives in that case. Any other index SDL rejects is an error.
    if (SDL_GetDisplayMode(0, (int)Mode, &mode) != 0)
    {
        if (Mode != 0)
        {
            return D3DERR_INVALIDCALL;
        }
        DesktopMode(pMode);
        return D3D_OK;
    }
    pMode->Width = (UINT)mode.w;
    pMode->Height = (UINT)mode.h;
    pMode->RefreshRate = (UINT)mode.refresh_rate;
    // Each listed mode is reported as X8R8G8B8, whatever bit depth SDL gives for it.
    pMode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDirect3D::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    if (Adapter != 0 || !pMode)
    {
        return D3DERR_INVALIDCALL;
    }
    DesktopMode(pMode);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDirect3D::CheckDeviceType(UINT Adapter, D3DDEVTYPE, D3DFORMAT DisplayFormat,
    D3DFORMAT BackBufferFormat, BOOL)
{
    if (Adapter != 0)
    {
        return D3DERR_INVALIDCALL;
    }
    // The device type and windowed flag are ignored. Both formats must be among
    // IsBackBufferFormat's five.
    return IsBackBufferFormat(BackBufferFormat) && IsBackBufferFormat(DisplayFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CDirect3D::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE, D3DFORMAT, DWORD Usage,
    D3DRESOURCETYPE RType, D3DFORMAT CheckFormat)
{
    if (Adapter != 0)
    {
        return D3DERR_INVALIDCALL;
    }
    // Depth-stencil usage accepts only depth formats; the adapter format argument plays no part.
    if (Usage & D3DUSAGE_DEPTHSTENCIL)
    {
        return IsDepthFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // A plain surface may also be a depth format even without depth-stencil usage.
    if (RType == D3DRTYPE_SURFACE && IsDepthFormat(CheckFormat))
    {
        return D3D_OK;
    }
    if (!IsTextureFormat(CheckFormat))
    {
        return D3DERR_NOTAVAILABLE;
    }
    // Render targets also need at least two bytes per pixel, so a one-byte texture format can be
    // sampled but not rendered to.
    if ((Usage & D3DUSAGE_RENDERTARGET) && GetFormatInfo(CheckFormat).bytes < 2)
    {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDirect3D::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
    D3DMULTISAMPLE_TYPE MultiSampleType)
{
    if (Adapter != 0)
    {
        return D3DERR_INVALIDCALL;
    }
    // Only single sampling is offered, for any format and window mode.
    return MultiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CDirect3D::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE, D3DFORMAT,
    D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat)
{
    if (Adapter != 0)
    {
        return D3DERR_INVALIDCALL;
    }
    // The two formats are checked separately, not as a pair: any depth format matches any
    // texture-format render target.
    return IsDepthFormat(DepthStencilFormat) && IsTextureFormat(RenderTargetFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CDirect3D::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps)
{
    if (Adapter != 0 || !pCaps)
    {
        return D3DERR_INVALIDCALL;
    }
    FillCaps(pCaps);
    // FillCaps gives the same caps for every type; only DeviceType echoes the request.
    pCaps->DeviceType = DeviceType;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDirect3D::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
    DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice8** ppReturnedDeviceInterface)
{
    if (!ppReturnedDeviceInterface)
    {
        return D3DERR_INVALIDCALL;
    }
    *ppReturnedDeviceInterface = nullptr;
    if (Adapter != 0 || !pPresentationParameters)
    {
        return D3DERR_INVALIDCALL;
    }
    // The presentation parameters' device window takes precedence over the focus window.
    HWND hwnd = pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : hFocusWindow;
    // An HWND that the window layer doesn't map to an SDL window fails the call.
    SDL_Window* window = WindowFromHandle(hwnd);
    if (!window)
    {
        return D3DERR_INVALIDCALL;
    }
    CDevice* device = new CDevice(this, window, hwnd, BehaviorFlags, DeviceType);
    HRESULT hr = device->Init(pPresentationParameters);
    if (FAILED(hr))
    {
        // On an Init failure the device goes through Release rather than delete, and the caller
        // gets Init's error code.
        device->Release();
        return hr;
    }
    *ppReturnedDeviceInterface = device;
    return D3D_OK;
}

} // namespace D3D8GL

IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion)
{
    // Any SDK version other than the one this was built with gives null, as does a failure to
    // start video.
    if (SDKVersion != D3D_SDK_VERSION)
    {
        return nullptr;
    }
    // The window layer's start finds the display (or reports there is none); the object then
    // holds video up until its release.
    if (Win32Window_InitVideo() != 0 || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        return nullptr;
    }
    // The caller frees the object through Release, which also drops the video subsystem reference
    // taken above.
    return new D3D8GL::CDirect3D();
}
