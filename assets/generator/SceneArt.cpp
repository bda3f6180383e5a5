/*
 * Generates three animated 3D effects under root's effects folder, each as JPEG textures, binary
 * LWO2 objects and an LWS text scene. For each effect, textures are drawn on a Canvas. An Object
 * then lists the image clips, surfaces and mesh layers that ObjectFile serialises through the Lwo
 * chunk writer. The scene is built line by line in an Lws by Header, the item helpers, Ambient,
 * DistantLight and Camera. Scene items are numbered in the order added and ParentItem and
 * TargetItem lines name them through ItemId, so reordering item calls changes what they point to.
 * A failed file write does not stop later ones; the result is true only when every directory and
 * write succeeds.
 */
#include "SceneArt.h"

#include "ImageFiles.h"
#include "Raster.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace AssetArt {

namespace {

const float kPi = 3.14159265358979f;

struct Vec3 {
    float x, y, z;
};

// Big-endian LWO2 chunk writer.
class Lwo {
public:
    // Chunk, Sub and the image block patch length fields inside this buffer after their bodies are
    // written.
    std::vector<uint8_t> bytes;

    void U1(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    // Multi-byte values go out most significant byte first.
    void U2(unsigned v) { U1(v >> 8 & 0xFF); U1(v & 0xFF); }
    void U4(uint32_t v) { U2(v >> 16); U2(v & 0xFFFF); }
    // Copies exactly four characters, so id must have at least four.
    void Id(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
    // The float's bit pattern is copied with memcpy and written big-endian.
    void F4(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U4(bits);
    }
    void Vec(float x, float y, float z) { F4(x); F4(y); F4(z); }
    // Values below 0xFF00 take two bytes, larger ones four with top byte 0xFF: 300 becomes 01 2C,
    // 70000 becomes FF 01 11 70.
    void VX(uint32_t v)
    {
        if (v < 0xFF00)
            U2(v);
        else
            U4(0xFF000000u | v);
    }
    // Zero-terminated and padded to even length: "Ball" takes 6 bytes, "UV" 4, the empty string 2.
    void S0(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        U1(0);
        if (s.size() % 2 == 0)
            U1(0);
    }
    // The 4-byte length excludes the ID, the length field itself and the pad byte added after an
    // odd body.
    void Chunk(const char* id, const std::function<void()>& body)
    {
        Id(id);
        size_t at = bytes.size();
        U4(0);
        body();
        uint32_t length = static_cast<uint32_t>(bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
        if (length % 2)
            U1(0);
    }
    // Like Chunk with a 2-byte length and no pad; the sub-chunks written here hold only even-sized
    // fields.
    void Sub(const char* id, const std::function<void()>& body)
    {
        Id(id);
        size_t at = bytes.size();
        U2(0);
        body();
        unsigned length = static_cast<unsigned>(bytes.size() - at - 2);
        bytes[at] = static_cast<uint8_t>(length >> 8);
        bytes[at + 1] = static_cast<uint8_t>(length);
    }
};

struct Mesh {
    std::vector<Vec3> points;
    std::vector<std::vector<uint32_t>> polygons;  // clockwise seen from the visible side
    std::vector<float> uv;                        // two per point, empty for none
};

// An image block of a surface: channel, clip, opacity type, and a UV map name when the block
// maps by UV.
struct ImageBlock {
    // Id copies four characters of it into CHAN.
    const char* channel;
    // 1-based, matching the CLIP numbers ObjectFile gives clips[i] as i + 1.
    uint32_t clip;
    unsigned opacityType;
    // Empty writes projection 0 and no VMAP sub-chunk; a name writes projection 5 followed by that
    // map name.
    std::string uvMap;
};

// Becomes one SURF chunk; the defaults give a white, fully diffuse surface with no luminosity,
// specular or gloss, and ADTR appears only when additive is above 0.
struct Surface {
    std::string name;
    Vec3 colour{1, 1, 1};
    float diffuse = 1, luminosity = 0, specular = 0, glossiness = 0, additive = 0;
    float smoothing = 1.5f;
    unsigned sidedness = 1;
    std::vector<ImageBlock> images;
};

// Everything is numbered by position: surface tags and LAYR numbers from 0, clips from 1.
struct Object {
    std::vector<std::string> clips;  // clip i + 1
    std::vector<Surface> surfaces;   // tag i is surface i
    std::vector<std::pair<Mesh, unsigned>> layers;  // geometry and its surface tag
};

// Chunks go out as TAGS, the CLIPs, then per layer LAYR, PNTS, optional VMAP, POLS and PTAG, then
// one SURF per surface; the FORM header is built last because it needs the body's size.
std::vector<uint8_t> ObjectFile(const Object& object)
{
    Lwo w;
    w.Chunk("TAGS", [&] {
        for (const Surface& s : object.surfaces)
            w.S0(s.name);
    });
    for (size_t i = 0; i < object.clips.size(); ++i)
        w.Chunk("CLIP", [&] {
            w.U4(static_cast<uint32_t>(i + 1));
            w.Sub("STIL", [&] { w.S0(object.clips[i]); });
        });
    for (size_t n = 0; n < object.layers.size(); ++n) {
        const Mesh& mesh = object.layers[n].first;
        w.Chunk("LAYR", [&] {
            // Layer number, then zero flags, a zero pivot and an empty name.
            w.U2(static_cast<unsigned>(n));
            w.U2(0);
            w.Vec(0, 0, 0);
            w.S0("");
        });
        w.Chunk("PNTS", [&] {
            for (const Vec3& p : mesh.points)
                w.Vec(p.x, p.y, p.z);
        });
        // The map is called "UV", the name image blocks give in uvMap; mesh.uv needs two values
        // per point.
        if (!mesh.uv.empty())
            w.Chunk("VMAP", [&] {
                w.Id("TXUV");
                w.U2(2);
                w.S0("UV");
                for (size_t i = 0; i < mesh.points.size(); ++i) {
                    w.VX(static_cast<uint32_t>(i));
                    w.F4(mesh.uv[2 * i]);
                    w.F4(mesh.uv[2 * i + 1]);
                }
            });
        w.Chunk("POLS", [&] {
            w.Id("FACE");
            for (const auto& polygon : mesh.polygons) {
                w.U2(static_cast<unsigned>(polygon.size()));
                for (uint32_t i : polygon)
                    w.VX(i);
            }
        });
        // Each polygon of the layer gets the layer's single surface tag.
        w.Chunk("PTAG", [&] {
            w.Id("SURF");
            for (size_t i = 0; i < mesh.polygons.size(); ++i) {
                w.VX(static_cast<uint32_t>(i));
                w.U2(object.layers[n].second);
            }
        });
    }
    for (const Surface& s : object.surfaces)
        w.Chunk("SURF", [&] {
            w.S0(s.name);
            w.S0("");
            // Each value sub-chunk ends with a zero envelope index.
            w.Sub("COLR", [&] { w.Vec(s.colour.x, s.colour.y, s.colour.z); w.VX(0); });
            w.Sub("DIFF", [&] { w.F4(s.diffuse); w.VX(0); });
            w.Sub("LUMI", [&] { w.F4(s.luminosity); w.VX(0); });
            w.Sub("SPEC", [&] { w.F4(s.specular); w.VX(0); });
            w.Sub("GLOS", [&] { w.F4(s.glossiness); w.VX(0); });
            w.Sub("REFL", [&] { w.F4(0); w.VX(0); });
            w.Sub("TRAN", [&] { w.F4(0); w.VX(0); });
            w.Sub("SMAN", [&] { w.F4(s.smoothing); });
            w.Sub("SIDE", [&] { w.U2(s.sidedness); });
            if (s.additive > 0)
                w.Sub("ADTR", [&] { w.F4(s.additive); w.VX(0); });
            for (const ImageBlock& b : s.images)
                w.Sub("BLOK", [&] {
                    // The IMAP header nests CHAN, OPAC and ENAB within its own length, while PROJ
                    // through VMAP follow it directly in the block, so its length is reserved and
                    // patched by hand rather than through Sub.
                    w.Id("IMAP");
                    size_t at = w.bytes.size();
                    w.U2(0);
                    // A one-byte string, written as two bytes with its terminator.
                    w.S0("\x80");
                    w.Sub("CHAN", [&] { w.Id(b.channel); });
                    w.Sub("OPAC", [&] { w.U2(b.opacityType); w.F4(1); w.VX(0); });
                    w.Sub("ENAB", [&] { w.U2(1); });
                    unsigned length = static_cast<unsigned>(w.bytes.size() - at - 2);
                    w.bytes[at] = static_cast<uint8_t>(length >> 8);
                    w.bytes[at + 1] = static_cast<uint8_t>(length);
                    w.Sub("PROJ", [&] { w.U2(b.uvMap.empty() ? 0 : 5); });
                    w.Sub("AXIS", [&] { w.U2(1); });
                    w.Sub("IMAG", [&] { w.VX(b.clip); });
                    w.Sub("WRAP", [&] { w.U2(1); w.U2(1); });
                    w.Sub("WRPW", [&] { w.F4(1); w.VX(0); });
                    w.Sub("WRPH", [&] { w.F4(1); w.VX(0); });
                    if (!b.uvMap.empty())
                        w.Sub("VMAP", [&] { w.S0(b.uvMap); });
                });
        });
    Lwo file;
    file.Id("FORM");
    // The size counts the four bytes of the LWO2 ID as well as every chunk.
    file.U4(static_cast<uint32_t>(w.bytes.size() + 4));
    file.Id("LWO2");
    file.bytes.insert(file.bytes.end(), w.bytes.begin(), w.bytes.end());
    return file.bytes;
}

// A sphere of stacks rings and slices segments. With a UV map the seam column is doubled so
// that u runs from 0 to 1; the poles are single points either way.
Mesh Sphere(float radius, int slices, int stacks, bool uv)
{
    // Points run top pole (index 0), then stacks - 1 rings of columns points, then the bottom
    // pole. Sphere(1, 32, 16, true) has 1 + 15 * 33 + 1 = 497 points, with the bottom at 496. Each
    // slice adds two pole triangles and stacks - 2 quads, 512 polygons in all.
    Mesh m;
    int columns = uv ? slices + 1 : slices;
    m.points.push_back({0, radius, 0});
    if (uv) {
        m.uv.push_back(0.5f);
        m.uv.push_back(1);
    }
    for (int i = 1; i < stacks; ++i) {
        float pitch = kPi * i / stacks;
        for (int j = 0; j < columns; ++j) {
            // heading divides by slices, not columns, so seam column j = slices lands on column
            // 0's position but with u = 1.
            float heading = 2 * kPi * j / slices;
            m.points.push_back({radius * std::sin(pitch) * std::sin(heading), radius * std::cos(pitch),
                                -radius * std::sin(pitch) * std::cos(heading)});
            if (uv) {
                m.uv.push_back(static_cast<float>(j) / slices);
                m.uv.push_back(1 - static_cast<float>(i) / stacks);
            }
        }
    }
    uint32_t bottom = static_cast<uint32_t>(m.points.size());
    m.points.push_back({0, -radius, 0});
    if (uv) {
        m.uv.push_back(0.5f);
        m.uv.push_back(0);
    }
    // ring is 1-based; without a UV map j % slices wraps the last column to 0, closing the sphere.
    auto at = [&](int ring, int j) {
        return static_cast<uint32_t>(1 + (ring - 1) * columns + (uv ? j : j % slices));
    };
    for (int j = 0; j < slices; ++j) {
        m.polygons.push_back({0, at(1, j + 1), at(1, j)});
        for (int i = 1; i + 1 < stacks; ++i)
            m.polygons.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        m.polygons.push_back({bottom, at(stacks - 1, j), at(stacks - 1, j + 1)});
    }
    return m;
}

// A ring about the y axis: radius to the tube's centre, tube radius.
Mesh Torus(float radius, float tube, int segments, int sides)
{
    // Torus(1, 0.32, 40, 16) has 640 points and 640 quads whose neighbours wrap by modulo, so no
    // seam points are needed.
    Mesh m;
    for (int i = 0; i < segments; ++i) {
        float a = 2 * kPi * i / segments;
        for (int j = 0; j < sides; ++j) {
            float b = 2 * kPi * j / sides;
            // b = 0 is the outer equator, at distance radius + tube from the y axis.
            float r = radius + tube * std::cos(b);
            m.points.push_back({r * std::cos(a), tube * std::sin(b), r * std::sin(a)});
        }
    }
    auto at = [&](int i, int j) { return static_cast<uint32_t>((i % segments) * sides + j % sides); };
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j)
            m.polygons.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return m;
}

// A square in the xz plane facing up, with UVs over its whole size.
Mesh Floor(float half)
{
    Mesh m;
    m.points = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
    // The corners get UV (0,0), (0,1), (1,1) and (1,0), so the texture covers the square once.
    m.uv = {0, 0, 0, 1, 1, 1, 1, 0};
    m.polygons = {{0, 1, 2, 3}};
    return m;
}

// LWS text: lines end in CR LF.
class Lws {
public:
    std::string text;
    void Line(const std::string& line) { text += line + "\r\n"; }
    static std::string Num(float v)
    {
        char buffer[32];
        // Six significant digits; magnitudes under 1e-7, and -0, print as 0, so near-zero sine and
        // cosine results don't show as tiny exponents.
        std::snprintf(buffer, sizeof buffer, "%.6g", std::fabs(v) < 1e-7f ? 0.0f : v);
        return buffer;
    }
};

// One channel: keys of (time, value), the shape of every key and the post behaviour.
struct Channel {
    // Times in seconds; Motion writes each key's value before its time.
    std::vector<std::pair<float, float>> keys;
    // shape is written on every key line and post on the Behaviors line; Constant keeps the
    // defaults.
    int shape = 0;
    int post = 1;
};

Channel Constant(float v)
{
    Channel c;
    c.keys = {{0, v}};
    return c;
}

// A full turn every period seconds, repeating.
Channel Spin(float period, float turns = 1)
{
    // Keys at 0 and period rising by 2π times turns radians; a negative turns spins the other way.
    Channel c;
    c.keys = {{0, 0}, {period, 2 * kPi * turns}};
    c.shape = 3;
    c.post = 4;
    return c;
}

// A smooth loop through samples of f over one period.
Channel Loop(float period, int samples, const std::function<float(float)>& f)
{
    // samples + 1 keys from 0 to period inclusive; f must match at both ends for a seamless loop,
    // as the sine-based lambdas here do.
    Channel c;
    for (int i = 0; i <= samples; ++i) {
        float t = period * i / samples;
        c.keys.push_back({t, f(t)});
    }
    c.post = 2;
    return c;
}

// Channels are written in index order, so for items the X Y Z H P B SX SY SZ order from Place
// gives the channel numbers their meaning.
void Motion(Lws& s, const char* keyword, const std::vector<Channel>& channels)
{
    s.Line(keyword);
    s.Line("NumChannels " + std::to_string(channels.size()));
    for (size_t i = 0; i < channels.size(); ++i) {
        s.Line("Channel " + std::to_string(i));
        s.Line("{ Envelope");
        s.Line("  " + std::to_string(channels[i].keys.size()));
        // Each key line is value, time, shape, then six zeros.
        for (const auto& k : channels[i].keys)
            s.Line("  Key " + Lws::Num(k.second) + " " + Lws::Num(k.first) + " " + std::to_string(channels[i].shape) +
                   " 0 0 0 0 0 0");
        s.Line("  Behaviors 1 " + std::to_string(channels[i].post));
        s.Line("}");
    }
}

// X Y Z H P B SX SY SZ from constants.
std::vector<Channel> Place(Vec3 p, Vec3 hpb = {0, 0, 0}, Vec3 scale = {1, 1, 1})
{
    // Callers replace single entries, such as [1] for Y, [3] for heading and [6] to [8] for scale.
    return {Constant(p.x), Constant(p.y), Constant(p.z), Constant(hpb.x), Constant(hpb.y),
            Constant(hpb.z), Constant(scale.x), Constant(scale.y), Constant(scale.z)};
}

void Header(Lws& s)
{
    s.Line("LWSC");
    s.Line("3");
    s.Line("");
    s.Line("FirstFrame 1");
    // Frames 1 to 240 at 30 per second: every scene lasts 8 seconds.
    s.Line("LastFrame 240");
    s.Line("FrameStep 1");
    s.Line("FramesPerSecond 30");
    s.Line("");
}

// An object item and the lines that follow its block.
void ObjectItem(Lws& s, int layer, const std::string& file, const std::vector<Channel>& motion,
                const std::vector<std::string>& after = {})
{
    // after lines go inside the item's block before ShadowOptions, such as a ParentItem line.
    s.Line("LoadObjectLayer " + std::to_string(layer) + " " + file);
    s.Line("ShowObject 6 7");
    Motion(s, "ObjectMotion", motion);
    s.Line("");
    for (const std::string& line : after)
        s.Line(line);
    s.Line("ShadowOptions 0");
    s.Line("");
}

void NullItem(Lws& s, const std::string& name, const std::vector<Channel>& motion,
              const std::vector<std::string>& after = {})
{
    // A null carries motion without geometry; the scenes use one as a parent and one as a camera
    // target.
    s.Line("AddNullObject " + name);
    s.Line("ShowObject 6 7");
    Motion(s, "ObjectMotion", motion);
    s.Line("");
    for (const std::string& line : after)
        s.Line(line);
    s.Line("");
}

void Ambient(Lws& s, float intensity)
{
    s.Line("AmbientColor 1 1 1");
    s.Line("AmbientIntensity " + Lws::Num(intensity));
    s.Line("");
}

// hpb sets the light's angles; its position is fixed at (0, 5, 0).
void DistantLight(Lws& s, Vec3 hpb, Vec3 colour, float intensity)
{
    s.Line("AddLight");
    s.Line("LightName Sun");
    s.Line("ShowLight 0 5");
    Motion(s, "LightMotion", Place({0, 5, 0}, hpb));
    s.Line("");
    s.Line("LightColor " + Lws::Num(colour.x) + " " + Lws::Num(colour.y) + " " + Lws::Num(colour.z));
    s.Line("LightIntensity " + Lws::Num(intensity));
    s.Line("LightType 0");
    s.Line("");
}

// after lines come before ZoomFactor, such as a TargetItem line.
void Camera(Lws& s, const std::vector<Channel>& motion, float zoom, const std::vector<std::string>& after = {})
{
    s.Line("AddCamera");
    s.Line("CameraName Camera");
    s.Line("ShowCamera 1 2");
    Motion(s, "CameraMotion", motion);
    s.Line("");
    for (const std::string& line : after)
        s.Line(line);
    s.Line("ZoomFactor " + Lws::Num(zoom));
    s.Line("FrameSize 640 480");
    s.Line("");
}

std::string ItemId(int type, int index)
{
    char buffer[16];
    // type as one hex digit, then index as seven: ItemId(1, 3) is "10000003".
    std::snprintf(buffer, sizeof buffer, "%X%07X", type, index);
    return buffer;
}

// Images ----------------------------------------------------------------------------------

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Eight gores in alternating colours between white polar caps; rows from the top (v = 0).
Canvas BeachBall()
{
    // Odd gores are white; even gore g takes gores[g / 2], so each colour appears once.
    const Rgba gores[4] = {{0.95f, 0.25f, 0.2f, 1}, {0.98f, 0.85f, 0.2f, 1}, {0.2f, 0.55f, 0.95f, 1},
                           {0.3f, 0.8f, 0.35f, 1}};
    Canvas c(256, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            // u * 8 picks one of eight gores, each 32 pixels wide.
            float u = (x + 0.5f) / 256, v = (y + 0.5f) / 128;
            int gore = static_cast<int>(u * 8) % 8;
            Rgba colour = gore % 2 ? Rgba{0.97f, 0.97f, 0.95f, 1} : gores[(gore / 2) % 4];
            float pole = std::fmin(v, 1 - v);
            // The caps cover v within 0.12 of either end: the top and bottom 15 rows.
            if (pole < 0.12f)
                colour = {0.97f, 0.97f, 0.95f, 1};
            // a thin seam line between the gores
            float edge = std::fabs(u * 8 - std::round(u * 8)) * 32;
            // edge is the distance to the nearest gore boundary in pixels: columns 31 and 32 each
            // give 0.5 and darken to 0.875, as do columns 0 and 255 at the wrap.
            if (edge < 1 && pole >= 0.12f)
                colour = Shade(colour, 0.75f + 0.25f * edge);
            c.At(x, y) = colour;
        }
    return c;
}

// Shading by camera-space normal: u = 0.5 + 0.5 x, v = 0.5 - 0.5 y. Grey 0.5 leaves a
// doubled modulation unchanged; the light comes from the upper left.
Canvas Shine(float tint)
{
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Each pixel maps to a normal on a unit hemisphere; outside the circle nz is 0.
            float nx = (x + 0.5f) / 64 - 1, ny = 1 - (y + 0.5f) / 64;
            float r2 = nx * nx + ny * ny;
            float nz = std::sqrt(std::fmax(0.0f, 1 - r2));
            // Diffuse plus a power-40 highlight from the upper left over a 0.12 floor; the centre
            // pixel gets about 0.12 + 0.42 * 0.7 ≈ 0.41.
            float lambert = Clamp01(-0.45f * nx + 0.55f * ny + 0.7f * nz);
            float highlight = std::pow(Clamp01(-0.35f * nx + 0.45f * ny + 0.82f * nz), 40.0f);
            float v = Clamp01(0.12f + 0.42f * lambert + 0.46f * highlight);
            // Only blue is scaled by tint, so Shine(0.7) makes the warmer gold image.
            c.At(x, y) = {v, v, Clamp01(v * tint), 1};
        }
    return c;
}

// Bright in the middle (normals towards the camera), dark at the rim.
Canvas Glow()
{
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float nx = (x + 0.5f) / 64 - 1, ny = 1 - (y + 0.5f) / 64;
            float nz = std::sqrt(std::fmax(0.0f, 1 - nx * nx - ny * ny));
            // nz^2.2 gives the falloff and nz^24 a small extra peak; the centre is about 1 and the
            // rim 0.
            float v = Clamp01(std::pow(nz, 2.2f) * 0.9f + std::pow(nz, 24.0f) * 0.1f);
            c.At(x, y) = {v, v, v, 1};
        }
    return c;
}

// Checkerboard of dark stone and light marble, with the floor's opacity in the alpha: fairly
// opaque in the middle, fading out towards the edges.
Canvas FloorTiles()
{
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = (x + 0.5f) / 256, v = (y + 0.5f) / 256;
            // Eight tiles of 32 pixels per side, alternating dark and light.
            bool dark = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2;
            float vein = 0.06f * std::sin(u * 40 + 6 * std::sin(v * 9)) + 0.04f * std::sin(v * 55 + u * 7);
            float base = dark ? 0.18f : 0.78f;
            float grout = std::fmin(std::fabs(u * 8 - std::round(u * 8)), std::fabs(v * 8 - std::round(v * 8)));
            float k = base + vein;
            // Within 0.03 of a tile of a tile line, about one pixel each side, the grout is mid
            // grey.
            if (grout < 0.03f)
                k = 0.45f;
            float dx = u - 0.5f, dy = v - 0.5f;
            // After rescaling, opacity is 0.65 at the centre, about 0.16 at each edge's middle and
            // 0 at the corners.
            float alpha = Clamp01(0.72f - 0.9f * std::sqrt(dx * dx + dy * dy) * 1.2f);
            c.At(x, y) = {Clamp01(k * 0.92f), Clamp01(k * 0.95f), Clamp01(k * 1.05f), Clamp01(alpha / 0.72f * 0.65f)};
        }
    return c;
}

