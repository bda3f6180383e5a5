#include "RarUnpack.h"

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
// Zero bytes behind the buffer: the bit peek reads up to three bytes ahead.
const unsigned InputPad = 64;

const unsigned LiteralCount = 298;
const unsigned DistanceCount = 48;
const unsigned RepeatCount = 28;
const unsigned BitLengthCount = 19;
const unsigned AudioCount = 257;
const unsigned LzTableSize = LiteralCount + DistanceCount + RepeatCount;
const unsigned MaxTableSize = 4 * AudioCount;

// A canonical Huffman table: left-aligned 16-bit limits and start positions per code length,
// and the symbols sorted by code length.
struct RarDecodeTable
{
    unsigned count;
    unsigned limit[16];
    unsigned start[16];
    unsigned short symbol[LiteralCount];
};

// Adaptive delta predictor of one audio channel.
struct RarAudioVariables
{
    int k1, k2, k3, k4, k5;
    int d1, d2, d3, d4;
    int lastDelta;
    int dif[11];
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
unsigned s_InAddr;
unsigned s_InBit;
unsigned s_ReadTop;

unsigned char* s_Window;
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
inline unsigned GetBits()
{
    unsigned v = (unsigned(s_Input[s_InAddr]) << 16) | (unsigned(s_Input[s_InAddr + 1]) << 8) |
                 s_Input[s_InAddr + 2];
    return (v >> (8 - s_InBit)) & 0xFFFF;
}

inline void AddBits(unsigned bits)
{
    bits += s_InBit;
    s_InAddr += bits >> 3;
    s_InBit = bits & 7;
}

// n extra bits (0 to 16) as a number.
inline unsigned ReadExtra(unsigned n)
{
    if (n == 0)
        return 0;
    unsigned v = GetBits() >> (16 - n);
    AddBits(n);
    return v;
}

// True once more bits were taken than the input holds.
inline bool InputOverrun()
{
    return s_InAddr > s_ReadTop || (s_InAddr == s_ReadTop && s_InBit != 0);
}

void RarFillInput(bool first)
{
    if (first)
    {
        int n = RarReadPacked(s_Input, InputSize);
        s_InAddr = 0;
        s_InBit = 0;
        s_ReadTop = n > 0 ? unsigned(n) : 0;
        return;
    }
    // Keep the 32-byte block the position lies in at the front.
    unsigned base = s_InAddr & ~(InputKeep - 1);
    if (base > InputSize - InputKeep)
        base = InputSize - InputKeep;
    unsigned kept = s_ReadTop > base ? s_ReadTop - base : 0;
    if (kept > InputKeep)
        kept = InputKeep;
    memmove(s_Input, s_Input + base, InputKeep);
    s_InAddr -= base;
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
}

unsigned RarDecodeSymbol(const RarDecodeTable& table)
{
    unsigned bits = GetBits() & 0xFFFE;
    unsigned length = 1;
    while (length < 15 && bits >= table.limit[length])
        length++;
    AddBits(length);
    unsigned index = table.start[length] + ((bits - table.limit[length - 1]) >> (16 - length));
    if (index >= table.count)
        index = 0;
    return table.symbol[index];
}

void RarReadTables()
{
    if (s_InAddr > InputSize - 25)
        RarFillInput(false);
    unsigned bits = GetBits();
    s_Audio = (bits & 0x8000) != 0;
    if (!(bits & 0x4000))
        memset(s_OldLengths, 0, sizeof(s_OldLengths));
    AddBits(2);

    unsigned tableSize;
    if (s_Audio)
    {
        s_Channels = ((bits >> 12) & 3) + 1;
        if (s_CurChannel >= s_Channels)
            s_CurChannel = 0;
        AddBits(2);
        tableSize = AudioCount * s_Channels;
    }
    else
        tableSize = LzTableSize;

    unsigned char bitLengths[BitLengthCount];
    for (unsigned i = 0; i < BitLengthCount; i++)
    {
        bitLengths[i] = (unsigned char)(GetBits() >> 12);
        AddBits(4);
    }
    RarMakeDecodeTable(bitLengths, s_BitLengthTable, BitLengthCount);

    unsigned char lengths[MaxTableSize];
    unsigned i = 0;
    while (i < tableSize)
    {
        if (s_InAddr > InputSize - 5)
            RarFillInput(false);
        unsigned symbol = RarDecodeSymbol(s_BitLengthTable);
        if (symbol < 16)
        {
            lengths[i] = (unsigned char)((symbol + s_OldLengths[i]) & 15);
            i++;
        }
        else if (symbol == 16)
        {
            unsigned n = (GetBits() >> 14) + 3;
            AddBits(2);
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
                n = (GetBits() >> 13) + 3;
                AddBits(3);
            }
            else
            {
                n = (GetBits() >> 9) + 11;
                AddBits(7);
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
    s_InAddr = 0;
    s_InBit = 0;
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
    memset(s_Window, 0, RarWindowSize);
    // No tables until the member's first table block.
    memset(&s_LiteralTable, 0, sizeof(s_LiteralTable));
    memset(&s_DistanceTable, 0, sizeof(s_DistanceTable));
    memset(&s_RepeatTable, 0, sizeof(s_RepeatTable));
    memset(s_AudioTable, 0, sizeof(s_AudioTable));
}

unsigned char RarDecodeAudio(int delta)
{
    RarAudioVariables& v = s_AudioVars[s_CurChannel];
    v.byteCount++;
    v.d4 = v.d3;
    v.d3 = v.d2;
    v.d2 = v.lastDelta - v.d1;
    v.d1 = v.lastDelta;

    int predicted = 8 * v.lastChar + v.k1 * v.d1 + v.k2 * v.d2 + v.k3 * v.d3 + v.k4 * v.d4 +
                    v.k5 * s_ChannelDelta;
    predicted = (predicted >> 3) & 0xFF;
    unsigned char out = (unsigned char)(predicted - delta);

    int d = int((signed char)delta) * 8;
    v.dif[0] += d < 0 ? -d : d;
    const int terms[5] = {v.d1, v.d2, v.d3, v.d4, s_ChannelDelta};
    for (int t = 0; t < 5; t++)
    {
        int minus = d - terms[t];
        int plus = d + terms[t];
        v.dif[1 + 2 * t] += minus < 0 ? -minus : minus;
        v.dif[2 + 2 * t] += plus < 0 ? -plus : plus;
    }

    s_ChannelDelta = v.lastDelta = (signed char)(out - v.lastChar);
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

void CopyString(unsigned length, unsigned distance)
{
    s_OldDist[s_OldDistPtr++ & 3] = distance;
    s_LastDist = distance;
    s_LastLength = length;
    s_Remaining -= int(length);
    unsigned source = s_WritePos - distance;
    unsigned char* window = s_Window;
    for (; length > 0; length--)
    {
        window[s_WritePos] = window[source & RarWindowMask];
        s_WritePos = (s_WritePos + 1) & RarWindowMask;
        source++;
    }
}

// At the end of a member: new tables for the next member of a solid stream.
void RarReadTrailingTables()
{
    if (s_ReadTop < s_InAddr + 5)
        return;
    if (s_Audio)
    {
        if (RarDecodeSymbol(s_AudioTable[s_CurChannel]) == 256)
            RarReadTables();
    }
    else if (RarDecodeSymbol(s_LiteralTable) == 269)
        RarReadTables();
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
    while (s_Remaining >= 0)
    {
        s_WritePos &= RarWindowMask;
        if (s_InAddr > InputSize - 30)
            RarFillInput(false);
        if (InputOverrun())
        {
            m.broken = true;
            break;
        }
        if (((s_FlushPos - s_WritePos) & RarWindowMask) < 270 && s_FlushPos != s_WritePos)
            Flush();

        if (s_Audio)
        {
            unsigned symbol = RarDecodeSymbol(s_AudioTable[s_CurChannel]);
            if (symbol == 256)
            {
                RarReadTables();
                continue;
            }
            window[s_WritePos] = RarDecodeAudio(int(symbol));
            s_WritePos = (s_WritePos + 1) & RarWindowMask;
            if (++s_CurChannel == s_Channels)
                s_CurChannel = 0;
            s_Remaining--;
            continue;
        }

        unsigned symbol = RarDecodeSymbol(s_LiteralTable);
        if (symbol < 256)
        {
            window[s_WritePos] = (unsigned char)symbol;
            s_WritePos = (s_WritePos + 1) & RarWindowMask;
            s_Remaining--;
        }
        else if (symbol > 269)
        {
            unsigned code = symbol - 270;
            unsigned length = s_LengthBase[code] + 3 + ReadExtra(LengthBits[code]);
            unsigned distCode = RarDecodeSymbol(s_DistanceTable);
            unsigned distance =
                s_DistanceBase[distCode] + 1 + ReadExtra(s_DistanceBits[distCode]);
            if (distance >= 0x2000)
            {
                length++;
                if (distance >= 0x40000)
                    length++;
            }
            CopyString(length, distance);
        }
        else if (symbol == 269)
            RarReadTables();
        else if (symbol == 256)
            CopyString(s_LastLength, s_LastDist);
        else if (symbol < 261)
        {
            unsigned distance = s_OldDist[(s_OldDistPtr - (symbol - 256)) & 3];
            unsigned code = RarDecodeSymbol(s_RepeatTable);
            unsigned length = s_LengthBase[code] + 2 + ReadExtra(LengthBits[code]);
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
            CopyString(length, distance);
        }
        else
        {
            unsigned code = symbol - 261;
            unsigned distance = ShortBase[code] + 1 + ReadExtra(ShortBits[code]);
            CopyString(2, distance);
        }
    }
    if (!m.broken)
        RarReadTrailingTables();
    Flush();
}
}
}
