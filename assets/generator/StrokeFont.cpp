/*
 * Turns a built-in table of pen paths into stroked glyphs and uses them two ways: drawing text
 * onto a canvas, and packing every glyph into a font strip with per-glyph positions. The path
 * strings are parsed once into a cached glyph list, then scaled and offset for each use, while
 * rasterising is left to DrawStrokes and Composite. Glyph coordinates put capitals from y 0 to 10,
 * with descenders and brackets reaching about -1 and 13. DrawText and BuildFontStrip size their
 * canvases around those limits.
 */
#include "StrokeFont.h"

#include <cmath>
#include <sstream>

namespace AssetArt {

namespace {

// One table row: a character code, its horizontal advance in glyph units, and its pen path string.
struct GlyphText {
    int code;
    float advance;
    const char* path;
};

// Pen paths: M x y starts a stroke, L x y draws to a point, N starts an empty stroke,
// A cx cy rx ry a0 a1 appends an elliptic arc (degrees, 0 right, 90 down).
const GlyphText kGlyphText[] = {
    {' ', 4, ""},
    {'!', 3, "M1.5 0 L1.5 7 M1.5 9.8 L1.5 10"},
    {'"', 4.5, "M1.2 0 L1.2 3 M3.3 0 L3.3 3"},
    {'#', 8, "M3 0.5 L2 9.5 M6 0.5 L5 9.5 M0.7 3.3 L7.3 3.3 M0.4 6.8 L7 6.8"},
    {'$', 7, "N A3.5 2.8 2.6 2.2 -30 -270 A3.5 7.4 2.8 2.4 -90 150 M3.5 -1 L3.5 11"},
    {'%', 9, "M1 10 L8 0 N A2 2.2 1.4 1.9 0 360 N A7 7.8 1.4 1.9 0 360"},
    {'&', 8, "M7.5 10 L2.3 3.6 A3.4 2.2 1.6 1.9 135 405 L1.2 7 A3.3 7.9 2.2 2.1 200 -20 L7 5"},
    {'\'', 2.4, "M1.2 0 L1.2 3"},
    {'(', 4, "N A3.6 5 2.6 6 -115 -245"},
    {')', 4, "N A0.4 5 2.6 6 -65 65"},
    {'*', 5.4, "M2.7 0.5 L2.7 5.5 M0.5 1.8 L4.9 4.2 M0.5 4.2 L4.9 1.8"},
    {'+', 6.4, "M3.2 3 L3.2 9 M0.4 6 L6 6"},
    {',', 3, "M1.5 9.5 L1.5 10 L0.6 12"},
    {'-', 4.6, "M0.8 6 L3.8 6"},
    {'.', 2.6, "M1.2 9.7 L1.2 10"},
    {'/', 4.8, "M0.3 11 L4.5 -1"},
    {'0', 6.4, "N A3.2 5 2.6 5 0 360"},
    {'1', 6.4, "M1.2 2 L3.5 0 L3.5 10"},
    {'2', 6.4, "N A3.1 2.8 2.4 2.4 -170 25 L0.7 10 L5.7 10"},
    {'3', 6.4, "N A3 2.6 2.4 2.4 -160 90 N A3 7.4 2.6 2.6 -90 160"},
    {'4', 6.4, "M4.4 10 L4.4 0 L0.4 7 L6 7"},
    {'5', 6.4, "M5.4 0 L1.3 0 L0.9 4.6 A3.1 6.9 2.6 3.1 -125 150"},
    {'6', 6.4, "N A3.3 5 2.8 5 -55 -190 N A3.2 7.1 2.6 2.9 0 360"},
    {'7', 6.4, "M0.6 0 L5.8 0 L2.3 10"},
    {'8', 6.4, "N A3.2 2.5 2.2 2.5 0 360 N A3.2 7.5 2.6 2.5 0 360"},
    {'9', 6.4, "N A3.2 2.9 2.6 2.9 0 360 N A3.1 5 2.7 5 -10 125"},
    {':', 2.6, "M1.2 4 L1.2 4.2 M1.2 9.7 L1.2 10"},
    {';', 3, "M1.5 4 L1.5 4.2 M1.5 9.5 L1.5 10 L0.6 12"},
    {'<', 6.4, "M5.6 3 L0.7 6 L5.6 9"},
    {'=', 6.4, "M0.6 4.6 L5.8 4.6 M0.6 7.6 L5.8 7.6"},
    {'>', 6.4, "M0.7 3 L5.6 6 L0.7 9"},
    {'?', 6, "N A3 2.6 2.3 2.5 -160 60 L3 6.5 L3 7.2 M3 9.8 L3 10"},
    {'@', 10, "N A4.8 5.8 1.7 2.1 0 360 M6.5 3.7 L6.5 7.2 A7.6 7.2 1.1 1.2 180 0 A4.8 5.5 4.4 4.9 20 -290"},
    {'A', 7.6, "M0.4 10 L3.8 0 L7.2 10 M1.6 6.6 L6 6.6"},
    {'B', 7.4, "M0.8 4.8 L4.3 4.8 A4.3 2.4 2.2 2.4 90 -90 L0.8 0 L0.8 10 L4.5 10 A4.5 7.4 2.5 2.6 90 -90 L0.8 4.8"},
    {'C', 7.6, "N A4.1 5 3.4 5 -45 -315"},
    {'D', 7.8, "M0.8 0 L0.8 10 L3 10 A3 5 3.8 5 90 -90 L0.8 0"},
    {'E', 6.8, "M6 0 L0.8 0 L0.8 10 L6 10 M0.8 5 L5 5"},
    {'F', 6.5, "M6 0 L0.8 0 L0.8 10 M0.8 5 L5 5"},
    {'G', 8, "N A4.1 5 3.4 5 -45 -360 L4.4 5"},
    {'H', 7.4, "M0.8 0 L0.8 10 M6.6 0 L6.6 10 M0.8 5 L6.6 5"},
    {'I', 2.6, "M1.3 0 L1.3 10"},
    {'J', 5.6, "M4.6 0 L4.6 7.5 A2.6 7.5 2 2.5 0 170"},
    {'K', 7, "M0.8 0 L0.8 10 M6.2 0 L0.9 6 M2.7 4 L6.5 10"},
    {'L', 6.2, "M0.8 0 L0.8 10 L5.8 10"},
    {'M', 9.2, "M0.8 10 L0.8 0 L4.6 7 L8.4 0 L8.4 10"},
    {'N', 7.6, "M0.8 10 L0.8 0 L6.8 10 L6.8 0"},
    {'O', 8.2, "N A4.1 5 3.4 5 0 360"},
    {'P', 7.2, "M0.8 10 L0.8 0 L4.2 0 A4.2 2.6 2.5 2.6 -90 90 L0.8 5.2"},
    {'Q', 8.2, "N A4.1 5 3.4 5 0 360 M4.8 7.2 L7.6 10.6"},
    {'R', 7.4, "M0.8 10 L0.8 0 L4.2 0 A4.2 2.6 2.5 2.6 -90 90 L0.8 5.2 M3.9 5.2 L6.7 10"},
    {'S', 7, "N A3.5 2.6 2.8 2.6 -30 -270 A3.5 7.5 3 2.5 -90 150"},
    {'T', 7, "M0.3 0 L6.7 0 M3.5 0 L3.5 10"},
    {'U', 7.6, "M0.8 0 L0.8 6.8 A3.8 6.8 3 3.2 180 0 L6.8 0"},
    {'V', 7.4, "M0.3 0 L3.7 10 L7.1 0"},
    {'W', 10, "M0.3 0 L2.6 10 L5 2 L7.4 10 L9.7 0"},
    {'X', 7, "M0.5 0 L6.5 10 M6.5 0 L0.5 10"},
    {'Y', 7, "M0.3 0 L3.5 5 L6.7 0 M3.5 5 L3.5 10"},
    {'Z', 7, "M0.8 0 L6.2 0 L0.8 10 L6.4 10"},
    {'[', 3.8, "M3 -0.5 L1 -0.5 L1 11 L3 11"},
    {'\\', 4.8, "M0.3 -1 L4.5 11"},
    {']', 3.8, "M0.8 -0.5 L2.8 -0.5 L2.8 11 L0.8 11"},
    {'^', 6, "M0.6 3.5 L3 0 L5.4 3.5"},
    {'_', 6, "M0.2 12.6 L5.8 12.6"},
    {'`', 3.5, "M1 0 L2.5 1.8"},
    {'a', 6.6, "N A3 6.75 2.5 3.25 0 360 M5.5 3.5 L5.5 10"},
    {'b', 6.6, "M0.8 0 L0.8 10 N A3.3 6.75 2.5 3.25 0 360"},
    {'c', 6, "N A3.1 6.75 2.5 3.25 -40 -320"},
    {'d', 6.6, "N A3 6.75 2.5 3.25 0 360 M5.5 0 L5.5 10"},
    {'e', 6.4, "M0.6 6.75 L5.6 6.75 A3.1 6.75 2.5 3.25 0 -310"},
    {'f', 4.6, "M4.3 0.5 A3.6 2 1.4 1.7 -60 -180 L2.2 10 M0.5 3.8 L4.3 3.8"},
    {'g', 6.6, "N A3 6.75 2.5 3.25 0 360 M5.5 3.5 L5.5 11 A3 11 2.5 2 0 150"},
    {'h', 6.6, "M0.8 0 L0.8 10 M0.8 6 A3.2 6 2.4 2.5 180 360 L5.6 10"},
    {'i', 2.6, "M1.3 3.5 L1.3 10 M1.3 1.2 L1.3 1.4"},
    {'j', 3.8, "M2.5 3.5 L2.5 11.5 A1 11.5 1.5 1.5 0 135 M2.5 1.2 L2.5 1.4"},
    {'k', 6, "M0.8 0 L0.8 10 M5.2 3.5 L0.9 7.3 M2.4 6 L5.4 10"},
    {'l', 2.6, "M1.3 0 L1.3 10"},
    {'m', 9.6, "M0.8 3.5 L0.8 10 M0.8 5.8 A2.8 5.8 2 2.3 180 360 L4.8 10 M4.8 5.8 A6.8 5.8 2 2.3 180 360 L8.8 10"},
    {'n', 6.6, "M0.8 3.5 L0.8 10 M0.8 6 A3.2 6 2.4 2.5 180 360 L5.6 10"},
    {'o', 6.6, "N A3.2 6.75 2.5 3.25 0 360"},
    {'p', 6.6, "M0.8 3.5 L0.8 13 N A3.3 6.75 2.5 3.25 0 360"},
    {'q', 6.6, "M5.5 3.5 L5.5 13 N A3 6.75 2.5 3.25 0 360"},
    {'r', 4.8, "M0.8 3.5 L0.8 10 M0.8 6.5 A3.5 6.3 2.7 2.8 180 290"},
    {'s', 6, "N A2.9 5.2 2.2 1.7 -30 -270 A2.9 8.4 2.4 1.6 -90 150"},
    {'t', 5, "M2 1 L2 8.5 A3.5 8.5 1.5 1.5 180 60 M0.5 3.8 L4.3 3.8"},
    {'u', 6.6, "M0.8 3.5 L0.8 7.5 A3.2 7.5 2.4 2.5 180 0 M5.6 3.5 L5.6 10"},
    {'v', 6, "M0.3 3.5 L3 10 L5.7 3.5"},
    {'w', 8.8, "M0.3 3.5 L2.3 10 L4.4 4.5 L6.5 10 L8.5 3.5"},
    {'x', 6, "M0.6 3.5 L5.4 10 M5.4 3.5 L0.6 10"},
    {'y', 6, "M0.3 3.5 L3.1 10 M5.7 3.5 L2.6 11.8 L1.8 12.9 L0.6 13"},
    {'z', 6.2, "M0.7 3.5 L5.4 3.5 L0.7 10 L5.6 10"},
    {'{', 4.5, "M3.5 -0.5 A3.5 1 1.3 1.5 -90 -180 L2.2 3.8 L1 5 L2.2 6.2 L2.2 9.5 A3.5 9.5 1.3 1.5 180 90"},
    {'|', 2.6, "M1.3 -1 L1.3 12"},
    {'}', 4.5, "M0.7 -0.5 A0.7 1 1.3 1.5 -90 0 L2 3.8 L3.2 5 L2 6.2 L2 9.5 A0.7 9.5 1.3 1.5 0 90"},
    {'~', 6.4, "M0.5 6.5 A1.8 6.5 1.3 1 180 360 A4.4 6.5 1.3 1 180 0"},
};

// Tokens are split on whitespace with the command letter glued to its first number. x is therefore
// read from the token's remainder and the remaining numbers from the stream. Tokens starting with
// any other letter are ignored.
std::vector<Stroke> ParsePath(const char* path)
{
    std::vector<Stroke> strokes;
    std::istringstream in(path);
    std::string cmd;
    const float kPi = 3.14159265f;
    while (in >> cmd) {
        if (cmd[0] == 'M') {
            float x, y;
            std::istringstream(cmd.substr(1)) >> x;
            in >> y;
            // M always opens a new stroke holding just its own point.
            strokes.push_back({{x, y}});
        } else if (cmd[0] == 'L') {
            float x, y;
            std::istringstream(cmd.substr(1)) >> x;
            in >> y;
            // An L or A before any M or N first creates a stroke, so back() never sees an empty
            // list.
            if (strokes.empty())
                strokes.push_back({});
            strokes.back().xy.push_back(x);
            strokes.back().xy.push_back(y);
        } else if (cmd[0] == 'N') {
            // An empty stroke lets a following A start a separate figure, as with the two rings of
            // '8'.
            strokes.push_back({});
        } else if (cmd[0] == 'A') {
            float cx, cy, rx, ry, a0, a1;
            std::istringstream(cmd.substr(1)) >> cx;
            in >> cy >> rx >> ry >> a0 >> a1;
            if (strokes.empty())
                strokes.push_back({});
            // Uses about one segment per 10 degrees, with a minimum of 4. A full 0..360 circle
            // gets 36 steps and 37 points, while a 30 degree arc gets 4 steps. Both end angles are
            // emitted, and a1 below a0 sweeps the other way round.
            int steps = std::max(4, static_cast<int>(std::fabs(a1 - a0) / 10.0f));
            for (int i = 0; i <= steps; ++i) {
                float a = (a0 + (a1 - a0) * i / steps) * kPi / 180.0f;
                strokes.back().xy.push_back(cx + rx * std::cos(a));
                // y grows downward, so a positive sine moves the point down; that is why 90
                // degrees points down.
                strokes.back().xy.push_back(cy + ry * std::sin(a));
            }
        }
    }
    return strokes;
}

// Returns a copy with each x,y pair scaled and then offset; a trailing unpaired value is left
// unchanged.
std::vector<Stroke> Transform(const std::vector<Stroke>& in, float scale, float dx, float dy)
{
    std::vector<Stroke> out = in;
    for (Stroke& s : out)
        for (size_t i = 0; i + 1 < s.xy.size(); i += 2) {
            s.xy[i] = s.xy[i] * scale + dx;
            s.xy[i + 1] = s.xy[i + 1] * scale + dy;
        }
    return out;
}

}  // namespace

const std::vector<Glyph>& FontGlyphs()
{
    // Built once on first use from the table, in table order. Later calls return the same vector,
    // so Glyph pointers into it stay valid.
    static std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> g;
        for (const GlyphText& t : kGlyphText)
            g.push_back({t.code, t.advance, ParsePath(t.path)});
        return g;
    }();
    return glyphs;
}

