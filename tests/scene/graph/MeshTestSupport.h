/*
 * Test helpers that build a CMesh from plain vertex and face tables and draw it on a 32 x 32
 * device. Vertex, AddRect and ColorMaterial fill the tables. BuildMesh copies them into the mesh's
 * locked buffers and registers the material groups. DeviceTest opens the device with identity view
 * and projection, lighting on and zero ambient light, so an emissive material draws in exactly its
 * colour at the clip-space position of its vertices. State, StageState, Pixel and PixelAt read the
 * results back.
 */
#ifndef SYLVARIN_TESTS_MESHTESTSUPPORT_H
#define SYLVARIN_TESTS_MESHTESTSUPPORT_H

// An open render device, meshes built from vertex and face tables, and pixel and state reads.
#include "CMaterial.h"
#include "CMesh.h"
#include "CRenderDevice.h"
#include "CRenderMode.h"
#include "CVertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace MeshTestSupport
{
using Quendral::Kernal::CVertex;
using Quendral::Sylvarin::CMaterial;
using Quendral::Sylvarin::CMesh;

struct Face
{
    // Indices into the vertex table. They are written to a 16-bit index buffer, so they must be
    // below 65536.
    unsigned a, b, c;
    CMaterial* material;
};

inline CVertex Vertex(float x, float y, float z, DWORD color = 0xFF0000FF)
{
    CVertex v;
    v.position = Quendral::Kernal::CVector(x, y, z);
    // The normal faces -z, toward a viewer looking along +z.
    v.normal = Quendral::Kernal::CVector(0, 0, -1);
    v.color = color;
    v.tex0 = Quendral::Kernal::CVector2(x, y);
    // The second set swaps the axes, so the two coordinate sets differ at every vertex where x and
    // y differ.
    v.tex1 = Quendral::Kernal::CVector2(y, x);
    return v;
}

// A managed 0x252 mesh holding the vertices and faces; every face material becomes a group once,
// unless groups is false. The caller receives the reference.
inline CMesh* BuildMesh(const std::vector<CVertex>& vertices, const std::vector<Face>& faces, bool groups = true)
{
    CMesh* mesh = new CMesh;
    EXPECT_EQ(mesh->Create((unsigned)vertices.size(), (unsigned)faces.size(), D3DXMESH_MANAGED, 0x252), 0);
    unsigned char* vb = mesh->LockVertexBuffer(0, nullptr);
    unsigned char* ib = mesh->LockIndexBuffer(0, nullptr);
    unsigned* attributes = mesh->LockAttributeBuffer(0, nullptr);
    // On a failed lock the mesh is still returned with the caller's reference, so the caller
    // releases it the same way either way.
    if (!vb || !ib || !attributes)
    {
        ADD_FAILURE() << "mesh locks failed";
        return mesh;
    }
    memcpy(vb, vertices.data(), vertices.size() * sizeof(CVertex));
    WORD* indices = reinterpret_cast<WORD*>(ib);
    std::vector<CMaterial*> added;
    for (size_t f = 0; f < faces.size(); ++f)
    {
        indices[3 * f] = (WORD)faces[f].a;
        indices[3 * f + 1] = (WORD)faces[f].b;
        indices[3 * f + 2] = (WORD)faces[f].c;
        // Each face's attribute word comes from its material, and SortAttributeTable orders faces
        // by these words. A null material is passed here too but is never added as a group.
        attributes[f] = CMesh::MaterialAttribute(faces[f].material);
        // The linear search keeps groups in first-appearance order without duplicates: materials
        // A, A, B give groups A then B.
        if (groups && faces[f].material &&
            std::find(added.begin(), added.end(), faces[f].material) == added.end())
            added.push_back(faces[f].material);
    }
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    // Groups are added and the attribute table sorted only after all three buffers are unlocked.
    for (CMaterial* material : added)
        mesh->AddMaterialGroup(material);
    mesh->SortAttributeTable();
    return mesh;
}

// Two clockwise triangles over the rectangle, as seen through identity view and projection.
inline void AddRect(std::vector<CVertex>& vertices, std::vector<Face>& faces, float x1, float y1, float x2, float y2,
    float z, CMaterial* material)
{
    // Offsets by the vertices already in the table, so several rectangles can share one table.
    unsigned base = (unsigned)vertices.size();
    vertices.push_back(Vertex(x1, y1, z));
    vertices.push_back(Vertex(x1, y2, z));
    vertices.push_back(Vertex(x2, y2, z));
    vertices.push_back(Vertex(x2, y1, z));
    faces.push_back({base, base + 1, base + 2, material});
    // Both triangles share the diagonal from corner base to corner base + 2.
    faces.push_back({base, base + 2, base + 3, material});
}

// A material of one emissive colour; lit with no lights and no ambient light, that is its colour.
inline CMaterial* ColorMaterial(float r, float g, float b)
{
    CMaterial* material = new CMaterial;
    material->Emissive()->m_Value = Quendral::Kernal::CColor(r, g, b, 1);
    // Black diffuse and specular leave emissive as the only lit term, given the fixture's zero
    // ambient light.
    material->Diffuse()->m_Value = Quendral::Kernal::CColor(0, 0, 0, 1);
    material->Specular()->m_Value = Quendral::Kernal::CColor(0, 0, 0, 1);
    return material;
}

class DeviceTest : public testing::Test
{
protected:
    static constexpr unsigned Size = 32;

    void SetUp() override
    {
        Quendral::Kernal::CRenderMode mode;
        mode.width = Size;
        mode.height = Size;
        ASSERT_EQ(m_Device.Open(&mode, "mesh", nullptr), 0);
        // Identity view and projection make vertex positions clip coordinates. With the world
        // transform left alone, AddRect's x and y are screen NDC.
        D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        D3D()->SetTransform(D3DTS_VIEW, &identity);
        D3D()->SetTransform(D3DTS_PROJECTION, &identity);
        D3D()->SetRenderState(D3DRS_LIGHTING, TRUE);
        D3D()->SetRenderState(D3DRS_AMBIENT, 0);
        // Culling is off, so winding never hides a face.
        D3D()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    void TearDown() override
    {
        // Set only when UseStencilDepth ran.
        if (m_StencilDepth)
            m_StencilDepth->Release();
        m_Device.Close();
    }

    // Draws with a D24S8 depth buffer of the test's own from here on.
    void UseStencilDepth()
    {
        IDirect3DSurface8* target = nullptr;
        // GetRenderTarget adds a reference, which is released once the target is rebound with the
        // new depth surface.
        D3D()->GetRenderTarget(&target);
        ASSERT_EQ(D3D()->CreateDepthStencilSurface(Size, Size, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &m_StencilDepth),
            D3D_OK);
        EXPECT_EQ(D3D()->SetRenderTarget(target, m_StencilDepth), D3D_OK);
        target->Release();
    }

    static IDirect3DDevice8* D3D() { return Quendral::Kernal::CRenderDevice::GetDirect3DDevice(); }
    static DWORD State(D3DRENDERSTATETYPE state)
    {
        // Left as this value if the read fails.
        DWORD value = 0xDEADBEEF;
        D3D()->GetRenderState(state, &value);
        return value;
    }
    static DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD value = 0xDEADBEEF;
        D3D()->GetTextureStageState(stage, type, &value);
        return value;
    }
    static void Clear(DWORD color)
    {
        // Colour goes to the given value, depth to 1.0 and stencil to 0.
        D3D()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0);
    }
    // The pixel at (x, y) of the render target, top row 0, without alpha.
    static DWORD Pixel(unsigned x, unsigned y)
    {
        IDirect3DSurface8* target = nullptr;
        D3D()->GetRenderTarget(&target);
        DWORD value = 0xDEADBEEF;
        D3DLOCKED_RECT locked;
        if (target && SUCCEEDED(target->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            // Reads one 32-bit pixel, so the target is taken to be a 32-bit format. The mask drops
            // the top byte.
            value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] &
                    0xFFFFFF;
            target->UnlockRect();
        }
        if (target)
            target->Release();
        return value;
    }
    // Pixel at normalised device coordinates.
    static DWORD PixelAt(float x, float y)
    {
        // Maps -1..1 to 0..Size with y flipped: (0.5, 0) gives (24, 16), and (0, 1) gives (16, 0).
        return Pixel((unsigned)((x + 1) * 0.5f * Size), (unsigned)((1 - y) * 0.5f * Size));
    }

    Quendral::Kernal::CRenderDevice m_Device;
    IDirect3DSurface8* m_StencilDepth = nullptr;
};
}

#endif
