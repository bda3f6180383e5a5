#ifndef QUENDRAL_CFILE_H
#define QUENDRAL_CFILE_H

#include "CStream.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CArchive;

// A stream over a disk file, or over a member of the current archive while one is set.
// Each file remembers at Open which kind of source it holds. Set or clear the current
// archive only while no file holds a source. Small reads of a disk file come from a buffer of
// the file's own (up to 4 KB already read do not see writes made through another file); the
// position is kept here, so GetPosition and Eof make no system call.
class QUENDRAL_API CFile : public CStream
{
public:
    CFile();
    CFile(const char* name, bool readOnly);
    ~CFile() override;

    // Releases the current archive and takes a reference on the new one (null clears).
    static void SetArchive(CArchive* archive);

    // From the current archive when one is set, else an existing disk file. A failed disk
    // open keeps the earlier file; a failed archive open leaves no source.
    long Open(const char* name, bool readOnly);
    // Creates or empties a disk file for reading and writing; 1 while an archive is set.
    long Create(const char* name);

    void Close() override;
    unsigned GetSize() override;
    unsigned GetPosition() override;
    // On disk the offset is a signed 32-bit distance.
    unsigned SetPosition(unsigned offset, EStreamOrigin origin) override;
    unsigned Read(void* buffer, unsigned count) override;
    unsigned Write(void* buffer, unsigned count) override;
    bool Eof() override;
    unsigned ReadString(CString& line) override;

    unsigned WriteStr(const char* text);
    // Four spaces per depth level, the text, then CR LF.
    unsigned WriteStrLn(const char* text, unsigned depth);

    // The process-wide current archive; holds one reference. Main thread only.
    static CArchive* m_Archive;

private:
    enum
    {
        BufferSize = 4096
    };

    // Forgets the buffered bytes and puts the system's file pointer at the position.
    void DropBuffer();
    // Empties the buffer state after the handle changed: position 0 and the size of the file.
    void ResetBuffer();
    // Reads the next bytes of the file into the buffer; false at the end or on failure.
    bool FillBuffer();

    void* m_Handle;
    CStream* m_Member;
    // Disk files only: the position, the size last seen, and the bytes of the file from
    // m_BufferStart to m_BufferStart + m_BufferLength. The system's file pointer stands at the
    // end of those bytes, or at the position when none are held.
    unsigned m_Position;
    unsigned m_KnownSize;
    unsigned m_BufferStart;
    unsigned m_BufferLength;
    unsigned char* m_Buffer;
};
}
}

#endif
