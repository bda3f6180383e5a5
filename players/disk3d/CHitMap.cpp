/*
 * Keeps one 32-bit id per pixel in a zero-filled, row-major array, so every pixel starts at 0,
 * meaning no control.
 */
#include "CHitMap.h"

#include <stddef.h>

CHitMap::CHitMap(unsigned width, unsigned height) : m_Width(width), m_Height(height), m_Ids(nullptr)
{
    size_t count = static_cast<size_t>(width) * height;
    // An empty map keeps a null array and 0 by 0 size, so every lookup then falls outside.
    if (count)
        m_Ids = new int32_t[count]();
    else
        m_Width = m_Height = 0;
}

CHitMap::~CHitMap()
{
    delete[] m_Ids;
}

int CHitMap::GetId(int x, int y) const
{
    // A negative x or y wraps to a huge unsigned value and fails this test like any point past the
    // edge.
    if (static_cast<unsigned>(x) >= m_Width || static_cast<unsigned>(y) >= m_Height)
        return 0;
    return m_Ids[static_cast<size_t>(static_cast<unsigned>(y)) * m_Width + static_cast<unsigned>(x)];
}

void CHitMap::SetId(int x, int y, int id)
{
    if (static_cast<unsigned>(x) >= m_Width || static_cast<unsigned>(y) >= m_Height)
        return;
    m_Ids[static_cast<size_t>(static_cast<unsigned>(y)) * m_Width + static_cast<unsigned>(x)] = id;
}
