/*
 * Lists and extracts members of RAR archives whose version bytes are 13 to 20, putting the results
 * in memory. Every call goes through one set of file-scope globals. OpenArchive opens the file and
 * skips the marker and main header. NextMember walks block headers into s_Header. Extract then
 * either copies stored data or hands packed data to RarUnpack20, which pulls bytes through
 * RarReadPacked; those bytes are decrypted with the RAR 2.0 cipher when the member is flagged
 * encrypted. Each call closes the file, frees the window and wipes the key before returning, and
 * each extraction checks the result against the stored CRC-32.
 */
#include "RarReader.h"
#include "RarUnpack.h"

#include <ctype.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "linux_path.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
const unsigned char RarMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const unsigned char OldMarker[7] = {0x55, 0x6E, 0x69, 0x71, 0x75, 0x45, 0x21};

// OpenArchive reads only these fixed bytes after the 7-byte marker; the header's own size field
// may be larger, and the rest is skipped by its final seek.
const unsigned MainHeaderSize = 13;
// The 7-byte base header, a 4-byte data size and the file fields through the attributes at offsets
// 28 to 31; the name follows these bytes.
const unsigned FileHeaderSize = 32;
const unsigned char FileBlock = 0x74;
const unsigned char EndBlock = 0x7B;

// When this flag is set, Extract decodes each packed member before the wanted one instead of
// seeking past it, because a later member can continue from an earlier one's window.
const unsigned MainSolid = 0x08;
const unsigned FileEncrypted = 0x04;
const unsigned FileSolid = 0x10;
// When this flag is set, a 32-bit data size follows the base header at offset 7; otherwise the
// block has no data after its header.
const unsigned LongBlock = 0x8000;

// This method byte marks data kept without packing; CopyStored reads it straight into the output.
const unsigned char MethodStored = 0x30;
// A member whose version byte lies outside 13 to 20 stops the extraction with a failure.
const unsigned char MinVersion = 13;
const unsigned char MaxVersion = 20;

// The most bytes one bit of packed data can stand for: every symbol takes at least one bit and
// yields at most 260 bytes.
const unsigned long long MaxBytesPerPackedByte = 8 * 260;

// Initial key words and substitution table of the RAR 2.0 cipher.
const unsigned InitialKey[4] = {0xD3A3B879, 0x3F6D12F7, 0x7515A235, 0xA4E7F123};
const unsigned char InitialSubst[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,  232, 1,   177,
    233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137, 255, 199, 147, 70,  92,  66,
    246, 13,  216, 40,  62,  29,  217, 230, 86,  6,   71,  24,  171, 196, 101, 113, 218, 123, 93,
    91,  163, 178, 202, 67,  44,  235, 107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144,
    32,  193, 143, 36,  158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174,
    251, 97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,  164, 200,
    31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,  207, 120, 189, 210, 8,
    226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,   122, 38,  155, 170, 69,  172, 252, 238,
    39,  134, 59,  128, 236, 27,  240, 80,  131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201,
    133, 74,  64,  20,  129, 224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180,
    58,  10,  118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108, 161,
    56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225, 0,   46,  169, 186,
    68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,  116, 184, 160, 96,  109, 37,  30,
    106, 140, 104, 150, 5,   204, 117, 112, 84};

// Fields of the current block header.
struct BlockHeader
{
    // The file offset of the block's first byte, taken by ftell before the header is read; every
    // later seek is computed from it.
    long start;
    unsigned char type;
    unsigned flags;
    unsigned headerSize;
    unsigned packedSize;
    unsigned unpackedSize;
    unsigned char hostSystem;
    unsigned fileChecksum;
    unsigned fileTime;
    unsigned char version;
    unsigned char method;
    unsigned nameSize;
    unsigned attributes;
    // Holds at most RarMaxName bytes plus a terminator; longer names are cut, and nameSize is
    // lowered to match.
    char name[RarMaxName + 1];
    // Where the block ends: header size plus its data.
    unsigned long long end;
};

// End covers an end-of-archive block, a clean end of file and a block that runs past the file;
// Failed covers read errors and impossible sizes.
enum class WalkResult
{
    Member,
    End,
    Failed
};