bool WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the CR LF line ends as Lws wrote them; the result is the stream state
    // after writing.
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool Dir(const std::string& path)
{
    // mkdir's result is unused, so an existing directory also passes; only stat's directory check
    // decides.
    mkdir(path.c_str(), 0755);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Scenes ----------------------------------------------------------------------------------

bool Rotball(const std::string& root)
{
    // root is joined with no separator, so it must end in one.
    std::string dir = root + "effects/rotball/";
    if (!Dir(dir))
        return false;
    bool ok = true;
    Canvas ball = BeachBall(), shine = Shine(1.0f);
    ok &= WriteJpeg(dir + "ball.jpg", ball.Rgb(), ball.Width(), ball.Height(), 3, 90);
    ok &= WriteJpeg(dir + "shine.jpg", shine.Rgb(), shine.Width(), shine.Height(), 3, 92);

    Object object;
    // Clip paths are relative to root, not to this directory.
    object.clips = {"effects/rotball/ball.jpg", "effects/rotball/shine.jpg"};
    Surface s;
    s.name = "Ball";
    // Colour comes from ball.jpg through the UV map; shine.jpg fills REFL with opacity type 4 and
    // no UV map.
    s.images = {{"COLR", 1, 0, "UV"}, {"REFL", 2, 4, ""}};
    object.surfaces = {s};
    object.layers = {{Sphere(1, 32, 16, true), 0}};
    ok &= WriteBytes(dir + "ball.lwo", ObjectFile(object));

    Lws scene;
    Header(scene);
    // object 0: the ball, turning and rocking
    std::vector<Channel> ball_motion = Place({0, 0, 0});
    // Y bobs by 0.12 over 4 s, pitch rocks about 0.35 over 6 s and bank over 8 s, while heading
    // turns once every 5 s.
    ball_motion[1] = Loop(4, 8, [](float t) { return 0.12f * std::sin(t * 2 * kPi / 4); });
    ball_motion[3] = Spin(5);
    ball_motion[4] = Loop(6, 12, [](float t) { return 0.35f + 0.25f * std::sin(t * 2 * kPi / 6); });
    ball_motion[5] = Loop(8, 16, [](float t) { return 0.2f * std::sin(t * 2 * kPi / 8); });
    ObjectItem(scene, 1, "effects/rotball/ball.lwo", ball_motion);
    // object 1: the orbit of the moons
    std::vector<Channel> orbit = Place({0, 0, 0}, {0, 0.35f, 0.2f});
    orbit[3] = Spin(7, -1);
    NullItem(scene, "Orbit", orbit);
    // objects 2 to 4: moons on the orbit, clones of the ball
    for (int i = 0; i < 3; ++i) {
        float a = 2 * kPi * i / 3;
        // The three moons are 120° apart at radius 1.75, scaled to 0.28, and spin once every 2.5,
        // 3.5 and 4.5 s. As children of object 1 they follow the orbit's tilt and counter-turn.
        std::vector<Channel> moon = Place({1.75f * std::cos(a), 0, 1.75f * std::sin(a)}, {0, 0, 0}, {0.28f, 0.28f, 0.28f});
        moon[3] = Spin(2.5f + i);
        ObjectItem(scene, 1, "effects/rotball/ball.lwo", moon, {"ParentItem " + ItemId(1, 1)});
    }
    Ambient(scene, 0.25f);
    Camera(scene, Place({0, 0, -5.2f}), 3.2f);
    ok &= WriteText(dir + "rotball.lws", scene.text);
    return ok;
}

bool Reflection(const std::string& root)
{
    std::string dir = root + "effects/reflection/";
    if (!Dir(dir))
        return false;
    bool ok = true;
    Canvas tiles = FloorTiles(), shine = Shine(0.7f);
    ok &= WriteJpeg(dir + "floor.jpg", tiles.Rgb(), tiles.Width(), tiles.Height(), 3, 90);
    // JPEG has no alpha, so the tiles' alpha is saved as a separate greyscale image for the
    // floor's TRAN block.
    ok &= WriteJpeg(dir + "floor_fade.jpg", tiles.AlphaGrey(), tiles.Width(), tiles.Height(), 1, 95);
    ok &= WriteJpeg(dir + "gold.jpg", shine.Rgb(), shine.Width(), shine.Height(), 3, 92);

    Object ring;
    ring.clips = {"effects/reflection/gold.jpg"};
    Surface gold;
    gold.name = "Gold";
    gold.colour = {1.0f, 0.78f, 0.3f};
    gold.diffuse = 0.9f;
    gold.specular = 0.6f;
    gold.glossiness = 0.5f;
    gold.sidedness = 3;  // the mirror image is drawn with its winding turned
    gold.images = {{"REFL", 1, 4, ""}};
    ring.surfaces = {gold};
    ring.layers = {{Torus(1.0f, 0.32f, 40, 16), 0}};
    ok &= WriteBytes(dir + "ring.lwo", ObjectFile(ring));

    Object floor;
    floor.clips = {"effects/reflection/floor.jpg", "effects/reflection/floor_fade.jpg"};
    Surface marble;
    marble.name = "Marble";
    marble.smoothing = 0;
    // Both blocks use the floor's UV map, so colour and fade line up.
    marble.images = {{"COLR", 1, 0, "UV"}, {"TRAN", 2, 0, "UV"}};
    floor.surfaces = {marble};
    floor.layers = {{Floor(4.5f), 0}};
    ok &= WriteBytes(dir + "floor.lwo", ObjectFile(floor));

    Lws scene;
    Header(scene);
    // object 0: the floor
    ObjectItem(scene, 1, "effects/reflection/floor.lwo", Place({0, 0, 0}));
    // objects 1 and 2: the ring above the floor and its mirror image below it
    for (int mirror = 0; mirror < 2; ++mirror) {
        float sign = mirror ? -1.0f : 1.0f;
        // The mirror copy is scaled by -1 in Y with height, pitch and bank negated, reflecting its
        // motion in the plane y = 0.
        std::vector<Channel> motion = Place({0, 0, 0}, {0, 0, 0}, {1, sign, 1});
        motion[1] = Loop(5, 10, [sign](float t) { return sign * (1.35f + 0.2f * std::sin(t * 2 * kPi / 5)); });
        motion[3] = Spin(6);
        motion[4] = Constant(sign * 1.1f);
        motion[5] = Loop(9, 18, [sign](float t) { return sign * 0.4f * std::sin(t * 2 * kPi / 9); });
        ObjectItem(scene, 1, "effects/reflection/ring.lwo", motion);
    }
    // object 3: the point the camera looks at from its slow orbit
    NullItem(scene, "Focus", Place({0, 0.9f, 0}));
    Ambient(scene, 0.3f);
    DistantLight(scene, {0.6f, 0.9f, 0}, {1, 0.96f, 0.88f}, 1.0f);
    // The camera circles at radius 6.5 and height 2.6 once every 24 s, starting at (0, 2.6, -6.5),
    // aimed by TargetItem at the Focus null, item 3.
    std::vector<Channel> orbit = Place({0, 2.6f, 0});
    orbit[0] = Loop(24, 24, [](float t) { return -6.5f * std::sin(2 * kPi * t / 24); });
    orbit[2] = Loop(24, 24, [](float t) { return -6.5f * std::cos(2 * kPi * t / 24); });
    Camera(scene, orbit, 2.4f, {"TargetItem " + ItemId(1, 3)});
    ok &= WriteText(dir + "reflection.lws", scene.text);
    return ok;
}

bool Blobb(const std::string& root)
{
    std::string dir = root + "effects/blobb/";
    if (!Dir(dir))
        return false;
    bool ok = true;
    Canvas glow = Glow();
    ok &= WriteJpeg(dir + "glow.jpg", glow.Rgb(), glow.Width(), glow.Height(), 3, 92);

    // three layers of one object, one colour each
    Object blob;
    // All three surfaces share glow.jpg in REFL and set additive to 1, so each writes ADTR.
    blob.clips = {"effects/blobb/glow.jpg"};
    const Vec3 colours[3] = {{1.0f, 0.3f, 0.75f}, {0.25f, 0.85f, 1.0f}, {1.0f, 0.8f, 0.2f}};
    const char* names[3] = {"Magenta", "Cyan", "Amber"};
    for (int i = 0; i < 3; ++i) {
        Surface s;
        s.name = names[i];
        s.colour = colours[i];
        s.additive = 1;
        s.images = {{"REFL", 1, 0, ""}};
        blob.surfaces.push_back(s);
        // Layer i holds the same sphere tagged with surface i; blob i in the scene loads layer 1 +
        // i % 3, cycling through the three colours.
        blob.layers.push_back({Sphere(1, 24, 12, false), static_cast<unsigned>(i)});
    }
    ok &= WriteBytes(dir + "blob.lwo", ObjectFile(blob));

    Lws scene;
    Header(scene);
    for (int i = 0; i < 7; ++i) {
        // Periods run from 6.0 to 13.8 s with phases 0.9 apart; for example, blob 1 has period
        // 7.3, rx 1.95 and ry 1.7.
        float period = 6.0f + 1.3f * i, phase = 0.9f * i;
        float rx = 1.6f + 0.35f * (i % 3), ry = 1.1f + 0.3f * ((i + 1) % 3);
        std::vector<Channel> motion = Place({0, 0, 0});
        motion[0] = Loop(period, 16, [=](float t) { return rx * std::sin(2 * kPi * t / period + phase); });
        // Y runs at twice X's rate, so in the XY plane the path is a figure eight.
        motion[1] = Loop(period, 16, [=](float t) { return ry * std::sin(4 * kPi * t / period + 1.7f * phase); });
        motion[2] = Loop(period, 16, [=](float t) { return 0.8f * std::cos(2 * kPi * t / period + phase); });
        // The scale loop lasts half a period, matching the 4π rate, so the blob pulses twice per
        // circuit, between 0.57 and 0.93.
        Channel size = Loop(period / 2, 8, [=](float t) {
            return 0.75f + 0.18f * std::sin(4 * kPi * t / period + phase);
        });
        motion[6] = motion[7] = motion[8] = size;
        ObjectItem(scene, 1 + i % 3, "effects/blobb/blob.lwo", motion);
    }
    Ambient(scene, 0.25f);
    Camera(scene, Place({0, 0, -7.5f}), 2.6f);
    ok &= WriteText(dir + "blobb.lws", scene.text);
    return ok;
}

}  // namespace

bool WriteSceneEffects(const std::string& root)
{
    // Each effect runs even if an earlier one failed; only a missing effects folder stops all
    // three.
    if (!Dir(root + "effects"))
        return false;
    bool ok = Rotball(root);
    ok &= Reflection(root);
    ok &= Blobb(root);
    return ok;
}

}  // namespace AssetArt
