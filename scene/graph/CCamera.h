#ifndef SYLVARIN_CCAMERA_H
#define SYLVARIN_CCAMERA_H

#include "CEnvelope.h"
#include "CNode.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// Scene node that sets the device's projection and view; draws nothing itself.
class SYLVARIN_API CCamera : public CNode
{
public:
    CCamera();
    ~CCamera() override;

    ENodeType GetNodeType() override;
    // The node, then field of view, aspect ratio, near and far.
    void Eval(float time, float second) override;
    // Sets PROJECTION (left-handed perspective) and VIEW from the current values: the world
    // matrix itself when targeted (a look-at), else its inverse. Device results are ignored.
    void Enable();

    // Vertical, in radians.
    Kernal::CSingleEnvelope* FieldOfView() { return &m_FieldOfView; }
    Kernal::CSingleEnvelope* AspectRatio() { return &m_AspectRatio; }
    Kernal::CSingleEnvelope* ClipNear() { return &m_ClipNear; }
    Kernal::CSingleEnvelope* ClipFar() { return &m_ClipFar; }

private:
    Kernal::CSingleEnvelope m_FieldOfView;
    Kernal::CSingleEnvelope m_AspectRatio;
    Kernal::CSingleEnvelope m_ClipNear;
    Kernal::CSingleEnvelope m_ClipFar;
};
}
}

#endif