// Process-wide reader state (one listing or extraction at a time).
unsigned s_StartOffset;
char s_ArchivePath[RarMaxPath + 1];
char s_WantedName[RarMaxName + 1];
char s_Password[RarMaxPassword + 1];
FILE* s_File;
// The archive file's buffer: big enough that the header walk seeks inside it, not in the file.
char s_FileBuffer[0x10000];
long s_FileSize;
unsigned s_MainFlags;
BlockHeader s_Header;
// Allocated on each open with RarWindowSize bytes. CopyStored uses it as a read buffer and
// RarUnpack20 uses it as its window.
unsigned char* s_Window;
// The bytes of the current member's data still to be read; RarReadPacked never reads past this
// count.
unsigned s_PackedLeft;

unsigned s_Crc[256];
// s_CrcWide[k][i] is the CRC state after byte i followed by k + 1 zero bytes.
unsigned s_CrcWide[7][256];
// Set only between SetCipherKey and the end of a member, and it tells RarReadPacked whether to
// decrypt.
bool s_Encrypted;
unsigned s_Key[4];
unsigned char s_Subst[256];

// Little-endian: the bytes 0x34 0x12 give 0x1234.
unsigned Read16(const unsigned char* p)
{
    return unsigned(p[0]) | (unsigned(p[1]) << 8);
}

unsigned Read32(const unsigned char* p)
{
    return Read16(p) | (Read16(p + 2) << 16);
}

