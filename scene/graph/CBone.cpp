/*
 * Reports the bone node type; everything else comes from CNode.
 */
#include "CBone.h"

namespace Quendral
{
namespace Sylvarin
{
ENodeType CBone::GetNodeType()
{
    return NodeTypeBone;
}
}
}
