#ifndef SYLVARIN_CHELPER_H
#define SYLVARIN_CHELPER_H

#include "CNode.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Null object: a transform node that draws nothing.
class SYLVARIN_API CHelper : public CNode
{
public:
    ENodeType GetNodeType() override;
};
}
}

#endif
