// A PSID v2 tune: a small 6502 player with three voices (pulse bass, swept pulse lead,
// triangle arpeggio) and the note data of "Frosted Registers".
#include "Tunes.h"

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace AssetArt {

namespace {

// Builds a PSID v2 file in memory. A tiny assembler emits a 6502 player, its frequency, note and
// chord tables and five state bytes into one image loaded at kLoad, and a header is put in front
// of it. The image opens with two jumps, so init sits at kLoad and play at kLoad+3, as the header
// states. Init clears and sets up the SID. Play, called once per 50 Hz frame, steps bass and lead
// every kTempo frames, sweeps the lead's pulse width and cycles voice 3 through the current bar's
// chord. Labels may be used before they are placed; Resolve patches them, and any failure gives an
// empty result.
const int kTempo = 6;      // frames per step at 50 Hz
// Both note tables hold this many bytes and play wraps its step counter at this value; it is
// passed to CPX as an immediate, so it must fit in a byte.
const int kSteps = 128;    // 8 bars of 16 steps
// Here() and the branch offsets count from this address, and it is also written as the first two
// data bytes of the file.
const uint16_t kLoad = 0x1000;

// Just enough of a 6502 assembler: opcodes by hand, labels resolved at the end
class Asm {
public:
    void Byte(uint8_t b) { m_Code.push_back(b); }
    void Word(uint16_t w) { Byte(w & 0xFF); Byte(w >> 8); }
    // Address the next emitted byte will have in 6502 memory; for example, after 6 bytes it is
    // 0x1006.
    uint16_t Here() const { return static_cast<uint16_t>(kLoad + m_Code.size()); }
    // Redefining a name overwrites its address, so the last definition wins; VoiceStep therefore
    // prefixes its labels with a per-voice tag.
    void Label(const std::string& name) { m_Labels[name] = Here(); }
    void Op(uint8_t op) { Byte(op); }
    void Imm(uint8_t op, uint8_t v) { Byte(op); Byte(v); }
    void Abs(uint8_t op, uint16_t addr) { Byte(op); Word(addr); }
    // Emits a zero placeholder word and records its offset, so a label placed later can be patched
    // in by Resolve.
    void Abs(uint8_t op, const std::string& label)
    {
        Byte(op);
        m_Fixups.push_back({m_Code.size(), label, false});
        Word(0);
    }
    // Relative branch: one placeholder byte that Resolve turns into a signed offset.
    void Branch(uint8_t op, const std::string& label)
    {
        Byte(op);
        m_Fixups.push_back({m_Code.size(), label, true});
        Byte(0);
    }
    // Patches every recorded fixup. Returns false on an undefined label or on a branch beyond a
    // signed byte's reach, with earlier fixups already patched.
    bool Resolve()
    {
        for (const Fixup& f : m_Fixups) {
            auto it = m_Labels.find(f.label);
            if (it == m_Labels.end())
                return false;
            if (f.relative) {
                // The 6502 counts a branch from the byte after the operand. With the operand at
                // offset 10, from is 0x100B, so a target of 0x1000 gives delta -11, stored as
                // 0xF5.
                int from = kLoad + static_cast<int>(f.at) + 1;
                int delta = it->second - from;
                if (delta < -128 || delta > 127)
                    return false;
                m_Code[f.at] = static_cast<uint8_t>(delta & 0xFF);
            } else {
                // Absolute addresses are stored low byte first, as the 6502 reads them.
                m_Code[f.at] = it->second & 0xFF;
                m_Code[f.at + 1] = it->second >> 8;
            }
        }
        return true;
    }
    const std::vector<uint8_t>& Code() const { return m_Code; }

private:
    struct Fixup {
        size_t at;
        std::string label;
        bool relative;
    };
    std::vector<uint8_t> m_Code;
    std::map<std::string, uint16_t> m_Labels;
    std::vector<Fixup> m_Fixups;
};

// Standard 6502 encodings for the addressing modes named by each suffix; only these opcodes are
// emitted.
enum : uint8_t {
    LDA_IMM = 0xA9, LDA_ABS = 0xAD, LDA_ABSX = 0xBD, LDA_ABSY = 0xB9, STA_ABS = 0x8D, STA_ABSX = 0x9D,
    LDX_IMM = 0xA2, LDX_ABS = 0xAE, STX_ABS = 0x8E, INX = 0xE8, DEX = 0xCA, TAY = 0xA8,
    DEC_ABS = 0xCE, INC_ABS = 0xEE, CPX_IMM = 0xE0, CMP_IMM = 0xC9, AND_IMM = 0x29, ORA_IMM = 0x09,
    ORA_ABS = 0x0D, ADC_IMM = 0x69, CLC = 0x18, LSR_A = 0x4A, BNE = 0xD0, BEQ = 0xF0, BPL = 0x10,
    JMP_ABS = 0x4C, RTS = 0x60,
};

const uint16_t SID = 0xD400;

// Note index: MIDI number minus 23, so 0 stays free for "hold"; 0xFF means "release"
int NoteIndex(const std::string& name)
{
    static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    // The name is a letter, an optional sharp and one octave digit. "A4" gives (4+1)*12+9-23 = 46
    // and "G#5" gives 57. An unknown letter makes base.at throw.
    int n = base.at(name[0]);
    size_t i = 1;
    if (name[i] == '#') {
        ++n;
        ++i;
    }
    int octave = name[i] - '0';
    return (octave + 1) * 12 + n - 23;
}

std::vector<uint8_t> Track(const std::string& text)
{
    // Each token of the space-separated text becomes one step byte: "." holds the current note
    // (0), "-" releases it (0xFF), and anything else is a note name.
    std::vector<uint8_t> steps;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        if (tok == ".")
            steps.push_back(0);
        else if (tok == "-")
            steps.push_back(0xFF);
        else
            steps.push_back(static_cast<uint8_t>(NoteIndex(tok)));
    }
    // Pads with holds, or truncates, so the table is exactly kSteps long, matching play's
    // wrap-around.
    steps.resize(kSteps, 0);
    return steps;
}

// Bass on eighths: root, root, octave, root, fifth, root, octave, fifth
std::vector<uint8_t> BassLine(const std::vector<std::string>& roots)
{
    // Each root fills one bar with eight offset notes, each followed by a hold, so eight roots
    // give 8*8*2 = 128 steps. Unlike Track this does not resize, so the number of roots sets the
    // length. A2 gives 22, its octave 34 and its fifth 29.
    std::vector<uint8_t> steps;
    const int offsets[8] = {0, 0, 12, 0, 7, 0, 12, 7};
    for (const std::string& r : roots)
        for (int k = 0; k < 8; ++k) {
            steps.push_back(static_cast<uint8_t>(NoteIndex(r) + offsets[k]));
            steps.push_back(0);
        }
    return steps;
}

// Emits code that reads the byte of table at index X and drives the voice whose registers start at
// regs. X must hold the step and is left unchanged, so the caller can reuse it for the second
// voice.
void VoiceStep(Asm& a, const std::string& table, uint16_t regs, const std::string& tag)
{
    a.Abs(LDA_ABSX, table);
    // A hold byte leaves the voice untouched.
    a.Branch(BEQ, tag + "done");
    a.Imm(CMP_IMM, 0xFF);
    a.Branch(BNE, tag + "note");
    // Release writes the control register with the gate bit clear, so the note decays.
    a.Imm(LDA_IMM, 0x40);
    a.Abs(STA_ABS, regs + 4);
    a.Abs(JMP_ABS, tag + "done");
    a.Label(tag + "note");
    // The note index goes to Y so that both halves of the frequency table can be looked up with
    // it.
    a.Op(TAY);
    a.Abs(LDA_ABSY, "freqlo");
    a.Abs(STA_ABS, regs);
    a.Abs(LDA_ABSY, "freqhi");
    a.Abs(STA_ABS, regs + 1);
    // Clearing and then setting the gate restarts the envelope, so a repeated note is struck
    // again.
    a.Imm(LDA_IMM, 0x40);
    a.Abs(STA_ABS, regs + 4);
    a.Imm(LDA_IMM, 0x41);
    a.Abs(STA_ABS, regs + 4);
    a.Label(tag + "done");
}

void PutBe16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    // The PSID header stores its words big-endian, unlike the 6502's little-endian words.
    v[at] = x >> 8;
    v[at + 1] = x & 0xFF;
}

}  // namespace