// Linear search through the cached glyphs. Any code not in the table, including every byte above
// 126 once cast to unsigned char, gives nullptr.
const Glyph* FindGlyph(int code)
{
    for (const Glyph& g : FontGlyphs())
        if (g.code == code)
            return &g;
    return nullptr;
}

// Adds advance*scale+tracking for each known character. Tracking is counted after the last glyph
// too, and unknown characters add nothing, so the sum matches what DrawText returns for the same
// text, scale and tracking.
float TextWidth(const std::string& text, float scale, float tracking)
{
    float w = 0;
    for (char ch : text) {
        const Glyph* g = FindGlyph(static_cast<unsigned char>(ch));
        if (g)
            w += g->advance * scale + tracking;
    }
    return w;
}

float DrawText(Canvas& c, const std::string& text, float x, float y, float scale, float penWidth,
               const Rgba& colour, float tracking)
{
    float pen = x;
    std::vector<Stroke> all;
    // Strokes from every glyph are collected in canvas coordinates first, so one DrawStrokes call
    // renders the whole string.
    for (char ch : text) {
        const Glyph* g = FindGlyph(static_cast<unsigned char>(ch));
        if (!g)
            continue;
        std::vector<Stroke> s = Transform(g->strokes, scale, pen, y);
        all.insert(all.end(), s.begin(), s.end());
        pen += g->advance * scale + tracking;
    }
    // draw into a local box so the distance search stays small
    int bx0 = static_cast<int>(std::floor(x - penWidth - 2)), by0 = static_cast<int>(std::floor(y - 2 * scale - penWidth));
    int bx1 = static_cast<int>(std::ceil(pen + penWidth + 2)), by1 = static_cast<int>(std::ceil(y + 14 * scale + penWidth));
    Canvas box(bx1 - bx0, by1 - by0);
    // Strokes are shifted by -bx0,-by0 into the box's own coordinates, and the box is then
    // composited back at bx0,by0.
    DrawStrokes(box, Transform(all, 1.0f, static_cast<float>(-bx0), static_cast<float>(-by0)), penWidth, colour);
    Composite(c, box, bx0, by0);
    // Returns the horizontal advance covered, including tracking after the last glyph.
    return pen - x;
}

