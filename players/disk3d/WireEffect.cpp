/*
 * Draws a moving 1000-point curve as a chain of camera-facing textured quads with square sprites
 * along it, all blended additively. InitWireEffect builds the two materials kept in file-level
 * pointers. RenderWireEffect sets its own camera and render states between PushStates and
 * PopStates and enables the ribbon material. For each pair of neighbouring points from
 * EvalWireCurve, MakeRibbonSegment fills four strip vertices from the device's view before they
 * are drawn. It then enables the sprite material and draws squares with DrawWireSprite, all inside
 * its own BeginScene and EndScene.
 */
#include "WireEffect.h"

#include "CColor.h"
#include "CMaterial.h"
#include "CRenderDevice.h"
#include "CTexture.h"

#include <d3dx8.h>

#include <cmath>
#include <cstring>

using namespace Quendral::Kernal;
using Quendral::Sylvarin::CMaterial;

namespace
{
// Laid out in the order RibbonVertexFormat names its parts: position, diffuse colour, then two
// coordinate sets; the assert keeps the stride given to DrawPrimitiveUP at 32.
struct CRibbonVertex
{
    float x, y, z;
    DWORD color;
    float u, v;
    // A second coordinate set the format carries and nothing reads.
    float u2, v2;
};
static_assert(sizeof(CRibbonVertex) == 32, "the ribbon vertex is 32 bytes");

// The ribbon vertex with one coordinate set, matching SpriteVertexFormat and a 24-byte stride.
struct CSpriteVertex
{
    float x, y, z;
    DWORD color;
    float u, v;
};
static_assert(sizeof(CSpriteVertex) == 24, "the sprite vertex is 24 bytes");

const DWORD RibbonVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
const DWORD SpriteVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Alpha 178, red 0, green 153, blue 255.
const DWORD RibbonColor = 0xB20099FFu;
const float RibbonHalfWidth = 0.05f;
const float SpriteHalfSize = 0.6f;

// Process-wide, main thread only: A draws the ribbon, B the sprites.
CMaterial* m_RibbonMaterial = nullptr;
CMaterial* m_SpriteMaterial = nullptr;

// Blending adds the source, times sourceBlend, to the whole destination, with culling off so
// either winding draws. A texture that fails to load leaves the material untextured but still
// returned; with one, colour is texture times diffuse and alpha is the diffuse alpha alone.
CMaterial* NewWireMaterial(DWORD sourceBlend, const char* image)
{
    CMaterial* material = new CMaterial;
    CRenderState* states = material->RenderState();
    states->Set(D3DRS_CULLMODE, D3DCULL_NONE);
    states->Set(D3DRS_ALPHABLENDENABLE, TRUE);
    states->Set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    states->Set(D3DRS_SRCBLEND, sourceBlend);
    states->Set(D3DRS_DESTBLEND, D3DBLEND_ONE);

    CTexture* texture = nullptr;
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (device &&
        device->LoadTexture(&texture, image, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 7, D3DX_DEFAULT) == 0 &&
        texture)
    {
        material->SetTexture(0, texture);
        texture->Release();
        CTextureState* stage = material->TextureState(0);
        stage->Set(D3DTSS_TEXCOORDINDEX, 0);
        stage->Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        stage->Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        stage->Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        stage->Set(D3DTSS_COLOROP, D3DTOP_MODULATE);
        stage->Set(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        stage->Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
    return material;
}

void SetTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE type, const CMatrix& m)
{
    device->SetTransform(type, reinterpret_cast<const D3DMATRIX*>(static_cast<const float*>(m)));
}

CMatrix GetTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE type)
{
    CMatrix m;
    device->GetTransform(type, reinterpret_cast<D3DMATRIX*>(static_cast<float*>(m)));
    return m;
}

// Writes count floats at byte index x stride from base, so one call fills one field of the
// index-th interleaved vertex: with stride 32, index 2 starts 64 bytes in.
void WritePoint(void* base, unsigned stride, unsigned index, const float* values, size_t count)
{
    memcpy(static_cast<BYTE*>(base) + index * stride, values, count * sizeof(float));
}
}

