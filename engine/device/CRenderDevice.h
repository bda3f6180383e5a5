#ifndef QUENDRAL_CRENDERDEVICE_H
#define QUENDRAL_CRENDERDEVICE_H

#include "CRefCounter.h"
#include "CRenderMode.h"
#include "QuendralExport.h"

#include <windows.h>
#include <d3d8.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace Quendral
{
namespace Kernal
{
class CTexture;
class CVertexBuffer;
class CIndexBuffer;

// The engine's Direct3D 8 device and its window. One device is current per process; textures,
// buffers and state maps reach Direct3D through GetDirect3DDevice. Programs derive from it and
// override MessageHandler to receive the messages of the device's own window.
class QUENDRAL_API CRenderDevice : public CRefCounter
{
public:
    enum EVertexShaderType
    {
        VertexShaderTypeFog = 0
    };

    enum
    {
        StateBlockCount = 32
    };

    CRenderDevice();
    // Closes the device.
    ~CRenderDevice() override;

    // Opens a window of its own when window is null (titled title), else adopts window.
    // Every failure but a null mode leaves this device closed and not current (another device
    // that was current stays so).
    long Open(CRenderMode* mode, const char* title, HWND window);
    // Safe on a closed device. When this device is current, none is afterwards; another current
    // device stays current, with its fog shader handle.
    void Close();

    // Messages of the device's own window; nonzero means handled.
    virtual long MessageHandler(HWND window, unsigned message, unsigned wParam, long lParam);
    // Pumps the own window's pending messages; nothing for an adopted window.
    void UpdateMsg();

    static CRenderDevice* GetRenderDevice();
    // Requires a current device.
    static IDirect3DDevice8* GetDirect3DDevice();

    HWND GetWindowHandle() const { return m_Window; }
    const D3DDISPLAYMODE* GetDisplayMode() { return &m_DisplayMode; }
    // No reference is added.
    IDirect3DSurface8* GetDefaultRenderTarget() const { return m_DefaultRenderTarget; }
    IDirect3DSurface8* GetDefaultDepthSurface() const { return m_DefaultDepthSurface; }
    void SetDefaultRenderTarget();
    void ApplyDefaultStates();

    // Captures the states into the next block; past the last block the last one is reused.
    void PushStates();
    // Applies the block of the level below; nothing at depth 0.
    void PopStates();

    // Writes the current device's front buffer as a baseline RGB JPEG file: the whole screen, at
    // the display mode's size, with a windowed device's last presented frame at its window's place
    // and black elsewhere (other windows are not captured), not the window alone.
    long Screenshot(const char* path, unsigned quality);

    unsigned GetTextureCount();
    // No bounds test, no reference added.
    CTexture* GetTexture(unsigned index);
    // The cached texture of that file, ignoring case; names that differ only in "." components,
    // "dir/.." pairs, repeated separators or '\' for '/' name one file. No reference added.
    CTexture* GetTexture(const char* fileName);
    void ReleaseAllTextures();

    // A cached texture or a new one (then cached) with one reference for the caller. An image (or
    // alpha image) of more pixels than the device's largest texture is refused before it is
    // decoded.
    long LoadTexture(CTexture** texture, const char* colorFile, const char* alphaFile, D3DFORMAT format,
                     D3DPOOL pool, unsigned filter, unsigned mipLevels, unsigned mipFilter);
    long LoadTexture(CTexture** texture, const char* colorFile, D3DFORMAT format, D3DPOOL pool, unsigned filter,
                     unsigned mipLevels, unsigned mipFilter);
    // A new A8R8G8B8 image surface holding the image; the caller owns its reference, also when
    // the fill failed.
    long LoadTextureToSurface(IDirect3DSurface8** surface, const char* colorFile, const char* alphaFile);

    // Factories: the buffer with its creation reference, or 1 and nothing.
    long CreateDynamicVertexBuffer(CVertexBuffer** buffer, const DWORD& fvf, const unsigned& count,
                                   D3DPOOL pool, bool writeOnly, bool points);
    long CreateStaticVertexBuffer(CVertexBuffer** buffer, const DWORD& fvf, const unsigned& count,
                                  D3DPOOL pool, bool writeOnly, bool points);
    long CreateDynamicIndexBuffer(CIndexBuffer** buffer, unsigned count, D3DPOOL pool, bool writeOnly);
    long CreateStaticIndexBuffer(CIndexBuffer** buffer, unsigned count, D3DPOOL pool, bool writeOnly);

    // This device's fog shader (0 while closed or when it could not be created); 0 for any
    // other type.
    DWORD GetVertexShader(EVertexShaderType type);

    // Number of pushed state levels.
    int GetStateDepth() const { return m_StateDepth; }

    // The current device; null while none is open. Main thread only.
    static CRenderDevice* m_CurrentRenderDevice;
    // The current device's fog shader handle; 0 while no device is current. Main thread only.
    static DWORD FogVertexShaderHandle;
    // vs.1.1: position = v0 transformed by c0..c3, diffuse alpha = v0 . c3.
    static const DWORD FogVertexShaderFunction[];
    // The 44-byte mesh vertex on stream 0: v0 position, v3 normal, v5 colour, v7 and v8 UVs.
    static const DWORD FogVertexShaderDeclaration[];

protected:
    // Window procedure of the engine's window class: hands the messages to the device stored
    // in the window's extra bytes.
    static LRESULT CALLBACK m_WinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_Instance;
    bool m_OwnsWindow;
    HWND m_Window;
    IDirect3DDevice8* m_Device;
    IDirect3D8* m_Direct3D;
    D3DDISPLAYMODE m_DisplayMode;
    IDirect3DSurface8* m_DefaultRenderTarget;
    IDirect3DSurface8* m_DefaultDepthSurface;
    DWORD* m_StateBlocks;
    int m_StateDepth;
    std::vector<CTexture*> m_TextureCache;
    // The cached textures by the canonical form of their file names.
    std::unordered_map<std::string, CTexture*> m_TextureKeys;
    // Created at Open on this device, deleted at its Close.
    DWORD m_FogVertexShader;

private:
    long CreateOwnWindow(const CRenderMode& mode, const char* title);
};
}
}

#endif
