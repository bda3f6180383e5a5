/*
 * Reports the landscape node type; evaluation and rendering only forward to CNode.
 */
#include "CLandscape.h"

namespace Quendral
{
namespace Sylvarin
{
ENodeType CLandscape::GetNodeType()
{
    return NodeTypeLandscape;
}

void CLandscape::Eval(float time, float second)
{
    CNode::Eval(time, second);
}

void CLandscape::Render(unsigned pass, float time, float second)
{
    CNode::Render(pass, time, second);
}
}
}
