// Mesh operations that rebuild geometry: welding, simplification and N-patch tessellation.
#include "d3dx8mesh_internal.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

using D3dx8Mesh::CMesh;
using D3dx8Mesh::FvfLayout;

namespace
{
// Words of a vertex that hold floats (false for the colours).
std::vector<bool> FloatWords(const FvfLayout& layout)
{
    std::vector<bool> floats(layout.size / 4, true);
    if (layout.diffuse >= 0)
        floats[layout.diffuse / 4] = false;
    if (layout.specular >= 0)
        floats[layout.specular / 4] = false;
    return floats;
}

bool SameVertex(const BYTE* a, const BYTE* b, const std::vector<bool>& floats, float epsilon)
{
    for (size_t w = 0; w < floats.size(); ++w)
    {
        if (floats[w])
        {
            float fa, fb;
            memcpy(&fa, a + 4 * w, 4);
            memcpy(&fb, b + 4 * w, 4);
            if (!(std::fabs(fa - fb) <= epsilon))
                return false;
        }
        else if (memcmp(a + 4 * w, b + 4 * w, 4) != 0)
        {
            return false;
        }
    }
    return true;
}

// A new mesh of the source's kind holding the given vertices, indices and attributes, faces
// sorted by attribute.
HRESULT BuildMesh(CMesh* source, const std::vector<BYTE>& vertices, const std::vector<DWORD>& indices,
    const std::vector<DWORD>& attributes, DWORD extraOptions, LPD3DXMESH* result)
{
    // Sizes come from the source: the vertex count is the byte count divided by the source stride,
    // so the vector must hold whole vertices.
    UINT stride = source->Stride();
    DWORD vertexCount = (DWORD)(vertices.size() / stride);
    // The new mesh never keeps vertex-buffer sharing from the source; extraOptions are ORed in
    // after the mask, so a caller can still ask for it.
    DWORD options = (source->GetOptions() & ~(DWORD)D3DXMESH_VB_SHARE) | extraOptions;
    // Sixteen-bit indices reach only 0..65535, so a larger vertex count forces 32-bit indices; for
    // example, 70000 vertices set D3DXMESH_32BIT.
    if (vertexCount > 0xFFFF)
        options |= D3DXMESH_32BIT;
    CMesh* mesh = nullptr;
    // The face count is the number of attributes, so indices must hold exactly three entries per
    // attribute.
    HRESULT hr = CMesh::Create(source->Device(), (DWORD)attributes.size(), vertexCount, options, source->GetFVF(),
        nullptr, &mesh);
    if (FAILED(hr))
        return hr;
    BYTE* to = nullptr;
    // After creation, each failure releases the new mesh before returning, and *result is left
    // unwritten.
    if (FAILED(mesh->LockVertexBuffer(0, &to)))
    {
        mesh->Release();
        return D3DERR_INVALIDCALL;
    }
    memcpy(to, vertices.data(), vertices.size());
    mesh->UnlockVertexBuffer();
    if (!mesh->WriteIndices(indices))
    {
        mesh->Release();
        return D3DERR_INVALIDCALL;
    }
    mesh->SetAttributes(attributes);
    // Faces are reordered by attribute only; IGNOREVERTS leaves the vertex order as copied in.
    mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, nullptr, nullptr, nullptr, nullptr);
    *result = mesh;
    return D3D_OK;
}

// Keeps the vertices the indices use, in order of first use, and renumbers the indices.
std::vector<BYTE> Compact(const std::vector<BYTE>& vertices, UINT stride, std::vector<DWORD>& indices)
{
    // An entry of 0xFFFFFFFF marks a vertex not yet used. Example: five vertices and indices
    // {3,1,3} give kept = [v3, v1] and indices {0,1,0}. Every index must be below
    // vertices.size()/stride.
    std::vector<DWORD> remap(vertices.size() / stride, 0xFFFFFFFF);
    std::vector<BYTE> kept;
    DWORD next = 0;
    for (DWORD& index : indices)
    {
        if (remap[index] == 0xFFFFFFFF)
        {
            remap[index] = next++;
            kept.insert(kept.end(), vertices.begin() + (size_t)index * stride,
                vertices.begin() + (size_t)(index + 1) * stride);
        }
        index = remap[index];
    }
    return kept;
}

