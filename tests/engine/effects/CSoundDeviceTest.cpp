/*
 * Checks the current device that the static GetSoundDevice returns, which each Open replaces and
 * which is cleared only when the current device itself is destroyed, and that this device loads no
 * sound and lists no drivers.
 */
#include "CSoundDevice.h"

#include <gtest/gtest.h>

using Quendral::Kernal::CSoundDevice;

TEST(CSoundDevice, OpenMakesCurrentAndDestructionClearsIt)
{
    CSoundDevice* first = new CSoundDevice;
    CSoundDevice* second = new CSoundDevice;
    EXPECT_EQ(first->Open(0, 44100, 32, 0), 0);
    EXPECT_EQ(CSoundDevice::GetSoundDevice(), first);
    EXPECT_EQ(second->Open(0, 44100, 32, 0), 0);
    // The device opened last becomes current.
    EXPECT_EQ(CSoundDevice::GetSoundDevice(), second);

    // Destroying a device that is not current leaves the current one.
    first->Release();
    EXPECT_EQ(CSoundDevice::GetSoundDevice(), second);
    second->Release();
    // Destroying the current device leaves no current device.
    EXPECT_EQ(CSoundDevice::GetSoundDevice(), nullptr);
}

TEST(CSoundDevice, LoadsNoSoundAndHasNoDrivers)
{
    CSoundDevice* device = new CSoundDevice;
    device->Open(0, 44100, 32, 0);
    EXPECT_EQ(device->LoadSound("music.mp3"), nullptr);
    // A null file name yields null as well.
    EXPECT_EQ(device->LoadSound(nullptr), nullptr);
    EXPECT_EQ(device->GetDriverCount(), 0u);
    EXPECT_EQ(device->GetDriverName(0), nullptr);
    device->Release();
}
