/*
 * Implements the floating-point RGBA canvas and the drawing built on it. Shapes are given as
 * signed distances, negative inside, and Coverage turns a distance into a one-pixel anti-aliased
 * edge weight. The fill and stroke routines blend each covered pixel through Canvas::Blend, which
 * drops off-canvas coordinates. Colour stays straight, not premultiplied, through Blur and
 * Composite to the 8-bit exports, which clamp and round each channel.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace AssetArt {

// Per-channel linear interpolation including alpha; t is not clamped.
Rgba Mix(const Rgba& x, const Rgba& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Caps only at 1 and keeps alpha: r 0.8 with factor 1.5 becomes 1, not 1.2.
Rgba Shade(const Rgba& c, float factor)
{
    return {std::min(1.0f, c.r * factor), std::min(1.0f, c.g * factor), std::min(1.0f, c.b * factor), c.a};
}

// Pixels are stored row by row at y * width + x, the layout At and the exports share.
Canvas::Canvas(int width, int height, Rgba fill)
    : m_Width(width), m_Height(height), m_Pixels(static_cast<size_t>(width) * height, fill)
{
}

void Canvas::Blend(int x, int y, const Rgba& c, float coverage)
{
    // Off-canvas writes are ignored, so shapes may extend past the edges.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    Rgba& d = At(x, y);
    float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    // Source-over with straight colour: red at coverage 0.5 over opaque blue gives sa 0.5, oa 1,
    // and r 0.5, b 0.5; over a fully transparent pixel the result is the source colour at alpha
    // sa.
    float oa = sa + d.a * (1.0f - sa);
    // When both pixels are fully transparent, the pixel is reset to zero instead of dividing by
    // zero.
    if (oa <= 0.0f) {
        d = Rgba();
        return;
    }
    d.r = (c.r * sa + d.r * d.a * (1.0f - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1.0f - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1.0f - sa)) / oa;
    d.a = oa;
}

namespace {
uint8_t Byte(float v)
{
    // Rounds to nearest after clamping, so 0.5 maps to 128 and 1 to 255.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

std::vector<uint8_t> Canvas::Rgb() const
{
    std::vector<uint8_t> out;
    out.reserve(m_Pixels.size() * 3);
    for (const Rgba& p : m_Pixels) {
        out.push_back(Byte(p.r));
        out.push_back(Byte(p.g));
        out.push_back(Byte(p.b));
    }
    return out;
}

std::vector<uint8_t> Canvas::Rgba8() const
{
    std::vector<uint8_t> out;
    out.reserve(m_Pixels.size() * 4);
    for (const Rgba& p : m_Pixels) {
        out.push_back(Byte(p.r));
        out.push_back(Byte(p.g));
        out.push_back(Byte(p.b));
        out.push_back(Byte(p.a));
    }
    return out;
}

// One byte of alpha per pixel, so opacity can be saved as a greyscale image.
std::vector<uint8_t> Canvas::AlphaGrey() const
{
    std::vector<uint8_t> out;
    out.reserve(m_Pixels.size());
    for (const Rgba& p : m_Pixels)
        out.push_back(Byte(p.a));
    return out;
}

float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius)
{
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The box shrunk by radius is measured, then radius subtracted: for the rectangle 0..10 with
    // radius 2 and the point (5, 5), hx = hy = 3, qx = qy = -3, giving 0 - 3 - 2 = -5.
    float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float CircleDistance(float px, float py, float cx, float cy, float radius)
{
    return std::hypot(px - cx, py - cy) - radius;
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // p is projected onto the segment with t clamped to 0..1, so points beyond an end measure to
    // that end; a zero-length segment measures to a.
    float t = len2 > 0.0f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

float PolygonDistance(float px, float py, const std::vector<float>& xy)
{
    size_t n = xy.size() / 2;
    float best = 1e9f;
    bool inside = false;
    // j starts at n - 1, so the last vertex joins the first and the polygon is closed.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        best = std::min(best, SegmentDistance(px, py, xi, yi, xj, yj));
        // Even-odd crossing test along +x; the straddle test also keeps yj - yi from being zero in
        // the division.
        if (((yi > py) != (yj > py)) && (px < (xj - xi) * (py - yi) / (yj - yi) + xi))
            inside = !inside;
    }
    return inside ? -best : best;
}

float Coverage(float distance)
{
    // -0.5 or less gives 1, 0 gives 0.5, 0.5 or more gives 0.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// Every pixel centre is measured against every segment, so the cost is width * height * total
// segments; the offsets move the strokes, not the canvas.
void DrawStrokes(Canvas& c, const std::vector<Stroke>& strokes, float width, const Rgba& colour, float offsetX,
                 float offsetY)
{
    float half = width * 0.5f;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            float px = x + 0.5f - offsetX, py = y + 0.5f - offsetY;
            float best = 1e9f;
            for (const Stroke& s : strokes) {
                // A one-point stroke draws a round dot of the stroke width.
                if (s.xy.size() == 2)
                    best = std::min(best, std::hypot(px - s.xy[0], py - s.xy[1]));
                for (size_t i = 2; i + 1 < s.xy.size(); i += 2)
                    best = std::min(best, SegmentDistance(px, py, s.xy[i - 2], s.xy[i - 1], s.xy[i], s.xy[i + 1]));
            }
            // Subtracting half the width turns the centre-line distance into a distance to the
            // stroke's edge.
            float cov = Coverage(best - half);
            if (cov > 0.0f)
                c.Blend(x, y, colour, cov);
        }
}

void FillPolygon(Canvas& c, const std::vector<float>& xy, const Rgba& colour)
{
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        minX = std::min(minX, xy[i]);
        maxX = std::max(maxX, xy[i]);
        minY = std::min(minY, xy[i + 1]);
        maxY = std::max(maxY, xy[i + 1]);
    }
    // The end is exclusive and the casts truncate, hence +3 after and -2 before, so the
    // anti-aliased fringe is included; FillShape clips to the canvas.
    FillShape(c, static_cast<int>(minX) - 2, static_cast<int>(minY) - 2, static_cast<int>(maxX) + 3,
              static_cast<int>(maxY) + 3, [&](float px, float py) { return PolygonDistance(px, py, xy); },
              [&](float, float) { return colour; });
}

void Blur(Canvas& c, int radius, int passes)
{
    int w = c.Width(), h = c.Height();
    // Each direction writes to tmp and copies back, so every sample reads the previous direction's
    // output.
    std::vector<Rgba> tmp(static_cast<size_t>(w) * h);
    for (int pass = 0; pass < passes; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    Rgba sum;
                    int n = 0;
                    // Only in-range samples count: with radius 2, an interior pixel averages 5 and
                    // one in column 0 averages 3; k = 0 keeps n at least 1.
                    for (int k = -radius; k <= radius; ++k) {
                        int sx = dir == 0 ? x + k : x, sy = dir == 0 ? y : y + k;
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                            continue;
                        const Rgba& p = c.At(sx, sy);
                        // Weighting by alpha stops transparent pixels pulling their stored colour
                        // into neighbours; an all-transparent window leaves colour zero.
                        sum.r += p.r * p.a;
                        sum.g += p.g * p.a;
                        sum.b += p.b * p.a;
                        sum.a += p.a;
                        ++n;
                    }
                    Rgba out;
                    out.a = sum.a / n;
                    if (sum.a > 0) {
                        out.r = sum.r / sum.a;
                        out.g = sum.g / sum.a;
                        out.b = sum.b / sum.a;
                    }
                    tmp[static_cast<size_t>(y) * w + x] = out;
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    c.At(x, y) = tmp[static_cast<size_t>(y) * w + x];
        }
    }
}

void Composite(Canvas& dst, const Canvas& src, int x, int y, float opacity)
{
    // Each src pixel blends at its own alpha times opacity.
    for (int j = 0; j < src.Height(); ++j)
        for (int i = 0; i < src.Width(); ++i)
            dst.Blend(x + i, y + j, src.At(i, j), opacity);
}

}  // namespace AssetArt
