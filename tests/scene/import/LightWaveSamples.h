/*
 * Builds LightWave objects shaped as a torus, sized by entries of a fixed table. Sizes() supplies
 * the table and Torus() turns one entry into file bytes by feeding a single LightWaveWriter::Lwo
 * in a fixed order: tags, layer, points, vertex maps, polygons, per-polygon UVs, polygon tags,
 * clips, an envelope and surfaces. The seam and tag passes read the polygon list and its ringOf
 * companion, so they must come after the polygon pass.
 */
#ifndef LIGHTWAVE_SAMPLES_H
#define LIGHTWAVE_SAMPLES_H

// Objects of the size and make-up that modelling tools write: a torus in one layer with bands
// of surfaces, UV, colour and weight maps, per-polygon UVs along the seam, smoothing groups,
// flat patches split into triangles, image clips and textured, smoothed surfaces.

#include <math.h>

#include <string>
#include <vector>

#include "LightWaveWriter.h"

namespace LightWaveSamples
{
// rings counts steps round the main axis and segments steps round the tube, giving rings times
// segments points; surfaces is both the tag count and the SURF chunk count, and rings must not be
// zero since surface bands divide by it.
struct SSize
{
    int rings;
    int segments;
    int surfaces;
};

// Eight objects from about 12 KB to about 70 KB.
inline const std::vector<SSize>& Sizes()
{
    // For {12, 16, 4}: 192 points; rings 0, 4 and 8 are flat and each splits 6 quads (s = 0, 3, …,
    // 15), so 18 quads become 36 triangles and the object has 210 polygons.
    static const std::vector<SSize> sizes = {{12, 16, 4},  {16, 18, 5},  {18, 24, 6},  {24, 24, 7},
                                             {24, 32, 8},  {28, 36, 9},  {32, 36, 10}, {20, 20, 12}};
    return sizes;
}

inline std::vector<unsigned char> Torus(const SSize& size)
{
    const float kPi = 3.14159265f;
    const int rings = size.rings, segments = size.segments;
    LightWaveWriter::Lwo w;
    std::vector<std::string> names;
    for (int s = 0; s < size.surfaces; ++s)
        names.push_back("Part" + std::to_string(s));
    w.Tags(names);
    w.Layer(0, 0, 0, 0, "Body");

    std::vector<std::vector<float>> points, uv, rgb, weight;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // a turns round the main axis and b round the tube; radius 3 + cos b puts the points
            // on a torus of radii 3 and 1.
            float a = 2 * kPi * r / rings, b = 2 * kPi * s / segments;
            float radius = 3 + cosf(b);
            // Every fourth ring is flattened, so its quads lie in one plane with their neighbours.
            float y = (r % 4 == 0) ? 0.0f : sinf(b);
            points.push_back({radius * cosf(a), y, radius * sinf(a)});
            // Each map row starts with the index of the point just added, followed by that map's
            // values.
            float index = (float)points.size() - 1;
            uv.push_back({index, (float)r / rings, (float)s / segments});
            rgb.push_back({index, 0.5f + 0.5f * cosf(a), 0.5f + 0.5f * sinf(b), 0.25f});
            // Only every third segment gets a weight, so most points stay out of the weight map.
            if (s % 3 == 0)
                weight.push_back({index, (float)s / segments});
        }
    w.Points(points);
    w.VertexMap("VMAP", "TXUV", "UVMap", 2, uv);
    w.VertexMap("VMAP", "RGB ", "Colors", 3, rgb);
    w.VertexMap("VMAP", "WGHT", "Weight", 1, weight);

