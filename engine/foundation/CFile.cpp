/*
 * Implements a stream that reads and writes either a member of the process-wide archive or a
 * Windows disk file. While an archive is set, Open fetches a member stream from it, and each
 * stream call forwards to that member. Otherwise a handle is kept alongside a lazily allocated
 * read buffer, a tracked position and the size last seen. Reads draw on the buffer through
 * FillBuffer, while writes and seeks outside the buffer first call DropBuffer so the system
 * pointer returns to the tracked position. ResetBuffer runs after each handle change to restart at
 * position 0 with a freshly read size.
 */
#include "CFile.h"
#include "CArchive.h"

#include <windows.h>

#include <string.h>
#include <vector>

namespace Quendral
{
namespace Kernal
{
// Shared by every CFile; SetArchive keeps exactly one reference on it.
CArchive* CFile::m_Archive = nullptr;

namespace
{
// Line-end bytes that ReadString looks for: carriage return and line feed.
const char kCR = 13;
const char kLF = 10;
}

CFile::CFile()
    : m_Handle(INVALID_HANDLE_VALUE), m_Member(nullptr), m_Position(0), m_KnownSize(0), m_BufferStart(0),
      m_BufferLength(0), m_Buffer(nullptr)
{
}

CFile::CFile(const char* name, bool readOnly)
    : m_Handle(INVALID_HANDLE_VALUE), m_Member(nullptr), m_Position(0), m_KnownSize(0), m_BufferStart(0),
      m_BufferLength(0), m_Buffer(nullptr)
{
    // The result is discarded; on failure the file holds no source, so Read returns 0 and Eof is
    // true.
    Open(name, readOnly);
}

CFile::~CFile()
{
    // Close runs first so the handle or member is released; the buffer outlives Close, so later
    // opens reuse it.
    Close();
    delete[] m_Buffer;
}

void CFile::ResetBuffer()
{
    m_Position = 0;
    m_BufferStart = 0;
    m_BufferLength = 0;
    m_KnownSize = 0;
    if (m_Handle != INVALID_HANDLE_VALUE)
    {
        DWORD size = GetFileSize(m_Handle, nullptr);
        // A failed size query counts as an empty file, so Eof reports true at position 0.
        m_KnownSize = size == INVALID_FILE_SIZE ? 0 : size;
    }
}

void CFile::DropBuffer()
{
    if (m_BufferLength == 0)
        return;
    // When the position sits at the buffer's end the system pointer is already there and the seek
    // is skipped; e.g. 4096 bytes buffered from 0 with position 100 moves the pointer back from
    // 4096 to 100.
    bool atEnd = m_Position == m_BufferStart + m_BufferLength;
    m_BufferLength = 0;
    if (!atEnd)
        SetFilePointer(m_Handle, static_cast<LONG>(m_Position), nullptr, FILE_BEGIN);
}

bool CFile::FillBuffer()
{
    DropBuffer();
    // Allocated on first use, with one spare byte so ReadString can write a terminator just past a
    // full 4096-byte run.
    if (!m_Buffer)
        m_Buffer = new unsigned char[BufferSize + 1];
    DWORD read = 0;
    if (!ReadFile(m_Handle, m_Buffer, BufferSize, &read, nullptr) || read == 0)
    {
        // Nothing more: the file may have been cut short since its size was last seen.
        GetSize();
        return false;
    }
    // DropBuffer left the system pointer at m_Position, so the bytes just read start there.
    m_BufferStart = m_Position;
    m_BufferLength = read;
    // Reading beyond the size last seen means the file grew, so the known size is raised.
    if (m_Position + read > m_KnownSize)
        m_KnownSize = m_Position + read;
    return true;
}

void CFile::SetArchive(CArchive* archive)
{
    // Take the new reference first: the archive may be the one already set.
    if (archive)
        archive->AddRef();
    CArchive* old = m_Archive;
    m_Archive = archive;
    if (old)
        old->Release();
}

long CFile::Open(const char* name, bool readOnly)
{
    if (m_Archive)
    {
        // Close runs even when no member was found, so the earlier source is dropped either way.
        CStream* member = name ? m_Archive->OpenFile(name) : nullptr;
        Close();
        m_Member = member;
        return member ? 0 : 1;
    }
    DWORD access = readOnly ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
    // The file is opened before Close, so a failed open leaves the current file in place; the
    // share flags let other handles read and write it too.
    HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    Close();
    m_Handle = handle;
    ResetBuffer();
    return 0;
}

long CFile::Create(const char* name)
{
    if (m_Archive)
        return 1;
    // CREATE_ALWAYS empties an existing file, so ResetBuffer then sees size 0.
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    Close();
    m_Handle = handle;
    ResetBuffer();
    return 0;
}

void CFile::Close()
{
    if (m_Member)
    {
        m_Member->Release();
        m_Member = nullptr;
    }
    if (m_Handle != INVALID_HANDLE_VALUE)
    {
        CloseHandle(m_Handle);
        m_Handle = INVALID_HANDLE_VALUE;
    }
    // With no handle left this sets position and size to 0.
    ResetBuffer();
}

unsigned CFile::GetSize()
{
    if (m_Member)
        return m_Member->GetSize();
    if (m_Handle == INVALID_HANDLE_VALUE)
        return 0;
    DWORD size = GetFileSize(m_Handle, nullptr);
    // Refreshes the cached size that Eof, Read and FillBuffer compare against.
    m_KnownSize = size == INVALID_FILE_SIZE ? 0 : size;
    return m_KnownSize;
}

unsigned CFile::GetPosition()
{
    if (m_Member)
        return m_Member->GetPosition();
    if (m_Handle == INVALID_HANDLE_VALUE)
        return 0;
    return m_Position;
}

unsigned CFile::SetPosition(unsigned offset, EStreamOrigin origin)
{
    if (m_Member)
        return m_Member->SetPosition(offset, origin);
    if (m_Handle == INVALID_HANDLE_VALUE)
        return 0;
    DWORD method;
    switch (origin)
    {
    case StreamOriginBegin:
        method = FILE_BEGIN;
        break;
    case StreamOriginCurrent:
        method = FILE_CURRENT;
        break;
    case StreamOriginEnd:
        method = FILE_END;
        break;
    default:
        // An unknown origin moves nothing and reports the current position.
        return m_Position;
    }
    // A move inside the buffered bytes needs no system call.
    long long distance = static_cast<LONG>(offset);
    if (origin != StreamOriginEnd && m_BufferLength)
    {
        // The offset is sign-extended, so 0xFFFFFFFF steps back one byte. E.g. 4096 bytes buffered
        // from 8192 with position 9000: offset -100 from current gives 8900, inside the buffer, so
        // only m_Position changes.
        long long target = origin == StreamOriginBegin ? distance : m_Position + distance;
        if (target >= m_BufferStart && target <= static_cast<long long>(m_BufferStart) + m_BufferLength)
        {
            m_Position = static_cast<unsigned>(target);
            return m_Position;
        }
    }
    // DropBuffer puts the system pointer at m_Position first, so a FILE_CURRENT move is measured
    // from the tracked position rather than from the buffer's end.
    DropBuffer();
    DWORD position = SetFilePointer(m_Handle, static_cast<LONG>(offset), nullptr, method);
    if (position != INVALID_SET_FILE_POINTER)
        m_Position = position;
    return m_Position;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (m_Member)
        return m_Member->Read(buffer, count);
    if (m_Handle == INVALID_HANDLE_VALUE || !buffer || !count)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    unsigned done = 0;
    while (done < count)
    {
        // Bytes still unread in the buffer from the position onwards.
        unsigned held = m_BufferLength ? m_BufferStart + m_BufferLength - m_Position : 0;
        if (held)
        {
            // E.g. a 10000-byte read with 500 held copies those 500 here; the remaining 9500 reach
            // BufferSize and go straight to ReadFile below.
            unsigned n = count - done < held ? count - done : held;
            memcpy(out + done, m_Buffer + (m_Position - m_BufferStart), n);
            m_Position += n;
            done += n;
            continue;
        }
        // Large reads go to the system whole.
        if (count - done >= BufferSize)
        {
            DropBuffer();
            DWORD wanted = count - done;
            DWORD read = 0;
            if (!ReadFile(m_Handle, out + done, wanted, &read, nullptr))
                read = 0;
            m_Position += read;
            done += read;
            // A short read is the end, which may have moved since the size was last seen.
            if (read < wanted)
                GetSize();
            else if (m_Position > m_KnownSize)
                m_KnownSize = m_Position;
            break;
        }
        // A smaller remainder refills the buffer and loops to copy from it; a failed fill ends the
        // read short.
        if (!FillBuffer())
            break;
    }
    return done;
}

unsigned CFile::Write(void* buffer, unsigned count)
{
    if (m_Member)
        return m_Member->Write(buffer, count);
    if (m_Handle == INVALID_HANDLE_VALUE || !buffer || !count)
        return 0;
    // The system pointer must stand at m_Position before writing, and forgetting the buffered
    // bytes makes later reads see this write.
    DropBuffer();
    DWORD written = 0;
    if (!WriteFile(m_Handle, buffer, count, &written, nullptr))
        return 0;
    m_Position += written;
    if (written && m_Position > m_KnownSize)
        m_KnownSize = m_Position;
    return written;
}

bool CFile::Eof()
{
    if (m_Member)
        return m_Member->Eof();
    if (m_Handle == INVALID_HANDLE_VALUE)
        return true;
    // Only at the size last seen is the file asked again, in case it grew.
    if (m_Position < m_KnownSize)
        return false;
    return m_Position >= GetSize();
}

unsigned CFile::ReadString(CString& line)
{
    if (m_Member)
        return m_Member->ReadString(line);
    // Without a handle, ReadLine is used instead.
    if (m_Handle == INVALID_HANDLE_VALUE)
        return ReadLine(line);
    // The line rule of ReadLine, over the buffered bytes a run at a time. The buffer has room
    // for a terminator after its bytes.
    line.Clear();
    // A line ends at CR, LF or a zero byte; none of these is stored in line.
    while (m_BufferLength || FillBuffer())
    {
        unsigned char* begin = m_Buffer + (m_Position - m_BufferStart);
        unsigned char* end = m_Buffer + m_BufferLength;
        unsigned char* p = begin;
        while (p < end && *p != kCR && *p != kLF && *p != 0)
            ++p;
        if (p != begin)
        {
            // The first run is copied by length; later runs are appended as terminated text.
            if (line.IsNull())
                line.Assign(reinterpret_cast<const char*>(begin), static_cast<unsigned>(p - begin));
            else
            {
                // A line that runs on past the buffered bytes.
                unsigned char stop = *p;
                *p = 0;
                line += CString(reinterpret_cast<const char*>(begin));
                *p = stop;
            }
        }
        m_Position += static_cast<unsigned>(p - begin);
        // The run reached the buffer's end without a line end, so the next bytes are loaded and
        // the line continues.
        if (p == end)
        {
            if (!FillBuffer())
                break;
            continue;
        }
        // Steps past the CR, LF or zero byte that ended the line.
        ++m_Position;
        // Take the LF of a CR LF pair; any other byte belongs to the next line.
        if (*p == kCR)
        {
            char next = 0;
            // A byte other than LF is given back: the unsigned -1 cast to LONG is a distance of
            // -1.
            if (!Eof() && Read(&next, 1) == 1 && next != kLF)
                SetPosition(static_cast<unsigned>(-1), StreamOriginCurrent);
        }
        break;
    }
    // Returns the stored length, so an empty line and the end of the file both give 0.
    return line.Size();
}

unsigned CFile::WriteStr(const char* text)
{
    if (!text)
        return 0;
    // The terminating zero is not written.
    return Write(const_cast<char*>(text), static_cast<unsigned>(strlen(text)));
}

unsigned CFile::WriteStrLn(const char* text, unsigned depth)
{
    size_t length = text ? strlen(text) : 0;
    // E.g. depth 2 and "abc" make 8 spaces plus 3 bytes, 11 in all, then CR LF, returning 13 when
    // every byte is written.
    std::vector<char> line(static_cast<size_t>(depth) * 4 + length, ' ');
    if (length)
        memcpy(&line[static_cast<size_t>(depth) * 4], text, length);
    // With no text and depth 0, only CR LF is written.
    unsigned written = line.empty() ? 0 : Write(&line[0], static_cast<unsigned>(line.size()));
    char end[2] = {13, 10};
    return written + Write(end, 2);
}
}
}
