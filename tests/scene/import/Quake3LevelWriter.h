/*
 * Lays out Quake 3 level files from plain records. Level::Write serializes each record list into
 * its own Bytes buffer indexed by Lump and lets rawLumps replace whole buffers. It then computes
 * the directory, applies directoryOverrides and writes the header, directory and buffers in order.
 * Bytes writes 32-bit values little-endian and fixed-width names. MakeVertex supplies default
 * vertex fields, and CheckerTga and SolidTga build the TGA images placed beside a level.
 */
#ifndef QUAKE3_LEVEL_WRITER_H
#define QUAKE3_LEVEL_WRITER_H

// Builds Quake 3 level files (header, 17-lump directory, little-endian records) and the small
// TGA images and shader scripts that go beside them.

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

namespace Quake3LevelWriter
{
// The enumerator order is the directory order, and LumpCount (17) sizes both the lump array and
// the directory.
enum Lump
{
    Entities, Textures, Planes, Nodes, Leaves, LeafFaces, LeafBrushes, Models, Brushes, BrushSides,
    Vertices, MeshVertices, Effects, Faces, Lightmaps, LightVolumes, Visibility, LumpCount
};

// Serialized as ten floats and four colour bytes: 44 bytes per vertex.
struct Vertex
{
    float position[3];
    float texCoord[2];
    float lightmapCoord[2];
    float normal[3];
    uint8_t color[4];
};

// The defaults give a polygon face with no effect and no lightmap; each face serializes to 104
// bytes.
struct Face
{
    int texture = 0;
    int effect = -1;
    int type = 1;
    int firstVertex = 0;
    int vertexCount = 0;
    int firstMeshVertex = 0;
    int meshVertexCount = 0;
    int lightmap = -1;
    int patchWidth = 0;
    int patchHeight = 0;
};

struct Node
{
    int plane;
    int front;
    int back;
};

struct Leaf
{
    int cluster;
    int mins[3];
    int maxs[3];
    int firstLeafFace;
    int leafFaceCount;
};

struct Plane
{
    float normal[3];
    float distance;
};

class Bytes
{
public:
    // Low byte first whatever the host's byte order, since the shifts act on the value.
    void Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
    void Float(float f)
    {
        int32_t v;
        memcpy(&v, &f, 4);
        Int(v);
    }
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    // Copies up to size bytes and zero-fills the rest; a name as long as size or longer is cut and
    // has no terminating zero. For example, "textures/big" gives 12 characters and 52 zeros in a
    // 64-byte field.
    void Name(const std::string& name, size_t size)
    {
        std::vector<uint8_t> field(size, 0);
        memcpy(field.data(), name.data(), name.size() < size ? name.size() : size);
        Raw(field.data(), size);
    }
    std::vector<uint8_t> data;
};

struct Level
{
    std::vector<std::string> textures;
    std::vector<Plane> planes;
    std::vector<Node> nodes;
    std::vector<Leaf> leaves;
    std::vector<int> leafFaces;
    std::vector<Vertex> vertices;
    std::vector<int> meshVertices;
    std::vector<Face> faces;
    // 128 x 128 RGB bytes each.
    std::vector<std::vector<uint8_t>> lightmaps;
    int visibilityVectors = 0;
    int visibilityBytes = 0;
    std::vector<uint8_t> visibility;
    // Raw lump bytes that replace what the records give, by lump.
    std::vector<std::pair<int, std::vector<uint8_t>>> rawLumps;
    // Directory entries written as given, after the lumps are laid out.
    std::vector<std::pair<int, std::pair<int, int>>> directoryOverrides;

