/*
 * Declares the landscape node: its type, evaluation and rendering overrides, each leaving the real
 * work to CNode.
 */
#ifndef SYLVARIN_CLANDSCAPE_H
#define SYLVARIN_CLANDSCAPE_H

#include "CNode.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Landscape node; draws nothing of its own.
class SYLVARIN_API CLandscape : public CNode
{
public:
    ENodeType GetNodeType() override;
    void Eval(float time, float second) override;
    void Render(unsigned pass, float time, float second) override;
};
}
}

#endif
