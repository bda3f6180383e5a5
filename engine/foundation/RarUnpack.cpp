#include "RarUnpack.h"

#include <stdlib.h>
#include <string.h>

namespace Quendral
{
namespace Kernal
{
RarUnpackMember g_RarUnpackMember;

namespace
{
const unsigned InputSize = 8192;
// Bytes kept in front of the buffer when it is refilled.
const unsigned InputKeep = 32;
// Zero bytes behind the buffer: the bit peek reads up to four bytes ahead.
const unsigned InputPad = 64;

const unsigned LiteralCount = 298;
const unsigned DistanceCount = 48;
const unsigned RepeatCount = 28;
const unsigned BitLengthCount = 19;
const unsigned AudioCount = 257;
const unsigned LzTableSize = LiteralCount + DistanceCount + RepeatCount;
const unsigned MaxTableSize = 4 * AudioCount;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool LittleEndian = true;
#else
const bool LittleEndian = false;
#endif

// Codes of up to QuickBits bits are decoded with one look-up of the next QuickBits input bits.
const unsigned QuickBits = 10;
const unsigned QuickSize = 1u << QuickBits;
const unsigned QuickLengthShift = 12;
const unsigned QuickSymbolMask = (1u << QuickLengthShift) - 1;

// A canonical Huffman table: left-aligned 16-bit limits and start positions per code length,
// and the symbols sorted by code length.
struct RarDecodeTable
{
    unsigned count;
    unsigned limit[16];
    unsigned start[16];
    unsigned short symbol[LiteralCount];
    // By the next QuickBits bits: the symbol with its code length above QuickLengthShift, or 0
    // when the code is longer (the limits decide then).
    unsigned short quick[QuickSize];
};

// A position in the input buffer, in bits: the byte is pos / 8, the bit within it pos % 8.
struct RarBitInput
{
    unsigned pos;
    unsigned Byte() const { return pos >> 3; }
};

// Adaptive delta predictor of one audio channel.
struct RarAudioVariables
{
    int k1, k2, k3, k4, k5;
    int d1, d2, d3, d4;
    int lastDelta;
    int dif[12];
    int byteCount;
    int lastChar;
};

// Fixed tables of the format.
const unsigned char LengthBits[RepeatCount] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                               2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const unsigned char ShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};
const unsigned ShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};

// Process-wide decoder state (one extraction at a time).
unsigned char s_Input[InputSize + InputPad];
RarBitInput s_In;
unsigned s_ReadTop;

unsigned char* s_Window;
// Set once every window byte has been written since the reset: until then the bytes from the
// write position on are taken as zero (see RarClearUnwritten).
bool s_WindowFull;
unsigned s_WritePos;
unsigned s_FlushPos;
int s_Remaining;

RarDecodeTable s_LiteralTable;
RarDecodeTable s_DistanceTable;
RarDecodeTable s_RepeatTable;
RarDecodeTable s_BitLengthTable;
RarDecodeTable s_AudioTable[4];
unsigned char s_OldLengths[MaxTableSize];

unsigned s_OldDist[4];
unsigned s_OldDistPtr;
unsigned s_LastDist;
unsigned s_LastLength;

bool s_Audio;
unsigned s_Channels;
unsigned s_CurChannel;
int s_ChannelDelta;
RarAudioVariables s_AudioVars[4];

unsigned s_LengthBase[RepeatCount];
unsigned char s_DistanceBits[DistanceCount];
unsigned s_DistanceBase[DistanceCount];

void BuildFixedTables()
{
    unsigned base = 0;
    for (unsigned i = 0; i < RepeatCount; i++)
    {
        s_LengthBase[i] = base;
        base += 1u << LengthBits[i];
    }
    base = 0;
    for (unsigned i = 0; i < DistanceCount; i++)
    {
        s_DistanceBits[i] = i < 4 ? 0 : (i < 34 ? i / 2 - 1 : 16);
        s_DistanceBase[i] = base;
        base += 1u << s_DistanceBits[i];
    }
}

// The next 16 bits, most significant first.
inline unsigned Peek(const RarBitInput& in)
{
    const unsigned char* p = s_Input + in.Byte();
    unsigned v = (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
    return (v << (in.pos & 7)) >> 16;
}

inline void Skip(RarBitInput& in, unsigned bits)
{
    in.pos += bits;
}

// n extra bits (0 to 16) as a number.
inline unsigned ReadExtra(RarBitInput& in, unsigned n)
{
    if (n == 0)
        return 0;
    unsigned v = Peek(in) >> (16 - n);
    Skip(in, n);
    return v;
}

void RarFillInput(bool first)
{
    if (first)
    {
        int n = RarReadPacked(s_Input, InputSize);
        s_In.pos = 0;
        s_ReadTop = n > 0 ? unsigned(n) : 0;
        return;
    }
    // Keep the 32-byte block the position lies in at the front.
    unsigned base = s_In.Byte() & ~(InputKeep - 1);
    if (base > InputSize - InputKeep)
        base = InputSize - InputKeep;
    unsigned kept = s_ReadTop > base ? s_ReadTop - base : 0;
    if (kept > InputKeep)
        kept = InputKeep;
    memmove(s_Input, s_Input + base, InputKeep);
    s_In.pos -= base * 8;
    if (kept < InputKeep)
    {
        // The data ended inside the kept bytes: nothing more to read.
        s_ReadTop = kept;
        return;
    }
    int n = RarReadPacked(s_Input + InputKeep, InputSize - InputKeep);
    s_ReadTop = InputKeep + (n > 0 ? unsigned(n) : 0);
}

void RarMakeDecodeTable(const unsigned char* lengths, RarDecodeTable& table, unsigned count)
{
    unsigned lengthCount[16] = {0};
    for (unsigned i = 0; i < count; i++)
        lengthCount[lengths[i] & 15]++;
    lengthCount[0] = 0;

    table.count = count;
    table.limit[0] = 0;
    table.start[0] = 0;
    unsigned long long n = 0;
    for (unsigned length = 1; length < 16; length++)
    {
        n = 2 * (n + lengthCount[length]);
        unsigned long long limit = n << (15 - length);
        table.limit[length] = limit > 0xFFFF ? 0xFFFF : unsigned(limit);
        table.start[length] = table.start[length - 1] + lengthCount[length - 1];
    }

    unsigned position[16];
    memcpy(position, table.start, sizeof(position));
    memset(table.symbol, 0, sizeof(table.symbol));
    for (unsigned i = 0; i < count; i++)
    {
        unsigned length = lengths[i] & 15;
        if (length != 0)
            table.symbol[position[length]++] = (unsigned short)i;
    }

    // The look-up answers what the search over the limits gives for every code of up to
    // QuickBits bits. The limits rise with the length, so the bits of one length form one
    // range; a limit of a length up to QuickBits has no bits set below them, or is the cap.
    unsigned prefix = 0;
    for (unsigned length = 1; length <= QuickBits && prefix < QuickSize; length++)
    {
        unsigned end = table.limit[length] == 0xFFFF ? QuickSize
                                                     : table.limit[length] >> (16 - QuickBits);
        unsigned base = table.limit[length - 1] >> (16 - QuickBits);
        unsigned shift = QuickBits - length;
        while (prefix < end)
        {
            unsigned code = (prefix - base) >> shift;
            unsigned index = table.start[length] + code;
            unsigned short value = (unsigned short)(table.symbol[index < count ? index : 0] |
                                                    (length << QuickLengthShift));
            unsigned runEnd = base + ((code + 1) << shift);
            if (runEnd > end)
                runEnd = end;
            for (; prefix < runEnd; prefix++)
                table.quick[prefix] = value;
        }
    }
    for (; prefix < QuickSize; prefix++)
        table.quick[prefix] = 0;
}

// A code longer than QuickBits bits: every limit up to that length lies at or below the bits.
unsigned RarDecodeLongSymbol(const RarDecodeTable& table, RarBitInput& in, unsigned bits)
{
    unsigned length = QuickBits + 1;
    while (length < 15 && bits >= table.limit[length])
        length++;
    Skip(in, length);
    unsigned index = table.start[length] + ((bits - table.limit[length - 1]) >> (16 - length));
    if (index >= table.count)
        index = 0;
    return table.symbol[index];
}

inline unsigned RarDecodeSymbol(const RarDecodeTable& table, RarBitInput& in)
{
    unsigned bits = Peek(in) & 0xFFFE;
    unsigned quick = table.quick[bits >> (16 - QuickBits)];
    if (quick == 0)
        return RarDecodeLongSymbol(table, in, bits);
    Skip(in, quick >> QuickLengthShift);
    return quick & QuickSymbolMask;
}

void RarReadTables()
{
    RarBitInput& in = s_In;
    if (s_In.Byte() > InputSize - 25)
        RarFillInput(false);
    unsigned bits = Peek(in);
    s_Audio = (bits & 0x8000) != 0;
    if (!(bits & 0x4000))
        memset(s_OldLengths, 0, sizeof(s_OldLengths));
    Skip(in, 2);

    unsigned tableSize;
    if (s_Audio)
    {
        s_Channels = ((bits >> 12) & 3) + 1;
        if (s_CurChannel >= s_Channels)
            s_CurChannel = 0;
        Skip(in, 2);
        tableSize = AudioCount * s_Channels;
    }
    else
        tableSize = LzTableSize;

    unsigned char bitLengths[BitLengthCount];
    for (unsigned i = 0; i < BitLengthCount; i++)
    {
        bitLengths[i] = (unsigned char)(Peek(in) >> 12);
        Skip(in, 4);
    }
    RarMakeDecodeTable(bitLengths, s_BitLengthTable, BitLengthCount);

    unsigned char lengths[MaxTableSize];
    unsigned i = 0;
    while (i < tableSize)
    {
        if (s_In.Byte() > InputSize - 5)
            RarFillInput(false);
        unsigned symbol = RarDecodeSymbol(s_BitLengthTable, in);
        if (symbol < 16)
        {
            lengths[i] = (unsigned char)((symbol + s_OldLengths[i]) & 15);
            i++;
        }
        else if (symbol == 16)
        {
            unsigned n = (Peek(in) >> 14) + 3;
            Skip(in, 2);
            // A repeat at the very start has no length before it: it repeats 0.
            unsigned char previous = i > 0 ? lengths[i - 1] : 0;
            for (; n > 0 && i < tableSize; n--)
                lengths[i++] = previous;
        }
        else
        {
            unsigned n;
            if (symbol == 17)
            {
                n = (Peek(in) >> 13) + 3;
                Skip(in, 3);
            }
            else
            {
                n = (Peek(in) >> 9) + 11;
                Skip(in, 7);
            }
            for (; n > 0 && i < tableSize; n--)
                lengths[i++] = 0;
        }
    }

    if (s_Audio)
    {
        for (unsigned c = 0; c < s_Channels; c++)
            RarMakeDecodeTable(lengths + c * AudioCount, s_AudioTable[c], AudioCount);
    }
    else
    {
        RarMakeDecodeTable(lengths, s_LiteralTable, LiteralCount);
        RarMakeDecodeTable(lengths + LiteralCount, s_DistanceTable, DistanceCount);
        RarMakeDecodeTable(lengths + LiteralCount + DistanceCount, s_RepeatTable, RepeatCount);
    }
    memcpy(s_OldLengths, lengths, tableSize);
}

void RarInitUnpack(bool solidContinue)
{
    s_In.pos = 0;
    s_ReadTop = 0;
    if (solidContinue)
        return;
    s_CurChannel = 0;
    s_ChannelDelta = 0;
    s_Channels = 1;
    s_Audio = false;
    memset(s_AudioVars, 0, sizeof(s_AudioVars));
    memset(s_OldDist, 0, sizeof(s_OldDist));
    s_OldDistPtr = 0;
    memset(s_OldLengths, 0, sizeof(s_OldLengths));
    s_LastDist = 0;
    s_LastLength = 0;
    s_WritePos = 0;
    s_FlushPos = 0;
    // The window counts as all zero bytes; they are written when first read.
    s_WindowFull = false;
    // No tables until the member's first table block.
    memset(&s_LiteralTable, 0, sizeof(s_LiteralTable));
    memset(&s_DistanceTable, 0, sizeof(s_DistanceTable));
    memset(&s_RepeatTable, 0, sizeof(s_RepeatTable));
    memset(s_AudioTable, 0, sizeof(s_AudioTable));
}

// The predictor of one channel (v); channelDelta is the last delta of any channel.
inline unsigned char RarDecodeAudio(RarAudioVariables& v, int delta, int& channelDelta)
{
    v.byteCount++;
    v.d4 = v.d3;
    v.d3 = v.d2;
    v.d2 = v.lastDelta - v.d1;
    v.d1 = v.lastDelta;

    int predicted = 8 * v.lastChar + v.k1 * v.d1 + v.k2 * v.d2 + v.k3 * v.d3 + v.k4 * v.d4 +
                    v.k5 * channelDelta;
    predicted = (predicted >> 3) & 0xFF;
    unsigned char out = (unsigned char)(predicted - delta);

    // The eleven error sums |d|, |d - D1|, |d + D1|, .. |d + channel delta| in one loop the
    // compiler can run on vectors (the twelfth lane is padding).
    int d = int((signed char)delta) * 8;
    const int terms[12] = {0,     v.d1, -v.d1, v.d2, -v.d2, v.d3, -v.d3, v.d4, -v.d4,
                           channelDelta, -channelDelta, 0};
    for (int i = 0; i < 12; i++)
        v.dif[i] += abs(d - terms[i]);

    channelDelta = v.lastDelta = (signed char)(out - v.lastChar);
    v.lastChar = out;

    if ((v.byteCount & 0x1F) == 0)
    {
        int minDif = v.dif[0];
        int numMin = 0;
        for (int i = 1; i < 11; i++)
        {
            if (v.dif[i] < minDif)
            {
                minDif = v.dif[i];
                numMin = i;
            }
        }
        memset(v.dif, 0, sizeof(v.dif));
        int* weights[5] = {&v.k1, &v.k2, &v.k3, &v.k4, &v.k5};
        if (numMin > 0)
        {
            int& k = *weights[(numMin - 1) / 2];
            if (numMin & 1)
            {
                if (k >= -16)
                    k--;
            }
            else if (k < 16)
                k++;
        }
    }
    return out;
}

// Writes the window bytes from the flushed position up to the write position to the output,
// never past the member's size: the member ends there.
void Flush()
{
    RarUnpackMember& m = g_RarUnpackMember;
    if (m.output)
    {
        unsigned pending = (s_WritePos - s_FlushPos) & RarWindowMask;
        unsigned room = m.unpackedSize - m.outputSize;
        if (pending > room)
        {
            pending = room;
            s_Remaining = -1;
        }
        unsigned first = RarWindowSize - s_FlushPos;
        if (first > pending)
            first = pending;
        memcpy(m.output + m.outputSize, s_Window + s_FlushPos, first);
        memcpy(m.output + m.outputSize + first, s_Window, pending - first);
        m.outputSize += pending;
    }
    s_FlushPos = s_WritePos;
}

// A match reads a byte not written since the reset (from before the first byte, or distance 0
// at the write position): the bytes from the write position to the window's end have never
// been written and read as zero.
void RarClearUnwritten(unsigned writePos)
{
    memset(s_Window + writePos, 0, RarWindowSize - writePos);
    s_WindowFull = true;
}

// Copies length bytes from distance back to the write position (overlapping copies repeat the
// pattern); answers the new write position, which is RarWindowSize when the copy ends exactly
// at the window's end.
inline unsigned CopyString(unsigned char* window, unsigned writePos, unsigned length,
                           unsigned distance)
{
    s_OldDist[s_OldDistPtr++ & 3] = distance;
    s_LastDist = distance;
    s_LastLength = length;
    if (!s_WindowFull && (distance > writePos || distance == 0))
        RarClearUnwritten(writePos);
    unsigned source = (writePos - distance) & RarWindowMask;
    if (writePos + length <= RarWindowSize && source + length <= RarWindowSize)
    {
        unsigned char* to = window + writePos;
        const unsigned char* from = window + source;
        unsigned i = 0;
        // Eight bytes at a time read only bytes already in place.
        if (distance >= 8)
        {
            for (; i + 8 <= length; i += 8)
            {
                unsigned long long eight;
                memcpy(&eight, from + i, 8);
                memcpy(to + i, &eight, 8);
            }
            unsigned rest = length - i;
            if (LittleEndian && rest != 0 && writePos + i + 8 <= RarWindowSize &&
                source + i + 8 <= RarWindowSize)
            {
                // The last bytes in one step too, the window bytes behind them kept.
                unsigned long long eight, behind;
                memcpy(&eight, from + i, 8);
                memcpy(&behind, to + i, 8);
                unsigned long long keep = ~0ull << (8 * rest);
                eight = (eight & ~keep) | (behind & keep);
                memcpy(to + i, &eight, 8);
                return writePos + length;
            }
        }
        for (; i < length; i++)
            to[i] = from[i];
        return writePos + length;
    }
    if (writePos + length >= RarWindowSize)
        s_WindowFull = true;
    for (; length > 0; length--)
    {
        window[writePos] = window[source];
        writePos = (writePos + 1) & RarWindowMask;
        source = (source + 1) & RarWindowMask;
    }
    return writePos;
}

// At the end of a member: new tables for the next member of a solid stream.
void RarReadTrailingTables()
{
    if (s_ReadTop < s_In.Byte() + 5)
        return;
    if (s_Audio)
    {
        if (RarDecodeSymbol(s_AudioTable[s_CurChannel], s_In) == 256)
            RarReadTables();
    }
    else if (RarDecodeSymbol(s_LiteralTable, s_In) == 269)
        RarReadTables();
}
// The state the decoding loops change for every symbol, held in locals; the steps out of line
// (refill, flush, new tables) work on the process-wide state, so it is handed back around them.
struct RarLoop
{
    RarBitInput in;
    unsigned writePos;
    unsigned flushPos;
    unsigned readTop;
    // The bit position from which Ready has more to do than one comparison.
    unsigned guard;
    int remaining;

    void Load()
    {
        in = s_In;
        writePos = s_WritePos;
        flushPos = s_FlushPos;
        readTop = s_ReadTop;
        // A refill is due past byte InputSize - 30, the input is used up once more bits were
        // taken than it holds.
        unsigned refill = (InputSize - 29) * 8;
        guard = readTop * 8 + 1 < refill ? readTop * 8 + 1 : refill;
        remaining = s_Remaining;
    }
    void Save()
    {
        s_In = in;
        s_WritePos = writePos;
        s_Remaining = remaining;
    }
    // Before each symbol: wraps the write position, refills the input, flushes when the write
    // position comes near unflushed bytes. False when the input is used up (the member is
    // broken).
    bool Ready()
    {
        if (writePos == RarWindowSize)
        {
            writePos = 0;
            s_WindowFull = true;
        }
        if (in.pos >= guard)
        {
            if (in.Byte() > InputSize - 30)
            {
                Save();
                RarFillInput(false);
                Load();
            }
            if (in.pos > readTop * 8)
            {
                Save();
                g_RarUnpackMember.broken = true;
                return false;
            }
        }
        if (((flushPos - writePos) & RarWindowMask) < 270 && flushPos != writePos)
        {
            Save();
            Flush();
            Load();
        }
        return true;
    }
};

// Audio mode until the member ends or new tables are read.
void RarUnpackAudio(unsigned char* window)
{
    RarLoop loop;
    loop.Load();
    unsigned curChannel = s_CurChannel;
    unsigned channels = s_Channels;
    int channelDelta = s_ChannelDelta;
    bool tables = false;
    while (loop.remaining >= 0 && loop.Ready())
    {
        unsigned symbol = RarDecodeSymbol(s_AudioTable[curChannel], loop.in);
        if (symbol == 256)
        {
            tables = true;
            break;
        }
        window[loop.writePos++] =
            RarDecodeAudio(s_AudioVars[curChannel], int(symbol), channelDelta);
        if (++curChannel == channels)
            curChannel = 0;
        loop.remaining--;
    }
    loop.Save();
    s_CurChannel = curChannel;
    s_ChannelDelta = channelDelta;
    if (tables)
        RarReadTables();
}

// LZ mode until the member ends or new tables are read.
void RarUnpackLz(unsigned char* window)
{
    RarLoop loop;
    loop.Load();
    RarBitInput& in = loop.in;
    while (loop.remaining >= 0 && loop.Ready())
    {
        unsigned symbol = RarDecodeSymbol(s_LiteralTable, in);
        if (symbol < 256)
        {
            window[loop.writePos++] = (unsigned char)symbol;
            loop.remaining--;
        }
        else if (symbol > 269)
        {
            unsigned code = symbol - 270;
            unsigned length = s_LengthBase[code] + 3 + ReadExtra(in, LengthBits[code]);
            unsigned distCode = RarDecodeSymbol(s_DistanceTable, in);
            unsigned distance =
                s_DistanceBase[distCode] + 1 + ReadExtra(in, s_DistanceBits[distCode]);
            if (distance >= 0x2000)
            {
                length++;
                if (distance >= 0x40000)
                    length++;
            }
            loop.remaining -= int(length);
            loop.writePos = CopyString(window, loop.writePos, length, distance);
        }
        else if (symbol == 269)
        {
            loop.Save();
            RarReadTables();
            return;
        }
        else if (symbol == 256)
        {
            loop.remaining -= int(s_LastLength);
            loop.writePos = CopyString(window, loop.writePos, s_LastLength, s_LastDist);
        }
        else if (symbol < 261)
        {
            unsigned distance = s_OldDist[(s_OldDistPtr - (symbol - 256)) & 3];
            unsigned code = RarDecodeSymbol(s_RepeatTable, in);
            unsigned length = s_LengthBase[code] + 2 + ReadExtra(in, LengthBits[code]);
            if (distance >= 0x101)
            {
                length++;
                if (distance >= 0x2000)
                {
                    length++;
                    if (distance >= 0x40000)
                        length++;
                }
            }
            loop.remaining -= int(length);
            loop.writePos = CopyString(window, loop.writePos, length, distance);
        }
        else
        {
            unsigned code = symbol - 261;
            unsigned distance = ShortBase[code] + 1 + ReadExtra(in, ShortBits[code]);
            loop.remaining -= 2;
            loop.writePos = CopyString(window, loop.writePos, 2, distance);
        }
    }
    loop.Save();
}
}

void RarUnpack20(unsigned char* window)
{
    static bool fixedTables = false;
    if (!fixedTables)
    {
        BuildFixedTables();
        fixedTables = true;
    }
    RarUnpackMember& m = g_RarUnpackMember;
    m.outputSize = 0;
    m.broken = false;
    s_Window = window;
    memset(s_Input, 0, sizeof(s_Input));

    RarInitUnpack(m.solidContinue);
    RarFillInput(true);
    if (!m.solidContinue)
        RarReadTables();

    s_Remaining = int(m.unpackedSize) - 1;
    if (m.unpackedSize > 0x7FFFFFFF)
        s_Remaining = 0x7FFFFFFF;

    // Each mode has its loop; new tables may change the mode.
    while (s_Remaining >= 0 && !m.broken)
    {
        if (s_Audio)
            RarUnpackAudio(window);
        else
            RarUnpackLz(window);
    }
    if (s_WritePos == RarWindowSize)
    {
        s_WritePos = 0;
        s_WindowFull = true;
    }
    if (!m.broken)
        RarReadTrailingTables();
    Flush();
}
}
}