    std::vector<uint8_t> Write() const
    {
        Bytes lumps[LumpCount];
        for (const std::string& name : textures)
        {
            // Each texture record is 72 bytes: the 64-byte name and two fixed integers.
            lumps[Textures].Name(name, 64);
            lumps[Textures].Int(0);
            lumps[Textures].Int(1);
        }
        for (const Plane& p : planes)
        {
            for (float f : p.normal)
                lumps[Planes].Float(f);
            lumps[Planes].Float(p.distance);
        }
        for (const Node& n : nodes)
        {
            lumps[Nodes].Int(n.plane);
            lumps[Nodes].Int(n.front);
            lumps[Nodes].Int(n.back);
            // The six zeros fill out a 36-byte node record.
            for (int i = 0; i < 6; ++i)
                lumps[Nodes].Int(0);
        }
        for (const Leaf& l : leaves)
        {
            // Leaf records are 48 bytes; the zeros fill fields these records don't set.
            lumps[Leaves].Int(l.cluster);
            lumps[Leaves].Int(0);
            for (int v : l.mins)
                lumps[Leaves].Int(v);
            for (int v : l.maxs)
                lumps[Leaves].Int(v);
            lumps[Leaves].Int(l.firstLeafFace);
            lumps[Leaves].Int(l.leafFaceCount);
            lumps[Leaves].Int(0);
            lumps[Leaves].Int(0);
        }
        for (int f : leafFaces)
            lumps[LeafFaces].Int(f);
        for (const Vertex& v : vertices)
        {
            for (float f : v.position)
                lumps[Vertices].Float(f);
            for (float f : v.texCoord)
                lumps[Vertices].Float(f);
            for (float f : v.lightmapCoord)
                lumps[Vertices].Float(f);
            for (float f : v.normal)
                lumps[Vertices].Float(f);
            lumps[Vertices].Raw(v.color, 4);
        }
        for (int m : meshVertices)
            lumps[MeshVertices].Int(m);
        for (const Face& f : faces)
        {
            Bytes& b = lumps[Faces];
            b.Int(f.texture);
            b.Int(f.effect);
            b.Int(f.type);
            b.Int(f.firstVertex);
            b.Int(f.vertexCount);
            b.Int(f.firstMeshVertex);
            b.Int(f.meshVertexCount);
            b.Int(f.lightmap);
            // Zeros fill the face fields between the lightmap index and the patch size.
            for (int i = 0; i < 4; ++i)
                b.Int(0);
            for (int i = 0; i < 12; ++i)
                b.Float(0);
            b.Int(f.patchWidth);
            b.Int(f.patchHeight);
        }
        // Lightmap bytes are copied as given; nothing checks them against the 128 x 128 x 3 size.
        for (const std::vector<uint8_t>& l : lightmaps)
            lumps[Lightmaps].Raw(l.data(), l.size());
        // The visibility lump stays empty unless there is data or a vector count; both counts are
        // written as given, so they need not match the length of visibility.
        if (!visibility.empty() || visibilityVectors)
        {
            lumps[Visibility].Int(visibilityVectors);
            lumps[Visibility].Int(visibilityBytes);
            lumps[Visibility].Raw(visibility.data(), visibility.size());
        }
        // Runs after all records, so a raw lump wins over the records of the same lump, and a
        // later pair for the same lump wins over an earlier one.
        for (const auto& raw : rawLumps)
            lumps[raw.first].data = raw.second;

        Bytes file;
        file.Raw("IBSP", 4);
        file.Int(46);
        // Lumps start after the 8-byte header and 17 directory entries of 8 bytes, at offset 144.
        // With one texture and nothing else, Entities is (144, 0), Textures is (144, 72) and
        // Planes starts at 216.
        int offset = 8 + LumpCount * 8;
        int directory[LumpCount][2];
        for (int i = 0; i < LumpCount; ++i)
        {
            directory[i][0] = offset;
            directory[i][1] = static_cast<int>(lumps[i].data.size());
            offset += directory[i][1];
        }
        // Overrides change only the written entries; offsets are already fixed, so the lump bytes
        // stay where the layout put them.
        for (const auto& o : directoryOverrides)
        {
            directory[o.first][0] = o.second.first;
            directory[o.first][1] = o.second.second;
        }
        for (int i = 0; i < LumpCount; ++i)
        {
            file.Int(directory[i][0]);
            file.Int(directory[i][1]);
        }
        for (int i = 0; i < LumpCount; ++i)
            file.Raw(lumps[i].data.data(), lumps[i].data.size());
        return file.data;
    }
};

inline Vertex MakeVertex(float x, float y, float z, float u = 0, float v = 0, float lu = 0.5f, float lv = 0.5f)
{
    // The normal points along +z, the colour is opaque white, and the lightmap coordinate defaults
    // to (0.5, 0.5).
    Vertex vertex = {{x, y, z}, {u, v}, {lu, lv}, {0, 0, 1}, {255, 255, 255, 255}};
    return vertex;
}

// An uncompressed TGA of squares of two colours (ARGB words), each square size pixels across.
inline std::vector<uint8_t> CheckerTga(unsigned width, unsigned height, unsigned depth, uint32_t first,
                                       uint32_t second, unsigned size = 1)
{
    // The header is 18 bytes: byte 2 set to 2 marks uncompressed true-colour, width and height are
    // little-endian 16-bit values at 12 and 14, and byte 16 holds the depth. Widths over 65535
    // lose their high bits.
    std::vector<uint8_t> data(18, 0);
    data[2] = 2;
    data[12] = static_cast<uint8_t>(width);
    data[13] = static_cast<uint8_t>(width >> 8);
    data[14] = static_cast<uint8_t>(height);
    data[15] = static_cast<uint8_t>(height >> 8);
    data[16] = static_cast<uint8_t>(depth);
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            // Squares alternate on the sum of square coordinates: with size 64, pixel (70, 10)
            // lies in square (1, 0) and takes second.
            uint32_t c = ((x / size + y / size) & 1) ? second : first;
            // Taking the low byte first from an ARGB word gives blue, green, red and, only at
            // depth 32, alpha.
            data.push_back(static_cast<uint8_t>(c));
            data.push_back(static_cast<uint8_t>(c >> 8));
            data.push_back(static_cast<uint8_t>(c >> 16));
            if (depth == 32)
                data.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    return data;
}

// An uncompressed TGA of one colour; 24-bit BGR or 32-bit BGRA.
inline std::vector<uint8_t> SolidTga(unsigned width, unsigned height, unsigned depth, uint8_t r, uint8_t g,
                                     uint8_t b, uint8_t a = 255)
{
    // Packs the channels into the ARGB word that CheckerTga reads; passing the same word as both
    // colours with size 1 gives one flat colour.
    uint32_t c = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    return CheckerTga(width, height, depth, c, c);
}
}

#endif