void Write32(unsigned char* p, unsigned v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// The CRC-32 table, and for eight bytes a step the tables of a byte followed by 1 to 7 zero
// bytes. They never change, so they are built once.
void BuildCrcTable()
{
    // The tables are shared by every later call, so reopening an archive does not rebuild them.
    static bool built = false;
    if (built)
        return;
    for (unsigned i = 0; i < 256; i++)
    {
        unsigned c = i;
        // Reflected CRC-32 polynomial, applied one bit at a time.
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        s_Crc[i] = c;
    }
    for (unsigned i = 0; i < 256; i++)
    {
        unsigned c = s_Crc[i];
        for (int k = 0; k < 7; k++)
        {
            // Each step pushes one more zero byte through the table, filling s_CrcWide[0] to
            // s_CrcWide[6] in turn.
            c = s_Crc[c & 0xFF] ^ (c >> 8);
            s_CrcWide[k][i] = c;
        }
    }
    built = true;
}

unsigned Crc32(const unsigned char* data, unsigned size)
{
    unsigned c = 0xFFFFFFFFu;
    for (; size >= 8; data += 8, size -= 8)
    {
        // Eight bytes go in a step: the running CRC is folded into the first word, and a byte
        // further from the end uses a table with more zero bytes after it, down to the plain table
        // for the last byte.
        unsigned low = c ^ Read32(data);
        unsigned high = Read32(data + 4);
        c = s_CrcWide[6][low & 0xFF] ^ s_CrcWide[5][(low >> 8) & 0xFF] ^
            s_CrcWide[4][(low >> 16) & 0xFF] ^ s_CrcWide[3][low >> 24] ^
            s_CrcWide[2][high & 0xFF] ^ s_CrcWide[1][(high >> 8) & 0xFF] ^
            s_CrcWide[0][(high >> 16) & 0xFF] ^ s_Crc[high >> 24];
    }
    // The tail bytes go one at a time: 13 bytes take one 8-byte step, then 5 single steps.
    for (; size > 0; data++, size--)
        c = s_Crc[(c ^ *data) & 0xFF] ^ (c >> 8);
    // Zero bytes of input give 0.
    return c ^ 0xFFFFFFFFu;
}

// RAR 2.0 cipher.

inline unsigned Rol(unsigned x, unsigned n)
{
    // Called only with 11 and 17, so neither shift is a full 32 bits.
    return (x << n) | (x >> (32 - n));
}

inline unsigned Subst(unsigned t)
{
    return unsigned(s_Subst[t & 0xFF]) | (unsigned(s_Subst[(t >> 8) & 0xFF]) << 8) |
           (unsigned(s_Subst[(t >> 16) & 0xFF]) << 16) | (unsigned(s_Subst[t >> 24]) << 24);
}

// Byte g + k of the 16-byte block is folded into key word k, so every key word takes four bytes.
void UpdateKeys(const unsigned char* block)
{
    for (int g = 0; g < 16; g += 4)
        for (int k = 0; k < 4; k++)
            s_Key[k] ^= s_Crc[block[g + k]];
}

void CryptBlock(unsigned char* block, bool encrypt)
{
    // Decryption overwrites the block, but the key update must use the ciphertext, so the input is
    // saved first; encryption updates from its output, which is also ciphertext.
    unsigned char input[16];
    memcpy(input, block, 16);
    unsigned a = Read32(block) ^ s_Key[0];
    unsigned b = Read32(block + 4) ^ s_Key[1];
    unsigned c = Read32(block + 8) ^ s_Key[2];
    unsigned d = Read32(block + 12) ^ s_Key[3];
    // Thirty-two rounds; decryption takes the key words in reverse order, (31 - i) & 3.
    for (int i = 0; i < 32; i++)
    {
        unsigned key = s_Key[(encrypt ? i : 31 - i) & 3];
        unsigned t = (c + Rol(d, 11)) ^ key;
        unsigned ta = a ^ Subst(t);
        t = (d ^ Rol(c, 17)) + key;
        unsigned tb = b ^ Subst(t);
        a = c;
        b = d;
        c = ta;
        d = tb;
    }
    // The halves leave swapped, in the order c, d, a, b.
    Write32(block, c ^ s_Key[0]);
    Write32(block + 4, d ^ s_Key[1]);
    Write32(block + 8, a ^ s_Key[2]);
    Write32(block + 12, b ^ s_Key[3]);
    UpdateKeys(encrypt ? block : input);
}

// Resets the key and table, then runs 256 passes that mix each pair of password bytes into the
// table by swaps. It then encrypts the password only to drive UpdateKeys: the ciphertext is thrown
// away and wiped.
void SetCipherKey(const char* password)
{
    memcpy(s_Key, InitialKey, sizeof(s_Key));
    memcpy(s_Subst, InitialSubst, sizeof(s_Subst));
    const unsigned char* p = (const unsigned char*)password;
    size_t n = strlen(password);
    for (unsigned j = 0; j < 256; j++)
    {
        for (size_t i = 0; i < n; i += 2)
        {
            // An odd-length password pairs its last byte with 0.
            unsigned next = i + 1 < n ? p[i + 1] : 0;
            unsigned a = s_Crc[(p[i] - j) & 0xFF] & 0xFF;
            unsigned b = s_Crc[(next + j) & 0xFF] & 0xFF;
            // a advances modulo 256, so the swaps stop within 256 steps once it reaches b.
            for (unsigned k = 1; a != b; k++)
            {
                unsigned other = (a + i + k) & 0xFF;
                unsigned char t = s_Subst[a];
                s_Subst[a] = s_Subst[other];
                s_Subst[other] = t;
                a = (a + 1) & 0xFF;
            }
        }
    }
    // Zero padding fills the last partial block; Extract has capped n at RarMaxPassword, so the 16
    // spare bytes cover it. For example, a 5-byte password is encrypted as one 16-byte block.
    unsigned char padded[RarMaxPassword + 16] = {0};
    memcpy(padded, password, n);
    for (size_t i = 0; i < n; i += 16)
        CryptBlock(padded + i, true);
    memset(padded, 0, sizeof(padded));
}

// Extract calls this on every path, success or failure.
void WipeCipher()
{
    memset(s_Password, 0, sizeof(s_Password));
    memset(s_Key, 0, sizeof(s_Key));
    memset(s_Subst, 0, sizeof(s_Subst));
    s_Encrypted = false;
}

// Moves the archive file to position; where it already is (as after reading a block through)
// the file is left alone, which saves the system call of a seek.
bool SeekTo(unsigned long long position)
{
    long at = ftell(s_File);
    // After the end of file has been reached, the seek is still issued, which clears the
    // end-of-file flag.
    if (at >= 0 && (unsigned long long)at == position && !feof(s_File))
        return true;
    return fseek(s_File, long(position), SEEK_SET) == 0;
}

void CloseArchive()
{
    if (s_File)
        fclose(s_File);
    s_File = nullptr;
    delete[] s_Window;
    s_Window = nullptr;
}

// Opens the archive at the start offset, checks the marker and skips the main header.
bool OpenArchive(const char* path)
{
    BuildCrcTable();
    s_File = Win32Path::Open(path, "rb");
    if (!s_File)
        return false;
    // setvbuf must come before any other operation on the stream, so it directly follows the open.
    setvbuf(s_File, s_FileBuffer, _IOFBF, sizeof(s_FileBuffer));
    // The size is taken first for later bounds checks. The archive then starts at s_StartOffset,
    // which lets it sit after other data in the same file.
    if (fseek(s_File, 0, SEEK_END) != 0 || (s_FileSize = ftell(s_File)) < 0 ||
        fseek(s_File, long(s_StartOffset), SEEK_SET) != 0)
        return false;

    unsigned char marker[7];
    if (fread(marker, 1, 7, s_File) != 7)
        return false;
    // Either marker is accepted.
    if (memcmp(marker, RarMarker, 7) != 0 && memcmp(marker, OldMarker, 7) != 0)
        return false;
    unsigned char mainHeader[MainHeaderSize];
    if (fread(mainHeader, 1, MainHeaderSize, s_File) != MainHeaderSize)
        return false;
    // The flags sit at offset 3 and the header size at offset 5 of the main header.
    s_MainFlags = Read16(mainHeader + 3);
    unsigned headerSize = Read16(mainHeader + 5);
    if (headerSize < MainHeaderSize)
        return false;

    s_Window = new (std::nothrow) unsigned char[RarWindowSize];
    if (!s_Window)
        return false;
    // With offset 0 and a header size of 13, the first block is read at byte 20.
    return SeekTo((unsigned long long)s_StartOffset + 7 + headerSize);
}

// Reads block headers until the next member (s_Header), the end-of-archive block, the end of the
// data or a broken block. Every other block (sub-blocks, comments, ...) is skipped.
WalkResult NextMember()
{
    BlockHeader& h = s_Header;
    for (;;)
    {
        h.start = ftell(s_File);
        if (h.start < 0)
            return WalkResult::Failed;
        // Zeroed, so a short read near the end of the file leaves zeros rather than stale bytes.
        unsigned char raw[FileHeaderSize] = {0};
        size_t got = fread(raw, 1, FileHeaderSize, s_File);
        if (got == 0)
            return WalkResult::End;
        h.type = raw[2];
        h.flags = Read16(raw + 3);
        h.headerSize = Read16(raw + 5);
        // Below 7, a block with no data would end at or before its own start, and the walk would
        // seek back to it forever.
        if (h.headerSize < 7)
            return WalkResult::Failed;
        unsigned dataSize = (h.flags & LongBlock) ? Read32(raw + 7) : 0;
        // A block at 20 with a 32-byte header and a data size of 1000 ends at 1052.
        h.end = (unsigned long long)h.start + h.headerSize + dataSize;

        if (h.type == FileBlock)
        {
            // A file block must supply all 32 fixed bytes.
            if (got < FileHeaderSize)
                return WalkResult::Failed;
            h.packedSize = dataSize;
            h.unpackedSize = Read32(raw + 11);
            h.hostSystem = raw[15];
            h.fileChecksum = Read32(raw + 16);
            h.fileTime = Read32(raw + 20);
            h.version = raw[24];
            h.method = raw[25];
            h.nameSize = Read16(raw + 26);
            h.attributes = Read32(raw + 28);
            unsigned keep = h.nameSize < RarMaxName ? h.nameSize : RarMaxName;
            if (fread(h.name, 1, keep, s_File) != keep)
                return WalkResult::Failed;
            h.name[keep] = 0;
            h.nameSize = keep;
            return WalkResult::Member;
        }
        if (h.type == EndBlock)
            return WalkResult::End;
        // A block that runs past the file ends the walk as End, so a listing keeps the members it
        // has already found.
        if (h.end > (unsigned long long)s_FileSize)
            return WalkResult::End;
        if (!SeekTo(h.end))
            return WalkResult::Failed;
    }
}

bool SeekToBlockEnd()
{
    // A block that overruns the file leaves the position at the end of the file, so the next
    // NextMember reads nothing and reports End.
    if (s_Header.end > (unsigned long long)s_FileSize)
        return fseek(s_File, 0, SEEK_END) == 0;
    return SeekTo(s_Header.end);
}

// Bytes of the current member's data that the file really holds.
unsigned long long AvailablePacked()
{
    // With a 1000-byte file, data starting at 900 and a packedSize of 300, the result is 100.
    unsigned long long dataStart = (unsigned long long)s_Header.start + s_Header.headerSize;
    if (dataStart >= (unsigned long long)s_FileSize)
        return 0;
    unsigned long long inFile = (unsigned long long)s_FileSize - dataStart;
    return inFile < s_Header.packedSize ? inFile : s_Header.packedSize;
}

// Reads a stored member's data into output, up to its unpacked size.
bool CopyStored(unsigned char* output, unsigned* outputSize)
{
    unsigned done = 0;
    for (;;)
    {
        // RarReadPacked is capped by s_PackedLeft and returns 0 once the member's data is used up.
        int n = RarReadPacked(s_Window, RarWindowSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        unsigned take = unsigned(n);
        // Bytes beyond unpackedSize are dropped, so done never exceeds the output allocation.
        if (take > s_Header.unpackedSize - done)
            take = s_Header.unpackedSize - done;
        memcpy(output + done, s_Window, take);
        done += take;
    }
    *outputSize = done;
    return true;
}

// The common body of both extraction calls: index is the wanted member's position in the
// listing, or negative to find it by name in s_WantedName.
int Extract(void** data, unsigned* size, long index, const char* path, const char* password)
{
    if (!data || !size)
        return 0;
    *data = nullptr;
    *size = 0;
    if (!path || strlen(path) > RarMaxPath)
        return 0;
    if (password && strlen(password) > RarMaxPassword)
        return 0;
    strcpy(s_ArchivePath, path);
    memset(s_Password, 0, sizeof(s_Password));
    if (password)
        strcpy(s_Password, password);

    unsigned char* output = nullptr;
    unsigned outputSize = 0;
    int result = 0;
    if (OpenArchive(s_ArchivePath))
    {
        bool solid = (s_MainFlags & MainSolid) != 0;
        bool firstPacked = true;
        long position = 0;
        while (NextMember() == WalkResult::Member)
        {
            const BlockHeader& h = s_Header;
            // position counts every member, skipped ones included, so index matches the order
            // RarListEntries gives.
            bool wanted = index >= 0 ? position == index
                                     : RarCompareNames(s_WantedName, h.name) == 0;
            position++;
            if (!wanted && !solid)
            {
                if (!SeekToBlockEnd())
                    break;
                continue;
            }
            // A version byte out of range ends the whole walk, and the call returns 0.
            if (h.version < MinVersion || h.version > MaxVersion)
                break;
            bool stored = h.method == MethodStored;
            // Stored data does not pass through the window: only the wanted member is read.
            if (!wanted && stored)
            {
                if (!SeekToBlockEnd())
                    break;
                continue;
            }

            // Under this cap, 100 available bytes allow at most 100 × 2080 + 260 = 208,260
            // unpacked bytes.
            unsigned long long available = AvailablePacked();
            // A size the packed data cannot hold is a broken header, not a reason to reserve
            // gigabytes.
            if (stored ? h.unpackedSize > available
                       : h.unpackedSize > available * MaxBytesPerPackedByte + 260)
                break;

            // Cleared before each member so that an unencrypted member is never decrypted.
            s_Encrypted = false;
            if (h.flags & FileEncrypted)
            {
                // Only the RAR 2.0 cipher is known, and it needs the password.
                if (h.version < 20 || s_Password[0] == 0)
                    break;
                SetCipherKey(s_Password);
                s_Encrypted = true;
            }
            // NextMember leaves the file inside the name field, so reading starts from the data
            // offset instead.
            if (!SeekTo((unsigned long long)h.start + h.headerSize))
                break;
            // Bounded by the file, so a truncated archive stops reading at the end of the file.
            s_PackedLeft = unsigned(available);

            if (wanted)
            {
                // A size of 0 still allocates one byte, so a null pointer can only mean the
                // allocation failed.
                output = new (std::nothrow) unsigned char[h.unpackedSize ? h.unpackedSize : 1];
                if (!output)
                    break;
            }
            if (stored)
            {
                if (!CopyStored(output, &outputSize))
                    break;
            }
            else
            {
                RarUnpackMember& m = g_RarUnpackMember;
                m.unpackedSize = h.unpackedSize;
                // solidContinue is set only when the flag is present and an earlier packed member
                // has already been decoded in this call.
                m.solidContinue = (h.flags & FileSolid) != 0 && !firstPacked;
                // Unwanted members are decoded with no output, only to advance the window.
                m.output = wanted ? output : nullptr;
                firstPacked = false;
                RarUnpack20(s_Window);
                m.output = nullptr;
                if (m.broken)
                    break;
                outputSize = m.outputSize;
            }
            s_Encrypted = false;
            if (wanted)
            {
                // The call succeeds only when both the size and the CRC match; a truncated member
                // gives a smaller outputSize and fails.
                result = outputSize == h.unpackedSize &&
                         Crc32(output, outputSize) == h.fileChecksum;
                // The walk stops at the wanted member whether or not it matched.
                break;
            }
            if (!SeekToBlockEnd())
                break;
        }
    }
    WipeCipher();
    CloseArchive();
    // On failure the buffer is freed and *data stays null.
    if (!result)
    {
        delete[] output;
        return 0;
    }
    *data = output;
    *size = outputSize;
    return 1;
}
}

int RarReadPacked(void* buffer, unsigned count)
{
    if (count > s_PackedLeft)
        count = s_PackedLeft;
    if (count == 0 || !s_File)
        return 0;
    size_t got = fread(buffer, 1, count, s_File);
    // A short read caused by end of file rather than an error returns the bytes that were read.
    if (got < count && ferror(s_File))
        return -1;
    s_PackedLeft -= unsigned(got);
    if (s_Encrypted)
    {
        unsigned char* p = (unsigned char*)buffer;
        // Each whole 16-byte block is decrypted in place and in order, because each one's key
        // update depends on the block before it.
        for (size_t i = 0; i + 16 <= got; i += 16)
            CryptBlock(p + i, false);
    }
    return int(got);
}

void RarSetStartOffset(int offset)
{
    s_StartOffset = unsigned(offset);
}

int RarGetStartOffset()
{
    return int(s_StartOffset);
}

// Returns the number of members, linked in file order through the tail pointer. Any failure frees
// the part already built and returns 0; an archive with no members also returns 0, with *list left
// null.
int RarListEntries(const char* archivePath, RarEntry** list)
{
    if (!list)
        return 0;
    *list = nullptr;
    if (!archivePath || strlen(archivePath) > RarMaxPath)
        return 0;
    strcpy(s_ArchivePath, archivePath);

    RarEntry* first = nullptr;
    RarEntry** tail = &first;
    int count = 0;
    bool ok = OpenArchive(s_ArchivePath);
    while (ok)
    {
        WalkResult r = NextMember();
        if (r != WalkResult::Member)
        {
            ok = r == WalkResult::End;
            break;
        }
        const BlockHeader& h = s_Header;
        RarEntry* e = new (std::nothrow) RarEntry;
        // nameSize excludes the terminator, so one byte is added to copy it too.
        char* name = new (std::nothrow) char[h.nameSize + 1];
        if (!e || !name)
        {
            delete e;
            delete[] name;
            ok = false;
            break;
        }
        memcpy(name, h.name, h.nameSize + 1);
        e->name = name;
        e->nameSize = (unsigned short)h.nameSize;
        e->packedSize = h.packedSize;
        e->unpackedSize = h.unpackedSize;
        e->hostSystem = h.hostSystem;
        e->fileChecksum = h.fileChecksum;
        e->fileTime = h.fileTime;
        e->version = h.version;
        e->method = h.method;
        e->attributes = h.attributes;
        e->next = nullptr;
        *tail = e;
        tail = &e->next;
        count++;
        ok = SeekToBlockEnd();
    }
    CloseArchive();
    if (!ok)
    {
        RarFreeEntries(first);
        return 0;
    }
    *list = first;
    return count;
}

// A null list is accepted and does nothing.
void RarFreeEntries(RarEntry* list)
{
    while (list)
    {
        RarEntry* next = list->next;
        delete[] list->name;
        delete list;
        list = next;
    }
}

int RarExtractToMemory(void** data, unsigned* size, const char* name, const char* archivePath,
                       const char* password)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!name || strlen(name) > RarMaxName)
        return 0;
    // Extract, called with a negative index, looks the member up by this stored name.
    strcpy(s_WantedName, name);
    return Extract(data, size, -1, archivePath, password);
}