bool InitWireEffect()
{
    ExitWireEffect();
    m_RibbonMaterial = NewWireMaterial(D3DBLEND_SRCCOLOR, "effects/wire/line.jpg");
    m_SpriteMaterial = NewWireMaterial(D3DBLEND_ONE, "effects/wire/particle.jpg");
    return true;
}

void ExitWireEffect()
{
    if (m_RibbonMaterial)
        m_RibbonMaterial->Release();
    if (m_SpriteMaterial)
        m_SpriteMaterial->Release();
    m_RibbonMaterial = nullptr;
    m_SpriteMaterial = nullptr;
}

CVector EvalWireCurve(float time, int index, float step)
{
    const float pi = 3.14159265358979f;
    float n = static_cast<float>(index);
    // The points wind three times around.
    float e = 3.0f * step * n;
    // x and y swing within 1.8 and 0.8 of the centre, z within 2.0; at n 500, e is 3 x 0.00628 x
    // 500, about 9.42 (3 pi).
    return CVector(1.8f * sinf(cosf(0.01f * n + time) + 2.0f * time + e),
                   0.8f * sinf(e + sinf(1.2f * time + 0.005f * n) + 1.3f * time + 0.05f * pi),
                   2.0f * sinf(5.0f * time + 0.2f * n));
}

CVector TransformDirection(const CVector* v, const CMatrix* m)
{
    return CVector(v->x * m->_11 + v->y * m->_21 + v->z * m->_31, v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                   v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
}

CVector OffsetAlongAxes(const CMatrix* m, float a, float b, const CVector* origin)
{
    return CVector(origin->x + a * m->_11 + b * m->_21, origin->y + a * m->_12 + b * m->_22,
                   origin->z + a * m->_13 + b * m->_23);
}

void BuildRibbonSegment(const CMatrix* inverseView, const CMatrix* view, const CMatrix* projection, void* positions,
                        void* coordinates, unsigned stride, const CVector* a, const CVector* b, float halfWidth)
{
    // The segment's direction in view space; only its x and y, its direction on screen, decide the
    // corners.
    CVector along = *b - *a;
    CVector dir = TransformDirection(&along, view);
    // The angle of the segment on screen from +y towards +x; the corners go across it.
    float theta = atan2f(dir.x, dir.y);
    // (-f, g) is the screen direction (sin theta, cos theta) turned a quarter and scaled by
    // halfWidth: a segment straight up on screen has theta 0, f = halfWidth and g = 0, so its
    // corners sit halfWidth either side of a and b along the camera's right axis.
    float f = halfWidth * cosf(theta);
    float g = halfWidth * sinf(theta);
    // The order a-left, a-right, b-left, b-right is what a two-triangle strip needs; u runs from 0
    // at a to 1 at b, v from 1 on one edge to 0 on the other.
    const CVector corners[4] = {OffsetAlongAxes(inverseView, -f, g, a), OffsetAlongAxes(inverseView, f, -g, a),
                                OffsetAlongAxes(inverseView, -f, g, b), OffsetAlongAxes(inverseView, f, -g, b)};
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (unsigned i = 0; i < 4; ++i)
    {
        WritePoint(positions, stride, i, corners[i], 3);
        WritePoint(coordinates, stride, i, uv[i], 2);
    }
}

void MakeRibbonSegment(void* positions, void* coordinates, unsigned stride, const CVector* a, const CVector* b,
                       float halfWidth)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    // View and projection are read back from the device for every segment, so the ribbon follows
    // whatever view the caller set, and the inverse is recomputed each time.
    CMatrix view = GetTransform(device, D3DTS_VIEW);
    CMatrix projection = GetTransform(device, D3DTS_PROJECTION);
    CMatrix inverseView;
    inverseView.Inverse(nullptr, &view);
    BuildRibbonSegment(&inverseView, &view, &projection, positions, coordinates, stride, a, b, halfWidth);
}

