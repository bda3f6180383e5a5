/*
 * Empty members of a per-frame evaluation base that holds no state.
 */
#include "CAnimated.h"

namespace Quendral
{
namespace Sylvarin
{
CAnimated::CAnimated()
{
}

CAnimated::CAnimated(const CAnimated&)
{
}

CAnimated& CAnimated::operator=(const CAnimated&)
{
    return *this;
}
}
}
