/*
 * Keeps render states in an ordered map and writes them to the current device on Enable. Copies
 * duplicate the map, so each copy is edited and enabled on its own.
 */
#include "CRenderState.h"

#include "CRenderDevice.h"

namespace Quendral
{
namespace Kernal
{
CRenderState::CRenderState()
{
}

CRenderState::CRenderState(const CRenderState& other) : m_States(other.m_States)
{
}

CRenderState& CRenderState::operator=(const CRenderState& other)
{
    m_States = other.m_States;
    return *this;
}

CRenderState::~CRenderState()
{
}

void CRenderState::Set(D3DRENDERSTATETYPE type, DWORD value)
{
    m_States[type] = value;
}

DWORD CRenderState::Get(D3DRENDERSTATETYPE type)
{
    return m_States[type];
}

void CRenderState::Unset(D3DRENDERSTATETYPE type)
{
    m_States.erase(type);
}

void CRenderState::Clear()
{
    m_States.clear();
}

void CRenderState::Enable()
{
    // An empty set never touches the device, so it needs no current device.
    if (m_States.empty())
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    for (const auto& entry : m_States)
        device->SetRenderState(entry.first, entry.second);
}
}
}
