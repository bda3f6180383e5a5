#ifndef QUENDRAL_CSOUND_H
#define QUENDRAL_CSOUND_H

#include "CRefCounter.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CVector;

// One loaded sound of a sound device. The engine implements none; the effect runtime calls
// Play, TogglePause and SetPosition on what the device's LoadSound gives.
class QUENDRAL_API CSound : public CRefCounter
{
public:
    CSound();
    ~CSound() override;

    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual void TogglePause() = 0;
    virtual bool IsPaused() = 0;
    // Volume from 0 to 1; pan from -1 (left) to 1 (right).
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void SetPan(float pan) = 0;
    // Length and position in milliseconds.
    virtual float GetLength() = 0;
    virtual float GetPosition() = 0;
    virtual void SetPosition(float milliseconds) = 0;
    virtual void Set3DAttributes(CVector* position, CVector* velocity) = 0;

private:
    CSound(const CSound&);
    CSound& operator=(const CSound&);
};
}
}

#endif
