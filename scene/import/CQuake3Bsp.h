#ifndef SYLVARIN_CQUAKE3BSP_H
#define SYLVARIN_CQUAKE3BSP_H

#include "CQuake3Patch.h"
#include "CRefCounter.h"
#include "CString.h"
#include "SylvarinExport.h"

#include <d3d8.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace Quendral
{
namespace Kernal
{
class CRenderDevice;
class CTexture;
class CVector;
class CVertexBuffer;
}

namespace Sylvarin
{
class CFrustum;
class CQuake3Shader;
class CQuake3ShaderStage;

// Records of a level file as they are kept (positions, normals and boxes already turned to
// the scene's axes: (x, y, z) -> (-x, z, -y)).
struct SQuake3Texture
{
    char Name[64];
    int Flags;
    int Contents;
};

struct SQuake3Plane
{
    float Normal[3];
    float Distance;
};

struct SQuake3Node
{
    int Plane;
    // Below 0: leaf -(child + 1).
    int Children[2];
    int Mins[3];
    int Maxs[3];
};

struct SQuake3Leaf
{
    int Cluster;
    int Area;
    int Mins[3];
    int Maxs[3];
    int FirstLeafFace;
    int LeafFaceCount;
    int FirstLeafBrush;
    int LeafBrushCount;
};

struct SQuake3Vertex
{
    float Position[3];
    float TexCoord[2];
    float LightmapCoord[2];
    float Normal[3];
    unsigned char Color[4];
};

struct SQuake3Face
{
    enum EType
    {
        FacePolygon = 1,
        FacePatch = 2,
        FaceMesh = 3
    };

    int Texture;
    int Effect;
    int Type;
    int FirstVertex;
    int VertexCount;
    int FirstMeshVertex;
    int MeshVertexCount;
    // -1: no lightmap.
    int Lightmap;
    int LightmapStart[2];
    int LightmapSize[2];
    float LightmapOrigin[3];
    float LightmapVectors[2][3];
    float Normal[3];
    int PatchSize[2];
    // Not in the file: the face's number among the patch faces.
    int PatchFace;
};

struct SQuake3Model
{
    float Mins[3];
    float Maxs[3];
    int FirstFace;
    int FaceCount;
    int FirstBrush;
    int BrushCount;
};

struct SQuake3Brush
{
    int FirstSide;
    int SideCount;
    int Texture;
};

struct SQuake3BrushSide
{
    int Plane;
    int Texture;
};

struct SQuake3Effect
{
    char Name[64];
    int Brush;
    int Unknown;
};

struct SQuake3LightVolume
{
    unsigned char Ambient[3];
    unsigned char Directional[3];
    unsigned char Direction[2];
};

// Faces of one pass drawn together: the first face stands for the shader and the texture slots
// of all; the triangles are one range of the level's batch index buffer.
struct SQuake3Batch
{
    int Face;
    unsigned FirstIndex;
    unsigned TriangleCount;
    unsigned MinVertex;
    unsigned VertexCount;
    // A face of the batch has triangles of its own that meet at equal depth: its stages draw
    // one by one, as each pass blends over the one before on such pixels.
    bool MeetsItself;
};

// A Quake 3 level: loaded from a base directory and drawn whole, pass after pass of seventeen
// sort passes. The load groups each pass's faces into batches that share a shader and its
// textures; a frame draws each batch through that shader, once per stage.
class SYLVARIN_API CQuake3Bsp : public Kernal::CRefCounter
{
public:
    enum
    {
        MaxTextures = 512,
        MaxLightmaps = 512,
        LightmapSlot = 512,
        DefaultTextureSlot = 511,
        TextureSlotCount = 1024,
        SortPassCount = 17,
        PatchLevel = 8,
        LightmapSize = 128,
        // A level's triangles (faces that name the same vertices counting each time): at most
        // one per byte of the file beside this many; real levels hold a tenth of that.
        ExtraTriangles = 65536,
        // Draws of one frame, a batch drawing once per stage: some ten times what real levels
        // ask.
        MaxDraws = 32768,
        // Texture memory a level loads (every mip level of each distinct image): a few times
        // what real levels take. Images past it are not loaded.
        DefaultTextureBudget = 96 << 20
    };

    CQuake3Bsp();
    ~CQuake3Bsp() override;

    void SetBaseDir(const char* directory);
    const char* GetBaseDir();

    // Shader scripts are a space-separated list relative to the base directory; both it and
    // the default texture may be null. Call on an empty level.
    bool LoadBsp(const char* file, const char* shaderScripts, const char* defaultTexture);
    bool LoadDefaultTexture(const char* name);
    // Draws the batches; each face once, in its shader's pass. The position does not cull.
    // Nothing unless the last load succeeded.
    void RenderLevel(const Kernal::CVector& position, float time, float second);
    void UpdateFrustum();
    // Frees what LoadBsp built; the frustum stays.
    void Destroy();

protected:
    friend class CQuake3Shader;
    friend class CQuake3ShaderStage;

    // base/dir/name.jpg, else .tga (alpha when 32-bit); false when neither opens.
    bool FindTexture(Kernal::CString& name, Kernal::CString& path, bool& alpha);
    bool CreateTexture(unsigned& slot, const char* path, bool alpha);
    // A level or stage texture through the device's cache, counted once against the texture
    // budget; null when it does not load or would pass the budget.
    Kernal::CTexture* LoadBudgetedTexture(const char* path, bool alpha);
    void CreateLightmapTexture(unsigned& slot, unsigned char* rgb, int width, int height);
    // Doubles the brightness keeping the hue, and stores the pixels blue, green, red.
    void ChangeGamma(unsigned char* rgb, int byteCount, float factor);
    // -1 when the tree gives no leaf.
    int FindLeaf(const Kernal::CVector& point);
    int IsClusterVisible(int from, int test);
    // The faces in the order the passes meet them: leaves last to first, a leaf's faces last to
    // first, each face once.
    void LeafFaceOrder(std::vector<int>& order) const;
    // One face through its shader when the pass is sort: the drawing of a pass face by face,
    // which RenderLevel does in batches. The first call makes the index buffers it draws with.
    void RenderFace(int face, unsigned sort);
    // The triangles of the batch when one is given, else the face's own: a fan, its mesh
    // vertices or its patch's strips over the level's vertex buffer.
    void DrawFaceGeometry(int face, const SQuake3Batch* batch = nullptr);
    // Texture slot 512 + the face's lightmap index; may be empty.
    Kernal::CTexture* GetFaceLightmap(int face);
    // Whether the face, or a face of the batch when one is given, has triangles of its own that
    // meet at equal depth.
    bool MeetsItself(int face, const SQuake3Batch* batch) const;

    // A file read for its names keeps its text until Destroy or the end of LoadBsp; shaders are
    // then parsed from that text, starting at their name.
    bool LoadShaderFile(const char* file, bool informationOnly, const char* shaderName);
    bool LoadShaderFileInfo(const char* file);
    bool LoadShader(const char* file, const char* shaderName);
    // Loads a stage texture through FindTexture; null when it is not found or not loaded.
    Kernal::CTexture* LoadStageTexture(const Kernal::CString& name);

    int m_VertexCount;
    int m_FaceCount;
    int m_TextureCount;
    int m_LightmapCount;
    int m_NodeCount;
    int m_LeafCount;
    int m_LeafFaceCount;
    int m_PlaneCount;
    int m_MeshVertexCount;
    int m_ModelCount;
    int m_BrushCount;
    int m_BrushSideCount;
    int m_LightVolumeCount;
    int m_EffectCount;
    int m_PatchFaceCount;

    SQuake3Vertex* m_Vertices;
    SQuake3Face* m_Faces;
    SQuake3Node* m_Nodes;
    SQuake3Leaf* m_Leaves;
    SQuake3Plane* m_Planes;
    SQuake3Model* m_Models;
    SQuake3Brush* m_Brushes;
    SQuake3BrushSide* m_BrushSides;
    SQuake3LightVolume* m_LightVolumes;
    SQuake3Effect* m_Effects;
    CQuake3PatchFace* m_PatchFaces;
    int* m_LeafFaces;

    int m_VisibilityVectorCount;
    int m_VisibilityVectorBytes;
    unsigned char* m_Visibility;

    int* m_MeshVertices;

    Kernal::CRenderDevice* m_Device;

    // The face-by-face drawing's 16-bit indices, made when RenderFace is first called: the
    // mesh vertices, and the strips of one patch piece that every piece shares.
    IDirect3DIndexBuffer8* m_IndexBuffer;
    IDirect3DIndexBuffer8* m_PatchStrips;

    Kernal::CTexture* m_Textures[TextureSlotCount];

    // The faces a pass walked face by face has drawn, bit f for face f.
    DWORD* m_DrawnFaces;
    int m_DrawnFaceWords;

    Kernal::CString m_BaseDir;

    CFrustum* m_Frustum;

    CQuake3Shader* m_Shaders[MaxTextures];

    std::vector<CQuake3Shader*> m_ShaderList;

    struct SShaderInfo
    {
        Kernal::CString File;
        Kernal::CString Name;
    };
    std::vector<SShaderInfo*> m_ShaderInfo;

    // Set by a LoadBsp that returned true, cleared by Destroy.
    bool m_Loaded;
    // The face-by-face drawing's buffers: not made yet (0), made (1), or failed (-1).
    int m_FaceByFaceState;

    // The texture memory the level may load, what its distinct textures take, and those.
    unsigned long long m_TextureBudget;
    unsigned long long m_TextureBytes;
    std::vector<Kernal::CTexture*> m_CountedTextures;

    struct SScriptFile;
    std::vector<SScriptFile*> m_ScriptFiles;

    // Every pass's batches, pass after pass.
    std::vector<SQuake3Batch> m_Batches;
    // For each face, whether triangles of its own meet at equal depth (all true when unknown).
    std::vector<bool> m_FaceMeetsItself;
    // The level's one vertex buffer: its vertices followed by the patches' (both drawings take
    // them from it), and the batches' triangle lists.
    Kernal::CVertexBuffer* m_BatchVertexBuffer;
    IDirect3DIndexBuffer8* m_BatchIndexBuffer;
    // A triangle of one vertex, drawn in place of each batch while warming up without a target.
    SQuake3Batch m_WarmUpBatch;
    // Whether the target drawn into has no alpha bits, which reads the frame's alpha as 1; set
    // before each frame's or face's drawing.
    bool m_OpaqueTarget;
    void NoteTarget();

private:
    CQuake3Bsp(const CQuake3Bsp&);
    CQuake3Bsp& operator=(const CQuake3Bsp&);
    bool LoadLevel(const char* file, const char* shaderScripts, const char* defaultTexture);
    static CQuake3Vertex DrawOrder(const SQuake3Vertex& v);
    // A face's triangles as a list of indices into the level's vertex buffer.
    void AppendFaceTriangles(int face, const std::vector<unsigned>& patchFirstVertex,
                             std::vector<uint32_t>& indices) const;
    // The vertex buffer's vertices: the file's, then the patches' (where each patch face's
    // begin).
    void GatherDrawVertices(std::vector<CQuake3Vertex>& vertices, std::vector<unsigned>& patchFirstVertex) const;
    // The faces each pass draws, in the order the passes meet them.
    void PassFaces(const std::vector<unsigned>& patchFirstVertex, std::vector<int> passFaces[]) const;
    // The pairs of faces of one pass that can show at equal depth on one pixel (lower face
    // first), the faces whose own triangles can, and those triangles (face, triangle number in
    // AppendFaceTriangles' order, sorted); false when the search would cost too much.
    bool FindEqualDepthPairs(const std::vector<CQuake3Vertex>& vertices, const std::vector<unsigned>& patchFirstVertex,
                             const std::vector<int> passFaces[], std::vector<std::pair<int, int>>& pairs,
                             std::vector<bool>& meetsItself,
                             std::vector<std::pair<int, unsigned>>& meetingTriangles) const;
    // The faces of each batch, batch after batch; without pairs no face moves before another.
    void GroupFaces(const std::vector<int> passFaces[], const std::vector<std::pair<int, int>>* pairs,
                    std::vector<std::vector<int>>& groups) const;
    // A group of a shader drawing stages as one, with faces whose own triangles meet at equal
    // depth, becomes two: all its faces without those triangles first (kind 1), then those
    // triangles alone (kind 2); other groups keep every triangle (kind 0).
    void SplitFacesThatMeetThemselves(std::vector<std::vector<int>>& groups, std::vector<int>& kinds) const;
    // The draws of a frame of these groups: one per stage of each.
    size_t CountDraws(const std::vector<std::vector<int>>& groups) const;
    // The batches of every pass and their buffers; false when a buffer cannot be made or a frame
    // would take more than MaxDraws draws.
    bool BuildBatches();
    void DestroyBatches();
    // Draws every batch once through its shader, away from the host's target, with the host's
    // states kept.
    void WarmUp();
    // Each batch through its shader, or the warm-up's triangle in its place when given.
    void DrawBatches(float time, float second, const SQuake3Batch* warmUp = nullptr);
    // False for records that point outside the level or whose triangles pass the bound for a
    // file of fileSize bytes.
    bool CheckRecords(unsigned long long fileSize) const;
    bool BuildPatches();
    // The buffers of the face-by-face drawing, on its first use; false when they cannot be made.
    bool PrepareFaceByFace();
    // A write-only index buffer of count indices (32-bit when wide, else their low 16 bits);
    // null when it cannot be made or filled.
    template <class T> static IDirect3DIndexBuffer8* MakeIndexBuffer(const T* indices, size_t count, bool wide);
    // The level's vertex buffer from the draw vertices, in m_BatchVertexBuffer; false when it cannot
    // be made or filled.
    bool MakeVertexBuffer(const std::vector<CQuake3Vertex>& vertices);
    void ClearScriptFiles();
    // The reader over a file's lines from line first, with depth 0; names, when given, learns
    // the line of each shader name.
    void ParseShaderLines(const SScriptFile& script, size_t first, const char* fileName,
                          bool informationOnly, const char* shaderName, SScriptFile* names = nullptr);
    // What shader names are looked up by: the name in lower case.
    static std::string ShaderNameKey(const char* name);
};
}
}

#endif
