#ifndef QUENDRAL_RARREADER_H
#define QUENDRAL_RARREADER_H

// The RAR reader: lists and extracts members of RAR archives of format 2.0 and earlier. It is a
// procedural module over process-wide state (start offset, archive file, window, decoder and
// cipher), so one listing or extraction runs at a time, from one thread.

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Longest archive path, member name and password the reader takes; longer ones are refused.
const unsigned RarMaxPath = 255;
const unsigned RarMaxName = 259;
const unsigned RarMaxPassword = 254;

// One listed member, in archive order.
struct RarEntry
{
    char* name;               // as stored, zero-terminated (new[])
    unsigned short nameSize;  // bytes of the stored name kept (at most RarMaxName)
    unsigned packedSize;
    unsigned unpackedSize;
    unsigned char hostSystem;
    unsigned fileChecksum;    // CRC-32 of the unpacked member
    unsigned fileTime;
    unsigned char version;    // version needed to extract
    unsigned char method;     // 0x30 stored, else packed
    unsigned attributes;      // DOS attributes (host 0 to 2) or the file mode (Unix)
    RarEntry* next;
};

// Byte position of the archive's marker inside its file, used by every later call.
QUENDRAL_API void RarSetStartOffset(int offset);
QUENDRAL_API int RarGetStartOffset();

// Builds the list of entries (each entry and name allocated with new; free with
// RarFreeEntries). Answers the number of entries; 0 on any failure, with *list null.
QUENDRAL_API int RarListEntries(const char* archivePath, RarEntry** list);
QUENDRAL_API void RarFreeEntries(RarEntry* list);

// Extracts the first member whose name matches (RarCompareNames) into a new[] buffer that the
// caller frees with delete[]. Answers 1 with *data and *size set; else 0 with *data null and
// *size 0. A member whose CRC-32 differs from its header is a failure.
QUENDRAL_API int RarExtractToMemory(void** data, unsigned* size, const char* name,
                                    const char* archivePath, const char* password);
// The same for the member at position index of the listing (directories included).
QUENDRAL_API int RarExtractEntry(void** data, unsigned* size, unsigned index,
                                 const char* archivePath, const char* password);

// 0 when the names are equal with '\' and '/' taken as '_' and letters upper-cased.
QUENDRAL_API int RarCompareNames(const char* name, const char* storedName);
}
}

#endif
