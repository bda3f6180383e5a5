#ifndef QUENDRAL_CRAR_H
#define QUENDRAL_CRAR_H

#include "CArchive.h"
#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
struct RarEntry;

// A RAR archive (format 2.0 or earlier), possibly starting at an offset inside a larger file,
// over the process-wide RAR reader: members are extracted whole into memory streams. The
// reader's start offset is shared, so the last Open or OpenFile sets it for every archive.
class QUENDRAL_API CRar : public CArchive
{
public:
    CRar();
    CRar(const char* archivePath, const char* password, unsigned startOffset);
    ~CRar() override;

    // Lists the archive; 1 when the path is null or the archive has no entries.
    long Open(const char* archivePath, const char* password, unsigned startOffset);

    void Close() override;
    // Members that are not directories.
    unsigned GetFileCount() override;
    const char* GetFileName(unsigned index) override;
    // A new memory stream that owns the member's bytes; null when the member is missing or
    // does not extract (wrong password, damaged data, unsupported version).
    CStream* OpenFile(const char* name) override;

private:
    CString m_ArchivePath;
    CString m_Password;
    unsigned m_StartOffset;
    unsigned m_FileCount;
    RarEntry* m_Entries;
};
}
}

#endif
