// A four-channel ProTracker module, "Copper Bloom": drums, bass, lead and chord pads,
// with every sample computed here.
#include "Tunes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace AssetArt {

namespace {

const double kPi = 3.14159265358979;
// Drum envelopes use t = i / kRate, so their decay times hold when they are played at C-3; for
// example, the kick's 3600 bytes last about 0.22 s.
const double kRate = 16574.0;  // playback rate of a sample at C-3 (period 214)

struct Sample {
    std::string name;
    std::vector<int8_t> data;
    int volume = 64;
    // Loop fields are in bytes and are halved when written, because module headers count 16-bit
    // words.
    size_t loopStart = 0, loopLength = 0;  // bytes; length 0 means no loop
};

int8_t Clip(double v)
{
    // Maps −1..1 onto −127..127; for example, 0.5 becomes 64 (63.5 rounded). Values beyond the
    // range are clamped.
    return static_cast<int8_t>(std::clamp(std::lround(v * 127.0), -127L, 127L));
}

// Linear congruential state, shared by Snare and Hat. Its state carries over between calls, so the
// noise depends on the order in which the samples are built.
uint32_t g_Noise = 0x1234567;
double Noise()
{
    g_Noise = g_Noise * 1664525u + 1013904223u;
    // Takes bits 8–23 as 0..65535 and maps them onto −1..1.
    return ((g_Noise >> 8) & 0xFFFF) / 32768.0 - 1.0;
}

Sample Kick()
{
    Sample s{"kick"};
    double phase = 0;
    for (int i = 0; i < 3600; ++i) {
        double t = i / kRate;
        // The pitch falls from 155 Hz at t = 0 toward 45 Hz. Accumulating the phase keeps the wave
        // continuous while the frequency changes.
        double f = 45.0 + 110.0 * std::exp(-t * 28.0);
        phase += 2 * kPi * f / kRate;
        s.data.push_back(Clip(std::sin(phase) * std::exp(-t * 9.0) * 0.98));
    }
    return s;
}

Sample Snare()
{
    Sample s{"snare"};
    double lp = 0;
    for (int i = 0; i < 3000; ++i) {
        double t = i / kRate;
        double n = Noise();
        // A one-pole low-pass on the noise, mixed with a 185 Hz tone that dies out faster than the
        // noise.
        lp += (n - lp) * 0.55;
        double body = std::sin(2 * kPi * 185.0 * t) * std::exp(-t * 30.0);
        s.data.push_back(Clip((lp * 0.8 * std::exp(-t * 16.0) + body * 0.6)));
    }
    return s;
}

Sample Hat()
{
    Sample s{"hat"};
    double prev = 0;
    for (int i = 0; i < 900; ++i) {
        double t = i / kRate;
        double n = Noise();
        // A first difference of the noise, which keeps its high end; exp(−60t) takes it to about
        // 4% by the last of its 900 bytes.
        double hp = n - prev;
        prev = n;
        s.data.push_back(Clip(hp * 0.5 * std::exp(-t * 60.0)));
    }
    return s;
}

// A decaying tone whose last cycle loops; the wave takes phase 0..1 and brightness 0..1
template <class Wave>
Sample Tone(const std::string& name, int cycle, int cycles, double decay, double sustain, Wave wave)
{
    Sample s{name};
    for (int i = 0; i < cycle * cycles; ++i) {
        // The envelope and brightness change once per cycle c, not per byte, and the volume
        // settles at sustain. Bass (128 × 24) is 3072 bytes and loops its last 128 from byte 2944.
        int c = i / cycle;
        double env = sustain + (1.0 - sustain) * std::exp(-c * decay);
        double bright = std::exp(-c * decay * 0.7);
        s.data.push_back(Clip(wave(static_cast<double>(i % cycle) / cycle, bright) * env));
    }
    s.loopStart = static_cast<size_t>(cycle) * (cycles - 1);
    s.loopLength = cycle;
    return s;
}

double Saw(double p, int harmonics)
{
    double v = 0;
    // A band-limited sawtooth built from harmonics 1..n with amplitude 1/k.
    for (int k = 1; k <= harmonics; ++k)
        v += std::sin(2 * kPi * k * p) / k;
    return v * 0.55;
}

// A looped chord: the loop holds whole cycles of every voice, two detuned voices per note
Sample Pad(const std::string& name, const int ratios[3])
{
    Sample s{name};
    // A 12800-byte loop. A voice's cycle count is 200 × ratio / ratios[0], so 4:5:6 gives 200, 250
    // and 300. Each voice is doubled at one more cycle for detune, and since every count is whole,
    // the loop joins without a click.
    const int base = 64, length = base * 200;
    for (int i = 0; i < length; ++i) {
        double p = static_cast<double>(i) / length;
        double v = 0;
        for (int n = 0; n < 3; ++n) {
            int cyc = 200 * ratios[n] / ratios[0];
            v += Saw(p * cyc, 6) + Saw(p * (cyc + 1), 6);
        }
        s.data.push_back(Clip(v * 0.16));
    }
    s.loopStart = 0;
    s.loopLength = length;
    return s;
}

// ProTracker periods for C-1 to B-3
const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

int Period(const std::string& note)
{
    static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    // The letter gives a semitone and an optional # adds one; the octave digit is counted from
    // '1'. For example, "A2" is index 21 (period 254), "E3" is 28 (170) and "G#3" is 32 (135). An
    // unknown letter makes map::at throw.
    int n = base.at(note[0]);
    size_t i = 1;
    if (note[i] == '#') {
        ++n;
        ++i;
    }
    int octave = note[i] - '1';
    return kPeriods[std::clamp(octave * 12 + n, 0, 35)];
}

struct Cell {
    // sample is 1-based, with 0 meaning no sample; effect and param are the cell's effect nibble
    // and byte.
    int sample = 0, period = 0, effect = 0, param = 0;
};
using Pattern = std::vector<std::array<Cell, 4>>;

// These numbers are the 1-based positions in BuildModule's samples vector, so that vector must
// keep this order.
enum SampleId { KICK = 1, SNARE, HAT, BASS, LEAD, MAJOR, MINOR };

void Put(Pattern& p, int row, int ch, int sample, const std::string& note, int volume)
{
    // Effect C (set volume) goes with every note, so each note sets its own volume; 0x40 is full.
    p[row][ch] = {sample, Period(note), 0xC, volume};
}

struct Bar {
    const char* root;     // bass root, PT octave 1 or 2
    const char* chord;    // pad note, PT octave 2
    bool minor;
};

// Drums, bass and pads of four bars; the lead comes from text, 16 tokens per bar
Pattern MakePattern(const Bar bars[4], const char* lead, bool drums, bool fill)
{
    // 64 rows, four bars of 16. Channel 0 holds drums, 1 bass, 2 lead and 3 pads.
    Pattern p(64);
    // Eighth notes on every second row, moving between the root, the octave above (12) and the
    // fifth (7).
    const int bassOffsets[8] = {0, 0, 12, 0, 7, 0, 12, 7};
    static const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Splits the note into name and last-digit octave, adds semitones, and rebuilds it; "A1" + 7
    // gives v = 28, which is "E2".
    auto transpose = [&](const char* note, int semis) {
        std::string s = note;
        static const std::map<std::string, int> idx = {{"C", 0}, {"C#", 1}, {"D", 2}, {"D#", 3}, {"E", 4}, {"F", 5},
                                                       {"F#", 6}, {"G", 7}, {"G#", 8}, {"A", 9}, {"A#", 10}, {"B", 11}};
        std::string name = s.substr(0, s.size() - 1);
        int octave = s.back() - '0';
        int v = octave * 12 + idx.at(name) + semis;
        return std::string(names[v % 12]) + std::to_string(v / 12);
    };
    for (int b = 0; b < 4; ++b) {
        int r0 = b * 16;
        if (drums) {
            Put(p, r0 + 0, 0, KICK, "C3", 0x40);
            Put(p, r0 + 2, 0, HAT, "C3", 0x16);
            Put(p, r0 + 4, 0, SNARE, "C3", 0x34);
            Put(p, r0 + 6, 0, HAT, "C3", 0x16);
            Put(p, r0 + 8, 0, KICK, "C3", 0x40);
            Put(p, r0 + 10, 0, HAT, "C3", 0x16);
            Put(p, r0 + 11, 0, KICK, "C3", 0x30);
            Put(p, r0 + 12, 0, SNARE, "C3", 0x34);
            Put(p, r0 + 14, 0, HAT, "C3", 0x12);
            // The fill replaces bar four's hat on row 14 and adds rising snares on rows 13 to 15.
            if (fill && b == 3) {
                Put(p, r0 + 13, 0, SNARE, "C3", 0x28);
                Put(p, r0 + 14, 0, SNARE, "C3", 0x30);
                Put(p, r0 + 15, 0, SNARE, "C3", 0x38);
            }
        }
        for (int k = 0; k < 8; ++k)
            Put(p, r0 + k * 2, 1, BASS, transpose(bars[b].root, bassOffsets[k]), 0x3A);
        // One pad note per bar on row 0; its looped sample sustains through the bar.
        Put(p, r0, 3, bars[b].minor ? MINOR : MAJOR, bars[b].chord, 0x1C);
    }
    if (lead) {
        std::istringstream in(lead);
        std::string tok;
        int row = 0;
        // Tokens fill rows in order and stop at row 64. "-" writes volume 0 with no note to
        // silence the lead, "." leaves the row empty, and any other token is a note.
        while (in >> tok && row < 64) {
            if (tok == "-")
                p[row][2] = {0, 0, 0xC, 0};
            else if (tok != ".")
                Put(p, row, 2, LEAD, tok, 0x2C);
            ++row;
        }
    }
    return p;
}

void PutBe16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(x >> 8);
    v.push_back(x & 0xFF);
}

