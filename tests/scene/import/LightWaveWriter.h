/*
 * Builds big-endian LightWave object files byte by byte and keeps named fixtures in one in-memory
 * table that Callback serves. Lwo appends primitives (U1 to U4, F4, VX, S0) to bytes. Chunk and
 * Sub write a zero length, run their body, then patch the length in place, so chunks nest freely.
 * File wraps the chunks written so far in the FORM header. Put stores a fixture under a name, and
 * OpenLoads rises on each successful serve in one callback branch and falls in the other.
 */
#ifndef LIGHTWAVE_WRITER_H
#define LIGHTWAVE_WRITER_H

// Builds LightWave object (LWO2) and scene (LWS) fixtures in memory, and serves them to the
// readers through their file callback.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace LightWaveWriter
{
// Files the callback serves, by name.
inline std::map<std::string, std::vector<char>>& Files()
{
    // A function-local static inside an inline function is one object for the whole program, so
    // every test file that includes this header sees the same table.
    static std::map<std::string, std::vector<char>> files;
    return files;
}

// Loads that are not released yet; a reader must leave this at zero.
inline int& OpenLoads()
{
    // Shared across the program the same way as Files; nothing here resets it, so each test has to
    // balance it itself.
    static int open = 0;
    return open;
}

inline bool Callback(const char* name, int mode, char** data, int* size)
{
    // With mode 2 the named fixture is copied into a malloc'd buffer handed to the caller; a name
    // not in the table returns false and leaves the counter alone.
    if (mode == 2)
    {
        auto it = Files().find(name);
        if (it == Files().end())
            return false;
        *size = (int)it->second.size();
        *data = (char*)malloc(it->second.size() ? it->second.size() : 1);
        if (!it->second.empty())
            memcpy(*data, it->second.data(), it->second.size());
        ++OpenLoads();
        return true;
    }
    // Mode 4 frees the buffer given back and undoes the count; any other mode returns false
    // without effect.
    if (mode == 4)
    {
        free(*data);
        --OpenLoads();
        return true;
    }
    return false;
}

inline void Put(const std::string& name, const std::vector<unsigned char>& bytes)
{
    // Replaces any fixture already stored under the same name.
    Files()[name] = std::vector<char>(bytes.begin(), bytes.end());
}

inline void Put(const std::string& name, const std::string& text)
{
    Files()[name] = std::vector<char>(text.begin(), text.end());
}

class Lwo
{
public:
    std::vector<unsigned char> bytes;

    void U1(unsigned v) { bytes.push_back((unsigned char)v); }
    // Writes the low 16 bits, high byte first; larger values lose their upper bits.
    void U2(unsigned v)
    {
        U1(v >> 8 & 0xFF);
        U1(v & 0xFF);
    }
    void U4(uint32_t v)
    {
        U2(v >> 16);
        U2(v & 0xFFFF);
    }
    void Id(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
    // Copies the float's bit pattern unchanged and writes it high byte first through U4.
    void F4(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        U4(bits);
    }
    void Vec(float x, float y, float z)
    {
        F4(x);
        F4(y);
        F4(z);
    }
    // Indices below 0xFF00 take two bytes; larger ones take four with 0xFF in the top byte, so
    // 0x12345 becomes FF 01 23 45.
    void VX(uint32_t v)
    {
        if (v < 0xFF00)
            U2(v);
        else
            U4(0xFF000000u | v);
    }
    // The terminating zero is followed by a pad byte when needed to keep the total even: "ab"
    // gives 'a' 'b' 0 0 and "abc" gives 'a' 'b' 'c' 0, four bytes each.
    void S0(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        U1(0);
        if (s.size() % 2 == 0)
            U1(0);
    }
    void Raw(std::initializer_list<unsigned> list)
    {
        for (unsigned b : list)
            U1(b);
    }

    // Chunk with a 32-bit length, filled in by body.
    void Chunk(const char* id, const std::function<void()>& body)
    {
        Id(id);
        // The length slot is remembered by index rather than by pointer, because body may grow
        // bytes and move its storage; nested Sub calls rely on this.
        size_t at = bytes.size();
        U4(0);
        body();
        // The length excludes the id and the four length bytes, so a body of 12 bytes is patched
        // as 12.
        Patch4(at, (uint32_t)(bytes.size() - at - 4));
    }
    // Sub-chunk with a 16-bit length.
    void Sub(const char* id, const std::function<void()>& body)
    {
        Id(id);
        size_t at = bytes.size();
        U2(0);
        body();
        Patch2(at, (unsigned)(bytes.size() - at - 2));
    }

    void Patch4(size_t at, uint32_t v)
    {
        bytes[at] = (unsigned char)(v >> 24);
        bytes[at + 1] = (unsigned char)(v >> 16);
        bytes[at + 2] = (unsigned char)(v >> 8);
        bytes[at + 3] = (unsigned char)v;
    }
    void Patch2(size_t at, unsigned v)
    {
        bytes[at] = (unsigned char)(v >> 8);
        bytes[at + 1] = (unsigned char)v;
    }

    // Object-file chunks.
    void Layer(unsigned number, float px, float py, float pz, const std::string& name, int parent = -2)
    {
        Chunk("LAYR", [&] {
            U2(number);
            U2(0);
            Vec(px, py, pz);
            S0(name);
            // The default -2 leaves the parent field out altogether, while -1 is written as FFFF.
            if (parent != -2)
                U2((unsigned)parent & 0xFFFF);
        });
    }
    void Points(const std::vector<std::vector<float>>& points)
    {
        Chunk("PNTS", [&] {
            for (const auto& p : points)
                Vec(p[0], p[1], p[2]);
        });
    }
    void Polygons(const std::vector<std::vector<uint32_t>>& polygons, const char* type = "FACE")
    {
        Chunk("POLS", [&] {
            Id(type);
            for (const auto& p : polygons)
            {
                U2((unsigned)p.size());
                for (uint32_t i : p)
                    VX(i);
            }
        });
    }
    void Tags(const std::vector<std::string>& tags)
    {
        Chunk("TAGS", [&] {
            for (const auto& t : tags)
                S0(t);
        });
    }
    void PolygonTags(const char* type, const std::vector<std::pair<uint32_t, unsigned>>& pairs)
    {
        Chunk("PTAG", [&] {
            Id(type);
            for (const auto& p : pairs)
            {
                VX(p.first);
                U2(p.second);
            }
        });
    }
    // Entries: point, (polygon for a per-polygon map), then dim values.
    void VertexMap(const char* chunk, const char* type, const std::string& name, unsigned dim,
                   const std::vector<std::vector<float>>& entries)
    {
        // Only VMAD entries carry a polygon index after the point index.
        bool per_polygon = strcmp(chunk, "VMAD") == 0;
        Chunk(chunk, [&] {
            Id(type);
            U2(dim);
            S0(name);
            for (const auto& e : entries)
            {
                // Indices travel in float entries and are truncated back to integers, so they are
                // exact only up to 2^24.
                VX((uint32_t)e[0]);
                size_t first = 1;
                if (per_polygon)
                    VX((uint32_t)e[first++]);
                for (size_t i = first; i < e.size(); ++i)
                    F4(e[i]);
            }
        });
    }

    // A texture block of a surface: header with ordinal and channel, then the body.
    void Block(const char* type, const std::string& ord, const char* channel, const std::function<void()>& body)
    {
        Sub("BLOK", [&] {
            Id(type);
            // This slot is the header's own length, patched after NEGA so that it covers the
            // ordinal and the four header sub-chunks but not body, which follows inside BLOK.
            size_t at = bytes.size();
            U2(0);
            S0(ord);
            Sub("CHAN", [&] { Id(channel); });
            Sub("OPAC", [&] {
                U2(0xFFFF);
                F4(0.5f);
                VX(0);
            });
            Sub("ENAB", [&] { U2(1); });
            Sub("NEGA", [&] { U2(1); });
            Patch2(at, (unsigned)(bytes.size() - at - 2));
            body();
        });
    }

    // The whole file: FORM, length, LWO2 and the chunks written so far.
    std::vector<unsigned char> File() const
    {
        Lwo out;
        out.Id("FORM");
        // The FORM length counts the LWO2 id plus the chunks: 20 bytes of chunks give 24, and a
        // 32-byte file in all.
        out.U4((uint32_t)(bytes.size() + 4));
        out.Id("LWO2");
        out.bytes.insert(out.bytes.end(), bytes.begin(), bytes.end());
        return out.bytes;
    }
};

// Lines joined with a line end.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n")
{
    // Every line, the last one included, gets the end string.
    std::string text;
    for (const auto& line : lines)
        text += line + end;
    return text;
}
}

#endif
