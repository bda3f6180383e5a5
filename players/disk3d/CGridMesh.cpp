/*
 * Builds a columns x rows grid of screen-space vertices and draws it as two triangles per cell
 * through a dynamic vertex buffer. Create runs once before drawing; each DrawCells copies every
 * cell's six corners into the buffer, optionally through a rule given the corner's column, row and
 * time, and Render draws the grid unchanged.
 */
#include "CGridMesh.h"

#include "CRenderDevice.h"
#include "CVertexBuffer.h"

#include <new>

using namespace Quendral::Kernal;

static_assert(sizeof(CGridVertex) == 28, "the grid vertex is 28 bytes");

CGridMesh::CGridMesh(unsigned columns, unsigned rows, int width, int height)
    : m_Columns(columns), m_Rows(rows), m_Width(width), m_Height(height), m_Vertices(nullptr), m_VertexBuffer(nullptr)
{
}

CGridMesh::~CGridMesh()
{
    if (m_VertexBuffer)
        m_VertexBuffer->Release();
    delete[] m_Vertices;
}

long CGridMesh::Create()
{
    // Fewer than two columns or rows leaves no cell, and a second Create is refused; both return
    // 1.
    if (m_Columns < 2 || m_Rows < 2 || m_Vertices)
        return 1;
    m_Vertices = new (std::nothrow) CGridVertex[m_Columns * m_Rows];
    if (!m_Vertices)
        return 1;
    // Single precision throughout: the last column and row stop one spacing short of the edges.
    float dx = static_cast<float>(m_Width) / static_cast<float>(m_Columns);
    float dy = static_cast<float>(m_Height) / static_cast<float>(m_Rows);
    // u spans four texture widths across the grid: with 10 columns and width 640, dx is 64 and du
    // 0.4, so the last column sits at x 576 with u 3.6.
    float du = 1.0f / static_cast<float>(m_Columns) * 4.0f;
    float dv = 1.0f / static_cast<float>(m_Rows) * 4.0f;
    for (unsigned i = 0; i < m_Rows; ++i)
        for (unsigned j = 0; j < m_Columns; ++j)
        {
            CGridVertex& v = m_Vertices[j + i * m_Columns];
            v.x = static_cast<float>(j) * dx;
            v.y = static_cast<float>(i) * dy;
            v.z = 0.0f;
            v.rhw = 1.0f;
            v.color = 0xFFFFFFFFu;
            v.u = static_cast<float>(j) * du;
            v.v = static_cast<float>(i) * dv;
        }
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (!device)
        return 1;
    DWORD format = VertexFormat;
    // Room for six vertices per grid point, more than the six per cell that DrawCells writes.
    unsigned count = m_Columns * m_Rows * 6;
    return device->CreateDynamicVertexBuffer(&m_VertexBuffer, format, count, D3DPOOL_DEFAULT, true, false);
}

void CGridMesh::DrawCells(VertexRule rule, float time)
{
    if (!m_Vertices || !m_VertexBuffer)
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    device->SetVertexShader(VertexFormat);
    m_VertexBuffer->Bind(0);
    m_VertexBuffer->Flush();
    unsigned count = GetCellCount() * 6, start = 0;
    // Lock reports in start where the reserved vertices begin, and DrawPrimitive draws from there.
    CGridVertex* out = static_cast<CGridVertex*>(m_VertexBuffer->Lock(count, start));
    if (!out)
        return;
    // Two triangles per cell: (j, i), (j + 1, i), (j, i + 1) and (j + 1, i), (j + 1, i + 1), (j, i + 1).
    static const unsigned Corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (unsigned i = 0; i + 1 < m_Rows; ++i)
        for (unsigned j = 0; j + 1 < m_Columns; ++j)
            for (const auto& corner : Corners)
            {
                unsigned column = j + corner[0], row = i + corner[1];
                const CGridVertex& vertex = m_Vertices[column + row * m_Columns];
                *out++ = rule ? rule(vertex, column, row, time) : vertex;
            }
    m_VertexBuffer->Unlock();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, start, GetCellCount() * 2);
}

void CGridMesh::Render()
{
    DrawCells(nullptr, 0.0f);
}