void DrawWireSprite(const CVector* point, float halfSize, const CMatrix* view)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    CMatrix world;
    world.Translation(point->x, point->y, point->z);
    // The world transform moves the square to the point; its corners span the camera's right and
    // up axes, so it faces the camera.
    SetTransform(device, D3DTS_WORLD, world);
    // The camera's right and up axes are the view's first two columns.
    CVector right(view->_11, view->_21, view->_31);
    CVector up(view->_12, view->_22, view->_32);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    DWORD white = CColor(1.0f, 1.0f, 1.0f, 1.0f);
    // a, b, c, d are bottom-left, top-right, top-left and bottom-right; with halfSize 0.6 the
    // square is 1.2 across, and both triangles share the a-b diagonal.
    CVector a = (-right - up) * halfSize, b = (right + up) * halfSize;
    CVector c = (up - right) * halfSize, d = (right - up) * halfSize;
    const CSpriteVertex corners[4] = {{a.x, a.y, a.z, white, 0, 1},
                                      {b.x, b.y, b.z, white, 1, 0},
                                      {c.x, c.y, c.z, white, 0, 0},
                                      {d.x, d.y, d.z, white, 1, 1}};
    const CSpriteVertex triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[3], corners[1]};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, triangles, sizeof(CSpriteVertex));
}

void RenderWireEffect(float time, float delta, float effectTime)
{
    CRenderDevice* renderDevice = CRenderDevice::GetRenderDevice();
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    const float pi = 3.14159265358979f;
    const float step = 2.0f * pi * 0.001f;
    device->BeginScene();
    renderDevice->PushStates();

    // Camera 4 units in front of the origin and looking at it; 60-degree field of view at 4:3,
    // near plane 0.01, far 1024.
    CVector eye(0, 0, -4), target(0, 0, 0), upAxis(0, 1, 0);
    CMatrix view, projection, world;
    view.LookAtLH(&eye, &target, &upAxis);
    projection.PerspectiveFovLH(pi * (1.0f / 180.0f) * 60.0f, 1.3333f, 0.01f, 1024.0f);
    world.Identity();
    SetTransform(device, D3DTS_PROJECTION, projection);
    SetTransform(device, D3DTS_VIEW, view);
    SetTransform(device, D3DTS_WORLD, world);

    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Without depth test or depth writes every quad is drawn and added, so the additive result
    // does not depend on drawing order.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

    if (m_RibbonMaterial)
        m_RibbonMaterial->Enable();
    device->SetVertexShader(RibbonVertexFormat);
    CRibbonVertex strip[4];
    // Zeroes the unread second coordinate set along with the rest; MakeRibbonSegment rewrites
    // every position and first coordinate per segment, so the colour set here serves all 999
    // quads.
    memset(strip, 0, sizeof(strip));
    for (CRibbonVertex& v : strip)
        v.color = RibbonColor;
    // Each point joins the one before it: 999 quads.
    CVector previous = EvalWireCurve(time, 0, step);
    for (int n = 1; n < WirePointCount; ++n)
    {
        CVector point = EvalWireCurve(time, n, step);
        // The newer point goes in as a and the earlier one as b; the fields are written in place,
        // 32 bytes apart.
        MakeRibbonSegment(&strip[0].x, &strip[0].u, sizeof(CRibbonVertex), &point, &previous, RibbonHalfWidth);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(CRibbonVertex));
        previous = point;
    }

    if (m_SpriteMaterial)
        m_SpriteMaterial->Enable();
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    device->SetVertexShader(SpriteVertexFormat);
    // Sprites at n 0, 50, ..., 950 and the last point 999, 21 in all, each point evaluated again.
    for (int n = 0; n < WirePointCount; ++n)
        if (n % WireSpriteSpacing == 0 || n == WirePointCount - 1)
        {
            CVector point = EvalWireCurve(time, n, step);
            DrawWireSprite(&point, SpriteHalfSize, &view);
        }

    renderDevice->PopStates();
    device->EndScene();
}
