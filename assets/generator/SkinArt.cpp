/*
 * Paints the skin's bitmaps: the window body with its display opening, wells, volume groove and
 * resting buttons, a window-shape mask, the hover, pressed and lit button images, the lit volume
 * bar, an info panel, a cursor, a splash and an album cover. Shapes are distance fields, negative
 * inside, that FillShape, Cut and Bevel sample per pixel, and depth comes from one shared
 * upper-left light direction. Resting elements are painted into the window itself. The separate
 * images run the same routines at the origin of their own canvas, so they line up when laid over
 * the window.
 */
#include "SkinArt.h"

#include "StrokeFont.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace AssetArt {

namespace {

using Field = std::function<float(float, float)>;

// Hover accents use kCyan, lit (checked) accents use kAmber.
const Rgba kCyan{0.45f, 0.88f, 1.0f, 1.0f};
const Rgba kAmber{1.0f, 0.74f, 0.28f, 1.0f};
const Rgba kIconGrey{0.86f, 0.89f, 0.92f, 1.0f};
// Light direction pointing up and to the left, with y growing downward; Bevel brightens edges
// whose normal points this way.
const float kLightX = -0.5f, kLightY = -0.85f;

// Deterministic value in [0, 1] for an integer pair, so the metal streaks come out the same on
// every run.
float Hash(int a, int b)
{
    uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Brushed gunmetal: vertical gradient with fine horizontal streaks
Rgba Metal(float px, float py, float top, float bottom)
{
    // The base tone runs from top at y = 0 to bottom at the window height, clamped beyond it.
    float t = std::clamp(py / Layout::kHeight, 0.0f, 1.0f);
    float base = top + (bottom - top) * t;
    int row = static_cast<int>(py);
    // Each pixel row gets its own noise, interpolated along x between random values every 90 px,
    // which gives long horizontal streaks. A streak shifts the tone by at most ±0.0175.
    float seg = px / 90.0f;
    int s0 = static_cast<int>(std::floor(seg));
    float f = seg - s0;
    float streak = Hash(row, s0) * (1 - f) + Hash(row, s0 + 1) * f;
    float v = base + (streak - 0.5f) * 0.035f;
    // Gives the metal a slight blue tint.
    return {v * 0.94f, v * 0.98f, v * 1.06f, 1.0f};
}

void Gradient(const Field& d, float px, float py, float& nx, float& ny)
{
    const float e = 0.5f;
    // Central differences with half-pixel steps give the direction in which the distance grows,
    // i.e. the outward normal. Where both differences cancel, the normal stays (0, 0) and no light
    // is added.
    nx = d(px + e, py) - d(px - e, py);
    ny = d(px, py + e) - d(px, py - e);
    float len = std::hypot(nx, ny);
    if (len > 0) {
        nx /= len;
        ny /= len;
    }
}

// Light and shade on the band inside a raised edge (raised true) or around a recess
void Bevel(Canvas& c, const Box& area, const Field& d, float band, bool raised, float strength)
{
    // Scans the area plus an 8 px margin, clipped to the canvas, so a recess band lying outside
    // the shape is still reached; a band wider than 8 px would be cut off.
    for (int y = std::max(0, area.y0 - 8); y < std::min(c.Height(), area.y1 + 8); ++y)
        for (int x = std::max(0, area.x0 - 8); x < std::min(c.Width(), area.x1 + 8); ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float dist = d(px, py);
            // Raised bevels light a band inside the edge and recesses a band just outside it;
            // depth is the distance into that band.
            float depth = raised ? -dist : dist;
            if (depth < 0 || depth > band)
                continue;
            float nx, ny;
            Gradient(d, px, py, nx, ny);
            // The recess normal is flipped, so the recess's far wall faces the light and its near
            // wall falls in shade.
            if (!raised) {
                nx = -nx;
                ny = -ny;
            }
            float lit = nx * kLightX + ny * kLightY;
            // The effect fades linearly from the edge to the band's inner end; band 2 at depth 1
            // gives 0.5.
            float fall = 1.0f - depth / band;
            // Softens the first half-pixel at the outline, so the bevel follows the antialiased
            // edge.
            float edge = raised ? std::clamp(-dist + 0.5f, 0.0f, 1.0f) : std::clamp(dist + 0.5f, 0.0f, 1.0f);
            // Shadows are weighted 1.3 times more strongly than highlights.
            if (lit > 0)
                c.Blend(x, y, {1, 1, 1, 1}, lit * fall * strength * edge);
            else
                c.Blend(x, y, {0, 0, 0, 1}, -lit * fall * strength * 1.3f * edge);
        }
}

// Replaces the pixels inside a shape by a (possibly translucent) colour
void Cut(Canvas& c, const Box& area, const Field& d, const Rgba& fill)
{
    // Mixes toward fill by the pixel's coverage instead of compositing over it, so a fill with
    // zero alpha punches a transparent hole.
    for (int y = std::max(0, area.y0 - 1); y < std::min(c.Height(), area.y1 + 1); ++y)
        for (int x = std::max(0, area.x0 - 1); x < std::min(c.Width(), area.x1 + 1); ++x) {
            float cov = Coverage(d(x + 0.5f, y + 0.5f));
            if (cov > 0)
                c.At(x, y) = Mix(c.At(x, y), fill, cov);
        }
}

Field RoundBox(const Box& b, float r)
{
    // The box is captured by value, so the field stays valid after the caller's box is gone.
    return [=](float px, float py) {
        return RoundRectDistance(px, py, static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1),
                                 static_cast<float>(b.y1), r);
    };
}

void Tri(std::vector<float>& out, float ax, float ay, float bx, float by, float cx, float cy)
{
    // Overwrites out with one triangle, so DrawIcon can reuse a single buffer.
    out = {ax, ay, bx, by, cx, cy};
}

// Vector icons centred at (cx, cy) with size s (about the icon's height)
void DrawIcon(Canvas& c, Icon icon, float cx, float cy, float s, const Rgba& colour)
{
    std::vector<float> p;
    auto rect = [&](float x0, float y0, float x1, float y1) {
        FillPolygon(c, {x0, y0, x1, y0, x1, y1, x0, y1}, colour);
    };
    // Half the icon size; every icon is laid out in multiples of it around the centre.
    float h = s * 0.5f;
    switch (icon) {
    case Icon::Play:
        Tri(p, cx - h * 0.7f, cy - h, cx - h * 0.7f, cy + h, cx + h * 1.0f, cy);
        FillPolygon(c, p, colour);
        break;
    case Icon::Pause:
        rect(cx - h * 0.8f, cy - h, cx - h * 0.2f, cy + h);
        rect(cx + h * 0.2f, cy - h, cx + h * 0.8f, cy + h);
        break;
    case Icon::Stop:
        rect(cx - h * 0.85f, cy - h * 0.85f, cx + h * 0.85f, cy + h * 0.85f);
        break;
    case Icon::Prev:
        rect(cx - h * 1.0f, cy - h * 0.9f, cx - h * 0.7f, cy + h * 0.9f);
        Tri(p, cx + h * 0.1f, cy - h * 0.9f, cx + h * 0.1f, cy + h * 0.9f, cx - h * 0.7f, cy);
        FillPolygon(c, p, colour);
        Tri(p, cx + h * 1.0f, cy - h * 0.9f, cx + h * 1.0f, cy + h * 0.9f, cx + h * 0.1f, cy);
        FillPolygon(c, p, colour);
        break;
    case Icon::Next:
        rect(cx + h * 0.7f, cy - h * 0.9f, cx + h * 1.0f, cy + h * 0.9f);
        Tri(p, cx - h * 0.1f, cy - h * 0.9f, cx - h * 0.1f, cy + h * 0.9f, cx + h * 0.7f, cy);
        FillPolygon(c, p, colour);
        Tri(p, cx - h * 1.0f, cy - h * 0.9f, cx - h * 1.0f, cy + h * 0.9f, cx - h * 0.1f, cy);
        FillPolygon(c, p, colour);
        break;
    case Icon::Eject:
        Tri(p, cx - h, cy + h * 0.25f, cx + h, cy + h * 0.25f, cx, cy - h * 0.9f);
        FillPolygon(c, p, colour);
        rect(cx - h, cy + h * 0.55f, cx + h, cy + h * 0.9f);
        break;
    case Icon::Info: {
        // The second stroke has a single point, placed above the stem.
        DrawStrokes(c, {{{cx, cy - h * 0.1f, cx, cy + h * 0.8f}}, {{cx, cy - h * 0.75f}}}, s * 0.2f, colour);
        break;
    }
    case Icon::Minimize:
        rect(cx - h * 0.8f, cy + h * 0.35f, cx + h * 0.8f, cy + h * 0.7f);
        break;
    case Icon::Close:
        DrawStrokes(c, {{{cx - h * 0.7f, cy - h * 0.7f, cx + h * 0.7f, cy + h * 0.7f}},
                        {{cx + h * 0.7f, cy - h * 0.7f, cx - h * 0.7f, cy + h * 0.7f}}},
                    s * 0.2f, colour);
        break;
    case Icon::Shuffle: {
        float w = s * 0.13f;
        DrawStrokes(c, {{{cx - h, cy - h * 0.5f, cx - h * 0.4f, cy - h * 0.5f, cx + h * 0.3f, cy + h * 0.5f, cx + h * 0.6f, cy + h * 0.5f}},
                        {{cx - h, cy + h * 0.5f, cx - h * 0.4f, cy + h * 0.5f, cx + h * 0.3f, cy - h * 0.5f, cx + h * 0.6f, cy - h * 0.5f}}},
                    w, colour);
        Tri(p, cx + h * 0.5f, cy - h * 0.9f, cx + h * 0.5f, cy - h * 0.1f, cx + h * 1.1f, cy - h * 0.5f);
        FillPolygon(c, p, colour);
        Tri(p, cx + h * 0.5f, cy + h * 0.1f, cx + h * 0.5f, cy + h * 0.9f, cx + h * 1.1f, cy + h * 0.5f);
        FillPolygon(c, p, colour);
        break;
    }
    case Icon::Repeat: {
        float w = s * 0.13f;
        Stroke loop;
        const float kPi = 3.14159265f;
        // 37 points along an ellipse from -60 to 240 degrees leave a gap at the top, and the
        // arrowhead is drawn at the arc's starting point on the upper right.
        for (int i = 0; i <= 36; ++i) {
            float a = (-60.0f + 300.0f * i / 36.0f) * kPi / 180.0f;
            loop.xy.push_back(cx + std::cos(a) * h * 0.85f);
            loop.xy.push_back(cy + std::sin(a) * h * 0.75f);
        }
        DrawStrokes(c, {loop}, w, colour);
        float ax = cx + std::cos(-60.0f * kPi / 180.0f) * h * 0.85f, ay = cy + std::sin(-60.0f * kPi / 180.0f) * h * 0.75f;
        Tri(p, ax - h * 0.45f, ay - h * 0.4f, ax + h * 0.1f, ay + h * 0.45f, ax + h * 0.35f, ay - h * 0.35f);
        FillPolygon(c, p, colour);
        break;
    }
    }
}

// Icon with an optional soft glow of the same colour behind it
void GlowIcon(Canvas& c, Icon icon, float cx, float cy, float s, const Rgba& colour, float glow)
{
    // The glow is drawn on a full-size scratch canvas, blurred and composited at opacity glow
    // before the sharp icon goes on top.
    if (glow > 0) {
        Canvas g(c.Width(), c.Height());
        DrawIcon(g, icon, cx, cy, s, colour);
        Blur(g, 2, 2);
        Composite(c, g, 0, 0, glow);
    }
    DrawIcon(c, icon, cx, cy, s, colour);
}

void EngraveIcon(Canvas& c, Icon icon, float cx, float cy, float s, const Rgba& colour)
{
    // A dark copy offset down and to the right shades the icon as if cut into the surface,
    // matching the upper-left light.
    DrawIcon(c, icon, cx + 0.8f, cy + 1.0f, s, {0, 0, 0, 0.55f});
    DrawIcon(c, icon, cx, cy, s, colour);
}

// Normal is painted only into the window; the other three faces become separate button images.
enum class Face { Normal, Hover, Down, Lit };

// One button face drawn into canvas c at the button's own box (offset ox, oy)
void DrawButtonFace(Canvas& c, const ButtonSpec& b, float ox, float oy, Face face, bool withWell)
{
    // ox and oy place the button: its window position when painting the window, or 0, 0 when
    // painting a standalone image.
    float w = static_cast<float>(b.box.Width()), h = static_cast<float>(b.box.Height());
    float cx = ox + w * 0.5f, cy = oy + h * 0.5f;
    float inset = b.shape == ButtonShape::Small ? 2.0f : 2.5f;
    Field dome;
    // A pill is a rounded rectangle whose radius is half its inner height; every other shape is a
    // circle sized by the width alone.
    if (b.shape == ButtonShape::Pill)
        dome = [=](float px, float py) {
            return RoundRectDistance(px, py, ox + inset, oy + inset, ox + w - inset, oy + h - inset, (h - 2 * inset) * 0.5f);
        };
    else
        dome = [=](float px, float py) { return CircleDistance(px, py, cx, cy, w * 0.5f - inset); };
    Box area{static_cast<int>(ox), static_cast<int>(oy), static_cast<int>(ox + w), static_cast<int>(oy + h)};
    if (withWell) {
        // Subtracting 1.6 grows the dome by 1.6 px, so the dark recessed well shows as a ring
        // around the button.
        Field well = [=](float px, float py) { return dome(px, py) - 1.6f; };
        Cut(c, area, well, {0.05f, 0.06f, 0.07f, 1.0f});
        Bevel(c, area, well, 2.0f, false, 0.7f);
    }
    float topV = 0.56f, botV = 0.20f;
    if (face == Face::Hover) {
        topV = 0.70f;
        botV = 0.30f;
    } else if (face == Face::Down) {
        topV = 0.16f;
        botV = 0.40f;
    }
    FillShape(c, area.x0, area.y0, area.x1, area.y1, dome, [&](float px, float py) {
        float t = std::clamp((py - oy - inset) / (h - 2 * inset), 0.0f, 1.0f);
        float v = topV + (botV - topV) * t;
        return Rgba{v * 0.95f, v * 0.99f, v * 1.05f, 1.0f};
    });
    if (face != Face::Down) {
        // soft specular sheen over the upper half
        FillShape(c, area.x0, area.y0, area.x1, area.y1, [&](float px, float py) {
            float dd = dome(px, py);
            // The max of two fields is their intersection: the dome shrunk by 2 px and the
            // half-plane above cy - 1.
            return std::max(dd + 2.0f, (py - cy) * 1.0f + 1.0f);
        }, [&](float px, float py) {
            float t = std::clamp((py - oy) / (h * 0.5f), 0.0f, 1.0f);
            return Rgba{1, 1, 1, 0.22f * (1.0f - t)};
        });
    }
    // The bevel is raised on every face except the pressed one, which gets recess shading.
    Bevel(c, area, dome, 1.8f, face != Face::Down, 0.55f);
    if (face == Face::Hover || face == Face::Lit) {
        Rgba ring = face == Face::Hover ? kCyan : kAmber;
        FillShape(c, area.x0, area.y0, area.x1, area.y1, [&](float px, float py) {
            // Draws a ring 1.2 px wide, centred 0.3 px inside the edge.
            return std::fabs(dome(px, py) + 0.3f) - 0.6f;
        }, [&](float, float) { return Rgba{ring.r, ring.g, ring.b, 0.55f}; });
    }
    float iconSize = b.shape == ButtonShape::Round ? 15.0f : (b.shape == ButtonShape::Small ? 10.0f : 11.0f);
    // A pill carries its icon 15 px from its left edge, leaving room for the label, which starts
    // at 27 px.
    float icx = b.shape == ButtonShape::Pill ? ox + 15.0f : cx;
    // Pressed content moves 1 px down and to the right.
    float shift = face == Face::Down ? 1.0f : 0.0f;
    Rgba ink = face == Face::Normal ? kIconGrey : (face == Face::Lit ? kAmber : kCyan);
    // The small close button turns red when it is hovered, pressed or lit.
    if (b.shape == ButtonShape::Small && b.icon == Icon::Close && face != Face::Normal)
        ink = {1.0f, 0.42f, 0.36f, 1.0f};
    // Icon and label go on a scratch canvas the size of the target and are composited at 0, 0, so
    // their coordinates need no translation.
    Canvas local(c.Width(), c.Height());
    if (face == Face::Normal)
        EngraveIcon(local, b.icon, icx + shift, cy + shift, iconSize, ink);
    else
        GlowIcon(local, b.icon, icx + shift, cy + shift, iconSize, ink, 0.9f);
    if (!b.label.empty()) {
        Rgba textInk = face == Face::Normal ? Rgba{0.80f, 0.84f, 0.88f, 1.0f} : ink;
        float tx = ox + 27.0f + shift, ty = cy - 4.2f + shift;
        if (face == Face::Normal)
            DrawText(local, b.label, tx + 0.7f, ty + 0.9f, 0.85f, 1.3f, {0, 0, 0, 0.5f});
        DrawText(local, b.label, tx, ty, 0.85f, 1.3f, textInk);
    }
    Composite(c, local, 0, 0);
}

Canvas ButtonImage(const ButtonSpec& b, Face face)
{
    Canvas c(b.box.Width(), b.box.Height());
    DrawButtonFace(c, b, 0, 0, face, false);
    // Only hover and lit images get a halo, and in that case the halo canvas becomes the returned
    // image.
    if (face == Face::Hover || face == Face::Lit) {
        // outer glow in the margin of the box
        Rgba g = face == Face::Hover ? kCyan : kAmber;
        Canvas halo(c.Width(), c.Height());
        float w = static_cast<float>(b.box.Width()), h = static_cast<float>(b.box.Height());
        // The halo shape sits 1.5 px in from the box edge, outside the face's 2 or 2.5 px inset,
        // so after blurring it shows in the margin around the face.
        FillShape(halo, 0, 0, c.Width(), c.Height(), [&](float px, float py) {
            if (b.shape == ButtonShape::Pill)
                return RoundRectDistance(px, py, 1.5f, 1.5f, w - 1.5f, h - 1.5f, h * 0.5f - 1.5f);
            return CircleDistance(px, py, w * 0.5f, h * 0.5f, w * 0.5f - 1.5f);
        }, [&](float, float) { return Rgba{g.r, g.g, g.b, 0.45f}; });
        Blur(halo, 1, 2);
        // The face is composited over the halo, so the glow stays behind it.
        Composite(halo, c, 0, 0);
        return halo;
    }
    return c;
}

const int kVolumeSegments = 20;

// level runs from 0 at the bottom to 1 at the top; level 0.8 lies halfway between yellow and red.
Rgba VolumeColour(float level)
{
    // bottom green through yellow to red at the top
    if (level < 0.6f)
        return Mix({0.25f, 0.95f, 0.55f, 1}, {0.95f, 0.9f, 0.3f, 1}, level / 0.6f);
    return Mix({0.95f, 0.9f, 0.3f, 1}, {1.0f, 0.35f, 0.25f, 1}, (level - 0.6f) / 0.4f);
}

void VolumeSegments(Canvas& c, float ox, float oy, bool lit)
{
    const Box& v = Layout::kVolume;
    // The segments split the groove height evenly, and each is inset 1.5 px top and bottom, which
    // leaves 3 px gaps between them.
    float pitch = static_cast<float>(v.Height()) / kVolumeSegments;
    for (int i = 0; i < kVolumeSegments; ++i) {
        float y0 = oy + i * pitch + 1.5f, y1 = oy + (i + 1) * pitch - 1.5f;
        // Segment 0 is at the top with level 0.975; the bottom segment has 0.025.
        float level = 1.0f - (i + 0.5f) / kVolumeSegments;
        Rgba col = VolumeColour(level);
        if (!lit)
            col = Shade(col, 0.22f);
        FillShape(c, static_cast<int>(ox), static_cast<int>(y0) - 1, static_cast<int>(ox + v.Width()),
                  static_cast<int>(y1) + 2, [&](float px, float py) {
                      return RoundRectDistance(px, py, ox + 4.5f, y0, ox + v.Width() - 4.5f, y1, 2.0f);
                  }, [&](float, float py) {
                      float t = std::clamp((py - y0) / (y1 - y0), 0.0f, 1.0f);
                      // Each segment shades from 1.15 at its top to 0.85 at its bottom.
                      return Shade(col, 1.15f - 0.3f * t);
                  });
    }
}

}  // namespace

