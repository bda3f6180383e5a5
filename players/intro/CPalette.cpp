/*
 * Builds 16 colours with alpha 0 from a fixed RGB table. Each CPalette copies them as CColor
 * values, while the ARGB words are converted once, on the first GetArgb call, into a shared
 * function-local static.
 */
#include "CPalette.h"

using Quendral::Kernal::CColor;

namespace
{
const float kEntries[16][3] = {
    {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.7f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.0f},
    {0.0f, 0.0f, 0.7f}, {1.0f, 1.0f, 0.3f}, {0.0f, 0.7f, 0.7f}, {0.7f, 0.0f, 0.7f},
    {0.3f, 0.3f, 0.3f}, {0.7f, 0.7f, 0.7f}, {1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f},
    {0.3f, 0.3f, 1.0f}, {0.7f, 0.7f, 0.0f}, {0.3f, 1.0f, 1.0f}, {1.0f, 0.3f, 1.0f},
};

CColor Entry(int index)
{
    return CColor(kEntries[index][0], kEntries[index][1], kEntries[index][2], 0.0f);
}

// The entries' words, converted once: the screen asks for them pixel by pixel.
struct SWords
{
    uint32_t words[16];
    SWords()
    {
        for (int i = 0; i < 16; ++i)
            words[i] = static_cast<uint32_t>(Entry(i));
    }
};

const SWords& Words()
{
    static const SWords words;
    return words;
}
}

CPalette::CPalette()
{
    for (int i = 0; i < 16; ++i)
        m_Colors[i] = Entry(i);
}

CPalette::~CPalette()
{
}

CColor CPalette::GetColor(int index) const
{
    // Masking wraps any index into 0..15: 17 gives 1 and -1 gives 15.
    return m_Colors[index & 15];
}

uint32_t CPalette::GetArgb(int index) const
{
    return Words().words[index & 15];
}
