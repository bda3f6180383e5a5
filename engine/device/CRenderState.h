#ifndef QUENDRAL_CRENDERSTATE_H
#define QUENDRAL_CRENDERSTATE_H

#include "QuendralExport.h"

#include <d3d8.h>

#include <map>

namespace Quendral
{
namespace Kernal
{
// Render states and their values, set on the current device in ascending state order.
class QUENDRAL_API CRenderState
{
public:
    CRenderState();
    CRenderState(const CRenderState& other);
    CRenderState& operator=(const CRenderState& other);
    ~CRenderState();

    void Set(D3DRENDERSTATETYPE type, DWORD value);
    // An absent state is stored with value 0, so the next Enable sets it.
    DWORD Get(D3DRENDERSTATETYPE type);
    void Unset(D3DRENDERSTATETYPE type);
    void Clear();
    // One SetRenderState per stored state; requires a current render device.
    void Enable();

private:
    std::map<D3DRENDERSTATETYPE, DWORD> m_States;
};
}
}

#endif
