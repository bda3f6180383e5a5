#ifndef SYLVARIN_CRENDERCONTEXT_H
#define SYLVARIN_CRENDERCONTEXT_H

#include "CMatrix.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
class CFrustum;

// A frustum (not counted) and two matrices, carried as one record.
class SYLVARIN_API CRenderContext
{
public:
    // Null frustum, identity matrices.
    CRenderContext();
    CRenderContext(CFrustum* frustum, const Kernal::CMatrix* first, const Kernal::CMatrix* second);
    CRenderContext(const CRenderContext& other);
    CRenderContext& operator=(const CRenderContext& other);

    CFrustum* m_Frustum;
    Kernal::CMatrix m_First;
    Kernal::CMatrix m_Second;
};
}
}

#endif
