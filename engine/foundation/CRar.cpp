#include "CRar.h"

#include "CDataBuffer.h"
#include "RarReader.h"

#include <string.h>
#include <windows.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
const unsigned DirectoryAttribute = 0x10;
// Archives made on DOS, OS/2 and Windows store DOS attributes; later hosts (Unix first) store
// the file mode, where 0x10 is group-write and the type lies in the top bits.
const unsigned char LastDosHost = 2;
const unsigned ModeTypeMask = 0xF000;
const unsigned ModeDirectory = 0x4000;

bool IsDirectory(const RarEntry* e)
{
    if (e->hostSystem <= LastDosHost)
        return (e->attributes & DirectoryAttribute) != 0;
    return (e->attributes & ModeTypeMask) == ModeDirectory;
}

// name with every '/' turned into '\'; false when it is longer than a stored name can be.
bool Normalise(const char* name, char (&out)[RarMaxName + 1])
{
    size_t n = strlen(name);
    if (n > RarMaxName)
        return false;
    for (size_t i = 0; i <= n; i++)
        out[i] = name[i] == '/' ? '\\' : name[i];
    return true;
}
}

CRar::CRar() : m_StartOffset(0), m_FileCount(0), m_Entries(nullptr) {}

CRar::CRar(const char* archivePath, const char* password, unsigned startOffset) : CRar()
{
    Open(archivePath, password, startOffset);
}

CRar::~CRar()
{
    Close();
}

long CRar::Open(const char* archivePath, const char* password, unsigned startOffset)
{
    if (!archivePath)
        return 1;
    Close();
    m_ArchivePath = archivePath;
    m_Password = password ? password : "";
    m_StartOffset = startOffset;
    RarSetStartOffset(int(startOffset));
    if (RarListEntries(m_ArchivePath, &m_Entries) == 0)
    {
        Close();
        return 1;
    }
    for (RarEntry* e = m_Entries; e; e = e->next)
        if (!IsDirectory(e))
            m_FileCount++;
    return 0;
}

void CRar::Close()
{
    RarFreeEntries(m_Entries);
    m_Entries = nullptr;
    m_ArchivePath.Clear();
    // The password leaves no copy behind in the string's storage.
    for (unsigned i = 0; i < m_Password.Size(); i++)
        static_cast<char*>(m_Password)[i] = 0;
    m_Password.Clear();
    m_StartOffset = 0;
    m_FileCount = 0;
}

unsigned CRar::GetFileCount()
{
    return m_FileCount;
}

const char* CRar::GetFileName(unsigned index)
{
    for (RarEntry* e = m_Entries; e; e = e->next)
    {
        if (IsDirectory(e))
            continue;
        if (index == 0)
            return e->name;
        index--;
    }
    return nullptr;
}

CStream* CRar::OpenFile(const char* name)
{
    if (m_FileCount == 0 || !m_Entries || !name)
        return nullptr;
    char wanted[RarMaxName + 1];
    if (!Normalise(name, wanted))
        return nullptr;

    // The member is extracted by its place in the listing, so the one matched here is the one
    // read (the reader's own name match would also take '_' for a separator).
    unsigned position = 0;
    const RarEntry* found = nullptr;
    for (const RarEntry* e = m_Entries; e; e = e->next, position++)
    {
        char stored[RarMaxName + 1];
        if (!IsDirectory(e) && Normalise(e->name, stored) && _stricmp(stored, wanted) == 0)
        {
            found = e;
            break;
        }
    }
    if (!found)
        return nullptr;

    RarSetStartOffset(int(m_StartOffset));
    void* data = nullptr;
    unsigned size = 0;
    if (!RarExtractEntry(&data, &size, position, m_ArchivePath, m_Password))
        return nullptr;
    if (size == 0)
    {
        // A memory stream cannot hold an empty block: an empty stream stands for the member.
        delete[] static_cast<unsigned char*>(data);
        return new CDataBuffer();
    }
    return new CDataBuffer(data, size, true);
}
}
}
