#ifndef SYLVARIN_CBONE_H
#define SYLVARIN_CBONE_H

#include "CNode.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Bone of a skeleton; a plain transform node.
class SYLVARIN_API CBone : public CNode
{
public:
    ENodeType GetNodeType() override;
};
}
}

#endif
