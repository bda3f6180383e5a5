/*
 * Wraps the C run-time generator: seeding goes to srand, and each draw scales one rand() result
 * into the requested range.
 */
#include "CRandomize.h"

#include <windows.h>

#include <float.h>
#include <time.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
// 1 / 32767 as a float.
const float kScale = 3.0518509e-05f;
}

void CRandomize::Seed()
{
    srand(static_cast<unsigned>(time(nullptr)));
}

void CRandomize::Seed(unsigned seed)
{
    srand(seed);
}

float CRandomize::Rnd(float lo, float hi)
{
    float t = static_cast<float>(rand()) * kScale;
    return lo + (hi - lo) * t;
}

float CRandomize::Rnd()
{
    return Rnd(FLT_MIN, FLT_MAX);
}
}
}
