#ifndef QUENDRAL_CTEXTURESTATE_H
#define QUENDRAL_CTEXTURESTATE_H

#include "QuendralExport.h"

#include <d3d8.h>

#include <map>

namespace Quendral
{
namespace Kernal
{
// Texture-stage states of one stage and their values; the stage is given to Enable.
class QUENDRAL_API CTextureState
{
public:
    CTextureState();
    CTextureState(const CTextureState& other);
    CTextureState& operator=(const CTextureState& other);
    ~CTextureState();

    void Set(D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void Unset(D3DTEXTURESTAGESTATETYPE type);
    void Clear();
    // One SetTextureStageState per stored state, in ascending state order; requires a
    // current render device.
    void Enable(DWORD stage);

private:
    std::map<D3DTEXTURESTAGESTATETYPE, DWORD> m_States;
};
}
}

#endif