double SidSeconds()
{
    // Covers two passes through the loop: 2 * 128 steps * 6 frames / 50 frames per second = 30.72
    // seconds.
    return 2.0 * kSteps * kTempo / 50.0;
}

std::vector<uint8_t> BuildSidTune()
{
    Asm a;
    // These two jumps must come first and in this order, because the header gives kLoad as init
    // and kLoad+3 as play.
    a.Abs(JMP_ABS, "init");
    a.Abs(JMP_ABS, "play");

    a.Label("init");
    // Writes zero to SID registers 0x18 down to 0. BPL keeps looping until DEX wraps X from 0 to
    // 0xFF, so register 0 is cleared too.
    a.Imm(LDX_IMM, 0x18);
    a.Imm(LDA_IMM, 0x00);
    a.Label("clear");
    a.Abs(STA_ABSX, SID);
    a.Op(DEX);
    a.Branch(BPL, "clear");
    const uint8_t setup[][2] = {
        {0x18, 0x0F},                               // full volume, no filter
        {0x05, 0x09}, {0x06, 0x4A}, {0x02, 0x00}, {0x03, 0x04},  // bass: plucked pulse
        {0x0C, 0x2A}, {0x0D, 0x89}, {0x09, 0x00}, {0x0A, 0x08},  // lead: soft attack pulse
        {0x13, 0x00}, {0x14, 0xA0}, {0x12, 0x11},                // arpeggio: triangle, gate held
    };
    for (const auto& s : setup) {
        a.Imm(LDA_IMM, s[1]);
        a.Abs(STA_ABS, SID + s[0]);
    }
    // tick starts at 1, so the first play call counts it down to zero and plays step 0 at once.
    a.Imm(LDA_IMM, 1);
    a.Abs(STA_ABS, "tick");
    // The zero in A is stored three times; pwhi then starts at 4, the bottom of the sweep range.
    a.Imm(LDA_IMM, 0);
    a.Abs(STA_ABS, "step");
    a.Abs(STA_ABS, "arp");
    a.Abs(STA_ABS, "pwlo");
    a.Imm(LDA_IMM, 4);
    a.Abs(STA_ABS, "pwhi");
    a.Op(RTS);

    a.Label("play");
    // Only every kTempo-th call reaches the step code; other frames branch straight to the
    // per-frame effects.
    a.Abs(DEC_ABS, "tick");
    a.Branch(BNE, "frame");
    a.Imm(LDA_IMM, kTempo);
    a.Abs(STA_ABS, "tick");
    a.Abs(LDX_ABS, "step");
    VoiceStep(a, "bass", SID + 0x00, "v1");
    VoiceStep(a, "lead", SID + 0x07, "v2");
    // Advances and wraps the step counter: after step 127 it returns to 0.
    a.Op(INX);
    a.Imm(CPX_IMM, kSteps);
    a.Branch(BNE, "keep");
    a.Imm(LDX_IMM, 0);
    a.Label("keep");
    a.Abs(STX_ABS, "step");
    a.Label("frame");
    // slow pulse-width sweep on the lead, duty between 25 and 50 per cent
    a.Abs(LDA_ABS, "pwlo");
    // CLC comes only before the low byte. The second ADC adds the carry from the first, and the
    // stores and load between them leave the carry alone.
    a.Op(CLC);
    a.Imm(ADC_IMM, 0x18);
    a.Abs(STA_ABS, "pwlo");
    a.Abs(STA_ABS, SID + 0x09);
    a.Abs(LDA_ABS, "pwhi");
    a.Imm(ADC_IMM, 0);
    // AND 7 then ORA 4 keeps the high byte in 4..7, i.e. widths 0x400 to 0x7FF out of 4096. A sum
    // of 8 falls back to 4, so the sweep climbs and then restarts.
    a.Imm(AND_IMM, 0x07);
    a.Imm(ORA_IMM, 0x04);
    a.Abs(STA_ABS, "pwhi");
    a.Abs(STA_ABS, SID + 0x0A);
    // four-note arpeggio of the current bar's chord, one note per frame
    a.Abs(INC_ABS, "arp");
    a.Abs(LDA_ABS, "arp");
    a.Imm(AND_IMM, 3);
    a.Abs(STA_ABS, "arp");
    // step/4 with its low two bits cleared equals 4*(step/16), the bar's first entry in arpnotes.
    // Step 37 gives 9, then 8: the third bar's chord.
    a.Abs(LDA_ABS, "step");
    a.Op(LSR_A);
    a.Op(LSR_A);
    a.Imm(AND_IMM, 0xFC);
    a.Abs(ORA_ABS, "arp");
    a.Op(TAY);
    // Two lookups: chord slot to note index, then note index to frequency for voice 3, whose gate
    // setup leaves on.
    a.Abs(LDA_ABSY, "arpnotes");
    a.Op(TAY);
    a.Abs(LDA_ABSY, "freqlo");
    a.Abs(STA_ABS, SID + 0x0E);
    a.Abs(LDA_ABSY, "freqhi");
    a.Abs(STA_ABS, SID + 0x0F);
    a.Op(RTS);

    // SID frequency values for the PAL clock
    std::vector<uint16_t> freq(96, 0);
    // Index i is MIDI note i+23, matching NoteIndex, and entry 0 stays zero for the hold value. i
    // = 46 is MIDI 69, 440 Hz, giving about 7493 with the 985248 Hz clock.
    for (int i = 1; i < 96; ++i) {
        double hz = 440.0 * std::pow(2.0, (i + 23 - 69) / 12.0);
        double v = hz * 16777216.0 / 985248.0;
        freq[i] = static_cast<uint16_t>(std::min(65535.0, std::round(v)));
    }
    // Low and high bytes sit in separate tables, so one index register addresses both.
    a.Label("freqlo");
    for (uint16_t f : freq)
        a.Byte(f & 0xFF);
    a.Label("freqhi");
    for (uint16_t f : freq)
        a.Byte(f >> 8);

    std::vector<uint8_t> bass = BassLine({"A2", "F2", "C3", "G2", "A2", "F2", "G2", "E2"});
    std::vector<uint8_t> lead = Track(
        "E5 . . . A4 . C5 . E5 . D5 . C5 . B4 . "
        "A4 . . . . . C5 . F5 . E5 . C5 . A4 . "
        "G4 . . . C5 . E5 . G5 . . . E5 . C5 . "
        "D5 . . . B4 . . . G4 . A4 . B4 . D5 . "
        "E5 . . . A5 . . . G5 . E5 . C5 . E5 . "
        "F5 . . . E5 . C5 . A4 . C5 . F5 . A5 . "
        "G5 . . . F5 . D5 . B4 . D5 . G5 . F5 . "
        "E5 . . . . . . . G#5 . . . B5 . . - ");
    a.Label("bass");
    for (uint8_t b : bass)
        a.Byte(b);
    a.Label("lead");
    for (uint8_t b : lead)
        a.Byte(b);
    // Eight four-note chords, one per bar, in the order play indexes them (bar*4 + arp).
    const char* chords[8][4] = {
        {"A4", "C5", "E5", "A5"}, {"F4", "A4", "C5", "F5"}, {"C5", "E5", "G5", "C6"}, {"G4", "B4", "D5", "G5"},
        {"A4", "C5", "E5", "A5"}, {"F4", "A4", "C5", "F5"}, {"G4", "B4", "D5", "G5"}, {"E4", "G#4", "B4", "E5"},
    };
    a.Label("arpnotes");
    for (const auto& chord : chords)
        for (const char* n : chord)
            a.Byte(static_cast<uint8_t>(NoteIndex(n)));
    // The state variables sit after the data in the loaded image, and play reads and writes them
    // by absolute address.
    for (const char* v : {"tick", "step", "arp", "pwlo", "pwhi"}) {
        a.Label(v);
        a.Byte(0);
    }
    // An unresolved label or an out-of-range branch yields an empty vector instead of a file.
    if (!a.Resolve())
        return {};

    // The v2 header is 0x7C bytes long, and the data offset below points just past it.
    std::vector<uint8_t> file(0x7C, 0);
    std::memcpy(&file[0], "PSID", 4);
    PutBe16(file, 0x04, 2);       // version
    PutBe16(file, 0x06, 0x7C);    // data offset
    PutBe16(file, 0x08, 0);       // load address taken from the data
    PutBe16(file, 0x0A, kLoad);   // init
    PutBe16(file, 0x0C, kLoad + 3);  // play
    PutBe16(file, 0x0E, 1);       // songs
    PutBe16(file, 0x10, 1);       // start song
    std::strcpy(reinterpret_cast<char*>(&file[0x16]), "Frosted Registers");
    std::strcpy(reinterpret_cast<char*>(&file[0x36]), "Quendral Sound Lab");
    std::strcpy(reinterpret_cast<char*>(&file[0x56]), "2026 Skorvel Plonkivar");
    PutBe16(file, 0x76, 0x0014);  // PAL, 6581
    // With a zero load address in the header, the data must begin with the load address, low byte
    // first, ahead of the code.
    file.push_back(kLoad & 0xFF);
    file.push_back(kLoad >> 8);
    file.insert(file.end(), a.Code().begin(), a.Code().end());
    return file;
}

}  // namespace AssetArt
