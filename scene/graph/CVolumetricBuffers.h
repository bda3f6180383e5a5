#ifndef SYLVARIN_CVOLUMETRICBUFFERS_H
#define SYLVARIN_CVOLUMETRICBUFFERS_H

#include <d3d8.h>

#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Two off-screen render targets (front and back), each with a depth-stencil surface, that the
// volumetric fog passes draw into. All scenes of a process share one instance.
class SYLVARIN_API CVolumetricBuffers : public Kernal::CRefCounter
{
public:
    CVolumetricBuffers();
    ~CVolumetricBuffers() override;

    // A8R8G8B8 render-target textures and D24S8 depth surfaces at the size the device gives
    // the textures. 1 on the first failure, keeping what was created so far.
    long Create(unsigned width, unsigned height);
    // Clears the current target to red with alpha 0, depth 1 and stencil 0.
    void Clear();
    // Saves the current target, depth surface and viewport, then switches to the back pair
    // (back non-zero) or the front pair when both of its surfaces exist.
    void Begin(unsigned back);
    // Restores what Begin saved and lets go of it.
    void End();

    // Borrowed.
    IDirect3DTexture8* GetFrontTexture() const { return m_FrontTexture; }
    IDirect3DTexture8* GetBackTexture() const { return m_BackTexture; }
    IDirect3DSurface8* GetFrontBuffer() const { return m_FrontBuffer; }
    IDirect3DSurface8* GetBackBuffer() const { return m_BackBuffer; }
    IDirect3DSurface8* GetFrontDepthBuffer() const { return m_FrontDepthBuffer; }
    IDirect3DSurface8* GetBackDepthBuffer() const { return m_BackDepthBuffer; }
    unsigned GetWidth() const { return m_Width; }
    unsigned GetHeight() const { return m_Height; }

private:
    CVolumetricBuffers(const CVolumetricBuffers&);
    CVolumetricBuffers& operator=(const CVolumetricBuffers&);

    unsigned m_Width;
    unsigned m_Height;
    IDirect3DSurface8* m_FrontBuffer;
    IDirect3DSurface8* m_FrontDepthBuffer;
    IDirect3DSurface8* m_BackBuffer;
    IDirect3DSurface8* m_BackDepthBuffer;
    D3DVIEWPORT8 m_Viewport;
    IDirect3DSurface8* m_SavedRenderTarget;
    IDirect3DSurface8* m_SavedDepthStencil;
    D3DVIEWPORT8 m_SavedViewport;
    IDirect3DTexture8* m_FrontTexture;
    IDirect3DTexture8* m_BackTexture;
};
}
}

#endif