Canvas MakeWindow()
{
    using namespace Layout;
    Canvas c(kWidth, kHeight);
    Box all{0, 0, kWidth, kHeight};
    Field body = RoundBox({0, 0, kWidth, kHeight}, kCorner);
    // Fills the metal inside the rounded outline; pixels outside it keep the canvas's initial
    // value.
    FillShape(c, 0, 0, kWidth, kHeight, body, [](float px, float py) { return Metal(px, py, 0.36f, 0.15f); });
    Bevel(c, all, body, 5.0f, true, 0.55f);
    // a fine groove under the title bar
    FillShape(c, 24, 40, kWidth - 24, 44, [](float, float py) { return std::fabs(py - 42.0f) - 0.5f; },
              [](float, float) { return Rgba{0, 0, 0, 0.35f}; });
    // A dark line at y 42 with a faint light line one pixel below it forms an engraved groove.
    FillShape(c, 24, 41, kWidth - 24, 45, [](float, float py) { return std::fabs(py - 43.0f) - 0.5f; },
              [](float, float) { return Rgba{1, 1, 1, 0.08f}; });

    // the display: fully open to the effect behind, with a thin glass rim and sheen
    Field display = RoundBox(kDisplay, 14);
    // The zero-alpha cut leaves the display transparent, so what lies behind the window shows
    // through.
    Cut(c, kDisplay, display, {0, 0, 0, 0});
    Bevel(c, kDisplay, display, 4.0f, false, 0.8f);
    FillShape(c, kDisplay.x0, kDisplay.y0, kDisplay.x1, kDisplay.y1,
              [&](float px, float py) { return std::fabs(display(px, py) + 0.8f) - 0.5f; },
              [](float, float) { return Rgba{0.55f, 0.85f, 1.0f, 0.35f}; });
    // The sheen is limited to the display shrunk by 2 px and to a slanted half-plane, and it fades
    // over the top 70 px.
    FillShape(c, kDisplay.x0, kDisplay.y0, kDisplay.x1, kDisplay.y1,
              [&](float px, float py) { return std::max(display(px, py) + 2.0f, (py - kDisplay.y0) + (px - kDisplay.x0) * 0.25f - 70.0f); },
              [&](float px, float py) {
                  float t = std::clamp((py - kDisplay.y0) / 70.0f, 0.0f, 1.0f);
                  return Rgba{1, 1, 1, 0.07f * (1.0f - t)};
              });

    // tinted glass wells for the song information and the scroller
    const Rgba lcd{0.02f, 0.09f, 0.12f, 0.34f};
    Field info = RoundBox(kSongInfo, 10);
    Cut(c, kSongInfo, info, lcd);
    Bevel(c, kSongInfo, info, 3.0f, false, 0.8f);
    Field scroll = RoundBox(kScrollerWell, 10);
    Cut(c, kScrollerWell, scroll, lcd);
    Bevel(c, kScrollerWell, scroll, 3.0f, false, 0.8f);
    // Draws a thin cyan rim just inside each well's edge.
    for (const Box* b : {&kSongInfo, &kScrollerWell}) {
        Field f = RoundBox(*b, 10);
        FillShape(c, b->x0, b->y0, b->x1, b->y1, [&](float px, float py) { return std::fabs(f(px, py) + 0.8f) - 0.45f; },
                  [](float, float) { return Rgba{0.55f, 0.85f, 1.0f, 0.25f}; });
    }

    // volume groove with its unlit segments
    Field groove = RoundBox(kVolume, 5);
    Cut(c, kVolume, groove, {0.04f, 0.05f, 0.06f, 1.0f});
    Bevel(c, kVolume, groove, 2.5f, false, 0.8f);
    // Unlit segments are painted here; the lit image from MakeVolumeBar lies over them.
    VolumeSegments(c, static_cast<float>(kVolume.x0), static_cast<float>(kVolume.y0), false);
    // A shadow copy offset by 0.7, 0.9 is drawn first, then the text itself.
    DrawText(c, "VOL", kVolume.x0 - 1.0f + 0.7f, kVolume.y1 + 6.0f + 0.9f, 0.75f, 1.2f, {0, 0, 0, 0.5f});
    DrawText(c, "VOL", kVolume.x0 - 1.0f, kVolume.y1 + 6.0f, 0.75f, 1.2f, {0.72f, 0.78f, 0.84f, 1.0f});

    // Buttons appear here in their Normal face inside recessed wells; the other faces exist only
    // in the images from MakeButton.
    for (const ButtonSpec& b : Buttons())
        DrawButtonFace(c, b, static_cast<float>(b.box.x0), static_cast<float>(b.box.y0), Face::Normal, true);

    // engraved title
    const char* title = "Skorvel Plonkivar";
    DrawText(c, title, 31.0f, 15.0f, 1.3f, 2.0f, {0, 0, 0, 0.6f});
    DrawText(c, title, 30.0f, 14.0f, 1.3f, 1.8f, {0.78f, 0.90f, 0.96f, 1.0f});
    float tw = TextWidth(title, 1.3f);
    // The subtitle starts 14 px after the title's measured width.
    DrawText(c, "music disk", 30.0f + tw + 14.0f, 18.0f, 0.9f, 1.3f, {0.50f, 0.62f, 0.70f, 1.0f});
    // a status lamp beside the title
    FillShape(c, 12, 18, 24, 30, [](float px, float py) { return CircleDistance(px, py, 18.0f, 24.0f, 3.2f); },
              [](float px, float py) { return Rgba{0.35f, 0.95f, 1.0f, 1.0f}; });
    return c;
}

