/*
 * Drives the two grid effects over one shared mesh of 80 by 50 cells, sized to the effect window.
 * The warp effect places five moving points each frame and hands WarpGridCoords to the mesh's
 * DrawCells. That function shifts texture coordinates and shades by the points' inverse distances.
 * The swirl effect places two centres and writes swirled coordinates straight into the mesh's
 * vertices before drawing. Both render between BeginGrid and EndGrid, which save and restore the
 * device states around an additive pass.
 */
#include "GridEffects.h"

#include "CColor.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "PlayerEffects.h"

#include <d3dx8.h>

#include <cmath>

using namespace Quendral::Kernal;

namespace
{
const unsigned GridColumns = 80;
const unsigned GridRows = 50;
// Closer than this a warp point counts as this far, so a point on a vertex stays finite.
const float NearestWarpDistance = 1e-3f;

struct CWarpPoint
{
    float column, row, weight;
};

// Process-wide, main thread only: the grid, its two images and the points of the current frame.
CGridMesh* m_Grid = nullptr;
CTexture* m_WarpTexture = nullptr;
CTexture* m_SwirlTexture = nullptr;
CWarpPoint m_WarpPoints[5];
float m_SwirlPoints[2][2];

// Both grids: the image times the vertex colour, added onto the frame. A missing image binds none.
void BeginGrid(CTexture* texture)
{
    CRenderDevice* renderDevice = CRenderDevice::GetRenderDevice();
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    renderDevice->PushStates();
    device->BeginScene();
    if (texture)
        texture->Bind(0);
    else
        device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void EndGrid()
{
    CRenderDevice::GetDirect3DDevice()->EndScene();
    CRenderDevice::GetRenderDevice()->PopStates();
}

float Weight(const CWarpPoint& p, unsigned column, unsigned row)
{
    float dx = static_cast<float>(column) - p.column;
    float dy = static_cast<float>(row) - p.row;
    float distance = sqrtf(dx * dx + dy * dy);
    // Written as a negated comparison so a NaN distance is clamped too. With the clamp, a point of
    // weight 6 sitting on a vertex gives 6000 rather than infinity.
    if (!(distance >= NearestWarpDistance))
        distance = NearestWarpDistance;
    // Inverse distance: a point of weight 6 two cells away contributes 3.
    return p.weight / distance;
}
}

bool InitGridEffects()
{
    // Releasing first lets a second call rebuild without keeping the earlier grid and images.
    ExitGridEffects();
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    // With no render device nothing is loaded and start-up still goes on.
    if (!device)
        return true;
    device->LoadTexture(&m_WarpTexture, "effects/gridimage/gridimage.jpg", D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                        D3DX_DEFAULT, 1, D3DX_DEFAULT);
    device->LoadTexture(&m_SwirlTexture, "effects/gridimage/gridimage2.jpg", D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                        D3DX_DEFAULT, 1, D3DX_DEFAULT);
    m_Grid = new CGridMesh(GridColumns, GridRows, GetEffectWindowWidth(), GetEffectWindowHeight());
    m_Grid->Create();
    return true;
}

void ExitGridEffects()
{
    if (m_Grid)
        m_Grid->Release();
    if (m_WarpTexture)
        m_WarpTexture->Release();
    if (m_SwirlTexture)
        m_SwirlTexture->Release();
    m_Grid = nullptr;
    m_WarpTexture = nullptr;
    m_SwirlTexture = nullptr;
}

CGridMesh* GetGridMesh()
{
    return m_Grid;
}

void PlaceWarpPoints(float time)
{
    // Point 0 sweeps columns 0 to 80 and rows 0 to 60, point 3 reaches 100 and 80, and point 4
    // stays within 40 and 30, so points can lie beyond the 80 by 50 grid. At time 1, d = 120 and
    // point 0's column is (sin 1.2 + 1) * 40, about 77.
    float d = time * 120.0f;
    m_WarpPoints[0] = {(sinf(0.01f * d) + 1.0f) * 40.0f, (cosf(0.007f * d) + 1.0f) * 30.0f, 6.0f};
    m_WarpPoints[1] = {(cosf(0.008f * d) + 1.0f) * 40.0f, (sinf(0.011f * d) + 1.0f) * 30.0f, 7.0f};
    m_WarpPoints[2] = {(cosf(0.013f * d) + 1.0f) * 40.0f, (cosf(0.016f * d) + 1.0f) * 30.0f, 5.0f};
    m_WarpPoints[3] = {(sinf(0.019f * d) + 1.0f) * 50.0f, (sinf(0.018f * d) + 1.0f) * 40.0f, 6.0f};
    m_WarpPoints[4] = {(cosf(0.007f * d) + 1.0f) * 20.0f, (cosf(0.008f * d) + 1.0f) * 15.0f, 6.0f};
}

CGridVertex WarpGridCoords(const CGridVertex& vertex, unsigned column, unsigned row, float time)
{
    float w1 = Weight(m_WarpPoints[0], column, row);
    float s = 0.0f;
    for (unsigned k = 1; k < 5; ++k)
        s += Weight(m_WarpPoints[k], column, row);
    CGridVertex out = vertex;
    out.u = vertex.u + 1.3f * w1 * cosf(0.05f * time + 0.011f * static_cast<float>(row)) + s;
    out.v = vertex.v + 1.5f * w1 * sinf(0.065f * time + 0.02f * static_cast<float>(column)) + s;
    // The closer the points, the darker: weights summing to 1.6 give 0.5, and a sum of 0.8 or less
    // gives full white.
    float grey = 0.8f / (w1 + s);
    if (grey > 1.0f)
        grey = 1.0f;
    // Alpha, red, green and blue all take the grey's byte.
    out.color = CColor(grey, grey, grey, grey);
    return out;
}

void RenderWarpGridEffect(float time)
{
    PlaceWarpPoints(time);
    BeginGrid(m_WarpTexture);
    if (m_Grid)
        m_Grid->DrawCells(WarpGridCoords, time);
    EndGrid();
}

void PlaceSwirlPoints(float time)
{
    for (unsigned k = 0; k < 2; ++k)
    {
        // Centre 0 gets radius f = 0.55 and centre 1, with cos(1.571) near zero, about 0.4; each
        // coordinate stays within that radius of the middle.
        float f = 0.15f * cosf(1.571f * static_cast<float>(k)) + 0.4f;
        float s = 0.5f * time + static_cast<float>(k);
        m_SwirlPoints[k][0] = f * static_cast<float>(cos(2.4169231655752905 * s));
        m_SwirlPoints[k][1] = f * static_cast<float>(sin(0.9818749853689225 * (s + 4.0f)));
    }
}

void SwirlGridCoords(float time, float x, float y, float& u, float& v)
{
    float r = sqrtf(x * x + y * y);
    float c = 0.0f, s = 0.0f;
    for (const auto& point : m_SwirlPoints)
    {
        float dx = x - point[0], dy = y - point[1];
        float dist = sqrtf(dx * dx + dy * dy);
        // The angle from +y towards +x.
        float theta = atan2f(dx, dy);
        float e = theta + 3.0f * cosf(0.4f * time + 0.5f * dist);
        float a = cosf(6.0f * e) * 0.33333334f * cosf(dist + theta + e);
        c += a * cosf(theta);
        s += a * sinf(theta);
    }
    // r scales the whole offset, so the middle vertex (r = 0) always gets u = v = 0 and the
    // distortion grows toward the edges.
    u = 3.0f * r * (c + 0.5f);
    v = 3.0f * r * (s + 0.5f);
}

void RenderSwirlGridEffect(float time)
{
    PlaceSwirlPoints(time);
    if (m_Grid && m_Grid->GetVertex(0, 0))
        // The last column and row keep their coordinates.
        for (unsigned i = 0; i + 1 < m_Grid->GetRows(); ++i)
            for (unsigned j = 0; j + 1 < m_Grid->GetColumns(); ++j)
            {
                CGridVertex* vertex = m_Grid->GetVertex(j, i);
                // Column 0 maps to x = -1 and column 80 to 1; row 0 maps to y = -1 and row 30 to
                // 0.
                float x = (static_cast<float>(j) - 40.0f) * 0.025f;
                float y = (static_cast<float>(i) - 30.0f) * 0.033333335f;
                SwirlGridCoords(time, x, y, vertex->u, vertex->v);
            }
    BeginGrid(m_SwirlTexture);
    if (m_Grid)
        m_Grid->DrawCells(nullptr, time);
    EndGrid();
}