// A minimal three-float vector. Its 12 bytes match the position and normal words that ReadVec and
// the memcpy calls move in and out of vertices.
struct Vec
{
    float x, y, z;
    Vec operator+(const Vec& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vec operator-(const Vec& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vec operator*(float s) const { return {x * s, y * s, z * s}; }
    float Dot(const Vec& b) const { return x * b.x + y * b.y + z * b.z; }
    Vec Normalized() const
    {
        float length = std::sqrt(Dot(*this));
        // A zero-length vector is returned unchanged, which avoids a division by zero.
        return length > 0 ? *this * (1.0f / length) : *this;
    }
};

// Reads the first 12 bytes at the pointer as x, y, z. Callers point it at the position (offset 0)
// or at layout.normal.
Vec ReadVec(const BYTE* at)
{
    Vec v;
    memcpy(&v, at, 12);
    return v;
}

// One curved triangle of a point-normal patch: the cubic position and the linear or quadratic
// normal at barycentric weights (w for corner 0, u for corner 1, v for corner 2).
struct Patch
{
    // The b points are control points of a cubic triangle; their digits are the powers of w, u and
    // v in Position. The n vectors are control normals for the quadratic form.
    Vec b300, b030, b003, b210, b120, b021, b012, b102, b201, b111;
    Vec n200, n020, n002, n110, n011, n101;

    Patch(const Vec p[3], const Vec n[3])
    {
        // Takes the point one third of the way from pi to pj and moves it along ni by the
        // component of (pj - pi)/3 on ni, putting it on pi's tangent plane when ni has unit
        // length. A zero normal gives plain thirds of the edge.
        auto edge = [](const Vec& pi, const Vec& pj, const Vec& ni) {
            return (pi * 2 + pj - ni * (pj - pi).Dot(ni)) * (1.0f / 3.0f);
        };
        b300 = p[0];
        b030 = p[1];
        b003 = p[2];
        b210 = edge(p[0], p[1], n[0]);
        b120 = edge(p[1], p[0], n[1]);
        b021 = edge(p[1], p[2], n[1]);
        b012 = edge(p[2], p[1], n[2]);
        b102 = edge(p[2], p[0], n[2]);
        b201 = edge(p[0], p[2], n[0]);
        // The centre point is E + (E - V)/2, with E the mean of the six edge points and V the mean
        // of the corners. On a flat triangle E equals V, so b111 is the centroid and the patch
        // stays planar.
        Vec e = (b210 + b120 + b021 + b012 + b102 + b201) * (1.0f / 6.0f);
        Vec c = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
        b111 = e + (e - c) * 0.5f;
        // Reflects the sum of the two end normals across the plane perpendicular to the edge and
        // normalises it. A zero-length edge gives dd = 0, so the plain sum is used.
        auto mid = [](const Vec& pi, const Vec& pj, const Vec& ni, const Vec& nj) {
            Vec d = pj - pi;
            float dd = d.Dot(d);
            float s = dd > 0 ? 2 * d.Dot(ni + nj) / dd : 0;
            return (ni + nj - d * s).Normalized();
        };
        n200 = n[0];
        n020 = n[1];
        n002 = n[2];
        n110 = mid(p[0], p[1], n[0], n[1]);
        n011 = mid(p[1], p[2], n[1], n[2]);
        n101 = mid(p[2], p[0], n[2], n[0]);
    }

    // The sum of the cubic Bernstein terms; the weights are meant to sum to one. At w = 1 only
    // b300 remains, so corner 0 comes back exactly.
    Vec Position(float w, float u, float v) const
    {
        return b300 * (w * w * w) + b030 * (u * u * u) + b003 * (v * v * v) + b210 * (3 * w * w * u) +
               b120 * (3 * w * u * u) + b201 * (3 * w * w * v) + b021 * (3 * u * u * v) + b102 * (3 * w * v * v) +
               b012 * (3 * u * v * v) + b111 * (6 * w * u * v);
    }

    // The linear form blends the corner normals only; the quadratic form adds the mid-edge terms.
    // Both are normalised, and a zero sum stays zero.
    Vec Normal(float w, float u, float v, bool quadratic) const
    {
        if (!quadratic)
            return (n200 * w + n020 * u + n002 * v).Normalized();
        return (n200 * (w * w) + n020 * (u * u) + n002 * (v * v) + n110 * (w * u) + n011 * (u * v) + n101 * (w * v))
            .Normalized();
    }
};

// Interpolates every component of three vertices; colours per byte.
void Blend(const BYTE* corners[3], const float weights[3], const FvfLayout& layout, BYTE* out)
{
    // Blend recomputes the word flags on each call.
    std::vector<bool> floats = FloatWords(layout);
    for (size_t w = 0; w < floats.size(); ++w)
    {
        if (floats[w])
        {
            float value = 0;
            for (int c = 0; c < 3; ++c)
            {
                float f;
                memcpy(&f, corners[c] + 4 * w, 4);
                value += weights[c] * f;
            }
            memcpy(out + 4 * w, &value, 4);
        }
        else
        {
            for (int b = 0; b < 4; ++b)
            {
                float value = 0;
                for (int c = 0; c < 3; ++c)
                    value += weights[c] * corners[c][4 * w + b];
                // Adding 0.5 before truncating rounds to nearest, and the clamp keeps the byte in
                // 0..255. Example: bytes 255, 0, 0 with weights 0.5, 0.5, 0 give 127.5 + 0.5 =
                // 128.
                out[4 * w + b] = (BYTE)std::min(255.0f, std::max(0.0f, value + 0.5f));
            }
        }
    }
}
}

HRESULT WINAPI D3DXWeldVertices(LPD3DXMESH pMesh, FLOAT Epsilon, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
    DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap)
{
    // The negated comparison rejects a NaN epsilon as well as a negative one.
    if (!pMesh || !(Epsilon >= 0))
        return D3DERR_INVALIDCALL;
    CMesh* mesh = static_cast<CMesh*>(pMesh);
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    if (!mesh->ReadVertices(vertices) || !mesh->ReadIndices(indices))
        return D3DERR_INVALIDCALL;
    UINT stride = mesh->Stride();
    DWORD count = mesh->GetNumVertices();
    std::vector<bool> floats = FloatWords(D3dx8Mesh::Layout(mesh->GetFVF()));
    // Candidates come from the position neighbourhood, then every component must match.
    std::vector<DWORD> near = D3dx8Mesh::PointReps(vertices.data(), count, stride, Epsilon);
    // rep[v] is the vertex that v is welded to. groups holds, for each neighbourhood key from
    // PointReps, the vertices that stayed their own representative.
    std::vector<DWORD> rep(count);
    std::vector<std::vector<DWORD>> groups(count);
    for (DWORD v = 0; v < count; ++v)
    {
        rep[v] = v;
        // Only representatives are candidates, and the first match in index order wins, so rep
        // never points at a welded vertex. Example: v0 and v1 identical and v2 equal to v1 give
        // rep = {0, 0, 0}.
        for (DWORD candidate : groups[near[v]])
        {
            if (SameVertex(vertices.data() + (size_t)candidate * stride, vertices.data() + (size_t)v * stride, floats,
                    Epsilon))
            {
                rep[v] = candidate;
                break;
            }
        }
        if (rep[v] == v)
            groups[near[v]].push_back(v);
    }
    // Indices at or beyond the vertex count are left as they are.
    for (DWORD& index : indices)
    {
        if (index < count)
            index = rep[index];
    }
    // With D3DXMESH_VB_SHARE the vertex buffer is kept whole with an identity remap; only the
    // indices are redirected.
    std::vector<BYTE> kept = vertices;
    std::vector<DWORD> vertexRemap(count);
    std::iota(vertexRemap.begin(), vertexRemap.end(), 0u);
    if (!(mesh->GetOptions() & D3DXMESH_VB_SHARE))
    {
        // Drop the vertices no face uses any more.
        std::vector<DWORD> renumbered(count, 0xFFFFFFFF);
        kept.clear();
        vertexRemap.clear();
        for (DWORD v = 0; v < count; ++v)
        {
            if (rep[v] != v)
                continue;
            // renumbered maps old to new positions, and vertexRemap maps new to old. Example: rep
            // = {0,0,2,2} gives vertexRemap {0,2}, with 0 mapped to 0 and 2 mapped to 1.
            renumbered[v] = (DWORD)vertexRemap.size();
            vertexRemap.push_back(v);
            kept.insert(kept.end(), vertices.begin() + (size_t)v * stride, vertices.begin() + (size_t)(v + 1) * stride);
        }
        for (DWORD& index : indices)
        {
            if (index < count)
                index = renumbered[index];
        }
        // Vertices are replaced only when something was dropped.
        if (kept.size() != vertices.size() && !mesh->ReplaceVertices(kept))
            return D3DERR_INVALIDCALL;
    }
    if (!mesh->WriteIndices(indices))
        return D3DERR_INVALIDCALL;
    // Faces are neither removed nor reordered, so the face remap is the identity.
    if (pFaceRemap)
    {
        for (DWORD face = 0; face < mesh->GetNumFaces(); ++face)
            pFaceRemap[face] = face;
    }
    // Adjacency is rebuilt from the welded indices with zero epsilon; pAdjacencyIn is not read.
    if (pAdjacencyOut)
        mesh->GenerateAdjacency(0.0f, pAdjacencyOut);
    if (ppVertexRemap)
        *ppVertexRemap = D3dx8Mesh::WordBuffer(vertexRemap);
    return D3D_OK;
}

HRESULT WINAPI D3DXSimplifyMesh(LPD3DXMESH pMesh, CONST DWORD* pAdjacency, CONST D3DXATTRIBUTEWEIGHTS*,
    CONST FLOAT*, DWORD MinValue, DWORD Options, LPD3DXMESH* ppMesh)
{
    // Only one of the two exact modes is accepted. The attribute weights and vertex weights are
    // unnamed and ignored, and so is pAdjacency.
    if (!pMesh || !ppMesh || (Options != D3DXMESHSIMP_FACE && Options != D3DXMESHSIMP_VERTEX))
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    CMesh* mesh = static_cast<CMesh*>(pMesh);
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    if (!mesh->ReadVertices(vertices) || !mesh->ReadIndices(indices))
        return D3DERR_INVALIDCALL;
    UINT stride = mesh->Stride();
    size_t vertexCount = mesh->GetNumVertices();
    // Every index is checked before the shadow buffer and simplifier read vertices through it.
    for (DWORD index : indices)
    {
        if (index >= vertexCount)
            return D3DERR_INVALIDCALL;
    }
    // Corners at one position share a vertex, so the simplifier sees the surface as connected.
    std::vector<unsigned> shadow(indices.size());
    // Vertices are compared by their first 12 bytes, the position, taken stride bytes apart.
    meshopt_generateShadowIndexBuffer(shadow.data(), reinterpret_cast<const unsigned*>(indices.data()),
        indices.size(), vertices.data(), vertexCount, 12, stride);
    size_t faces = mesh->GetNumFaces();
    // used is the number of distinct shadow vertices, the vertex count the simplifier sees.
    size_t used = 0;
    {
        std::vector<bool> seen(vertexCount, false);
        for (unsigned index : shadow)
        {
            used += seen[index] ? 0 : 1;
            seen[index] = true;
        }
    }
    // The same keep ratio is applied to each attribute group's face count in both modes. Example:
    // 1000 faces with MinValue 250 in face mode give 0.25, so a group of 400 faces targets 100
    // faces (300 indices). The min keeps the ratio from ever adding faces.
    double ratio = Options == D3DXMESHSIMP_FACE ? (double)MinValue / faces : (double)MinValue / used;
    ratio = std::min(1.0, ratio);
    const std::vector<DWORD>& attributes = mesh->Attributes();
    std::vector<DWORD> order(faces);
    std::iota(order.begin(), order.end(), 0u);
    // The stable sort keeps the original face order within each attribute.
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return attributes[a] < attributes[b]; });
    std::vector<DWORD> outIndices;
    std::vector<DWORD> outAttributes;
    for (size_t start = 0; start < faces;)
    {
        size_t end = start;
        std::vector<unsigned> group;
        while (end < faces && attributes[order[end]] == attributes[order[start]])
        {
            for (int c = 0; c < 3; ++c)
                group.push_back(shadow[3 * order[end] + c]);
            ++end;
        }
        // Each group keeps at least one face as its target. The simplifier returns its actual
        // index count, which can stay above the target.
        size_t target = std::max<size_t>(1, (size_t)std::floor(ratio * (end - start))) * 3;
        std::vector<unsigned> simplified(group.size());
        size_t kept = group.size();
        if (target < group.size())
        {
            kept = meshopt_simplify(simplified.data(), group.data(), group.size(),
                reinterpret_cast<const float*>(vertices.data()), vertexCount, stride, target, 1.0f, 0, nullptr);
        }
        else
        {
            simplified = group;
        }
        for (size_t i = 0; i < kept; ++i)
            outIndices.push_back(simplified[i]);
        // kept/3 faces each receive the group's attribute, so the attributes stay three indices
        // apart.
        outAttributes.insert(outAttributes.end(), kept / 3, attributes[order[start]]);
        start = end;
    }
    // Fails when no face is left, including for an empty mesh.
    if (outAttributes.empty())
        return D3DERR_INVALIDCALL;
    // Output indices point at the first vertex found at each position, and Compact keeps only the
    // vertices they use.
    std::vector<BYTE> outVertices = Compact(vertices, stride, outIndices);
    return BuildMesh(mesh, outVertices, outIndices, outAttributes, 0, ppMesh);
}

