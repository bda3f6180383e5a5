#ifndef QUENDRAL_CRANDOMIZE_H
#define QUENDRAL_CRANDOMIZE_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Uniform random floats over the run-time library's process-wide generator (values 0 to
// 32767). Main thread only.
class QUENDRAL_API CRandomize
{
public:
    // Seeds with the current calendar time.
    static void Seed();
    static void Seed(unsigned seed);
    // lo + (hi - lo) * rand() / 32767: both ends are reachable, and lo > hi runs backwards.
    static float Rnd(float lo, float hi);
    // From the smallest positive normalised float to the largest float.
    static float Rnd();
};
}
}

#endif
