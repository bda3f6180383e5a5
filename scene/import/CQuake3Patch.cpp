/*
 * Turns the control grids of curved faces into triangles: each 3 x 3 block of control points is
 * evaluated as a biquadratic Bezier surface into a grid of (level + 1)^2 vertices with strip
 * indices, and a patch face draws its pieces in order. Render needs an earlier successful
 * Tessellate, and it draws from whatever vertex buffer is already bound.
 */
#include "CQuake3Patch.h"

#include "CRenderDevice.h"

#include <string.h>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CRenderDevice;

CQuake3Vertex CQuake3Vertex::operator+(const CQuake3Vertex& v) const
{
    CQuake3Vertex r;
    r.Position = Position + v.Position;
    r.Normal = Normal + v.Normal;
    r.Color = Color;
    r.TexCoord = TexCoord + v.TexCoord;
    r.LightmapCoord = LightmapCoord + v.LightmapCoord;
    return r;
}

CQuake3Vertex CQuake3Vertex::operator*(float s) const
{
    CQuake3Vertex r;
    r.Position = Position * s;
    r.Normal = Normal * s;
    r.Color = Color;
    r.TexCoord = TexCoord * s;
    r.LightmapCoord = LightmapCoord * s;
    return r;
}

CQuake3Patch::CQuake3Patch()
    : m_Level(0), m_Vertices(nullptr), m_Indices(nullptr), m_Face(nullptr)
{
    memset(static_cast<void*>(m_Controls), 0, sizeof(m_Controls));
}

CQuake3Patch::~CQuake3Patch()
{
    Free();
}

void CQuake3Patch::Free()
{
    delete[] m_Vertices;
    m_Vertices = nullptr;
    delete[] m_Indices;
    m_Indices = nullptr;
}

bool CQuake3Patch::Tessellate(int level)
{
    // Freeing first means a refused level leaves no vertices, so Render then draws nothing.
    Free();
    if (level < 1)
        return false;
    m_Level = level;
    const int L = level;
    const CQuake3Vertex* c = m_Controls;
    // Vertex (u, v) sits at u * (L + 1) + v. u runs across control points 0, 1, 2 and v runs down
    // 0, 3, 6, weighted b^2, 2ab, a^2 (0.25, 0.5, 0.25 at a = 0.5).
    m_Vertices = new CQuake3Vertex[(L + 1) * (L + 1)];
    // The first column runs down the left edge of the control grid.
    for (int v = 0; v <= L; ++v)
    {
        float a = static_cast<float>(v) / L;
        float b = 1.0f - a;
        m_Vertices[v] = c[0] * (b * b) + c[3] * (2 * a * b) + c[6] * (a * a);
    }
    for (int u = 1; u <= L; ++u)
    {
        float a = static_cast<float>(u) / L;
        float b = 1.0f - a;
        CQuake3Vertex t0 = c[0] * (b * b) + c[1] * (2 * a * b) + c[2] * (a * a);
        CQuake3Vertex t1 = c[3] * (b * b) + c[4] * (2 * a * b) + c[5] * (a * a);
        CQuake3Vertex t2 = c[6] * (b * b) + c[7] * (2 * a * b) + c[8] * (a * a);
        for (int v = 0; v <= L; ++v)
        {
            float a2 = static_cast<float>(v) / L;
            float b2 = 1.0f - a2;
            m_Vertices[u * (L + 1) + v] = t0 * (b2 * b2) + t1 * (2 * a2 * b2) + t2 * (a2 * a2);
        }
    }
    // Strip r interleaves line r + 1 with line r: at L = 2, strip 0 is 3, 0, 4, 1, 5, 2.
    m_Indices = new int[2 * L * (L + 1)];
    for (int r = 0; r < L; ++r)
    {
        for (int p = 0; p <= L; ++p)
        {
            int k = r * (L + 1) + p;
            m_Indices[2 * k] = (r + 1) * (L + 1) + p;
            m_Indices[2 * k + 1] = r * (L + 1) + p;
        }
    }
    return true;
}

void CQuake3Patch::Render(IDirect3DIndexBuffer8* strips, unsigned firstVertex) const
{
    if (!strips || !m_Vertices || m_Level < 1)
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    const unsigned L = static_cast<unsigned>(m_Level);
    device->SetIndices(strips, firstVertex);
    for (unsigned r = 0; r < L; ++r)
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, r * (L + 1), 2 * (L + 1), 2 * r * (L + 1), 2 * L);
}

int CQuake3PatchFace::CountPieces(int width, int height)
{
    if (width < 3 || height < 3 || width > MaxGridSide || height > MaxGridSide)
        return 0;
    // Neighbouring pieces share an edge, so n points give (n - 1) / 2 pieces: a 5 x 3 grid gives
    // 2, and an even side leaves its last point unused.
    return ((width - 1) / 2) * ((height - 1) / 2);
}

CQuake3PatchFace::CQuake3PatchFace() : m_Width(0), m_Height(0), m_PieceCount(0), m_Pieces(nullptr), m_FirstVertex(0)
{
}

CQuake3PatchFace::~CQuake3PatchFace()
{
    delete[] m_Pieces;
}

void CQuake3PatchFace::Render(IDirect3DIndexBuffer8* strips) const
{
    unsigned first = m_FirstVertex;
    for (int i = 0; i < m_PieceCount; ++i)
    {
        const CQuake3Patch& piece = m_Pieces[i];
        // A skipped piece adds nothing to the vertex offset.
        if (!piece.m_Vertices)
            continue;
        piece.Render(strips, first);
        first += static_cast<unsigned>((piece.m_Level + 1) * (piece.m_Level + 1));
    }
    CRenderDevice::GetDirect3DDevice()->SetIndices(nullptr, 0);
}
}
}
