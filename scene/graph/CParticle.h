#ifndef SYLVARIN_CPARTICLE_H
#define SYLVARIN_CPARTICLE_H

#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// One particle as a particle system hands it out: position and colour.
class SYLVARIN_API CParticle
{
public:
    // Leaves the members unset.
    CParticle() {}
    CParticle(float x_, float y_, float z_, float r_, float g_, float b_, float a_)
        : x(x_), y(y_), z(z_), r(r_), g(g_), b(b_), a(a_)
    {
    }

    float x, y, z;
    float r, g, b, a;
};

static_assert(sizeof(CParticle) == 28, "a particle is seven floats");
}
}

#endif
