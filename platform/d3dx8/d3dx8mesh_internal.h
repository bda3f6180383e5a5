#ifndef D3DX8MESH_INTERNAL_H
#define D3DX8MESH_INTERNAL_H

// The one ID3DXMesh implementation, shared by the mesh core and the mesh operations.
#include "d3dx8mesh.h"

#include <vector>

namespace D3dx8Mesh
{
// Byte offsets of the components of a flexible vertex format; -1 where absent.
struct FvfLayout
{
    UINT size = 0;
    UINT positionFloats = 0;
    int normal = -1;
    int psize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int tex[8] = {};
    UINT texFloats[8] = {};
};
FvfLayout Layout(DWORD fvf);

// A heap block behind ID3DXBuffer.
class CBuffer : public ID3DXBuffer
{
public:
    explicit CBuffer(DWORD size) : m_Data(size) {}
    virtual ~CBuffer() {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_Count; }
    ULONG STDMETHODCALLTYPE Release() override;
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return m_Data.data(); }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return (DWORD)m_Data.size(); }

private:
    std::vector<BYTE> m_Data;
    ULONG m_Count = 1;
};
// A buffer holding the words, or null for an empty list.
LPD3DXBUFFER WordBuffer(const std::vector<DWORD>& words);

class CMesh : public ID3DXMesh
{
public:
    // A mesh with zeroed buffers; shared, when given, is used as the vertex buffer.
    static HRESULT Create(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf,
        IDirect3DVertexBuffer8* shared, CMesh** mesh);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_Count; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DrawSubset(DWORD AttribId) override;
    DWORD STDMETHODCALLTYPE GetNumFaces() override { return m_Faces; }
    DWORD STDMETHODCALLTYPE GetNumVertices() override { return m_Vertices; }
    DWORD STDMETHODCALLTYPE GetFVF() override { return m_FVF; }
    DWORD STDMETHODCALLTYPE GetOptions() override { return m_Options; }
    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE8* ppDevice) override;
    HRESULT STDMETHODCALLTYPE CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3DDevice,
        LPD3DXMESH* ppCloneMesh) override;
    HRESULT STDMETHODCALLTYPE GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* ppVB) override;
    HRESULT STDMETHODCALLTYPE GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* ppIB) override;
    HRESULT STDMETHODCALLTYPE LockVertexBuffer(DWORD Flags, BYTE** ppData) override;
    HRESULT STDMETHODCALLTYPE UnlockVertexBuffer() override;
    HRESULT STDMETHODCALLTYPE LockIndexBuffer(DWORD Flags, BYTE** ppData) override;
    HRESULT STDMETHODCALLTYPE UnlockIndexBuffer() override;
    HRESULT STDMETHODCALLTYPE GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
    HRESULT STDMETHODCALLTYPE GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) override;
    HRESULT STDMETHODCALLTYPE LockAttributeBuffer(DWORD Flags, DWORD** ppData) override;
    HRESULT STDMETHODCALLTYPE UnlockAttributeBuffer() override;
    HRESULT STDMETHODCALLTYPE OptimizeInplace(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
        DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap) override;

    // Copies of the buffers' contents; false when a lock fails.
    bool ReadVertices(std::vector<BYTE>& data);
    bool ReadIndices(std::vector<DWORD>& indices);
    bool WriteIndices(const std::vector<DWORD>& indices);
    // Puts the vertices into a new vertex buffer of the same kind and count.
    bool ReplaceVertices(const std::vector<BYTE>& data);
    const std::vector<DWORD>& Attributes() const { return m_Attributes; }
    void SetAttributes(const std::vector<DWORD>& attributes);
    IDirect3DDevice8* Device() const { return m_Device; }
    UINT Stride() const { return m_Stride; }

private:
    CMesh(IDirect3DDevice8* device, DWORD faces, DWORD vertices, DWORD options, DWORD fvf);
    virtual ~CMesh();
    // The table of runs of equal attributes, rebuilt after the indices or attributes changed.
    void UpdateTable();

    ULONG m_Count = 1;
    IDirect3DDevice8* m_Device;
    DWORD m_Faces;
    DWORD m_Vertices;
    DWORD m_Options;
    DWORD m_FVF;
    UINT m_Stride;
    IDirect3DVertexBuffer8* m_VB = nullptr;
    IDirect3DIndexBuffer8* m_IB = nullptr;
    std::vector<DWORD> m_Attributes;
    std::vector<D3DXATTRIBUTERANGE> m_Table;
    bool m_TableDirty = true;
};

// Point representatives: each vertex maps to the first vertex (in x order) whose position is
// within epsilon in every axis.
std::vector<DWORD> PointReps(const BYTE* vertices, DWORD count, UINT stride, float epsilon);
// Adjacency of a triangle list over the given point representatives.
void Adjacency(const std::vector<DWORD>& indices, const std::vector<DWORD>& reps, DWORD* adjacency);
}

#endif