Canvas MakeRegion()
{
    using namespace Layout;
    // Pixels of this opaque black canvas whose centre lies inside the rounded outline turn white.
    // The test has no antialiasing, so the mask holds only these two values.
    Canvas c(kWidth, kHeight, {0, 0, 0, 1});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (RoundRectDistance(x + 0.5f, y + 0.5f, 0, 0, kWidth, kHeight, kCorner) <= 0.0f)
                c.At(x, y) = {1, 1, 1, 1};
    return c;
}

ButtonArt MakeButton(const ButtonSpec& spec)
{
    // No Normal image is made, because that face is already part of the window.
    ButtonArt art;
    art.hoover = ButtonImage(spec, Face::Hover);
    art.mousedown = ButtonImage(spec, Face::Down);
    art.check = ButtonImage(spec, Face::Lit);
    return art;
}

Canvas MakeVolumeBar()
{
    const Box& v = Layout::kVolume;
    // the dark gaps keep enough alpha that the whole bar takes the mouse
    Canvas c(v.Width(), v.Height(), {0.02f, 0.03f, 0.03f, 0.35f});
    VolumeSegments(c, 0, 0, true);
    // A blurred copy at 0.6 opacity adds a glow, and the segments are then drawn again so they
    // stay sharp over it.
    Canvas glow(v.Width(), v.Height());
    VolumeSegments(glow, 0, 0, true);
    Blur(glow, 2, 2);
    Composite(c, glow, 0, 0, 0.6f);
    VolumeSegments(c, 0, 0, true);
    return c;
}