    // Quads, except that every third quad of a flat ring is split in two triangles.
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<int> ringOf;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // The modulo wraps the last segment and the last ring back to index 0, closing the
            // surface.
            uint32_t a = (uint32_t)(r * segments + s);
            uint32_t b = (uint32_t)(r * segments + (s + 1) % segments);
            uint32_t c = (uint32_t)(((r + 1) % rings) * segments + (s + 1) % segments);
            uint32_t d = (uint32_t)(((r + 1) % rings) * segments + s);
            // Both triangles share the diagonal a–c, and ringOf gets one entry per polygon so it
            // stays aligned with polygons.
            if (r % 4 == 0 && s % 3 == 0)
            {
                polygons.push_back({a, b, c});
                polygons.push_back({a, c, d});
                ringOf.push_back(r);
                ringOf.push_back(r);
            }
            else
            {
                polygons.push_back({a, b, c, d});
                ringOf.push_back(r);
            }
        }
    w.Polygons(polygons);

    // Per-polygon UVs where the map wraps round the tube (v runs with the segments): the last
    // segment's far corners get v = 1 where their points have 0.
    std::vector<std::vector<float>> seam;
    // With 16 segments, the quad at r = 2, s = 15 is {47, 32, 48, 63}; its corners 32 and 48 get
    // rows of point, polygon, the point's own u and v = 1.
    for (size_t p = 0; p < polygons.size(); ++p)
        for (uint32_t corner : polygons[p])
            if (corner % segments == 0 && polygons[p][0] % segments == (uint32_t)segments - 1)
                seam.push_back({(float)corner, (float)p, uv[corner][1], 1.0f});
    w.VertexMap("VMAD", "TXUV", "UVMap", 2, seam);

    std::vector<std::pair<uint32_t, unsigned>> surfaces, groups;
    for (size_t p = 0; p < polygons.size(); ++p)
    {
        // Consecutive rings form bands: with 12 rings and 4 surfaces, rings 0–2 take tag 0 and
        // rings 9–11 take tag 3; the result stays below surfaces because ringOf is below rings.
        surfaces.push_back({(uint32_t)p, (unsigned)(ringOf[p] * size.surfaces / rings)});
        groups.push_back({(uint32_t)p, (unsigned)(ringOf[p] % 2)});
    }
    w.PolygonTags("SURF", surfaces);
    w.PolygonTags("SMGP", groups);

    // Clips 1 to 3 are the images that the IMAG subchunks below point at.
    for (uint32_t clip = 1; clip <= 3; ++clip)
        w.Chunk("CLIP", [&] {
            w.U4(clip);
            w.Sub("STIL", [&] { w.S0("Images/texture" + std::to_string(clip) + ".tga"); });
        });
    // Envelope 1 is the one REFL names for surface 1.
    w.Chunk("ENVL", [&] {
        w.VX(1);
        w.Sub("TYPE", [&] { w.U2(0x0301); });
        w.Sub("KEY ", [&] { w.F4(0); w.F4(0.25f); });
        w.Sub("SPAN", [&] { w.Id("TCB "); w.F4(0); w.F4(0); w.F4(0); });
        w.Sub("KEY ", [&] { w.F4(1); w.F4(0.75f); });
        w.Sub("POST", [&] { w.U2(2); });
    });
    for (int s = 0; s < size.surfaces; ++s)
        w.Chunk("SURF", [&] {
            w.S0(names[s]);
            w.S0("");
            w.Sub("COLR", [&] { w.Vec(0.2f + 0.1f * (s % 8), 0.5f, 0.8f - 0.05f * s); w.VX(0); });
            w.Sub("DIFF", [&] { w.F4(0.9f); w.VX(0); });
            w.Sub("SPEC", [&] { w.F4(0.3f); w.VX(0); });
            w.Sub("GLOS", [&] { w.F4(0.4f); w.VX(0); });
            w.Sub("REFL", [&] { w.F4(0.1f); w.VX(s == 1 ? 1 : 0); });
            // Every surface with s % 3 == 2 gets a smoothing angle of 0; the rest range from 0.35
            // to 1.35.
            w.Sub("SMAN", [&] { w.F4(s % 3 == 2 ? 0.0f : 0.35f + 0.25f * (s % 5)); });
            w.Sub("SIDE", [&] { w.U2(s % 4 == 3 ? 3 : 1); });
            // VCOL names the "Colors" map written above.
            if (s % 4 == 1)
                w.Sub("VCOL", [&] { w.F4(1); w.VX(0); w.Id("RGB "); w.S0("Colors"); });
            if (s % 2 == 0)
                w.Block("IMAP", "\x80", "COLR", [&] {
                    w.Sub("TMAP", [&] {
                        w.Sub("CNTR", [&] { w.Vec(0, 0, 0); w.VX(0); });
                        w.Sub("SIZE", [&] { w.Vec(1, 1, 1); w.VX(0); });
                        w.Sub("ROTA", [&] { w.Vec(0, 0, 0); w.VX(0); });
                        w.Sub("CSYS", [&] { w.U2(0); });
                    });
                    w.Sub("PROJ", [&] { w.U2(s % 6 == 0 ? 5 : 1); });
                    w.Sub("AXIS", [&] { w.U2(1); });
                    w.Sub("IMAG", [&] { w.VX(1 + s % 3); });
                    w.Sub("WRAP", [&] { w.U2(1); w.U2(1); });
                    w.Sub("WRPW", [&] { w.F4(1); w.VX(0); });
                    w.Sub("WRPH", [&] { w.F4(1); w.VX(0); });
                    w.Sub("VMAP", [&] { w.S0("UVMap"); });
                    w.Sub("AAST", [&] { w.U2(1); w.F4(1); });
                    w.Sub("PIXB", [&] { w.U2(1); });
                });
            // Only surface 3 gets this second block; every size in the table has at least four
            // surfaces, so each sample carries it.
            if (s == 3)
                w.Block("IMAP", "\x81", "TRAN", [&] {
                    w.Sub("PROJ", [&] { w.U2(0); });
                    w.Sub("IMAG", [&] { w.VX(2); });
                });
        });
    return w.File();
}
}

#endif
