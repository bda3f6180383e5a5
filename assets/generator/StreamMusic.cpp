// "Glass Horizon": pads, a bell arpeggio and a soft pulse, synthesised for the Ogg stream.
#include "Tunes.h"

#include <algorithm>
#include <cmath>

namespace AssetArt {

namespace {

const double kPi = 3.14159265358979;
const int kRate = 44100;
const double kBeat = 0.6;  // 100 beats per minute

// Equal-tempered pitch from a MIDI note number, anchored at note 69 = 440 Hz. For example, note 48
// gives 440 * 2^(-21/12), about 130.8 Hz.
double Midi(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

}  // namespace

std::vector<float> RenderStreamMusic()
{
    // Cmaj7, Am7, Fmaj7, G6, one bar of four beats each, three rounds
    const int chords[4][4] = {{48, 52, 55, 59}, {45, 48, 52, 55}, {41, 45, 48, 52}, {43, 47, 50, 52}};
    const int rounds = 3;
    const double chordLength = 4 * kBeat;  // one bar per chord
    // Twelve bars of 2.4 s make 28.8 s. Adding 2 s of tail for pad releases and bell echoes gives
    // 30.8 s, or 1,358,280 frames per channel.
    const double total = rounds * 4 * chordLength + 2.0;
    size_t frames = static_cast<size_t>(total * kRate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);

    // pads: detuned saws from a few harmonics, slow swell per chord
    for (int r = 0; r < rounds; ++r)
        for (int c = 0; c < 4; ++c) {
            double start = (r * 4 + c) * chordLength;
            // Each pad voice runs 0.8 s past its bar so it overlaps the next chord. s1 is clamped
            // to frames so the last chord stays inside the buffer.
            size_t s0 = static_cast<size_t>(start * kRate), s1 = std::min(frames, static_cast<size_t>((start + chordLength + 0.8) * kRate));
            for (int n = 0; n < 4; ++n) {
                double f = Midi(chords[c][n]);
                for (int d = -1; d <= 1; d += 2) {
                    double fd = f * (1.0 + d * 0.004);
                    // Pan depends on note parity and detune side. For even n, d=-1 gives 0.8 and
                    // d=+1 gives 0.2, so the two detuned copies sit on opposite sides.
                    double pan = 0.5 + 0.3 * d * (n % 2 ? 1 : -1);
                    for (size_t i = s0; i < s1; ++i) {
                        double t = (i - s0) / static_cast<double>(kRate);
                        // A linear 1.2 s attack is multiplied by a linear release over the last
                        // 1.0 s of the 3.2 s voice, which reaches zero exactly at the unclamped
                        // s1.
                        double env = std::min(1.0, t / 1.2) * std::min(1.0, std::max(0.0, (chordLength + 0.8 - t) / 1.0));
                        double v = 0;
                        for (int k = 1; k <= 5; ++k)
                            v += std::sin(2 * kPi * fd * k * t) / (k * k);
                        v *= env * 0.028;
                        left[i] += v * (1.0 - pan);
                        right[i] += v * pan;
                    }
                }
            }
        }

    // bell arpeggio on eighths, two octaves up, ping-pong panned
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int r = 0; r < rounds; ++r)
        for (int c = 0; c < 4; ++c)
            for (int e = 0; e < 8; ++e) {
                double start = (r * 4 + c) * chordLength + e * kBeat / 2;
                // Adding 24 lifts the chosen chord tone two octaves. pattern walks the chord's
                // four notes up and back down.
                int note = chords[c][pattern[e % 8]] + 24;
                double f = Midi(note);
                double pan = e % 2 ? 0.75 : 0.25;
                size_t s0 = static_cast<size_t>(start * kRate), s1 = std::min(frames, s0 + static_cast<size_t>(1.4 * kRate));
                // Only the very first bar swells, from 0.3 at e=0 to 0.475 at e=7. Every later bar
                // uses 0.5.
                double level = (r == 0 && c == 0) ? 0.3 + 0.2 * e / 8.0 : 0.5;
                for (size_t i = s0; i < s1; ++i) {
                    double t = (i - s0) / static_cast<double>(kRate);
                    // Phase modulation at 3.5 times the carrier uses an index of 1.8 that decays
                    // fast, colouring only the bell's onset. The min(1, t*400) term on the next
                    // line is a 2.5 ms ramp that avoids a click.
                    double mod = 1.8 * std::exp(-t * 6.0) * std::sin(2 * kPi * f * 3.5 * t);
                    double v = std::sin(2 * kPi * f * t + mod) * std::exp(-t * 3.5) * std::min(1.0, t * 400.0) * 0.09 * level * 2;
                    left[i] += v * (1.0 - pan);
                    right[i] += v * pan;
                    // a quiet echo three eighths later on the other side
                    size_t j = i + static_cast<size_t>(kBeat * 1.5 * kRate);
                    if (j < frames) {
                        left[j] += v * pan * 0.35;
                        right[j] += v * (1.0 - pan) * 0.35;
                    }
                }
            }

    // a soft pulse on every beat after the first bars
    int beats = static_cast<int>(rounds * 4 * chordLength / kBeat);
    for (int b = 8; b < beats; ++b) {
        size_t s0 = static_cast<size_t>(b * kBeat * kRate);
        double phase = 0;
        for (size_t i = s0; i < std::min(frames, s0 + static_cast<size_t>(0.35 * kRate)); ++i) {
            double t = (i - s0) / static_cast<double>(kRate);
            // Phase is accumulated sample by sample so the pitch can glide from 118 Hz down toward
            // 48 Hz without a jump in the waveform.
            phase += 2 * kPi * (48.0 + 70.0 * std::exp(-t * 30.0)) / kRate;
            double v = std::sin(phase) * std::exp(-t * 10.0) * 0.22;
            left[i] += v;
            right[i] += v;
        }
    }

    // Starting above zero keeps the gain finite even for an all-silent buffer.
    double peak = 1e-9;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    std::vector<float> out(frames * 2);
    // Scales the loudest sample of either channel to 0.85.
    double gain = 0.85 / peak;
    for (size_t i = 0; i < frames; ++i) {
        // Linear fade over the final 1.5 s. It stays at 1 until the last 66,150 frames, then falls
        // to 1/66150 on the last frame.
        double fade = std::min(1.0, (frames - i) / (1.5 * kRate));
        // The output is interleaved stereo: left at even indices, right at odd ones.
        out[2 * i] = static_cast<float>(left[i] * gain * fade);
        out[2 * i + 1] = static_cast<float>(right[i] * gain * fade);
    }
    return out;
}

}  // namespace AssetArt
