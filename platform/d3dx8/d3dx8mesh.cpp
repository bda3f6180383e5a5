// ID3DXMesh: creation, cloning with format conversion or a shared vertex buffer, locks, the
// attribute table, drawing by attribute, adjacency and the attribute sort.
#include "d3dx8mesh_internal.h"

#include <d3dx8tex.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace D3dx8Mesh
{
namespace
{
// Marks an edge with no neighbour in the adjacency output. PointReps also uses it to mark a vertex
// that has no representative yet.
const DWORD NoFace = 0xFFFFFFFF;

// Picks the pool from one buffer's option bits. System memory wins when both it and managed are
// set, and with neither set the buffer goes in the default pool.
D3DPOOL PoolOf(DWORD options, DWORD systemmem, DWORD managed)
{
    if (options & systemmem)
        return D3DPOOL_SYSTEMMEM;
    if (options & managed)
        return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// Turns one buffer's option bits into usage flags. The caller passes the VB or the IB bits, while
// the clip, points and patch options apply to both buffers alike.
DWORD UsageOf(DWORD options, DWORD writeonly, DWORD dynamic, DWORD software)
{
    DWORD usage = 0;
    if (options & writeonly)
        usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamic)
        usage |= D3DUSAGE_DYNAMIC;
    if (options & software)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP)
        usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS)
        usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES)
        usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES)
        usage |= D3DUSAGE_NPATCHES;
    return usage;
}

HRESULT NewVertexBuffer(IDirect3DDevice8* device, DWORD vertices, DWORD options, DWORD fvf,
    IDirect3DVertexBuffer8** vb)
{
    // The byte size is the vertex count times the FVF stride, e.g. 100 vertices of a 32-byte
    // format give 3200 bytes.
    UINT length = vertices * D3DXGetFVFVertexSize(fvf);
    return device->CreateVertexBuffer(length,
        UsageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), fvf,
        PoolOf(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), vb);
}

// Copies one vertex component by component; components the source lacks are zero, a missing
// diffuse colour is white.
void ConvertVertex(const BYTE* from, const FvfLayout& a, BYTE* to, const FvfLayout& b)
{
    // Zeroing first leaves every component the source lacks at zero before the shared ones are
    // copied over.
    memset(to, 0, b.size);
    // Only the shorter position is copied. XYZRHW (4 floats) to XYZ (3 floats) keeps x, y and z
    // and drops rhw, while XYZ to XYZB2 leaves both blend weights at zero.
    memcpy(to, from, 4 * std::min(a.positionFloats, b.positionFloats));
    if (b.normal >= 0 && a.normal >= 0)
        memcpy(to + b.normal, from + a.normal, 12);
    if (b.psize >= 0 && a.psize >= 0)
        memcpy(to + b.psize, from + a.psize, 4);
    if (b.diffuse >= 0)
    {
        DWORD white = 0xFFFFFFFF;
        memcpy(to + b.diffuse, a.diffuse >= 0 ? from + a.diffuse : (const BYTE*)&white, 4);
    }
    if (b.specular >= 0 && a.specular >= 0)
        memcpy(to + b.specular, from + a.specular, 4);
    // Texture sets pair up by index, only up to the smaller count. Each copies the fewer of its
    // two float counts, so a 3D coordinate copied into a 2D slot keeps u and v.
    for (UINT t = 0; t < b.texCount && t < a.texCount; ++t)
        memcpy(to + b.tex[t], from + a.tex[t], 4 * std::min(a.texFloats[t], b.texFloats[t]));
}
}

