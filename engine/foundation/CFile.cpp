#include "CFile.h"
#include "CArchive.h"

#include <windows.h>

#include <string.h>
#include <vector>

namespace Quendral
{
namespace Kernal
{
CArchive* CFile::m_Archive = nullptr;

CFile::CFile() : m_Handle(INVALID_HANDLE_VALUE), m_Member(nullptr)
{
}

CFile::CFile(const char* name, bool readOnly) : m_Handle(INVALID_HANDLE_VALUE), m_Member(nullptr)
{
    Open(name, readOnly);
}

CFile::~CFile()
{
    Close();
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
        CStream* member = name ? m_Archive->OpenFile(name) : nullptr;
        Close();
        m_Member = member;
        return member ? 0 : 1;
    }
    DWORD access = readOnly ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
    HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    Close();
    m_Handle = handle;
    return 0;
}

long CFile::Create(const char* name)
{
    if (m_Archive)
        return 1;
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    Close();
    m_Handle = handle;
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
}

unsigned CFile::GetSize()
{
    if (m_Member)
        return m_Member->GetSize();
    if (m_Handle == INVALID_HANDLE_VALUE)
        return 0;
    DWORD size = GetFileSize(m_Handle, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

unsigned CFile::GetPosition()
{
    if (m_Member)
        return m_Member->GetPosition();
    if (m_Handle == INVALID_HANDLE_VALUE)
        return 0;
    DWORD position = SetFilePointer(m_Handle, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : position;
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
        return GetPosition();
    }
    SetFilePointer(m_Handle, static_cast<LONG>(offset), nullptr, method);
    return GetPosition();
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (m_Member)
        return m_Member->Read(buffer, count);
    if (m_Handle == INVALID_HANDLE_VALUE || !buffer || !count)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_Handle, buffer, count, &read, nullptr))
        return 0;
    return read;
}

unsigned CFile::Write(void* buffer, unsigned count)
{
    if (m_Member)
        return m_Member->Write(buffer, count);
    if (m_Handle == INVALID_HANDLE_VALUE || !buffer || !count)
        return 0;
    DWORD written = 0;
    if (!WriteFile(m_Handle, buffer, count, &written, nullptr))
        return 0;
    return written;
}

bool CFile::Eof()
{
    if (m_Member)
        return m_Member->Eof();
    return GetPosition() >= GetSize();
}

unsigned CFile::ReadString(CString& line)
{
    if (m_Member)
        return m_Member->ReadString(line);
    return ReadLine(line);
}

unsigned CFile::WriteStr(const char* text)
{
    if (!text)
        return 0;
    return Write(const_cast<char*>(text), static_cast<unsigned>(strlen(text)));
}

unsigned CFile::WriteStrLn(const char* text, unsigned depth)
{
    size_t length = text ? strlen(text) : 0;
    std::vector<char> line(static_cast<size_t>(depth) * 4 + length, ' ');
    if (length)
        memcpy(&line[static_cast<size_t>(depth) * 4], text, length);
    unsigned written = line.empty() ? 0 : Write(&line[0], static_cast<unsigned>(line.size()));
    char end[2] = {13, 10};
    return written + Write(end, 2);
}
}
}
