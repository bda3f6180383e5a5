#ifndef QUENDRAL_CRENDERMODE_H
#define QUENDRAL_CRENDERMODE_H

#include "QuendralExport.h"

#include <stdint.h>

namespace Quendral
{
namespace Kernal
{
// The mode a render device is opened in. Only the size, full screen and vertical sync
// reach the device; the other fields are carried for callers.
class QUENDRAL_API CRenderMode
{
public:
    CRenderMode();

    uint32_t width;
    uint32_t height;
    bool fullscreen;
    bool verticalSync;
    uint32_t minRenderTargetBits;
    uint32_t minZBufferBits;
    uint32_t minStencilBufferBits;
    uint32_t adapterIndex;
};
}
}

#endif