FvfLayout Layout(DWORD fvf)
{
    FvfLayout layout;
    UINT offset = 0;
    // Blend formats count the xyz floats plus one float per beta weight. An unknown position type
    // gives zero floats, so the other offsets start at byte 0.
    switch (fvf & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ: layout.positionFloats = 3; break;
    case D3DFVF_XYZRHW: layout.positionFloats = 4; break;
    case D3DFVF_XYZB1: layout.positionFloats = 4; break;
    case D3DFVF_XYZB2: layout.positionFloats = 5; break;
    case D3DFVF_XYZB3: layout.positionFloats = 6; break;
    case D3DFVF_XYZB4: layout.positionFloats = 7; break;
    case D3DFVF_XYZB5: layout.positionFloats = 8; break;
    default: break;
    }
    // Components follow in the fixed FVF order: position, normal, point size, diffuse, specular,
    // then the texture sets.
    offset = 4 * layout.positionFloats;
    if (fvf & D3DFVF_NORMAL)
    {
        layout.normal = (int)offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
    {
        layout.psize = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE)
    {
        layout.diffuse = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        layout.specular = (int)offset;
        offset += 4;
    }
    // The count field is capped at 8 so that it fits the tex arrays.
    layout.texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT t = 0; t < layout.texCount; ++t)
    {
        // Each texture set has a two-bit size code, starting at bit 16. Codes 0 to 3 mean 2, 3, 4
        // and 1 floats, so code 1 on set 0 makes that set 12 bytes.
        static const UINT floats[4] = {2, 3, 4, 1};
        layout.tex[t] = (int)offset;
        layout.texFloats[t] = floats[(fvf >> (16 + 2 * t)) & 3];
        offset += 4 * layout.texFloats[t];
    }
    // size is the sum of all component bytes and is used as the per-vertex step when converting.
    layout.size = offset;
    return layout;
}

