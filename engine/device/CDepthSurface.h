#ifndef QUENDRAL_CDEPTHSURFACE_H
#define QUENDRAL_CDEPTHSURFACE_H

#include "CRefCounter.h"
#include "QuendralExport.h"

#include <d3d8.h>

namespace Quendral
{
namespace Kernal
{
// A depth-stencil surface for rendering into textures; holds one reference to it.
class QUENDRAL_API CDepthSurface : public CRefCounter
{
public:
    CDepthSurface();
    ~CDepthSurface() override;

    // A new surface on the current device; a second Create replaces the first.
    long Create(unsigned width, unsigned height, D3DFORMAT format);
    // Wraps an existing surface and takes a reference on it; 1 for null.
    long Create(IDirect3DSurface8* surface);
    // No reference is added.
    IDirect3DSurface8* GetSurface() { return m_Surface; }

private:
    IDirect3DSurface8* m_Surface;
};
}
}

#endif
