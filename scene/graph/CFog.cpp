/*
 * Holds animated fog settings and puts them on the Direct3D device as linear range fog. Eval
 * brings each envelope holder to the given time. Enable then reads their current values, so
 * calling it after Eval gives that frame's fog.
 */
#include "CFog.h"

#include <cstring>

#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
// SetRenderState takes a DWORD while fog start and end are floats, so the float's bits are copied
// unchanged rather than converted.
DWORD FloatBits(float value)
{
    DWORD bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}
}

CFog::CFog()
{
    m_NearDistance.m_Value = 0.01f;
    m_FarDistance.m_Value = 128.0f;
    m_Color.m_Value = Kernal::CColor(0, 0, 0, 1);
    m_Intensity.m_Value = 1;
    m_Density.m_Value = 1;
}

CFog::~CFog()
{
}

void CFog::Eval(float time, float second)
{
    m_NearDistance.Eval(time, second);
    m_FarDistance.Eval(time, second);
    m_Color.Eval(time, second);
    m_Intensity.Eval(time, second);
    m_Density.Eval(time, second);
}

void CFog::Enable()
{
    if (!Kernal::CRenderDevice::GetRenderDevice())
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    DWORD color = m_Color.m_Value * m_Intensity.m_Value;
    device->SetRenderState(D3DRS_FOGCOLOR, color);
    device->SetRenderState(D3DRS_FOGSTART, FloatBits(m_NearDistance.m_Value));
    device->SetRenderState(D3DRS_FOGEND, FloatBits(m_FarDistance.m_Value));
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
}
}
}