int RarExtractEntry(void** data, unsigned* size, unsigned index, const char* archivePath,
                    const char* password)
{
    // Extraction by index ignores the name, so the name is cleared to leave no stale value behind.
    s_WantedName[0] = 0;
    return Extract(data, size, long(index), archivePath, password);
}

// Compares without regard to case, and treats both slashes as '_', so "data/a.txt" equals
// "DATA\A.TXT" (and "data_a.txt"). Each side is cut to 511 bytes, and the result is -1, 0 or 1 by
// the uppercased bytes.
int RarCompareNames(const char* name, const char* storedName)
{
    const size_t MaxCompare = 511;
    unsigned char a[MaxCompare + 1];
    unsigned char b[MaxCompare + 1];
    const char* sources[2] = {name ? name : "", storedName ? storedName : ""};
    unsigned char* targets[2] = {a, b};
    for (int s = 0; s < 2; s++)
    {
        size_t i = 0;
        for (; i < MaxCompare && sources[s][i]; i++)
        {
            unsigned char c = (unsigned char)sources[s][i];
            if (c == '\\' || c == '/')
                c = '_';
            targets[s][i] = (unsigned char)toupper(c);
        }
        targets[s][i] = 0;
    }
    for (size_t i = 0;; i++)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0)
            return 0;
    }
}
}
}
