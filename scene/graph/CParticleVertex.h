#ifndef SYLVARIN_CPARTICLEVERTEX_H
#define SYLVARIN_CPARTICLEVERTEX_H

#include <cstdint>

#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// The point-sprite vertex: position and ARGB colour (D3DFVF_XYZ | D3DFVF_DIFFUSE).
class SYLVARIN_API CParticleVertex
{
public:
    enum : uint32_t
    {
        Fvf = 0x42
    };

    // Leaves the members unset.
    CParticleVertex() {}
    CParticleVertex(float x_, float y_, float z_, uint32_t color_) : x(x_), y(y_), z(z_), color(color_) {}

    float x, y, z;
    uint32_t color;
};

static_assert(sizeof(CParticleVertex) == 16, "a particle vertex is 16 bytes");
}
}

#endif