FontStrip BuildFontStrip()
{
    FontStrip strip;
    // The origin offset keeps strokes inside the 16-pixel-tall cell: glyph y -1 lands at 1.2 and y
    // 13 at 15.2.
    const float kOriginX = 0.7f, kOriginY = 2.2f;
    int left = 1;
    for (const Glyph& g : FontGlyphs()) {
        // The recorded width is the rounded-up advance plus one. For example, ' ' with advance 4
        // gets width 5 in a 7-wide cell, and the next cell starts at 1+5+3 = 9.
        int width = static_cast<int>(std::ceil(g.advance)) + 1;
        Canvas cell(width + 2, 16);
        std::vector<Stroke> s = Transform(g.strokes, 1.0f, kOriginX, kOriginY);
        // soft dark shadow below-right keeps the white text readable over bright effects
        DrawStrokes(cell, s, 2.4f, {0, 0, 0, 0.55f}, 0.8f, 0.9f);
        // The white core is drawn after the shadow so it lies on top of it.
        DrawStrokes(cell, s, 1.45f, {1, 1, 1, 1});
        Composite(strip.image, cell, left, 0);
        // left, width and code are parallel lists with one entry per glyph, in FontGlyphs order.
        strip.left.push_back(left);
        strip.width.push_back(width);
        strip.code.push_back(g.code);
        // three clear columns between cells keep filtered sampling from picking up a neighbour
        left += width + 3;
    }
    return strip;
}

}  // namespace AssetArt
