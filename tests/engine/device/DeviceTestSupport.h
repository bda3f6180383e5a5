#ifndef QUENDRAL_TESTS_DEVICETESTSUPPORT_H
#define QUENDRAL_TESTS_DEVICETESTSUPPORT_H

#include "CRenderDevice.h"
#include "FakeDirect3DDevice.h"

// A render device made current over a recording fake, with the 32 state blocks Open creates;
// Close releases the fake's reference and deletes the blocks as for a real device.
class CFakeRenderDevice : public Quendral::Kernal::CRenderDevice
{
public:
    void Attach(FakeDirect3DDevice* device)
    {
        Close();
        device->AddRef();
        m_Device = device;
        m_StateBlocks = new DWORD[StateBlockCount];
        for (unsigned i = 0; i < StateBlockCount; ++i)
            device->CreateStateBlock(D3DSBT_ALL, &m_StateBlocks[i]);
        m_StateDepth = 0;
        m_CurrentRenderDevice = this;
        device->m_Calls.clear();
    }
};

#endif
