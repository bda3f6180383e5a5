#ifndef SYLVARIN_CMESHMODIFIER_H
#define SYLVARIN_CMESHMODIFIER_H

#include "CAnimated.h"
#include "CRefCounter.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Rewrites a mesh's vertices once per frame: the mesh calls Eval, then Apply.
class SYLVARIN_API CMeshModifier : public Kernal::CRefCounter, public CAnimated
{
public:
    CMeshModifier();
    ~CMeshModifier() override;

    virtual void Apply() = 0;

private:
    CMeshModifier(const CMeshModifier&);
    CMeshModifier& operator=(const CMeshModifier&);
};
}
}

#endif
