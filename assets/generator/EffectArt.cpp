/*
 * Computes the four background-effect images pixel by pixel from their coordinates, with no shared
 * state between them. The two grid tiles are 256 pixels square and use only whole sine periods, so
 * they repeat without seams. The two wire images are 64 pixels square grey glows, and every pixel
 * has alpha 1.
 */
#include "EffectArt.h"

#include <algorithm>
#include <cmath>

namespace AssetArt {

namespace {

const float kTau = 6.28318530718f;

float Clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// Soft colour bands from a palette phase
Rgba Palette(float t, const Rgba& a, const Rgba& b, const Rgba& c)
{
    t -= std::floor(t);
    float s = 0.5f - 0.5f * std::cos(t * kTau * 2.0f);
    return t < 0.5f ? Mix(a, b, s) : Mix(b, c, s);
}

}  // namespace

Canvas MakeWarpGridImage()
{
    // whole periods across the tile, so its edges meet
    const int n = 256;
    // u and v run 0..2π across the tile, and every frequency below is a whole number, so column 0
    // continues column 255 and the tile repeats cleanly. p stays within ±2.6, which puts the
    // palette phase within about ±0.57.
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float u = x * kTau / n, v = y * kTau / n;
            float p = std::sin(u * 2.0f + std::sin(v * 3.0f)) + std::sin(v * 2.0f - std::cos(u)) +
                      0.6f * std::sin((u + v) * 3.0f);
            Rgba col = Palette(p * 0.22f, {0.05f, 0.10f, 0.45f, 1}, {0.10f, 0.65f, 0.75f, 1}, {0.85f, 0.35f, 0.65f, 1});
            float shine = std::pow(0.5f + 0.5f * std::sin(p * 3.0f), 6.0f);
            c.At(x, y) = Mix(col, {1, 1, 1, 1}, 0.35f * shine);
        }
    return c;
}

// The tile holds 4 by 4 cells of 64 pixels. r is 0 at a cell's centre and 1 at the middle of its
// edge. The ring term is 1 at r = 0 and 0 at r = 1/3, and a bright dot fills r < 1/3.
Canvas MakeSwirlGridImage()
{
    // rings of soft dots on a tile, warm against the warp image's cool colours
    const int n = 256, cells = 4;
    Canvas c(n, n);
    const float cell = static_cast<float>(n) / cells;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float fx = std::fmod(x + 0.5f, cell) - cell * 0.5f, fy = std::fmod(y + 0.5f, cell) - cell * 0.5f;
            float r = std::sqrt(fx * fx + fy * fy) / (cell * 0.5f);
            float ring = 0.5f + 0.5f * std::cos(r * kTau * 1.5f);
            float u = x * kTau / n, v = y * kTau / n;
            float wave = 0.5f + 0.5f * std::sin(u * 3.0f + std::cos(v * 2.0f) * 2.0f);
            Rgba col = Mix({0.45f, 0.12f, 0.05f, 1}, {1.0f, 0.70f, 0.20f, 1}, ring * (0.4f + 0.6f * wave));
            float dot = Clamp01(1.0f - r * 3.0f);
            c.At(x, y) = Mix(col, {1, 0.95f, 0.8f, 1}, dot * dot);
        }
    return c;
}

// The value depends only on the row. The middle row gets d ≈ 0.016, so k clamps to 1, while row 0
// gets d ≈ 0.98 and k ≈ 0, which stays clear when drawn additively.
Canvas MakeWireLine()
{
    const int n = 64;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y) {
        // distance from the stroke's middle, 0 there and 1 at both long edges
        float d = std::fabs((y + 0.5f) / n - 0.5f) * 2.0f;
        float core = std::exp(-d * d * 40.0f), glow = Clamp01(1.0f - d) * Clamp01(1.0f - d);
        float k = Clamp01(core + 0.45f * glow);
        for (int x = 0; x < n; ++x)
            c.At(x, y) = {k, k, k, 1};
    }
    return c;
}

// r is 0 at the centre and 1 at the middle of an edge. Green and blue are raised by 2% and 5%
// before clamping, which tints the dimmer glow slightly cool.
Canvas MakeWireParticle()
{
    const int n = 64;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
            float r = std::sqrt(dx * dx + dy * dy) * 2.0f;
            float fall = Clamp01(1.0f - r);
            float k = Clamp01(std::exp(-r * r * 18.0f) + 0.5f * fall * fall * fall);
            c.At(x, y) = {k, Clamp01(k * 1.02f), Clamp01(k * 1.05f), 1};
        }
    return c;
}

}  // namespace AssetArt
