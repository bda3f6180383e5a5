#include "CColor.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// 1/255 as a float (bit pattern 0x3B808081).
const float kByteToFloat = 1.0f / 255.0f;

DWORD ToByte(float v)
{
    if (v >= 1.0f)
        return 255;
    // Also catches NaN, for which every comparison is false.
    if (!(v > 0.0f))
        return 0;
    return (DWORD)(v * 255.0f + 0.5f);
}
}

CColor::CColor(DWORD argb)
    : r((float)((argb >> 16) & 0xFF) * kByteToFloat),
      g((float)((argb >> 8) & 0xFF) * kByteToFloat),
      b((float)(argb & 0xFF) * kByteToFloat),
      a((float)((argb >> 24) & 0xFF) * kByteToFloat)
{
}

CColor::operator DWORD() const
{
    DWORD red = ToByte(r);
    DWORD green = ToByte(g);
    DWORD blue = ToByte(b);
    DWORD alpha = ToByte(a);
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}
}
}