Canvas MakeInfoPanel()
{
    const Box& p = Layout::kPanel;
    int w = p.Width(), h = p.Height();
    Canvas c(w, h);
    Box all{0, 0, w, h};
    Field shape = RoundBox(all, 12);
    // The panel background darkens toward the bottom and keeps 0.78 alpha throughout.
    FillShape(c, 0, 0, w, h, shape, [&](float, float py) {
        float t = py / h;
        return Rgba{0.03f + 0.03f * (1 - t), 0.07f + 0.04f * (1 - t), 0.11f + 0.06f * (1 - t), 0.78f};
    });
    FillShape(c, 0, 0, w, h, [&](float px, float py) { return std::fabs(shape(px, py) + 1.0f) - 0.6f; },
              [](float, float) { return Rgba{0.55f, 0.85f, 1.0f, 0.7f}; });
    const char* name = "Skorvel Plonkivar";
    float tw = TextWidth(name, 1.4f);
    // Centred by measured width, with a shadow copy offset down and to the right.
    DrawText(c, name, (w - tw) * 0.5f + 0.8f, 16.9f, 1.4f, 2.0f, {0, 0, 0, 0.6f});
    DrawText(c, name, (w - tw) * 0.5f, 16.0f, 1.4f, 1.9f, {0.85f, 0.95f, 1.0f, 1.0f});
    FillShape(c, 30, 38, w - 30, 42, [&](float, float py) { return std::fabs(py - 40.0f) - 0.5f; },
              [&](float px, float) {
                  // The divider's alpha peaks at the centre and reaches zero 30 px from each side.
                  float t = 1.0f - std::fabs(px - w * 0.5f) / (w * 0.5f - 30.0f);
                  return Rgba{0.55f, 0.85f, 1.0f, 0.8f * std::clamp(t, 0.0f, 1.0f)};
              });
    const char* sub = "C R E D I T S";
    float sw = TextWidth(sub, 0.8f);
    DrawText(c, sub, (w - sw) * 0.5f, 50.0f, 0.8f, 1.2f, {0.55f, 0.80f, 0.95f, 1.0f});
    FillShape(c, 60, h - 16, w - 60, h - 12, [&](float, float py) { return std::fabs(py - (h - 14.0f)) - 0.5f; },
              [&](float px, float) {
                  // Same fade as the upper divider, but reaching zero 60 px from each side.
                  float t = 1.0f - std::fabs(px - w * 0.5f) / (w * 0.5f - 60.0f);
                  return Rgba{0.55f, 0.85f, 1.0f, 0.5f * std::clamp(t, 0.0f, 1.0f)};
              });
    return c;
}

