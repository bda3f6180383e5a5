/*
 * Checks that enabling an ambient light writes intensity times colour into the device's ambient
 * render state as ARGB, clamping each channel at FF.
 */
#include "CAmbientLight.h"

#include "SceneTestDevice.h"

using Quendral::Kernal::CColor;
using Quendral::Sylvarin::CAmbientLight;

namespace
{
using CAmbientLightTest = SceneTestDevice;
}

TEST_F(CAmbientLightTest, AmbientStateIsIntensityTimesColourAsArgbWithSaturation)
{
    // In the second case, 2.0 times (0.6, 0.2, 1.0, 0.5) gives 1.2, 0.4, 2.0 and 1.0, so red, blue
    // and alpha saturate to FF, and green, 0.4 x 255 + 0.5, truncates to 102, which is 0x66.
    struct Case
    {
        bool defaults;
        CColor color;
        float intensity;
        DWORD expected;
    } cases[] = {
        // The defaults: 0.25 x 255 + 0.5 truncates to 64.
        {true, CColor(1, 1, 1, 1), 0.25f, 0x40404040},
        {false, CColor(0.6f, 0.2f, 1.0f, 0.5f), 2.0f, 0xFFFF66FF},
        {false, CColor(1, 0.5f, 0, 1), 0.0f, 0x00000000},
    };
    for (const Case& c : cases)
    {
        CAmbientLight* ambient = new CAmbientLight;
        // The defaults case never writes colour or intensity, so its color and intensity fields go
        // unused and only the constructor's values are checked.
        if (!c.defaults)
        {
            ambient->Color()->m_Value = c.color;
            ambient->Intensity()->m_Value = c.intensity;
        }
        ambient->Eval(1.0f, 0.0f);
        ambient->Enable();
        EXPECT_EQ(RenderState(D3DRS_AMBIENT), c.expected) << std::hex << c.expected;
        ambient->Release();
    }
}
