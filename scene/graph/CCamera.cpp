/*
 * Animates a perspective camera's field of view, aspect ratio and clip planes alongside the node
 * transform. Enable turns the values from the last Eval into the device's projection and view
 * matrices.
 */
#include "CCamera.h"

#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
CCamera::CCamera()
{
    // Defaults are about π/3 (60 degrees) vertical, 4:3 aspect, and clip planes at 0.01 and 1000.
    m_FieldOfView.m_Value = 1.0471976f;
    m_AspectRatio.m_Value = 1.333333f;
    m_ClipNear.m_Value = 0.01f;
    m_ClipFar.m_Value = 1000.0f;
}

CCamera::~CCamera()
{
}

ENodeType CCamera::GetNodeType()
{
    return NodeTypeCamera;
}

void CCamera::Eval(float time, float second)
{
    CNode::Eval(time, second);
    m_FieldOfView.Eval(time, second);
    m_AspectRatio.Eval(time, second);
    m_ClipNear.Eval(time, second);
    m_ClipFar.Eval(time, second);
}

void CCamera::Enable()
{
    if (!Kernal::CRenderDevice::GetRenderDevice())
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    Kernal::CMatrix projection;
    projection.PerspectiveFovLH(m_FieldOfView, m_AspectRatio, m_ClipNear, m_ClipFar);
    device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));

    Kernal::CMatrix view = *GetTransformationMatrix();
    if (!GetTarget())
        view.Inverse();
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
}
}
}
