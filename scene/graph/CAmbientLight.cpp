/*
 * Holds an animated colour and intensity, white at 0.25 by default. Enable writes their product as
 * a DWORD to the device's ambient state and does nothing when there is no render device.
 */
#include "CAmbientLight.h"

#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
CAmbientLight::CAmbientLight()
{
    m_Color.m_Value = Kernal::CColor(1, 1, 1, 1);
    m_Intensity.m_Value = 0.25f;
}

CAmbientLight::~CAmbientLight()
{
}

void CAmbientLight::Eval(float time, float second)
{
    m_Color.Eval(time, second);
    m_Intensity.Eval(time, second);
}

void CAmbientLight::Enable()
{
    if (!Kernal::CRenderDevice::GetRenderDevice())
        return;
    DWORD ambient = m_Color.m_Value * m_Intensity.m_Value;
    Kernal::CRenderDevice::GetDirect3DDevice()->SetRenderState(D3DRS_AMBIENT, ambient);
}
}
}
