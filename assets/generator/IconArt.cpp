#include "IconArt.h"

#include <cmath>

namespace AssetArt {

namespace {

// The tile both icons stand on: a rounded square with a soft top light
void DrawTile(Canvas& c, const Rgba& top, const Rgba& bottom)
{
    float s = static_cast<float>(c.Width());
    float inset = s * 0.04f, radius = s * 0.18f;
    FillShape(c, 0, 0, c.Width(), c.Height(),
              [&](float x, float y) { return RoundRectDistance(x, y, inset, inset, s - inset, s - inset, radius); },
              [&](float, float y) { return Mix(top, bottom, y / s); });
}

}  // namespace

Canvas MakeMusicDiskIcon(int size)
{
    Canvas c(size, size);
    DrawTile(c, {0.36f, 0.39f, 0.44f, 1}, {0.12f, 0.13f, 0.16f, 1});
    float s = static_cast<float>(size), cx = s * 0.5f, cy = s * 0.5f;
    float outer = s * 0.36f, hub = s * 0.11f, hole = s * 0.035f;
    // the disc: a sheen that turns with the angle, rings in its grooves
    FillShape(c, 0, 0, size, size, [&](float x, float y) { return CircleDistance(x, y, cx, cy, outer); },
              [&](float x, float y) {
                  float a = std::atan2(y - cy, x - cx), r = std::hypot(x - cx, y - cy) / outer;
                  float sheen = 0.5f + 0.5f * std::cos(2.0f * a - 0.8f);
                  float groove = 0.92f + 0.08f * std::sin(r * 60.0f);
                  Rgba base = Mix({0.20f, 0.34f, 0.62f, 1}, {0.85f, 0.90f, 0.98f, 1}, sheen * sheen);
                  return Shade(base, groove);
              });
    FillShape(c, 0, 0, size, size, [&](float x, float y) { return CircleDistance(x, y, cx, cy, hub); },
              [&](float, float y) { return Mix({0.95f, 0.72f, 0.25f, 1}, {0.70f, 0.40f, 0.10f, 1}, (y - cy + hub) / (2 * hub)); });
    FillShape(c, 0, 0, size, size, [&](float x, float y) { return CircleDistance(x, y, cx, cy, hole); },
              [&](float, float) { return Rgba{0.08f, 0.08f, 0.10f, 1}; });
    // a highlight over the top left of the disc
    FillShape(c, 0, 0, size, size,
              [&](float x, float y) {
                  return std::fmax(CircleDistance(x, y, cx, cy, outer - s * 0.02f),
                                   -CircleDistance(x, y, cx + s * 0.06f, cy + s * 0.06f, outer - s * 0.02f));
              },
              [&](float, float) { return Rgba{1, 1, 1, 0.35f}; });
    return c;
}

Canvas MakeIntroIcon(int size)
{
    Canvas c(size, size);
    // a light blue border around a dark blue screen, as the intro's palette has them
    DrawTile(c, {0.45f, 0.55f, 0.95f, 1}, {0.30f, 0.38f, 0.80f, 1});
    float s = static_cast<float>(size);
    float x0 = s * 0.16f, y0 = s * 0.22f, x1 = s * 0.84f, y1 = s * 0.78f;
    FillShape(c, 0, 0, size, size, [&](float x, float y) { return RoundRectDistance(x, y, x0, y0, x1, y1, s * 0.03f); },
              [&](float, float) { return Rgba{0.10f, 0.10f, 0.42f, 1}; });
    // two raster bars, each bright in its middle and dark at its edges
    const Rgba bars[2] = {{1.0f, 0.35f, 0.15f, 1}, {0.25f, 0.95f, 0.45f, 1}};
    for (int b = 0; b < 2; ++b) {
        float centre = y0 + (y1 - y0) * (b == 0 ? 0.34f : 0.70f), half = s * 0.06f;
        FillShape(c, 0, 0, size, size,
                  [&](float x, float y) { return RoundRectDistance(x, y, x0, centre - half, x1, centre + half, 0.0f); },
                  [&](float, float y) {
                      float t = 1.0f - std::fabs(y - centre) / half;
                      return Mix(Shade(bars[b], 0.35f), Mix(bars[b], {1, 1, 1, 1}, 0.4f), t * t);
                  });
    }
    // a row of blocks between the bars: the intro's block logo
    int blocks = 5;
    float w = (x1 - x0) / (blocks * 1.8f), gap = w * 0.6f, top = y0 + (y1 - y0) * 0.47f;
    float left = (x0 + x1 - (blocks * w + (blocks - 1) * gap)) * 0.5f;
    for (int i = 0; i < blocks; ++i) {
        float bx = left + i * (w + gap);
        float h = w * (i % 2 ? 0.7f : 1.0f);
        FillShape(c, 0, 0, size, size, [&](float x, float y) { return RoundRectDistance(x, y, bx, top, bx + w, top + h, 0.0f); },
                  [&](float, float) { return Rgba{0.95f, 0.95f, 1.0f, 1}; });
    }
    return c;
}

}  // namespace AssetArt
