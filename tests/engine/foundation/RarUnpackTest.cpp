// Hand-made packed streams for the decoder paths the real archives leave out or reach only by
// chance: matches and repeats, table deltas, audio deltas and a declared size cut short.
#include "RarReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace Quendral::Kernal;

namespace
{
typedef std::vector<unsigned char> Bytes;

class BitWriter
{
public:
    void Put(unsigned value, unsigned bits)
    {
        for (unsigned i = bits; i > 0; i--)
        {
            if (m_Bit == 0)
                m_Bytes.push_back(0);
            if ((value >> (i - 1)) & 1)
                m_Bytes.back() |= (unsigned char)(0x80 >> m_Bit);
            m_Bit = (m_Bit + 1) & 7;
        }
    }
    Bytes Finish()
    {
        // Room for the decoder's look-ahead.
        for (int i = 0; i < 4; i++)
            m_Bytes.push_back(0);
        return m_Bytes;
    }

private:
    Bytes m_Bytes;
    unsigned m_Bit = 0;
};

// Canonical codes as the decoder assigns them: by length, then by symbol.
struct Code
{
    unsigned value;
    unsigned length;
};

std::vector<Code> Codes(const std::vector<unsigned>& lengths)
{
    unsigned count[16] = {0};
    for (unsigned l : lengths)
        count[l]++;
    unsigned next[16] = {0};
    unsigned n = 0;
    for (unsigned l = 1; l < 16; l++)
    {
        next[l] = n;
        n = 2 * (n + count[l]);
    }
    std::vector<Code> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); s++)
        if (lengths[s])
            codes[s] = Code{next[lengths[s]]++, lengths[s]};
    return codes;
}

// A packed stream: table blocks and symbols with their extra bits.
class Stream
{
public:
    // LZ tables: every listed symbol of each table gets the given code length. With keep set
    // the lengths are sent as deltas against the previous block; without send the codes are
    // only taken into use (a solid member continues the tables of the one before).
    void LzTables(const std::vector<unsigned>& literals, const std::vector<unsigned>& distances,
                  const std::vector<unsigned>& repeats, unsigned length, bool keep,
                  bool send = true)
    {
        std::vector<unsigned> all(374, 0);
        for (unsigned s : literals)
            all[s] = length;
        for (unsigned s : distances)
            all[298 + s] = length;
        for (unsigned s : repeats)
            all[346 + s] = length;
        if (send)
        {
            m_Bits.Put(keep ? 1 : 0, 2);
            Lengths(all, keep);
        }
        m_Literal = Codes(std::vector<unsigned>(all.begin(), all.begin() + 298));
        m_Distance = Codes(std::vector<unsigned>(all.begin() + 298, all.begin() + 346));
        m_Repeat = Codes(std::vector<unsigned>(all.begin() + 346, all.end()));
    }
    // Audio tables: every delta listed gets a code of the given length, per channel.
    void AudioTables(unsigned channels, const std::vector<unsigned>& deltas, unsigned length)
    {
        std::vector<unsigned> all(257 * channels, 0);
        for (unsigned c = 0; c < channels; c++)
            for (unsigned d : deltas)
                all[257 * c + d] = length;
        m_Bits.Put(2, 2);
        m_Bits.Put(channels - 1, 2);
        Lengths(all, false);
        m_Audio = Codes(std::vector<unsigned>(all.begin(), all.begin() + 257));
    }
    void Literal(unsigned symbol) { Put(m_Literal[symbol]); }
    void Distance(unsigned symbol) { Put(m_Distance[symbol]); }
    void Repeat(unsigned symbol) { Put(m_Repeat[symbol]); }
    void Audio(unsigned delta) { Put(m_Audio[delta]); }
    void Extra(unsigned value, unsigned bits) { m_Bits.Put(value, bits); }
    Bytes Finish() { return m_Bits.Finish(); }

private:
    // 19 bit-length codes of 5 bits each, then one plain length code per symbol; deltas are
    // taken against the lengths already sent.
    void Lengths(const std::vector<unsigned>& lengths, bool keep)
    {
        for (int i = 0; i < 19; i++)
            m_Bits.Put(5, 4);
        std::vector<Code> codes = Codes(std::vector<unsigned>(19, 5));
        for (size_t i = 0; i < lengths.size(); i++)
        {
            unsigned value = keep ? (lengths[i] - m_Old[i]) & 15 : lengths[i];
            m_Bits.Put(codes[value].value, 5);
            m_Old[i] = lengths[i];
        }
    }
    void Put(const Code& c)
    {
        ASSERT_NE(c.length, 0u);
        m_Bits.Put(c.value, c.length);
    }

