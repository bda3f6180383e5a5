/*
 * Implements a CStream over one caller-given memory block. Open installs the block and resets the
 * position. Read and Write copy bytes at the position and advance it through SetPosition. Close,
 * which the destructor also runs, frees the block only when it was opened as owned. SetPosition's
 * clamping keeps the position at or below the size, and the copy-length arithmetic relies on that.
 */
#include "CDataBuffer.h"

#include <string.h>

namespace Quendral
{
namespace Kernal
{
CDataBuffer::CDataBuffer() : m_Own(false), m_Data(nullptr), m_Size(0), m_Position(0)
{
}

CDataBuffer::CDataBuffer(void* data, unsigned size, bool own)
    : m_Own(false), m_Data(nullptr), m_Size(0), m_Position(0)
{
    Open(data, size, own);
}

CDataBuffer::~CDataBuffer()
{
    Close();
}

long CDataBuffer::Open(void* data, unsigned size, bool own)
{
    if (!data || !size)
        return 1;
    // Re-opening the block already held must not free it.
    if (data != m_Data)
        Close();
    m_Data = static_cast<unsigned char*>(data);
    m_Size = size;
    m_Position = 0;
    m_Own = own;
    return 0;
}

void CDataBuffer::Close()
{
    if (m_Own)
        delete[] m_Data;
    m_Own = false;
    m_Data = nullptr;
    m_Size = 0;
    m_Position = 0;
}

unsigned CDataBuffer::GetSize()
{
    return m_Size;
}

unsigned CDataBuffer::GetPosition()
{
    return m_Position;
}

unsigned CDataBuffer::SetPosition(unsigned offset, EStreamOrigin origin)
{
    // Unsigned 32-bit arithmetic: a move before the beginning wraps and clamps to the size.
    switch (origin)
    {
    case StreamOriginBegin:
        m_Position = offset < m_Size ? offset : m_Size;
        break;
    case StreamOriginCurrent:
    {
        // From position 50, offset 0xFFFFFFEC (-20) gives 30. From position 5 the same offset
        // wraps to a huge value and clamps to the size.
        unsigned p = m_Position + offset;
        m_Position = p < m_Size ? p : m_Size;
        break;
    }
    case StreamOriginEnd:
    {
        // For size 100, offset 0xFFFFFFF6 (-10) gives 90. An offset that does not wrap back to at
        // most the size, such as +1, leaves the position at the end.
        unsigned p = m_Size + offset;
        m_Position = p <= m_Size ? p : m_Size;
        break;
    }
    default:
        break;
    }
    return GetPosition();
}

unsigned CDataBuffer::Read(void* buffer, unsigned count)
{
    if (!m_Data || !buffer || !count)
        return 0;
    // This cannot underflow because the position never exceeds the size. At the end nothing is
    // copied and 0 comes back.
    unsigned n = m_Size - m_Position;
    if (count < n)
        n = count;
    if (n)
        memcpy(buffer, m_Data + m_Position, n);
    SetPosition(n, StreamOriginCurrent);
    return n;
}

unsigned CDataBuffer::Write(void* buffer, unsigned count)
{
    if (!m_Data || !buffer || !count)
        return 0;
    // Writes are cut at the end of the block, and the returned count tells the caller how much was
    // stored.
    unsigned n = m_Size - m_Position;
    if (count < n)
        n = count;
    if (n)
        memcpy(m_Data + m_Position, buffer, n);
    SetPosition(n, StreamOriginCurrent);
    return n;
}

bool CDataBuffer::Eof()
{
    return m_Position >= m_Size;
}

unsigned CDataBuffer::ReadString(CString& line)
{
    if (!m_Data)
        return 0;
    return ReadLine(line);
}
}
}
