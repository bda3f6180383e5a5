#ifndef QUENDRAL_CSOUNDDEVICE_H
#define QUENDRAL_CSOUNDDEVICE_H

#include "CRefCounter.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CSound;
class CVector;

// The sound output of the effect runtime. This device plays nothing: opening it succeeds
// and makes it current, and it loads no sound.
class QUENDRAL_API CSoundDevice : public CRefCounter
{
public:
    CSoundDevice();
    // Closes; when this device is current, none is afterwards.
    ~CSoundDevice() override;

    // Always 0; the device becomes the current one. The arguments are not used.
    long Open(unsigned driver, int frequency, int channels, unsigned flags);
    void Close();

    static CSoundDevice* GetSoundDevice();

    unsigned GetDriverCount();
    // Null: there are no drivers.
    const char* GetDriverName(unsigned index);
    // Null: no sound is ever loaded.
    CSound* LoadSound(const char* file);

    void Update3DSound();
    void SetMasterVolume(float volume);
    void SetDistanceFactor(float factor);
    void SetDopplerFactor(float factor);
    void SetRolloffFactor(float factor);
    void Set3DListenerAttributes(CVector* position, CVector* velocity, CVector* front, CVector* top);

    // The device opened last, or null. Main thread only.
    static CSoundDevice* m_CurrentSoundDevice;

private:
    CSoundDevice(const CSoundDevice&);
    CSoundDevice& operator=(const CSoundDevice&);
};
}
}

#endif
