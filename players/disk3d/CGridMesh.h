#ifndef PLAYER_CGRIDMESH_H
#define PLAYER_CGRIDMESH_H

#include "CRefCounter.h"

#include <windows.h>
#include <d3d8.h>

namespace Quendral
{
namespace Kernal
{
class CVertexBuffer;
}
}

// A screen-space vertex of the image grids.
struct CGridVertex
{
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

// Columns x rows screen vertices spread over the window, with a dynamic buffer that takes the
// cells as two triangles each; the image repeats four times across and down.
class CGridMesh : public Quendral::Kernal::CRefCounter
{
public:
    enum
    {
        VertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
    };

    // A rule that gives the vertex to draw for grid vertex (column, row).
    typedef CGridVertex (*VertexRule)(const CGridVertex& vertex, unsigned column, unsigned row, float time);

    CGridMesh(unsigned columns, unsigned rows, int width, int height);
    ~CGridMesh() override;

    // Lays out the vertices and creates the buffer on the current device; 1 when either
    // failed, and drawing then does nothing.
    long Create();

    unsigned GetColumns() const { return m_Columns; }
    unsigned GetRows() const { return m_Rows; }
    // Vertex (column, row); no bounds test, null before Create.
    CGridVertex* GetVertex(unsigned column, unsigned row) { return m_Vertices ? &m_Vertices[column + row * m_Columns] : nullptr; }
    unsigned GetCellCount() const { return (m_Columns - 1) * (m_Rows - 1); }

    // Writes every cell through rule (plain copies when null) into the buffer and draws it on
    // the device's current states.
    void DrawCells(VertexRule rule, float time);
    // The cells as they stand.
    virtual void Render();

private:
    CGridMesh(const CGridMesh&);
    CGridMesh& operator=(const CGridMesh&);

    unsigned m_Columns;
    unsigned m_Rows;
    int m_Width;
    int m_Height;
    CGridVertex* m_Vertices;
    Quendral::Kernal::CVertexBuffer* m_VertexBuffer;
};

#endif