Canvas MakeCursor()
{
    const int s = Layout::kCursorSize;
    Canvas c(s, s);
    // The arrow outline as x, y pairs, with its tip at 1, 1.
    std::vector<float> arrow = {1.0f, 1.0f, 1.0f, 21.0f, 6.0f, 16.5f, 9.8f, 24.5f, 13.2f, 23.0f, 9.6f, 15.2f, 16.0f, 15.2f};
    Canvas shadow(s, s);
    std::vector<float> moved = arrow;
    // Adding 1.8 to every coordinate moves the shadow 1.8 px to the right and down.
    for (size_t i = 0; i < moved.size(); ++i)
        moved[i] += 1.8f;
    FillPolygon(shadow, moved, {0, 0, 0, 0.5f});
    Blur(shadow, 1, 2);
    Composite(c, shadow, 0, 0);
    Canvas body(s, s);
    // The arrow grown by 0.9 px in dark ink, then shrunk by 0.6 px in the light gradient, leaves a
    // dark border about 1.5 px wide.
    FillShape(body, 0, 0, s, s, [&](float px, float py) { return PolygonDistance(px, py, arrow) - 0.9f; },
              [](float, float) { return Rgba{0.05f, 0.08f, 0.1f, 1.0f}; });
    FillShape(body, 0, 0, s, s, [&](float px, float py) { return PolygonDistance(px, py, arrow) + 0.6f; },
              [](float px, float py) {
                  float t = std::clamp(py / 24.0f, 0.0f, 1.0f);
                  return Mix({1, 1, 1, 1}, {0.55f, 0.86f, 1.0f, 1}, t);
              });
    Composite(c, body, 0, 0);
    return c;
}

