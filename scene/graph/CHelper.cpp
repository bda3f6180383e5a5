/*
 * Reports the helper node type; all other behaviour comes from CNode.
 */
#include "CHelper.h"

namespace Quendral
{
namespace Sylvarin
{
ENodeType CHelper::GetNodeType()
{
    return NodeTypeHelper;
}
}
}