// Only IUnknown is answered; for any other interface id the out pointer is cleared.
HRESULT STDMETHODCALLTYPE CBuffer::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown))
    {
        AddRef();
        *ppvObj = static_cast<IUnknown*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CBuffer::Release()
{
    // The count starts at 1 for the creator, so the object deletes itself when its last holder
    // releases it.
    ULONG count = --m_Count;
    if (count == 0)
        delete this;
    return count;
}

LPD3DXBUFFER WordBuffer(const std::vector<DWORD>& words)
{
    if (words.empty())
        return nullptr;
    CBuffer* buffer = new CBuffer((DWORD)(words.size() * sizeof(DWORD)));
    memcpy(buffer->GetBufferPointer(), words.data(), words.size() * sizeof(DWORD));
    return buffer;
}

// Every face starts with attribute 0 and the table starts dirty, so the first query builds it from
// the index buffer.
CMesh::CMesh(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf)
    : m_Device(device), m_Faces(faces), m_Vertices(vertices), m_Options(options), m_FVF(fvf),
      m_Stride(D3DXGetFVFVertexSize(fvf)), m_Attributes(faces, 0)
{
    // Balanced by the Release in the destructor, so the device stays alive as long as the mesh
    // does.
    m_Device->AddRef();
}

CMesh::~CMesh()
{
    // Either buffer may still be null when Create failed part way, hence the checks.
    if (m_VB)
        m_VB->Release();
    if (m_IB)
        m_IB->Release();
    m_Device->Release();
}

HRESULT CMesh::Create(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf,
    IDirect3DVertexBuffer8* shared, CMesh** mesh)
{
    *mesh = nullptr;
    // faces times 3 must fit in a DWORD for the index count. Without D3DXMESH_32BIT every index
    // must fit in 16 bits, so at most 65535 vertices are allowed.
    if (!device || faces == 0 || vertices == 0 || D3DXGetFVFVertexSize(fvf) == 0 ||
        faces > 0xFFFFFFFFu / 3 || (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF))
        return D3DERR_INVALIDCALL;
    CMesh* created = new CMesh(device, faces, vertices, options, fvf);
    HRESULT hr = D3D_OK;
    // A shared buffer gets a reference of its own, so this mesh's destructor leaves the other
    // mesh's reference intact.
    if (shared)
    {
        shared->AddRef();
        created->m_VB = shared;
    }
    else
    {
        hr = NewVertexBuffer(device, vertices, options, fvf, &created->m_VB);
    }
    if (SUCCEEDED(hr))
    {
        bool wide = (options & D3DXMESH_32BIT) != 0;
        // Three indices per face at 4 or 2 bytes each, e.g. 10 faces give 120 or 60 bytes.
        hr = device->CreateIndexBuffer(faces * 3 * (wide ? 4 : 2),
            UsageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolOf(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
            &created->m_IB);
    }
    // Release deletes the half-built mesh, and its destructor frees whichever buffers were made.
    if (FAILED(hr))
    {
        created->Release();
        return hr;
    }
    *mesh = created;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::QueryInterface(REFIID riid, void** ppvObj)
{
    if (!ppvObj)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown))
    {
        AddRef();
        *ppvObj = static_cast<IUnknown*>(this);
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMesh::Release()
{
    ULONG count = --m_Count;
    if (count == 0)
        delete this;
    return count;
}

HRESULT STDMETHODCALLTYPE CMesh::GetDevice(LPDIRECT3DDEVICE8* ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    m_Device->AddRef();
    *ppDevice = m_Device;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* ppVB)
{
    if (!ppVB)
        return D3DERR_INVALIDCALL;
    m_VB->AddRef();
    *ppVB = m_VB;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* ppIB)
{
    if (!ppIB)
        return D3DERR_INVALIDCALL;
    m_IB->AddRef();
    *ppIB = m_IB;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::LockVertexBuffer(DWORD Flags, BYTE** ppData)
{
    // Offset 0 and size 0 lock the whole buffer. Vertex locks never mark the attribute table
    // dirty.
    return m_VB->Lock(0, 0, ppData, Flags);
}

HRESULT STDMETHODCALLTYPE CMesh::UnlockVertexBuffer()
{
    return m_VB->Unlock();
}

HRESULT STDMETHODCALLTYPE CMesh::LockIndexBuffer(DWORD Flags, BYTE** ppData)
{
    HRESULT hr = m_IB->Lock(0, 0, ppData, Flags);
    // A writable lock may change which vertices the faces use, so the table's vertex ranges must
    // be rebuilt. A read-only lock leaves the table valid.
    if (SUCCEEDED(hr) && !(Flags & D3DLOCK_READONLY))
        m_TableDirty = true;
    return hr;
}

HRESULT STDMETHODCALLTYPE CMesh::UnlockIndexBuffer()
{
    return m_IB->Unlock();
}

HRESULT STDMETHODCALLTYPE CMesh::LockAttributeBuffer(DWORD Flags, DWORD** ppData)
{
    if (!ppData)
        return D3DERR_INVALIDCALL;
    *ppData = m_Attributes.data();
    // Nothing is really locked: the caller writes the attribute vector directly. So any writable
    // request marks the table dirty at once, and Unlock has nothing to do.
    if (!(Flags & D3DLOCK_READONLY))
        m_TableDirty = true;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::UnlockAttributeBuffer()
{
    return D3D_OK;
}

bool CMesh::ReadVertices(std::vector<BYTE>& data)
{
    BYTE* bytes = nullptr;
    if (FAILED(m_VB->Lock(0, 0, &bytes, D3DLOCK_READONLY)))
        return false;
    // Copies exactly m_Vertices times the stride in bytes.
    data.assign(bytes, bytes + (size_t)m_Vertices * m_Stride);
    m_VB->Unlock();
    return true;
}

bool CMesh::ReadIndices(std::vector<DWORD>& indices)
{
    BYTE* bytes = nullptr;
    if (FAILED(m_IB->Lock(0, 0, &bytes, D3DLOCK_READONLY)))
        return false;
    size_t count = (size_t)m_Faces * 3;
    indices.resize(count);
    // Indices are widened to DWORD whatever width they are stored in, so callers handle one
    // format.
    if (m_Options & D3DXMESH_32BIT)
    {
        memcpy(indices.data(), bytes, count * 4);
    }
    else
    {
        const WORD* words = reinterpret_cast<const WORD*>(bytes);
        for (size_t i = 0; i < count; ++i)
            indices[i] = words[i];
    }
    m_IB->Unlock();
    return true;
}

bool CMesh::WriteIndices(const std::vector<DWORD>& indices)
{
    BYTE* bytes = nullptr;
    // Going through LockIndexBuffer with writable flags marks the table dirty. The list must hold
    // exactly three indices per face.
    if (indices.size() != (size_t)m_Faces * 3 || FAILED(LockIndexBuffer(0, &bytes)))
        return false;
    if (m_Options & D3DXMESH_32BIT)
    {
        memcpy(bytes, indices.data(), indices.size() * 4);
    }
    else
    {
        WORD* words = reinterpret_cast<WORD*>(bytes);
        // Narrowing to WORD keeps the values, because Create limits 16-bit meshes to 65535
        // vertices.
        for (size_t i = 0; i < indices.size(); ++i)
            words[i] = (WORD)indices[i];
    }
    m_IB->Unlock();
    return true;
}

bool CMesh::ReplaceVertices(const std::vector<BYTE>& data)
{
    // Trailing bytes short of a whole vertex are ignored, e.g. 100 bytes at stride 32 give 3
    // vertices.
    DWORD count = (DWORD)(data.size() / m_Stride);
    IDirect3DVertexBuffer8* vb = nullptr;
    BYTE* bytes = nullptr;
    if (count == 0 || FAILED(NewVertexBuffer(m_Device, count, m_Options, m_FVF, &vb)))
        return false;
    if (FAILED(vb->Lock(0, 0, &bytes, 0)))
    {
        vb->Release();
        return false;
    }
    memcpy(bytes, data.data(), (size_t)count * m_Stride);
    vb->Unlock();
    // The old buffer is released only after the new one is filled, so a failure leaves the mesh
    // unchanged.
    m_VB->Release();
    m_VB = vb;
    m_Vertices = count;
    m_TableDirty = true;
    return true;
}

void CMesh::SetAttributes(const std::vector<DWORD>& attributes)
{
    m_Attributes = attributes;
    // Pads with attribute 0 or truncates, so there is exactly one attribute per face.
    m_Attributes.resize(m_Faces, 0);
    m_TableDirty = true;
}

void CMesh::UpdateTable()
{
    // The cached table is reused until a lock or a setter marks it dirty.
    if (!m_TableDirty)
        return;
    std::vector<DWORD> indices;
    // If the read fails, the table stays dirty and the previous table is kept.
    if (!ReadIndices(indices))
        return;
    m_Table.clear();
    for (DWORD face = 0; face < m_Faces; ++face)
    {
        DWORD low = std::min({indices[3 * face], indices[3 * face + 1], indices[3 * face + 2]});
        DWORD high = std::max({indices[3 * face], indices[3 * face + 1], indices[3 * face + 2]});
        // A range is one run of consecutive faces with the same attribute, so an unsorted mesh can
        // give several ranges per attribute. For example, attributes 1,1,2,1 give (1, faces 0-1),
        // (2, face 2) and (1, face 3).
        if (m_Table.empty() || m_Table.back().AttribId != m_Attributes[face])
        {
            // FaceCount starts at 0 and is counted below, like every other face.
            m_Table.push_back({m_Attributes[face], face, 0, low, high - low + 1});
        }
        D3DXATTRIBUTERANGE& range = m_Table.back();
        // The vertex span grows to cover each face. A range at start 4, count 4 meeting a face
        // with indices 2, 6, 3 becomes start 2, count 6.
        DWORD first = std::min(range.VertexStart, low);
        DWORD last = std::max(range.VertexStart + range.VertexCount - 1, high);
        range.VertexStart = first;
        range.VertexCount = last - first + 1;
        ++range.FaceCount;
    }
    m_TableDirty = false;
}

HRESULT STDMETHODCALLTYPE CMesh::GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize)
{
    if (!pAttribTableSize)
        return D3DERR_INVALIDCALL;
    UpdateTable();
    if (!pAttribTable)
    {
        *pAttribTableSize = (DWORD)m_Table.size();
        return D3D_OK;
    }
    // Writes no more entries than the caller's capacity and reports how many were written.
    DWORD count = std::min(*pAttribTableSize, (DWORD)m_Table.size());
    std::copy(m_Table.begin(), m_Table.begin() + count, pAttribTable);
    *pAttribTableSize = count;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::DrawSubset(DWORD AttribId)
{
    UpdateTable();
    // In this API an FVF code is passed as the vertex shader.
    m_Device->SetVertexShader(m_FVF);
    m_Device->SetStreamSource(0, m_VB, m_Stride);
    m_Device->SetIndices(m_IB, 0);
    HRESULT result = D3D_OK;
    // Every range with this attribute is drawn, since an unsorted mesh may split it into several.
    // A failed draw does not stop the others, and the last failure is returned.
    for (const D3DXATTRIBUTERANGE& range : m_Table)
    {
        if (range.AttribId != AttribId || range.FaceCount == 0)
            continue;
        // The vertex start and count bound the indices used, and the index start is three per
        // preceding face.
        HRESULT hr = m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.VertexStart, range.VertexCount,
            range.FaceStart * 3, range.FaceCount);
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

HRESULT STDMETHODCALLTYPE CMesh::CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3DDevice,
    LPD3DXMESH* ppCloneMesh)
{
    if (!ppCloneMesh || !pD3DDevice)
        return D3DERR_INVALIDCALL;
    *ppCloneMesh = nullptr;
    bool share = (Options & D3DXMESH_VB_SHARE) != 0;
    // A shared buffer is used unchanged, so it must already have the requested format and belong
    // to the same device.
    if (share && (FVF != m_FVF || pD3DDevice != m_Device))
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> indices;
    // Indices are read before the clone exists, so a failed read creates nothing.
    if (!ReadIndices(indices))
        return D3DERR_INVALIDCALL;
    CMesh* clone = nullptr;
    HRESULT hr = Create(pD3DDevice, m_Faces, m_Vertices, Options, FVF, share ? m_VB : nullptr, &clone);
    if (FAILED(hr))
        return hr;
    if (!share)
    {
        std::vector<BYTE> vertices;
        BYTE* to = nullptr;
        if (!ReadVertices(vertices) || FAILED(clone->LockVertexBuffer(0, &to)))
        {
            clone->Release();
            return D3DERR_INVALIDCALL;
        }
        FvfLayout a = Layout(m_FVF);
        FvfLayout b = Layout(FVF);
        // Each vertex is rebuilt component by component, stepping by each layout's size.
        for (DWORD v = 0; v < m_Vertices; ++v)
            ConvertVertex(vertices.data() + (size_t)v * a.size, a, to + (size_t)v * b.size, b);
        clone->UnlockVertexBuffer();
    }
    // WriteIndices converts the index width when the clone's 32-bit option differs from this
    // mesh's.
    if (!clone->WriteIndices(indices))
    {
        clone->Release();
        return D3DERR_INVALIDCALL;
    }
    // Attributes are copied over, and the clone's table is built on its first use.
    clone->SetAttributes(m_Attributes);
    *ppCloneMesh = clone;
    return D3D_OK;
}

std::vector<DWORD> PointReps(const BYTE* vertices, DWORD count, UINT stride, float epsilon)
{
    auto position = [&](DWORD v) { return reinterpret_cast<const float*>(vertices + (size_t)v * stride); };
    std::vector<DWORD> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Sorting by x lets the inner loop stop at the first vertex farther than epsilon along x. The
    // stable sort keeps equal x values in index order.
    std::stable_sort(order.begin(), order.end(), [&](DWORD a, DWORD b) { return position(a)[0] < position(b)[0]; });
    std::vector<DWORD> reps(count, NoFace);
    for (size_t i = 0; i < order.size(); ++i)
    {
        DWORD a = order[i];
        // A vertex already claimed never becomes a representative, so the grouping is not
        // transitive. With epsilon 1 and x at 0, 0.8 and 1.6 (y and z equal), the reps are 0, 0
        // and 2.
        if (reps[a] != NoFace)
            continue;
        reps[a] = a;
        const float* pa = position(a);
        for (size_t j = i + 1; j < order.size(); ++j)
        {
            DWORD b = order[j];
            const float* pb = position(b);
            if (pb[0] - pa[0] > epsilon)
                break;
            // Only unclaimed vertices are taken, so each vertex keeps the first representative
            // that reached it.
            if (reps[b] == NoFace && std::fabs(pb[1] - pa[1]) <= epsilon && std::fabs(pb[2] - pa[2]) <= epsilon)
                reps[b] = a;
        }
    }
    return reps;
}

void Adjacency(const std::vector<DWORD>& indices, const std::vector<DWORD>& reps, DWORD* adjacency)
{
    size_t faces = indices.size() / 3;
    // An index outside the vertex range stands for itself.
    auto rep = [&](size_t corner) { return indices[corner] < reps.size() ? reps[indices[corner]] : indices[corner]; };
    // Edge (a, b) to the face edges that run along it, keyed by the unordered pair.
    std::unordered_map<unsigned long long, std::vector<DWORD>> edges;
    for (size_t face = 0; face < faces; ++face)
    {
        for (int e = 0; e < 3; ++e)
        {
            // Every slot starts empty. An edge whose two ends share a representative stays empty,
            // since it cannot border another face.
            adjacency[3 * face + e] = NoFace;
            DWORD a = rep(3 * face + e);
            DWORD b = rep(3 * face + (e + 1) % 3);
            if (a == b)
                continue;
            // The smaller representative goes in the high half, so both directions of an edge
            // share one key. For example, (7, 3) and (3, 7) both map to 3<<32 | 7.
            unsigned long long key = ((unsigned long long)std::min(a, b) << 32) | std::max(a, b);
            // Faces are visited in order, so each list holds its edges by ascending face.
            edges[key].push_back((DWORD)(3 * face + e));
        }
    }
    // Each key is matched on its own, so the map's iteration order does not change the result.
    for (auto& entry : edges)
    {
        std::vector<DWORD>& list = entry.second;
        for (size_t i = 0; i < list.size(); ++i)
        {
            DWORD edge = list[i];
            if (adjacency[edge] != NoFace)
                continue;
            DWORD a = rep(edge);
            // Prefer a free edge of opposite direction, then any free one, on another face.
            DWORD best = NoFace;
            for (size_t j = 0; j < list.size(); ++j)
            {
                DWORD other = list[j];
                if (other / 3 == edge / 3 || adjacency[other] != NoFace)
                    continue;
                // Another edge starts somewhere else only when it runs the other way, which is the
                // usual case for two faces wound alike. Such an edge is taken at once.
                if (rep(other) != a)
                {
                    best = other;
                    break;
                }
                if (best == NoFace)
                    best = other;
            }
            // Links are made in both directions at once. When three or more faces share an edge,
            // they pair up two by two and any one left over stays empty.
            if (best != NoFace)
            {
                adjacency[edge] = best / 3;
                adjacency[best] = edge / 3;
            }
        }
    }
}

HRESULT STDMETHODCALLTYPE CMesh::GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency)
{
    // pAdjacency must hold three words per face.
    if (!pAdjacency || Epsilon < 0)
        return D3DERR_INVALIDCALL;
    std::vector<BYTE> vertices;
    std::vector<DWORD> indices;
    if (!ReadVertices(vertices) || !ReadIndices(indices))
        return D3DERR_INVALIDCALL;
    // With Epsilon 0, only vertices at exactly equal positions are merged.
    Adjacency(indices, PointReps(vertices.data(), m_Vertices, m_Stride, Epsilon), pAdjacency);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CMesh::OptimizeInplace(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
    DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap)
{
    // Vertices keep their places whatever the flags; only the attribute sort moves faces.
    std::vector<DWORD> order(m_Faces);
    std::iota(order.begin(), order.end(), 0u);
    if (Flags & D3DXMESHOPT_ATTRSORT)
    {
        // The stable sort keeps the faces of one attribute in their old order. For example,
        // attributes 2,0,2,1 give order 1,3,0,2, which is also the face remap.
        std::stable_sort(order.begin(), order.end(),
            [&](DWORD a, DWORD b) { return m_Attributes[a] < m_Attributes[b]; });
        std::vector<DWORD> indices;
        if (!ReadIndices(indices))
            return D3DERR_INVALIDCALL;
        std::vector<DWORD> sorted(indices.size());
        std::vector<DWORD> attributes(m_Faces);
        // Each new face takes the indices and the attribute of old face order[face].
        for (DWORD face = 0; face < m_Faces; ++face)
        {
            for (int c = 0; c < 3; ++c)
                sorted[3 * face + c] = indices[3 * order[face] + c];
            attributes[face] = m_Attributes[order[face]];
        }
        if (!WriteIndices(sorted))
            return D3DERR_INVALIDCALL;
        // Rewriting the indices and attributes marks the table dirty, so it is rebuilt in sorted
        // form on the next query.
        SetAttributes(attributes);
    }
    if (pFaceRemap)
        std::copy(order.begin(), order.end(), pFaceRemap);
    if (pAdjacencyOut)
    {
        // Given adjacency is permuted into the new face order. Without it, adjacency is computed
        // from the already sorted indices with exact position matching.
        if (pAdjacencyIn)
        {
            // newFace inverts order: for order 1,3,0,2 it is 2,0,3,1, which maps an old neighbour
            // id to its new one.
            std::vector<DWORD> newFace(m_Faces);
            for (DWORD face = 0; face < m_Faces; ++face)
                newFace[order[face]] = face;
            std::vector<DWORD> adjacency(3 * (size_t)m_Faces);
            for (DWORD face = 0; face < m_Faces; ++face)
            {
                for (int e = 0; e < 3; ++e)
                {
                    DWORD old = pAdjacencyIn[3 * order[face] + e];
                    // Entries outside the face range, such as 0xFFFFFFFF, stay empty.
                    adjacency[3 * face + e] = old < m_Faces ? newFace[old] : NoFace;
                }
            }
            std::copy(adjacency.begin(), adjacency.end(), pAdjacencyOut);
        }
        else if (FAILED(GenerateAdjacency(0.0f, pAdjacencyOut)))
        {
            return D3DERR_INVALIDCALL;
        }
    }
    if (ppVertexRemap)
    {
        // Vertices never move here, so the remap is the identity.
        std::vector<DWORD> identity(m_Vertices);
        std::iota(identity.begin(), identity.end(), 0u);
        *ppVertexRemap = WordBuffer(identity);
    }
    return D3D_OK;
}
}

using D3dx8Mesh::CMesh;

HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
    LPDIRECT3DDEVICE8 pD3D, LPD3DXMESH* ppMesh)
{
    if (!ppMesh)
        return D3DERR_INVALIDCALL;
    CMesh* mesh = nullptr;
    // Sharing is removed because a new mesh has no buffer to share. Create clears its output
    // first, so ppMesh is null on failure.
    HRESULT hr = CMesh::Create(pD3D, NumFaces, NumVertices, Options & ~(DWORD)D3DXMESH_VB_SHARE, FVF, nullptr, &mesh);
    *ppMesh = mesh;
    return hr;
}

HRESULT WINAPI D3DXComputeBoundingSphere(PVOID pPointsFVF, DWORD NumVertices, DWORD FVF, D3DXVECTOR3* pCenter,
    FLOAT* pRadius)
{
    UINT stride = D3DXGetFVFVertexSize(FVF);
    // A stride under 12 bytes cannot hold the three position floats.
    if (!pPointsFVF || !pCenter || !pRadius || NumVertices == 0 || stride < 12)
        return D3DERR_INVALIDCALL;
    const BYTE* bytes = static_cast<const BYTE*>(pPointsFVF);
    auto position = [&](DWORD v) { return reinterpret_cast<const float*>(bytes + (size_t)v * stride); };
    // Sums are kept in double to limit rounding over many vertices.
    double sum[3] = {0, 0, 0};
    for (DWORD v = 0; v < NumVertices; ++v)
    {
        for (int c = 0; c < 3; ++c)
            sum[c] += position(v)[c];
    }
    D3DXVECTOR3 center((float)(sum[0] / NumVertices), (float)(sum[1] / NumVertices), (float)(sum[2] / NumVertices));
    // The centre is the mean, not the centre of the smallest enclosing sphere. Points at x = 0, 2
    // and 10 give centre 4 and radius 6.
    float radius = 0;
    for (DWORD v = 0; v < NumVertices; ++v)
    {
        const float* p = position(v);
        float dx = p[0] - center.x, dy = p[1] - center.y, dz = p[2] - center.z;
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    *pCenter = center;
    *pRadius = radius;
    return D3D_OK;
}
