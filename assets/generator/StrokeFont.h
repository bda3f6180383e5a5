// The project's own stroke font: glyph outlines as pen paths, drawn at any size.
#pragma once
#include "Raster.h"

#include <string>
#include <vector>

namespace AssetArt {

struct Glyph {
    int code;
    float advance;     // design units; one unit is one pixel at the 16-pixel size
    std::vector<Stroke> strokes;
};

// Glyphs for the codes 32 to 126; cap top at y 0, baseline at y 10, descenders to 13
const std::vector<Glyph>& FontGlyphs();
const Glyph* FindGlyph(int code);

// Draws text with its top-left design origin at (x, y); returns the pen advance in pixels
float DrawText(Canvas& c, const std::string& text, float x, float y, float scale, float penWidth,
               const Rgba& colour, float tracking = 0.0f);
float TextWidth(const std::string& text, float scale, float tracking = 0.0f);

struct FontStrip {
    Canvas image{1024, 16};
    std::vector<int> left, width, code;
};
// The 1024 by 16 font image with its glyph table
FontStrip BuildFontStrip();

}  // namespace AssetArt
