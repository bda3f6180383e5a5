#include "CQuake3Patch.h"

#include "CRenderDevice.h"
#include "CVertexBuffer.h"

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
    : m_Level(0), m_Vertices(nullptr), m_Indices(nullptr), m_Face(nullptr), m_VertexBuffer(nullptr),
      m_IndexBuffer(nullptr)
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
    if (m_VertexBuffer)
        m_VertexBuffer->Release();
    m_VertexBuffer = nullptr;
    if (m_IndexBuffer)
        m_IndexBuffer->Release();
    m_IndexBuffer = nullptr;
}

bool CQuake3Patch::Tessellate(int level)
{
    Free();
    if (level < 1)
        return false;
    m_Level = level;
    const int L = level;
    const CQuake3Vertex* c = m_Controls;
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
    return CreateBuffers();
}

bool CQuake3Patch::CreateBuffers()
{
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (!device || !m_Vertices || !m_Indices)
        return false;
    const int L = m_Level;
    const unsigned indexCount = 2 * L * (L + 1);
    const unsigned vertexCount = (L + 1) * (L + 1);
    if (FAILED(CRenderDevice::GetDirect3DDevice()->CreateIndexBuffer(indexCount * 2, D3DUSAGE_WRITEONLY,
                                                                       D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                                       &m_IndexBuffer)))
    {
        m_IndexBuffer = nullptr;
        return false;
    }
    BYTE* data = nullptr;
    if (SUCCEEDED(m_IndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) && data)
    {
        unsigned short* indices = reinterpret_cast<unsigned short*>(data);
        for (unsigned i = 0; i < indexCount; ++i)
            indices[i] = static_cast<unsigned short>(m_Indices[i]);
        m_IndexBuffer->Unlock();
    }
    DWORD format = CQuake3Vertex::Format;
    if (device->CreateStaticVertexBuffer(&m_VertexBuffer, format, vertexCount, D3DPOOL_DEFAULT, true, false) != 0)
    {
        m_VertexBuffer = nullptr;
        return false;
    }
    void* vertices = m_VertexBuffer->Lock();
    if (vertices)
    {
        memcpy(vertices, m_Vertices, sizeof(CQuake3Vertex) * vertexCount);
        m_VertexBuffer->Unlock();
    }
    return true;
}

void CQuake3Patch::Render()
{
    if (!m_VertexBuffer || !m_IndexBuffer)
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    const unsigned L = static_cast<unsigned>(m_Level);
    device->SetIndices(m_IndexBuffer, 0);
    m_VertexBuffer->Bind(0);
    for (unsigned r = 0; r < L; ++r)
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, r * (L + 1), 2 * (L + 1), 2 * r * (L + 1), 2 * L);
    device->SetIndices(nullptr, 0);
}

int CQuake3PatchFace::CountPieces(int width, int height)
{
    if (width < 3 || height < 3 || width > MaxGridSide || height > MaxGridSide)
        return 0;
    return ((width - 1) / 2) * ((height - 1) / 2);
}

CQuake3PatchFace::CQuake3PatchFace() : m_Width(0), m_Height(0), m_PieceCount(0), m_Pieces(nullptr) {}

CQuake3PatchFace::~CQuake3PatchFace()
{
    delete[] m_Pieces;
}

void CQuake3PatchFace::Render()
{
    for (int i = 0; i < m_PieceCount; ++i)
        m_Pieces[i].Render();
}
}
}
