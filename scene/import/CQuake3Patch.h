#ifndef SYLVARIN_CQUAKE3PATCH_H
#define SYLVARIN_CQUAKE3PATCH_H

#include "CVector.h"
#include "CVector2.h"
#include "SylvarinExport.h"

#include <d3d8.h>

namespace Quendral
{
namespace Sylvarin
{
struct SQuake3Face;

// The 44-byte draw-order vertex of a level (vertex format 0x252).
class SYLVARIN_API CQuake3Vertex
{
public:
    enum
    {
        Format = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2
    };

    Kernal::CVector Position;
    Kernal::CVector Normal;
    DWORD Color;
    Kernal::CVector2 TexCoord;
    Kernal::CVector2 LightmapCoord;

    // Adds or scales position, normal and both coordinate pairs; the colour of the left
    // operand is kept.
    CQuake3Vertex operator+(const CQuake3Vertex& v) const;
    CQuake3Vertex operator*(float s) const;
};

// One biquadratic Bezier piece of a patch face. Its vertices are drawn from the level's vertex
// buffer, its strips from an index buffer that every piece of its level shares.
class SYLVARIN_API CQuake3Patch
{
public:
    CQuake3Patch();
    ~CQuake3Patch();

    // (level + 1)^2 vertices and level strips of 2 (level + 1) indices; false for a level
    // below 1.
    bool Tessellate(int level);
    // Draws the strips of strips (a piece's index array) over the vertices from firstVertex of
    // the vertex buffer bound.
    void Render(IDirect3DIndexBuffer8* strips, unsigned firstVertex) const;

    CQuake3Vertex m_Controls[9];
    int m_Level;
    CQuake3Vertex* m_Vertices;
    int* m_Indices;
    const SQuake3Face* m_Face;

private:
    CQuake3Patch(const CQuake3Patch&);
    CQuake3Patch& operator=(const CQuake3Patch&);
    void Free();
};

// The patch of one face: its control grid split into 3 x 3 pieces.
class SYLVARIN_API CQuake3PatchFace
{
public:
    enum
    {
        // Level compilers write control grids of at most 32 points a side; a renderer's
        // grids stop at 65. Wider grids are refused.
        MaxGridSide = 65,
        // Pieces of all patch faces of a level together, each face counted even when faces
        // share one control grid: many times what real levels hold (a few hundred).
        MaxLevelPieces = 8192
    };

    // (width - 1) / 2 x (height - 1) / 2 pieces; 0 for a grid without a whole piece or with
    // a side longer than MaxGridSide.
    static int CountPieces(int width, int height);

    CQuake3PatchFace();
    ~CQuake3PatchFace();

    // The pieces in order, their vertices one after another from m_FirstVertex; leaves no
    // index buffer bound.
    void Render(IDirect3DIndexBuffer8* strips) const;

    int m_Width;
    int m_Height;
    int m_PieceCount;
    CQuake3Patch* m_Pieces;
    // Where the pieces' vertices begin in the level's vertex buffer.
    unsigned m_FirstVertex;

private:
    CQuake3PatchFace(const CQuake3PatchFace&);
    CQuake3PatchFace& operator=(const CQuake3PatchFace&);
};
}
}

#endif