Canvas MakeSplash()
{
    const int w = Layout::kSplashW, h = Layout::kSplashH;
    Canvas c(w, h, {0, 0, 0, 1});
    // A constant negative distance marks every pixel as inside, so the fill covers the whole
    // splash.
    FillShape(c, 0, 0, w, h, [](float, float) { return -10.0f; }, [&](float px, float py) {
        float t = py / h;
        Rgba m = Metal(px * 1.6f, py * 2.0f, 0.30f, 0.10f);
        // The cyan glow falls off as a Gaussian around the emblem centre at 92, 120.
        float glow = std::exp(-((px - 92) * (px - 92) + (py - 120) * (py - 120)) / 5000.0f);
        return Mix(m, {0.2f, 0.55f, 0.7f, 1}, 0.45f * glow + 0.0f * t);
    });
    Box all{0, 0, w, h};
    // Radius 0 makes the bevel follow the splash's square edge.
    Bevel(c, all, RoundBox(all, 0), 4.0f, true, 0.6f);
    // emblem: concentric rings like a spinning disc
    for (int ring = 0; ring < 5; ++ring) {
        // Five rings of radius 18 to 54 px, each 2.4 px wide, fading from 0.9 to 0.3 alpha
        // outward.
        float r = 18.0f + ring * 9.0f;
        FillShape(c, 0, 0, 200, h, [&](float px, float py) { return std::fabs(CircleDistance(px, py, 92, 120, r)) - 1.2f; },
                  [&](float, float) { return Rgba{0.45f, 0.88f, 1.0f, 0.9f - ring * 0.15f}; });
    }
    FillShape(c, 0, 0, 200, h, [](float px, float py) { return CircleDistance(px, py, 92, 120, 7.0f); },
              [](float, float) { return Rgba{0.85f, 0.97f, 1.0f, 1}; });
    DrawText(c, "Skorvel", 172.0f, 78.0f, 2.6f, 3.4f, {0, 0, 0, 0.6f});
    DrawText(c, "Skorvel", 170.0f, 76.0f, 2.6f, 3.2f, {0.9f, 0.97f, 1.0f, 1.0f});
    DrawText(c, "Plonkivar", 172.0f, 112.0f, 2.6f, 3.4f, {0, 0, 0, 0.6f});
    DrawText(c, "Plonkivar", 170.0f, 110.0f, 2.6f, 3.2f, {0.9f, 0.97f, 1.0f, 1.0f});
    DrawText(c, "music disk - loading...", 172.0f, 158.0f, 1.0f, 1.4f, {0.55f, 0.80f, 0.95f, 1.0f});
    return c;
}

