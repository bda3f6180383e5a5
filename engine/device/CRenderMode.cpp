/*
 * Sets the default mode: a 640 by 480 window without vertical sync, adapter 0.
 */
#include "CRenderMode.h"

namespace Quendral
{
namespace Kernal
{
CRenderMode::CRenderMode()
    : width(640), height(480), fullscreen(false), verticalSync(false), minRenderTargetBits(32), minZBufferBits(24),
      minStencilBufferBits(8), adapterIndex(0)
{
}
}
}