    BitWriter m_Bits;
    std::vector<unsigned> m_Old = std::vector<unsigned>(1028, 0);
    std::vector<Code> m_Literal, m_Distance, m_Repeat, m_Audio;
};

struct PackedMember
{
    Bytes packed;
    std::string contents;
    unsigned flags;  // 0x10: continues the solid stream
    unsigned char method = 0x33;
};

// Packed members (method 0x33) named m0.bin, m1.bin, .. whose headers declare their contents.
std::string WriteArchive(const std::vector<PackedMember>& members, unsigned mainFlags)
{
    Bytes a = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00, 0, 0, 0x73};
    auto put = [&a](unsigned v, int bytes) {
        for (int i = 0; i < bytes; i++)
            a.push_back((unsigned char)(v >> (8 * i)));
    };
    put(mainFlags, 2);
    put(13, 2);
    put(0, 2);
    put(0, 4);
    for (size_t m = 0; m < members.size(); m++)
    {
        const PackedMember& member = members[m];
        std::string name = "m" + std::to_string(m) + ".bin";
        put(0, 2);
        a.push_back(0x74);
        put(0x8000 | member.flags, 2);
        put(unsigned(32 + name.size()), 2);
        put(unsigned(member.packed.size()), 4);
        put(unsigned(member.contents.size()), 4);
        a.push_back(0);
        put(unsigned(crc32(0, (const Bytef*)member.contents.data(), unsigned(member.contents.size()))), 4);
        put(0, 4);
        a.push_back(20);
        a.push_back(member.method);
        put(unsigned(name.size()), 2);
        put(0x20, 4);
        a.insert(a.end(), name.begin(), name.end());
        a.insert(a.end(), member.packed.begin(), member.packed.end());
    }
    std::string path = TestSupport::TempDir() + "/m.rar";
    EXPECT_TRUE(TestSupport::WriteFile(path, a.data(), a.size()));
    return path;
}

std::string Extract(const std::string& path, const char* name)
{
    void* data = nullptr;
    unsigned size = 0;
    RarSetStartOffset(0);
    if (!RarExtractToMemory(&data, &size, name, path.c_str(), nullptr))
        return "<failed>";
    std::string bytes(static_cast<char*>(data), size);
    delete[] static_cast<unsigned char*>(data);
    return bytes;
}

// The member's bytes, or "<failed>".
std::string Unpack(const Bytes& packed, const std::string& expected)
{
    return Extract(WriteArchive({{packed, expected, 0}}, 0), "m0.bin");
}
}

TEST(RarUnpack, MatchesRepeatsAndHistory)
{
    Stream s;
    // Literals A and B, the repeat symbols, a short distance, new tables and length code 7.
    s.LzTables({'A', 'B', 256, 257, 261, 269, 277}, {0, 1}, {0}, 3, false);
    s.Literal('A');
    s.Literal(277);  // length 7 + 3 = 10
    s.Distance(0);   // distance 1
    s.Literal(256);  // the same match again
    s.Literal('B');
    s.Literal(257);  // last distance (1), repeat length 0 + 2
    s.Repeat(0);
    s.Literal(261);  // short distance 0 + 1 + extra 2 bits
    s.Extra(3, 2);   // distance 4: "ABBB" before gives "AB"
    // New tables sent as deltas of zero: the same codes stay valid.
    s.Literal(269);
    s.LzTables({'A', 'B', 256, 257, 261, 269, 277}, {0, 1}, {0}, 3, true);
    s.Literal('A');
    s.Literal(277);
    s.Distance(1);   // distance 2: "BA" repeated
    std::string expected = std::string(21, 'A') + "BBB" + "AB" + "A" + "BABABABABA";
    EXPECT_EQ(Unpack(s.Finish(), expected), expected);
}

TEST(RarUnpack, AudioDeltasAcrossChannels)
{
    Stream s;
    s.AudioTables(2, {0x10, 0x01, 0xFF}, 2);
    // With every weight still 0 a byte is the channel's last byte minus the delta.
    const unsigned deltas[] = {0x10, 0x01, 0x10, 0xFF, 0x01, 0x01};
    for (unsigned d : deltas)
        s.Audio(d);
    std::string expected = "\xF0\xFF\xE0\x00\xDF\xFF";
    EXPECT_EQ(Unpack(s.Finish(), expected), expected);
}

TEST(RarUnpack, DeclaredSizeEndsTheMember)
{
    // A literal then a match of 10 that carries past a declared size of 5: the member holds the
    // bytes up to its size.
    for (size_t declared : {size_t(1), size_t(5), size_t(11)})
    {
        Stream s;
        s.LzTables({'x', 277}, {0}, {}, 1, false);
        s.Literal('x');
        s.Literal(277);
        s.Distance(0);
        std::string expected(declared, 'x');
        EXPECT_EQ(Unpack(s.Finish(), expected), expected) << declared;
    }
}

