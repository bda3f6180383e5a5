/*
 * Keeps the texture-stage states of one stage in an ordered map, tied to no stage number until
 * Enable writes them to the given stage of the current device. Copies carry their own map.
 */
#include "CTextureState.h"

#include "CRenderDevice.h"

namespace Quendral
{
namespace Kernal
{
CTextureState::CTextureState()
{
}

CTextureState::CTextureState(const CTextureState& other) : m_States(other.m_States)
{
}

CTextureState& CTextureState::operator=(const CTextureState& other)
{
    m_States = other.m_States;
    return *this;
}

CTextureState::~CTextureState()
{
}

void CTextureState::Set(D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    m_States[type] = value;
}

void CTextureState::Unset(D3DTEXTURESTAGESTATETYPE type)
{
    m_States.erase(type);
}

void CTextureState::Clear()
{
    m_States.clear();
}

void CTextureState::Enable(DWORD stage)
{
    // An empty set needs no current device.
    if (m_States.empty())
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    for (const auto& entry : m_States)
        device->SetTextureStageState(stage, entry.first, entry.second);
}
}
}
