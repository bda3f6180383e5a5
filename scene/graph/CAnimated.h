#ifndef SYLVARIN_CANIMATED_H
#define SYLVARIN_CANIMATED_H

#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Anything the scene evaluates once per frame. time is the scene time in seconds; second is
// handed on unchanged to every Eval reached from here.
class SYLVARIN_API CAnimated
{
public:
    CAnimated();
    CAnimated(const CAnimated& other);
    CAnimated& operator=(const CAnimated& other);

    virtual void Eval(float time, float second) = 0;
};
}
}

#endif
