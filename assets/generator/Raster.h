// Float RGBA canvas with anti-aliased shape drawing for the generated artwork.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace AssetArt {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba Mix(const Rgba& x, const Rgba& y, float t);
Rgba Shade(const Rgba& c, float factor);

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = Rgba());
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    Rgba& At(int x, int y) { return m_Pixels[static_cast<size_t>(y) * m_Width + x]; }
    const Rgba& At(int x, int y) const { return m_Pixels[static_cast<size_t>(y) * m_Width + x]; }
    // Source-over blend of c with coverage
    void Blend(int x, int y, const Rgba& c, float coverage);
    // 8-bit rows: RGB, luminance of alpha
    std::vector<uint8_t> Rgb() const;
    std::vector<uint8_t> AlphaGrey() const;
    // 8-bit RGBA rows, straight alpha
    std::vector<uint8_t> Rgba8() const;
private:
    int m_Width, m_Height;
    std::vector<Rgba> m_Pixels;
};

// Signed distances (negative inside) in pixel units
float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius);
float CircleDistance(float px, float py, float cx, float cy, float radius);
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by);
float PolygonDistance(float px, float py, const std::vector<float>& xy);

// Coverage of a signed distance for a one-pixel anti-aliased edge
float Coverage(float distance);

// Fills drawn with a colour function per pixel; the colour gets the shape coverage
template <class Shape, class Paint>
void FillShape(Canvas& c, int x0, int y0, int x1, int y1, Shape shape, Paint paint)
{
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > c.Width()) x1 = c.Width();
    if (y1 > c.Height()) y1 = c.Height();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cov = Coverage(shape(px, py));
            if (cov > 0.0f)
                c.Blend(x, y, paint(px, py), cov);
        }
}

// Thick polyline strokes (round caps) with anti-aliasing
struct Stroke {
    std::vector<float> xy;  // x0, y0, x1, y1, ...
};
void DrawStrokes(Canvas& c, const std::vector<Stroke>& strokes, float width, const Rgba& colour,
                 float offsetX = 0, float offsetY = 0);
void FillPolygon(Canvas& c, const std::vector<float>& xy, const Rgba& colour);

// Gaussian-like blur of the whole canvas (box blur repeated)
void Blur(Canvas& c, int radius, int passes);
// Draws src over dst at (x, y)
void Composite(Canvas& dst, const Canvas& src, int x, int y, float opacity = 1.0f);

}  // namespace AssetArt
