#ifndef PLAYER_DRAWQUAD_H
#define PLAYER_DRAWQUAD_H

#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
class CTexture;
}
}

// Blending of a screen quad; any other value draws unblended.
enum EBlendMode
{
    BLEND_NONE = 0,
    BLEND_ADD = 1,            // ONE, ONE
    BLEND_SRCCOLOR_ADD = 2,   // SRCCOLOR, ONE
    BLEND_MULTIPLY_INV = 3,   // ZERO, INVSRCCOLOR
    BLEND_ALPHA_VERTEX = 4,   // SRCALPHA, INVSRCALPHA with the vertex alpha
    BLEND_ALPHA = 5,          // SRCALPHA, INVSRCALPHA with texture alpha x vertex alpha
    BLEND_ALPHA_ADD = 6       // SRCALPHA, ONE
};

// One textured rectangle in screen pixels from (x1, y1) to (x2, y2) with the texture rectangle
// (tu1, tv1) to (tu2, tv2); a null texture draws the colour alone. Brackets its own scene and
// leaves the device state as it found it.
void DrawQuad(Quendral::Kernal::CTexture* texture, float x1, float y1, float x2, float y2, float tu1, float tv1,
              float tu2, float tv2, EBlendMode blend, uint32_t color);
// The whole texture in white.
void DrawTexture(Quendral::Kernal::CTexture* texture, float x1, float y1, float x2, float y2, EBlendMode blend);

#endif
