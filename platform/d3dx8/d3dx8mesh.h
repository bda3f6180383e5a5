#ifndef D3DX8MESH_H
#define D3DX8MESH_H

// D3DX 8 meshes: indexed triangle lists with a 32-bit attribute per face, drawn by attribute
// through the device, with adjacency, attribute sorting, welding, simplification and N-patch
// tessellation. Vertex and index buffers are ordinary device buffers.
#include <d3d8.h>
#include "d3dx8math.h"

#ifndef D3DXAPI
#define D3DXAPI PLATFORM_EXTERN_C PLATFORM_API
#endif

enum _D3DXMESH
{
    D3DXMESH_32BIT = 0x001,
    D3DXMESH_DONOTCLIP = 0x002,
    D3DXMESH_POINTS = 0x004,
    D3DXMESH_RTPATCHES = 0x008,
    D3DXMESH_NPATCHES = 0x4000,
    D3DXMESH_VB_SYSTEMMEM = 0x010,
    D3DXMESH_VB_MANAGED = 0x020,
    D3DXMESH_VB_WRITEONLY = 0x040,
    D3DXMESH_VB_DYNAMIC = 0x080,
    D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000,
    D3DXMESH_IB_SYSTEMMEM = 0x100,
    D3DXMESH_IB_MANAGED = 0x200,
    D3DXMESH_IB_WRITEONLY = 0x400,
    D3DXMESH_IB_DYNAMIC = 0x800,
    D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
    D3DXMESH_VB_SHARE = 0x1000,
    D3DXMESH_USEHWONLY = 0x2000,
    D3DXMESH_SYSTEMMEM = 0x110,
    D3DXMESH_MANAGED = 0x220,
    D3DXMESH_WRITEONLY = 0x440,
    D3DXMESH_DYNAMIC = 0x880,
    D3DXMESH_SOFTWAREPROCESSING = 0x18000
};

// Optimisation flags with their D3DX 8.0 values.
enum _D3DXMESHOPT
{
    D3DXMESHOPT_COMPACT = 0x001,
    D3DXMESHOPT_ATTRSORT = 0x002,
    D3DXMESHOPT_VERTEXCACHE = 0x004,
    D3DXMESHOPT_STRIPREORDER = 0x008,
    D3DXMESHOPT_IGNOREVERTS = 0x010,
    D3DXMESHOPT_SHAREVB = 0x020
};

enum _D3DXMESHSIMP
{
    D3DXMESHSIMP_VERTEX = 0x1,
    D3DXMESHSIMP_FACE = 0x2
};

typedef struct _D3DXATTRIBUTERANGE
{
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

// Weights of the vertex components in the simplification's error; a null pointer is the default.
typedef struct _D3DXATTRIBUTEWEIGHTS
{
    FLOAT Position;
    FLOAT Boundary;
    FLOAT Normal;
    FLOAT Diffuse;
    FLOAT Specular;
    FLOAT Tex[8];
} D3DXATTRIBUTEWEIGHTS, *LPD3DXATTRIBUTEWEIGHTS;

#ifdef __cplusplus

struct ID3DXMesh;
typedef ID3DXMesh* LPD3DXMESH;

// A block of bytes handed out by the mesh functions.
struct ID3DXBuffer : public IUnknown
{
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

struct ID3DXBaseMesh : public IUnknown
{
    // Sets the mesh's format as the vertex shader, its buffers as stream 0 and indices, and
    // draws the faces whose attribute is AttribId.
    virtual HRESULT STDMETHODCALLTYPE DrawSubset(DWORD AttribId) = 0;
    virtual DWORD STDMETHODCALLTYPE GetNumFaces() = 0;
    virtual DWORD STDMETHODCALLTYPE GetNumVertices() = 0;
    virtual DWORD STDMETHODCALLTYPE GetFVF() = 0;
    virtual DWORD STDMETHODCALLTYPE GetOptions() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE8* ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3DDevice,
        LPD3DXMESH* ppCloneMesh) = 0;
    // Both add a reference the caller releases.
    virtual HRESULT STDMETHODCALLTYPE GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* ppVB) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* ppIB) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockVertexBuffer(DWORD Flags, BYTE** ppData) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockVertexBuffer() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockIndexBuffer(DWORD Flags, BYTE** ppData) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockIndexBuffer() = 0;
    // With a null table the size receives the entry count; otherwise the size is the table's
    // capacity on entry and the number of entries written on return.
    virtual HRESULT STDMETHODCALLTYPE GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable,
        DWORD* pAttribTableSize) = 0;
    // Three words per face: the neighbour across edges 0-1, 1-2 and 2-0, or 0xFFFFFFFF.
    // Vertices whose positions differ by at most Epsilon in each axis count as one.
    virtual HRESULT STDMETHODCALLTYPE GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
};

struct ID3DXMesh : public ID3DXBaseMesh
{
    // A lock without D3DLOCK_READONLY drops the attribute table until the next attribute sort.
    virtual HRESULT STDMETHODCALLTYPE LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockAttributeBuffer() = 0;
    // D3DXMESHOPT_ATTRSORT orders the faces by attribute (stably) and builds the attribute
    // table; vertices keep their places. pFaceRemap receives the old face of each new face.
    virtual HRESULT STDMETHODCALLTYPE OptimizeInplace(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
        DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap) = 0;
};

D3DXAPI HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
    LPDIRECT3DDEVICE8 pD3D, LPD3DXMESH* ppMesh);

// Centre: the mean of the positions; radius: the largest distance from it.
D3DXAPI HRESULT WINAPI D3DXComputeBoundingSphere(PVOID pPointsFVF, DWORD NumVertices, DWORD FVF,
    D3DXVECTOR3* pCenter, FLOAT* pRadius);

// Merges vertices whose float components differ by at most Epsilon and whose other components
// are equal, in place; the merged vertices are removed unless the vertex buffer is shared.
// pVertexRemap receives the old vertex of each new vertex.
D3DXAPI HRESULT WINAPI D3DXWeldVertices(LPD3DXMESH pMesh, FLOAT Epsilon, CONST DWORD* pAdjacencyIn,
    DWORD* pAdjacencyOut, DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap);

// A new mesh with at most MinValue faces (D3DXMESHSIMP_FACE) or vertices (D3DXMESHSIMP_VERTEX)
// where the geometry allows, each attribute simplified on its own.
D3DXAPI HRESULT WINAPI D3DXSimplifyMesh(LPD3DXMESH pMesh, CONST DWORD* pAdjacency,
    CONST D3DXATTRIBUTEWEIGHTS* pVertexAttributeWeights, CONST FLOAT* pVertexWeights, DWORD MinValue,
    DWORD Options, LPD3DXMESH* ppMesh);

// A new mesh where every face becomes a curved triangle of NumSegs segments per edge.
D3DXAPI HRESULT WINAPI D3DXTessellateNPatches(LPD3DXMESH pMeshIn, CONST DWORD* pAdjacencyIn, FLOAT NumSegs,
    BOOL QuadraticInterpNormals, LPD3DXMESH* ppMeshOut);

#endif

#endif