HRESULT WINAPI D3DXTessellateNPatches(LPD3DXMESH pMeshIn, CONST DWORD* pAdjacencyIn, FLOAT NumSegs,
    BOOL QuadraticInterpNormals, LPD3DXMESH* ppMeshOut)
{
    // NumSegs must lie in 1..64; the negated test also rejects NaN.
    if (!pMeshIn || !ppMeshOut || !(NumSegs >= 1.0f) || NumSegs > 64.0f)
        return D3DERR_INVALIDCALL;
    *ppMeshOut = nullptr;
    CMesh* mesh = static_cast<CMesh*>(pMeshIn);
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    if (!mesh->ReadVertices(vertices) || !mesh->ReadIndices(indices))
        return D3DERR_INVALIDCALL;
    FvfLayout layout = D3dx8Mesh::Layout(mesh->GetFVF());
    UINT stride = mesh->Stride();
    DWORD vertexCount = mesh->GetNumVertices();
    // The segment count is truncated: 2.7 gives 2.
    unsigned n = (unsigned)NumSegs;
    size_t faces = mesh->GetNumFaces();
    // Each face gets its own triangular grid of (n+1)(n+2)/2 vertices, for example 6 for n = 2; no
    // vertices are shared between faces.
    size_t perFace = (size_t)(n + 1) * (n + 2) / 2;
    // Keeps the n*n*3 indices per face and all the vertices within 32 bits before allocating.
    if (faces * n * n > 0xFFFFFFFFu / 3 || faces * perFace > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> outVertices(faces * perFace * stride);
    std::vector<DWORD> outIndices;
    std::vector<DWORD> outAttributes;
    outIndices.reserve(faces * n * n * 3);
    for (size_t face = 0; face < faces; ++face)
    {
        const BYTE* corners[3];
        Vec p[3], normal[3];
        for (int c = 0; c < 3; ++c)
        {
            DWORD index = indices[3 * face + c];
            if (index >= vertexCount)
                return D3DERR_INVALIDCALL;
            corners[c] = vertices.data() + (size_t)index * stride;
            p[c] = ReadVec(corners[c]);
        }
        Vec flat = {0, 0, 0};
        for (int c = 0; c < 3; ++c)
            normal[c] = layout.normal >= 0 ? ReadVec(corners[c] + layout.normal) : flat;
        Patch patch(p, normal);
        // Row i from corner 0 towards the edge 1-2, j steps towards corner 2.
        DWORD base = (DWORD)(face * perFace);
        for (unsigned i = 0; i <= n; ++i)
        {
            for (unsigned j = 0; j <= i; ++j)
            {
                // Example: n = 2, i = 1, j = 0 gives u = 0.5, v = 0, w = 0.5, the midpoint of edge
                // 0-1. Row n runs from corner 1 (j = 0) to corner 2 (j = n).
                float u = (float)(i - j) / n, v = (float)j / n, w = 1.0f - u - v;
                float weights[3] = {w, u, v};
                // Row i starts after 1 + 2 + ... + i = i(i+1)/2 vertices of the face's grid.
                BYTE* out = outVertices.data() + ((size_t)base + i * (i + 1) / 2 + j) * stride;
                // Blend fills every component first; the patch then overwrites the position at
                // offset 0 and the normal, if any.
                Blend(corners, weights, layout, out);
                Vec position = patch.Position(w, u, v);
                memcpy(out, &position, 12);
                if (layout.normal >= 0)
                {
                    Vec nrm = patch.Normal(w, u, v, QuadraticInterpNormals != FALSE);
                    memcpy(out + layout.normal, &nrm, 12);
                }
            }
        }
        auto at = [&](unsigned i, unsigned j) { return base + i * (i + 1) / 2 + j; };
        // Row i gives i+1 triangles pointing one way and i the other, n² in all. Example: n = 2
        // gives 1 + 3 = 4 triangles.
        for (unsigned i = 0; i < n; ++i)
        {
            for (unsigned j = 0; j <= i; ++j)
            {
                // For n = 1 this is (corner 0, corner 1, corner 2), so the source winding is kept.
                outIndices.insert(outIndices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                outAttributes.push_back(mesh->Attributes()[face]);
                if (j < i)
                {
                    outIndices.insert(outIndices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
                    outAttributes.push_back(mesh->Attributes()[face]);
                }
            }
        }
    }
    return BuildMesh(mesh, outVertices, outIndices, outAttributes, 0, ppMeshOut);
}
