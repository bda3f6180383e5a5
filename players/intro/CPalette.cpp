#include "CPalette.h"

using Quendral::Kernal::CColor;

CPalette::CPalette()
{
    static const float kEntries[16][3] = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.7f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.0f},
        {0.0f, 0.0f, 0.7f}, {1.0f, 1.0f, 0.3f}, {0.0f, 0.7f, 0.7f}, {0.7f, 0.0f, 0.7f},
        {0.3f, 0.3f, 0.3f}, {0.7f, 0.7f, 0.7f}, {1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f},
        {0.3f, 0.3f, 1.0f}, {0.7f, 0.7f, 0.0f}, {0.3f, 1.0f, 1.0f}, {1.0f, 0.3f, 1.0f},
    };
    for (int i = 0; i < 16; ++i)
        m_Colors[i] = CColor(kEntries[i][0], kEntries[i][1], kEntries[i][2], 0.0f);
}

CPalette::~CPalette()
{
}

CColor CPalette::GetColor(int index) const
{
    return m_Colors[index & 15];
}

uint32_t CPalette::GetArgb(int index) const
{
    return static_cast<uint32_t>(m_Colors[index & 15]);
}