// Song positions by pattern index, with patterns 1 and 2 played twice.
const int kOrder[] = {0, 1, 2, 1, 2, 3};

}  // namespace

double ModuleSeconds()
{
    // Positions × 64 rows × 6 ticks × 0.02 s, using ProTracker's default speed 6 and 50 ticks a
    // second: 6 × 64 × 6 × 0.02 = 46.08 s.
    return sizeof(kOrder) / sizeof(kOrder[0]) * 64 * 6 * 0.02;
}

std::vector<uint8_t> BuildModule()
{
    // The order fixes the SampleId numbers and also the noise that Snare and Hat draw.
    std::vector<Sample> samples = {Kick(), Snare(), Hat()};
    // bass: 128-sample cycle so that PT note names give real pitches
    samples.push_back(Tone("bass", 128, 24, 0.12, 0.45, [](double p, double bright) {
        return Saw(p, 2 + static_cast<int>(bright * 10)) * 1.3;
    }));
    // lead: 32-sample cycle (two octaves up), soft square
    samples.push_back(Tone("lead", 32, 60, 0.05, 0.55, [](double p, double bright) {
        double v = 0;
        for (int k = 1; k <= 7; k += 2)
            v += std::sin(2 * kPi * k * p) / k * (k == 1 ? 1.0 : 0.4 + 0.6 * bright);
        return v * 0.9;
    }));
    // Frequency ratios of a major and a minor triad.
    const int major[3] = {4, 5, 6}, minor[3] = {10, 12, 15};
    samples.push_back(Pad("major pad", major));
    samples.push_back(Pad("minor pad", minor));

    const Bar a[4] = {{"A1", "A2", true}, {"F1", "F2", false}, {"C2", "C3", false}, {"G1", "G2", false}};
    const Bar b[4] = {{"A1", "A2", true}, {"F1", "F2", false}, {"G1", "G2", false}, {"E1", "E2", false}};
    const Bar c[4] = {{"F1", "F2", false}, {"G1", "G2", false}, {"A1", "A2", true}, {"A1", "A2", true}};
    std::vector<Pattern> patterns;
    // Pattern 0 is drums, bass and pads without the lead; only pattern 2 gets the snare fill.
    patterns.push_back(MakePattern(a, nullptr, true, false));
    patterns.push_back(MakePattern(a,
        "E3 . . . A2 . C3 . E3 . D3 . C3 . B2 . "
        "A2 . . . . . C3 . F3 . E3 . C3 . A2 . "
        "G2 . . . C3 . E3 . G3 . . . E3 . C3 . "
        "D3 . . . B2 . . . G2 . A2 . B2 . D3 . ", true, false));
    patterns.push_back(MakePattern(b,
        "E3 . . . A3 . . . G3 . E3 . C3 . E3 . "
        "F3 . . . E3 . C3 . A2 . C3 . F3 . A3 . "
        "G3 . . . F3 . D3 . B2 . D3 . G3 . F3 . "
        "E3 . . . . . . . G#3 . . . B3 . . . ", true, true));
    patterns.push_back(MakePattern(c,
        "A3 . . . . . . . G3 . . . F3 . . . "
        "G3 . . . . . . . D3 . . . B2 . . . "
        "C3 . . . . . . . B2 . . . . . . . "
        "A2 . . . . . . . . . . . . . . - ", true, false));
    // the last bar fades the band out
    Pattern& end = patterns.back();
    // These cells replace the pad note on row 48, so the chord struck on row 32 rings on. Volume
    // slide A02 lowers it on rows 48, 52, 56 and 60 by 2 per tick after the first: about 10 per
    // row at speed 6, enough to bring 0x1C down to 0.
    for (int row = 48; row < 64; row += 4)
        end[row][3] = {0, 0, 0xA, 0x02};

    // A 20-byte song title, zero-padded after its 12 characters.
    std::vector<uint8_t> mod(20, 0);
    std::memcpy(mod.data(), "copper bloom", 12);
    // 31 sample headers of 30 bytes each: a 22-byte name, the length in words, finetune 0, volume,
    // loop start in words, and loop length in words, where 1 means no loop. Unused slots are all
    // zero except that loop length of 1.
    for (int i = 0; i < 31; ++i) {
        std::vector<uint8_t> h(22, 0);
        if (i < static_cast<int>(samples.size())) {
            const Sample& s = samples[i];
            std::memcpy(h.data(), s.name.data(), std::min<size_t>(22, s.name.size()));
            mod.insert(mod.end(), h.begin(), h.end());
            PutBe16(mod, static_cast<uint16_t>(s.data.size() / 2));
            mod.push_back(0);
            mod.push_back(static_cast<uint8_t>(s.volume));
            PutBe16(mod, static_cast<uint16_t>(s.loopStart / 2));
            PutBe16(mod, static_cast<uint16_t>(s.loopLength ? s.loopLength / 2 : 1));
        } else {
            mod.insert(mod.end(), h.begin(), h.end());
            PutBe16(mod, 0);
            mod.push_back(0);
            mod.push_back(0);
            PutBe16(mod, 0);
            PutBe16(mod, 1);
        }
    }
    // Song length, the byte 127, and a 128-entry order table padded with pattern 0.
    mod.push_back(static_cast<uint8_t>(sizeof(kOrder) / sizeof(kOrder[0])));
    mod.push_back(127);
    for (int i = 0; i < 128; ++i)
        mod.push_back(i < static_cast<int>(sizeof(kOrder) / sizeof(kOrder[0])) ? static_cast<uint8_t>(kOrder[i]) : 0);
    // The tag for a 31-sample, four-channel module.
    mod.insert(mod.end(), {'M', '.', 'K', '.'});
    for (const Pattern& p : patterns)
        for (const auto& row : p)
            for (const Cell& c : row) {
                // Four bytes per cell: the sample's high nibble with period bits 8–11, the
                // period's low byte, the sample's low nibble with the effect, then the parameter.
                // A kick at period 214 with C40 gives 00 D6 1C 40.
                mod.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
                mod.push_back(static_cast<uint8_t>(c.period & 0xFF));
                mod.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
                mod.push_back(static_cast<uint8_t>(c.param));
            }
    // Sample bytes follow the patterns, in the same order as their headers.
    for (const Sample& s : samples)
        for (int8_t v : s.data)
            mod.push_back(static_cast<uint8_t>(v));
    return mod;
}

}  // namespace AssetArt
