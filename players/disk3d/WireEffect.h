#ifndef PLAYER_WIREEFFECT_H
#define PLAYER_WIREEFFECT_H

#include "CMatrix.h"
#include "CVector.h"

// The glowing wire: a 1000-point curve drawn as a camera-facing ribbon with sprites along it.

enum
{
    WirePointCount = 1000,
    // Every this many points, and at the last one, a sprite.
    WireSpriteSpacing = 50
};

// Builds the ribbon and sprite materials and loads their images; true also when an image is
// missing, which leaves its material untextured.
bool InitWireEffect();
void ExitWireEffect();
// Draws the wire at the main timer's time; the effect time is not used.
void RenderWireEffect(float time, float delta, float effectTime);

// Point index of the curve at time; step is the angle per point (2 pi / 1000).
Quendral::Kernal::CVector EvalWireCurve(float time, int index, float step);
// The four strip corners from a to b, half-width across the segment's screen direction, on the
// device's current view; positions and coordinates point into the first vertex, stride apart.
void MakeRibbonSegment(void* positions, void* coordinates, unsigned stride, const Quendral::Kernal::CVector* a,
                       const Quendral::Kernal::CVector* b, float halfWidth);
void BuildRibbonSegment(const Quendral::Kernal::CMatrix* inverseView, const Quendral::Kernal::CMatrix* view,
                        const Quendral::Kernal::CMatrix* projection, void* positions, void* coordinates,
                        unsigned stride, const Quendral::Kernal::CVector* a, const Quendral::Kernal::CVector* b,
                        float halfWidth);
// origin + a x (row 1 of m) + b x (row 2 of m): along the camera's right and up axes when m is
// the inverse view.
Quendral::Kernal::CVector OffsetAlongAxes(const Quendral::Kernal::CMatrix* m, float a, float b,
                                          const Quendral::Kernal::CVector* origin);
// v times the upper 3 x 3 of m.
Quendral::Kernal::CVector TransformDirection(const Quendral::Kernal::CVector* v, const Quendral::Kernal::CMatrix* m);
// A camera-facing square of half-size around point.
void DrawWireSprite(const Quendral::Kernal::CVector* point, float halfSize, const Quendral::Kernal::CMatrix* view);

#endif
