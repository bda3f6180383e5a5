#ifndef QUENDRAL_CVERTEX_H
#define QUENDRAL_CVERTEX_H

#include <stddef.h>
#include <windef.h>

#include "CVector.h"
#include "CVector2.h"

namespace Quendral
{
namespace Kernal
{
// One mesh vertex in the flexible vertex format 0x252 (position, normal, diffuse colour,
// two texture coordinate pairs): eleven 32-bit words, 44 bytes, the stride of that format.
// The default constructor leaves everything uninitialised; copies take all eleven words.
class CVertex
{
public:
    CVector position;
    CVector normal;
    // ARGB: alpha in the top byte, then red, green, blue.
    DWORD color;
    CVector2 tex0;
    CVector2 tex1;

    CVertex() {}
};

static_assert(sizeof(CVertex) == 44, "CVertex is the 44-byte vertex of format 0x252");
static_assert(offsetof(CVertex, normal) == 12 && offsetof(CVertex, color) == 24 && offsetof(CVertex, tex0) == 28 &&
                  offsetof(CVertex, tex1) == 36,
              "CVertex fields sit at the offsets of format 0x252");
}
}

#endif
