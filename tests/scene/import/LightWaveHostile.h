#ifndef LIGHTWAVE_HOSTILE_H
#define LIGHTWAVE_HOSTILE_H

// Files whose make-up drives a reader's cost: many layers over many tags and surfaces, many
// triangles round one point, many one-polygon POLS chunks, many large polygons that are not
// convex, a scene envelope of many keys. Each
// takes a count, so the same file can be written at two sizes.

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "LightWaveWriter.h"

namespace LightWaveHostile
{
// Layers of one triangle each, over tags that all have a surface; every layer's triangle names
// one of the tags.
inline std::vector<unsigned char> LayersAndTags(int layers, int tags)
{
    LightWaveWriter::Lwo w;
    std::vector<std::string> names;
    for (int t = 0; t < tags; ++t)
        names.push_back("S" + std::to_string(t));
    w.Tags(names);
    for (int t = 0; t < tags; ++t)
        w.Chunk("SURF", [&] {
            w.S0(names[(size_t)t]);
            w.S0("");
        });
    for (int l = 0; l < layers; ++l)
    {
        w.Layer((unsigned)l, 0, 0, 0, "");
        w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.Polygons({{0, 1, 2}});
        w.PolygonTags("SURF", {{0, (unsigned)((l * 7919) % (tags > 0 ? tags : 1))}});
    }
    return w.File();
}

// Triangles round point 0, the apex of a cone over a circle of points, on a surface smoothed at
// the given angle (radians); each triangle's normal leans its own way.
inline std::vector<unsigned char> Fan(int triangles, float angle = 1.0f, float height = 0.5f)
{
    LightWaveWriter::Lwo w;
    w.Tags({"Fan"});
    w.Layer(0, 0, 0, 0, "");
    std::vector<std::vector<float>> points = {{0, 0, height}};
    for (int k = 0; k < triangles; ++k)
    {
        float a = 6.2831853f * (float)k / (float)triangles;
        points.push_back({cosf(a), sinf(a), 0});
    }
    w.Points(points);
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<std::pair<uint32_t, unsigned>> tags;
    for (int k = 0; k < triangles; ++k)
    {
        polygons.push_back({0, (uint32_t)(1 + k), (uint32_t)(1 + (k + 1) % triangles)});
        tags.push_back({(uint32_t)k, 0});
    }
    w.Polygons(polygons);
    w.PolygonTags("SURF", tags);
    w.Chunk("SURF", [&] {
        w.S0("Fan");
        w.S0("");
        w.Sub("SMAN", [&] { w.F4(angle); });
    });
    return w.File();
}

// A strip of points and one POLS chunk for each of its triangles.
inline std::vector<unsigned char> PolygonChunks(int chunks)
{
    LightWaveWriter::Lwo w;
    w.Layer(0, 0, 0, 0, "");
    std::vector<std::vector<float>> points;
    for (int k = 0; k < chunks + 2; ++k)
        points.push_back({(float)(k / 2), (float)(k % 2), 0});
    w.Points(points);
    for (int k = 0; k < chunks; ++k)
        w.Polygons({{(uint32_t)k, (uint32_t)(k + 1), (uint32_t)(k + 2)}});
    return w.File();
}

// Combs side by side, each one polygon of 1022 corners (a back and 255 teeth): none is convex,
// so each is cut into ears.
inline std::vector<unsigned char> Combs(int combs)
{
    LightWaveWriter::Lwo w;
    w.Layer(0, 0, 0, 0, "");
    std::vector<std::vector<float>> points;
    std::vector<std::vector<uint32_t>> polygons;
    const int teeth = 255;
    for (int c = 0; c < combs; ++c)
    {
        const float x = (float)c * (2 * teeth + 10);
        std::vector<uint32_t> polygon;
        auto add = [&](float px, float py) {
            polygon.push_back((uint32_t)points.size());
            points.push_back({px, py, 0});
        };
        add(x, 0);
        add(x + 2 * teeth, 0);
        for (int t = teeth - 1; t >= 0; --t)
        {
            const float left = x + 2 * (float)t;
            add(left + 2, 10);
            add(left + 1, 10);
            add(left + 1, 1);
            add(left, 1);
        }
        polygons.push_back(polygon);
    }
    w.Points(points);
    w.Polygons(polygons);
    return w.File();
}

// Null objects that all name the last one as their parent and target.
inline std::string SceneLinks(int objects)
{
    char last[16];
    snprintf(last, sizeof(last), "1%07X", objects > 0 ? objects - 1 : 0);
    std::string text = LightWaveWriter::Lines({"LWSC", "3", ""});
    for (int i = 0; i < objects; ++i)
    {
        text += "AddNullObject N" + std::to_string(i) + "\r\n\r\n";
        if (i + 1 < objects)
            text += LightWaveWriter::Lines({std::string("ParentItem ") + last, std::string("TargetItem ") + last, ""});
    }
    return text;
}

// Null objects each parented to the one before.
inline std::string ParentChain(int objects)
{
    std::string text = LightWaveWriter::Lines({"LWSC", "3", ""});
    char parent[16];
    for (int i = 0; i < objects; ++i)
    {
        text += "AddNullObject N" + std::to_string(i) + "\r\n\r\n";
        snprintf(parent, sizeof(parent), "1%07X", i > 0 ? i - 1 : 0);
        if (i > 0)
            text += LightWaveWriter::Lines({std::string("ParentItem ") + parent, ""});
    }
    return text;
}

// One triangle on each of the given number of surfaces.
inline std::vector<unsigned char> Surfaces(int surfaces)
{
    LightWaveWriter::Lwo w;
    std::vector<std::string> names;
    for (int t = 0; t < surfaces; ++t)
        names.push_back("Surface" + std::to_string(t));
    w.Tags(names);
    w.Layer(0, 0, 0, 0, "");
    std::vector<std::vector<float>> points;
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<std::pair<uint32_t, unsigned>> tags;
    for (int t = 0; t < surfaces; ++t)
    {
        points.push_back({(float)t, 0, 0});
        points.push_back({(float)t + 1, 0, 0});
        points.push_back({(float)t, 1, 0});
        polygons.push_back({(uint32_t)(3 * t), (uint32_t)(3 * t + 1), (uint32_t)(3 * t + 2)});
        tags.push_back({(uint32_t)t, (unsigned)t});
    }
    w.Points(points);
    w.Polygons(polygons);
    w.PolygonTags("SURF", tags);
    for (int t = 0; t < surfaces; ++t)
        w.Chunk("SURF", [&] {
            w.S0(names[(size_t)t]);
            w.S0("");
        });
    return w.File();
}

// A scene whose one object moves along an envelope of the given number of keys.
inline std::string SceneKeys(int keys)
{
    std::string text = LightWaveWriter::Lines({"LWSC", "3", "", "FirstFrame 1", "LastFrame 60", "AddNullObject Mover",
                                                "ObjectMotion", "NumChannels 1", "Channel 0", "{ Envelope",
                                                "  " + std::to_string(keys)});
    for (int k = 0; k < keys; ++k)
        text += "  Key " + std::to_string(k % 17) + " " + std::to_string(k) + " 0 0 0 0 0 0 0\r\n";
    text += LightWaveWriter::Lines({"  Behaviors 1 1", "}"});
    return text;
}
}

#endif
