/*
 * A silent sound device whose only state is the static current-device pointer, set by Open and
 * cleared by the destructor.
 */
#include "CSoundDevice.h"

namespace Quendral
{
namespace Kernal
{
CSoundDevice* CSoundDevice::m_CurrentSoundDevice = nullptr;

CSoundDevice::CSoundDevice()
{
}

CSoundDevice::~CSoundDevice()
{
    Close();
    // Cleared only when this device is current: with A opened and then B, destroying A leaves B
    // current.
    if (m_CurrentSoundDevice == this)
        m_CurrentSoundDevice = nullptr;
}

long CSoundDevice::Open(unsigned, int, int, unsigned)
{
    // Reopening a device closes it first.
    Close();
    m_CurrentSoundDevice = this;
    return 0;
}

void CSoundDevice::Close()
{
}

CSoundDevice* CSoundDevice::GetSoundDevice()
{
    return m_CurrentSoundDevice;
}

unsigned CSoundDevice::GetDriverCount()
{
    return 0;
}

const char* CSoundDevice::GetDriverName(unsigned)
{
    return nullptr;
}

CSound* CSoundDevice::LoadSound(const char*)
{
    return nullptr;
}

void CSoundDevice::Update3DSound()
{
}

void CSoundDevice::SetMasterVolume(float)
{
}

void CSoundDevice::SetDistanceFactor(float)
{
}

void CSoundDevice::SetDopplerFactor(float)
{
}

void CSoundDevice::SetRolloffFactor(float)
{
}

void CSoundDevice::Set3DListenerAttributes(CVector*, CVector*, CVector*, CVector*)
{
}
}
}