TEST(RarUnpack, OutputLongerThanTheWindow)
{
    // 256 literals, then matches of 258 bytes at distance 256 (code 15, 63 in 6 extra bits,
    // length code 27 with 31 in 5 extra bits) until the window has wrapped.
    std::vector<unsigned> literals;
    for (unsigned i = 0; i < 256; i++)
        literals.push_back(i);
    literals.push_back(297);
    Stream s;
    s.LzTables(literals, {15}, {}, 9, false);
    for (unsigned i = 0; i < 256; i++)
        s.Literal(i);
    const unsigned matches = 6100;
    for (unsigned i = 0; i < matches; i++)
    {
        s.Literal(297);
        s.Extra(31, 5);
        s.Distance(15);
        s.Extra(63, 6);
    }
    std::string expected(256 + matches * 258, 0);
    for (size_t i = 0; i < expected.size(); i++)
        expected[i] = char(i & 255);
    std::string got = Unpack(s.Finish(), expected);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST(RarUnpack, SolidMemberTakesTheTablesSentAfterTheOneBefore)
{
    const std::vector<unsigned> later = {'c', 'd', 'a'};
    Stream first;
    first.LzTables({'a', 'b', 269}, {}, {}, 2, false);
    first.Literal('a');
    first.Literal('b');
    // Behind the member's end: the tables of the next member.
    first.Literal(269);
    first.LzTables(later, {}, {}, 2, false);
    Stream second;
    second.LzTables(later, {}, {}, 2, false, false);
    second.Literal('c');
    second.Literal('d');
    second.Literal('a');
    // A stored member between them stays out of the window.
    PackedMember stored{Bytes{'z', 'z'}, "zz", 0, 0x30};
    std::string path = WriteArchive(
        {{first.Finish(), "ab", 0}, stored, {second.Finish(), "cda", 0x10}}, 0x08);
    EXPECT_EQ(Extract(path, "m2.bin"), "cda");
    EXPECT_EQ(Extract(path, "m1.bin"), "zz");
    EXPECT_EQ(Extract(path, "m0.bin"), "ab");
}

TEST(RarUnpack, CodesLongerThanTheLookUp)
{
    // Every code as long as the length given: 11 bits and more are decoded past the look-up.
    for (unsigned length : {10u, 11u, 12u, 15u})
    {
        Stream s;
        s.LzTables({'a', 'b', 'c', 277}, {0, 3}, {}, length, false);
        for (char c : std::string("abcab"))
            s.Literal((unsigned char)c);
        s.Literal(277);  // length 10 at distance 4
        s.Distance(3);
        s.Literal('c');
        std::string expected = "abcab" + std::string("bcabbcabbc") + "c";
        EXPECT_EQ(Unpack(s.Finish(), expected), expected) << length;
    }
}

TEST(RarUnpack, BytesNeverWrittenReadAsZero)
{
    // A member that fills the whole window with 'w' ...
    Stream fill;
    fill.LzTables({'w', 297}, {0}, {}, 1, false);
    fill.Literal('w');
    for (int i = 0; i < 4100; i++)
    {
        fill.Literal(297);  // length 224 + 3 + 31 at distance 1
        fill.Extra(31, 5);
        fill.Distance(0);
    }
    std::string filled(1 + 4100 * 258, 'w');
    // ... then, in the same solid archive, members that start afresh: a match that reaches 4
    // bytes before the first byte, and one at the empty history's distance 0 (symbol 257
    // repeats history entry 3).
    Stream before;
    before.LzTables({'x', 257, 262}, {}, {0}, 2, false);
    before.Literal('x');
    before.Literal(262);  // short distance 4 + 1 + 0, length 2
    before.Extra(0, 2);
    before.Literal('x');
    Stream empty;
    empty.LzTables({'x', 257}, {}, {0}, 2, false);
    empty.Literal(257);
    empty.Repeat(0);
    empty.Literal('x');
    Bytes fillPacked = fill.Finish();
    std::string path = WriteArchive({{fillPacked, filled, 0},
                                     {before.Finish(), std::string("x\0\0x", 4), 0},
                                     {fillPacked, filled, 0},
                                     {empty.Finish(), std::string("\0\0x", 3), 0}},
                                    0x08);
    EXPECT_EQ(Extract(path, "m1.bin"), std::string("x\0\0x", 4));
    EXPECT_EQ(Extract(path, "m3.bin"), std::string("\0\0x", 3));
    EXPECT_TRUE(Extract(path, "m2.bin") == filled);
}