Canvas MakeAlbumCover()
{
    const Box& p = Layout::kPanel;
    int w = p.Width(), h = p.Height();
    // Starts fully transparent, so only the rounded shape filled below is visible.
    Canvas c(w, h, {0, 0, 0, 0});
    Box all{0, 0, w, h};
    Field shape = RoundBox(all, 12);
    float horizon = h * 0.62f;
    FillShape(c, 0, 0, w, h, shape, [&](float px, float py) {
        // dusk sky over a glowing grid floor
        if (py < horizon) {
            float t = py / horizon;
            Rgba sky = Mix({0.08f, 0.04f, 0.22f, 1}, {0.85f, 0.30f, 0.45f, 1}, t * t);
            // A sun of radius 52 centred 8 px above the horizon, so its top lies 60 px above it.
            float sun = CircleDistance(px, py, w * 0.5f, horizon - 8.0f, 52.0f);
            if (sun < 0) {
                float band = std::fmod(horizon - py, 12.0f);
                // Within 40 px of the horizon, each 12 px band gets a gap that widens toward it.
                // At 4 px above, band is 4 against a limit of 5.88, so it is a gap; at 10 px
                // above, band is 10 against 5.4, so it stays solid.
                bool gap = (horizon - py) < 40.0f && band < 3.0f + (40.0f - (horizon - py)) * 0.08f;
                if (!gap)
                    sky = Mix({1.0f, 0.85f, 0.35f, 1}, {1.0f, 0.35f, 0.55f, 1}, (py - (horizon - 60)) / 60.0f);
            }
            return sky;
        }
        float t = (py - horizon) / (h - horizon);
        Rgba floor = Mix({0.18f, 0.04f, 0.25f, 1}, {0.04f, 0.02f, 0.08f, 1}, t);
        // depth runs from 12.5 at the horizon to about 0.93 at the bottom, spreading the grid
        // lines apart toward the viewer.
        float depth = 1.0f / (t + 0.08f);
        float gx = (px - w * 0.5f) / (w * 0.5f) * depth * 1.3f;
        float gz = depth * 3.0f;
        float lx = std::fabs(gx - std::round(gx)), lz = std::fabs(gz - std::round(gz));
        // Dividing by depth widens the lines in grid units where cells are small, which keeps them
        // visible near the horizon.
        float line = std::max(std::clamp(1.0f - lx * 14.0f / depth, 0.0f, 1.0f), std::clamp(1.0f - lz * 8.0f / depth, 0.0f, 1.0f));
        return Mix(floor, {0.4f, 0.9f, 1.0f, 1}, line * 0.85f);
    });
    const char* title = "SKORVEL 01";
    // The same extra 2.0 argument goes to TextWidth and DrawText, so the centring matches the
    // drawn text.
    float tw = TextWidth(title, 2.2f, 2.0f);
    DrawText(c, title, (w - tw) * 0.5f + 1.5f, 20.5f, 2.2f, 3.4f, {0.1f, 0.0f, 0.15f, 0.7f}, 2.0f);
    DrawText(c, title, (w - tw) * 0.5f, 19.0f, 2.2f, 3.0f, {1.0f, 0.95f, 0.85f, 1.0f}, 2.0f);
    const char* sub = "Skorvel Plonkivar music disk";
    float sw = TextWidth(sub, 0.9f);
    DrawText(c, sub, (w - sw) * 0.5f, 52.0f, 0.9f, 1.3f, {0.95f, 0.80f, 0.95f, 1.0f});
    // The rim is drawn last, over both the picture and the title.
    FillShape(c, 0, 0, w, h, [&](float px, float py) { return std::fabs(shape(px, py) + 1.0f) - 0.7f; },
              [](float, float) { return Rgba{1, 0.9f, 0.95f, 0.6f}; });
    return c;
}

}  // namespace AssetArt
