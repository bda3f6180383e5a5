/*
 * Loads a BSP level file into record arrays and prepares it for drawing. LoadLevel reads the whole
 * file, checks each lump against the file size and reads each lump's records, turning coordinates
 * into the scene's axes. CheckRecords then validates every index before textures, lightmaps, patch
 * pieces, batches and default shaders are made. Textures come from script shaders or from image
 * files, under one byte budget for the level. Face-by-face buffers are made lazily by
 * PrepareFaceByFace; FindLeaf and IsClusterVisible walk the node tree and the visibility bits;
 * Destroy frees everything except the drawn-face bits and the frustum.
 */
#include "CQuake3Bsp.h"

#include "CFile.h"
#include "CFrustum.h"
#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CTokenizer.h"
#include "CVector.h"
#include "CVertexBuffer.h"

#include <d3dx8.h>
#include <windows.h>

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CFile;
using Kernal::CRenderDevice;
using Kernal::CString;
using Kernal::CTexture;
using Kernal::CVector;

// MakeVertexBuffer copies CQuake3Vertex values byte for byte into a buffer declared with
// CQuake3Vertex::Format, so the struct has to keep exactly this size.
static_assert(sizeof(CQuake3Vertex) == 44, "the level vertex is 44 bytes");

namespace
{
// The lumps of a level file, in directory order.
enum ELump
{
    // Each enumerator's value is its slot in the file's directory, and LoadLevel reads the offset
    // and length pairs in this order.
    LumpEntities,
    LumpTextures,
    LumpPlanes,
    LumpNodes,
    LumpLeaves,
    LumpLeafFaces,
    LumpLeafBrushes,
    LumpModels,
    LumpBrushes,
    LumpBrushSides,
    LumpVertices,
    LumpMeshVertices,
    LumpEffects,
    LumpFaces,
    LumpLightmaps,
    LumpLightVolumes,
    LumpVisibility,
    LumpCount
};

// Record sizes in the file, by lump; 0 for lumps not read by records.
const unsigned RecordSizes[LumpCount] = {0, 72, 16, 36, 48, 4, 0, 40, 12, 8, 44, 4, 72, 104, 49152, 8, 0};

// The header is 8 bytes followed by one offset and length pair per lump, 8 + 17 × 8 = 144 bytes in
// all; a smaller file is refused before the directory is read.
const unsigned HeaderSize = 8 + LumpCount * 8;

// Little-endian fields from one lump of the file image; the lump lies inside the image.
class CLumpReader
{
public:
    CLumpReader(const unsigned char* data) : m_Data(data) {}
    int Int()
    {
        // The bytes are assembled by hand, so values come out the same on any host byte order and
        // at any alignment.
        uint32_t v = static_cast<uint32_t>(m_Data[0]) | (static_cast<uint32_t>(m_Data[1]) << 8) |
                     (static_cast<uint32_t>(m_Data[2]) << 16) | (static_cast<uint32_t>(m_Data[3]) << 24);
        m_Data += 4;
        return static_cast<int>(v);
    }
    float Float()
    {
        // The float's bits are read as an int and copied into place, which reinterprets them
        // without breaking aliasing rules.
        uint32_t v = static_cast<uint32_t>(Int());
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
    void Bytes(void* out, unsigned count)
    {
        memcpy(out, m_Data, count);
        m_Data += count;
    }
    // A fixed-size name, always terminated in its last byte.
    void Name(char* out, unsigned size)
    {
        Bytes(out, size);
        // A name that fills every byte loses its last character to the terminator.
        out[size - 1] = 0;
    }

private:
    const unsigned char* m_Data;
};

struct SLump
{
    unsigned offset;
    unsigned length;
};

// (x, y, z) of the file to (-x, z, -y) of the scene.
void ConvertAxes(float* v)
{
    // For example, (1, 2, 3) becomes (-1, 3, -2). Positions, normals and plane normals all go
    // through the same swap, so dot products, and with them plane distances, stay unchanged.
    float x = v[0], y = v[1], z = v[2];
    v[0] = -x;
    v[1] = z;
    v[2] = -y;
}

// False, leaving v as it is, when -x or -y has no int.
bool ConvertAxes(int* v)
{
    int x = v[0], y = v[1], z = v[2];
    // Negating INT_MIN would overflow; z is only moved, so it needs no check.
    if (x == INT_MIN || y == INT_MIN)
        return false;
    v[0] = -x;
    v[1] = z;
    v[2] = -y;
    return true;
}

// The bytes of a whole file, read into storage that is not filled first.
class CFileImage
{
public:
    void Allocate(size_t size)
    {
        // A zero-byte file still gets one byte, so Data is never null, while size keeps reporting
        // the real 0.
        m_Bytes.reset(new unsigned char[size ? size : 1]);
        m_Size = size;
    }
    unsigned char* Data() { return m_Bytes.get(); }
    const unsigned char& operator[](size_t i) const { return m_Bytes[i]; }
    size_t size() const { return m_Size; }

private:
    std::unique_ptr<unsigned char[]> m_Bytes;
    size_t m_Size = 0;
};

// Allocates count records and reads each with read; null for an empty lump.
template <class T, class F>
T* ReadRecords(const CFileImage& image, const SLump& lump, int count, unsigned recordSize, F read)
{
    // count comes from the lump length divided by this same record size, and the lump was checked
    // to lie inside the image, so every record read stays inside its lump.
    if (count <= 0)
        return nullptr;
    T* records = new T[count];
    // Zeroing first leaves any field or padding that the read function does not fill at 0.
    memset(static_cast<void*>(records), 0, sizeof(T) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        CLumpReader reader(&image[lump.offset + static_cast<size_t>(i) * recordSize]);
        read(reader, records[i]);
    }
    return records;
}

bool InRange(long long first, long long count, long long total)
{
    // The sum is made in long long, so first + count cannot overflow for int arguments: first 10
    // and count 5 pass against a total of 15 and fail against 14.
    return first >= 0 && count >= 0 && first + count <= total;
}
}

CQuake3Bsp::CQuake3Bsp()
    : m_VertexCount(0), m_FaceCount(0), m_TextureCount(0), m_LightmapCount(0), m_NodeCount(0), m_LeafCount(0),
      m_LeafFaceCount(0), m_PlaneCount(0), m_MeshVertexCount(0), m_ModelCount(0), m_BrushCount(0),
      m_BrushSideCount(0), m_LightVolumeCount(0), m_EffectCount(0), m_PatchFaceCount(0), m_Vertices(nullptr),
      m_Faces(nullptr), m_Nodes(nullptr), m_Leaves(nullptr), m_Planes(nullptr), m_Models(nullptr),
      m_Brushes(nullptr), m_BrushSides(nullptr), m_LightVolumes(nullptr), m_Effects(nullptr),
      m_PatchFaces(nullptr), m_LeafFaces(nullptr), m_VisibilityVectorCount(0), m_VisibilityVectorBytes(0),
      m_Visibility(nullptr), m_MeshVertices(nullptr), m_Device(nullptr), m_IndexBuffer(nullptr),
      m_PatchStrips(nullptr), m_DrawnFaces(nullptr), m_DrawnFaceWords(0), m_Frustum(new CFrustum()),
      m_Loaded(false), m_FaceByFaceState(0), m_TextureBudget(DefaultTextureBudget), m_TextureBytes(0), m_BatchVertexBuffer(nullptr),
      m_BatchIndexBuffer(nullptr), m_OpaqueTarget(true)
{
    // The slot arrays are zeroed so that CreateTexture, CreateLightmapTexture and Destroy can test
    // each slot for null.
    memset(&m_WarmUpBatch, 0, sizeof(m_WarmUpBatch));
    memset(m_Textures, 0, sizeof(m_Textures));
    memset(m_Shaders, 0, sizeof(m_Shaders));
}

CQuake3Bsp::~CQuake3Bsp()
{
    // The frustum is released only here, so it survives Destroy and reloads; m_DrawnFaces also
    // survives Destroy, so it is freed here, and LoadLevel replaces it on each load.
    m_Frustum->Release();
    Destroy();
    delete[] m_DrawnFaces;
}

CQuake3Vertex CQuake3Bsp::DrawOrder(const SQuake3Vertex& v)
{
    CQuake3Vertex r;
    // The file stores position, texture coordinate, lightmap coordinate, normal and colour in that
    // order; this builds the drawing layout from those fields and copies the four colour bytes
    // unchanged.
    r.Position = CVector(v.Position[0], v.Position[1], v.Position[2]);
    r.Normal = CVector(v.Normal[0], v.Normal[1], v.Normal[2]);
    memcpy(&r.Color, v.Color, 4);
    r.TexCoord = Kernal::CVector2(v.TexCoord[0], v.TexCoord[1]);
    r.LightmapCoord = Kernal::CVector2(v.LightmapCoord[0], v.LightmapCoord[1]);
    return r;
}

void CQuake3Bsp::SetBaseDir(const char* directory)
{
    // A null directory gives an empty base, so the paths built later start with "/" followed by
    // the name.
    m_BaseDir = directory ? directory : "";
}

const char* CQuake3Bsp::GetBaseDir()
{
    return m_BaseDir;
}

bool CQuake3Bsp::FindTexture(CString& name, CString& path, bool& alpha)
{
    path.Clear();
    alpha = false;
    char drive[MAX_PATH];
    char directory[MAX_PATH];
    char fileName[MAX_PATH];
    char extension[MAX_PATH];
    // _splitpath writes into MAX_PATH buffers, so longer names are refused before it runs.
    if (name.Size() >= MAX_PATH)
        return false;
    _splitpath(name, drive, directory, fileName, extension);
    // The name's drive and extension are dropped: "textures/wall.tga" is looked up as the base
    // directory followed by "/textures/wall", first with .jpg and then with .tga.
    CString stem = m_BaseDir + "/" + CString(directory) + CString(fileName);

    CFile file;
    CString jpeg = stem + ".jpg";
    if (file.Open(jpeg, true) == 0)
    {
        file.Close();
        path = jpeg;
        return true;
    }
    CString targa = stem + ".tga";
    if (file.Open(targa, true) == 0)
    {
        unsigned char header[18];
        unsigned count = file.Read(header, sizeof(header));
        file.Close();
        // A header cut short says nothing about the depth.
        alpha = count == sizeof(header) && header[16] == 32;
        path = targa;
        return true;
    }
    return false;
}

CTexture* CQuake3Bsp::LoadBudgetedTexture(const char* path, bool alpha)
{
    if (!m_Device || !path)
        return nullptr;
    // An image the level holds already costs nothing more; once the budget is spent nothing
    // else is read.
    for (CTexture* counted : m_CountedTextures)
    {
        // Names are compared without regard to case against each counted texture's file name; a
        // match is shared by adding one more reference.
        const char* name = counted->GetFileName();
        if (name && _stricmp(name, path) == 0)
        {
            counted->AddRef();
            return counted;
        }
    }
    // The budget check before loading uses >, so a level exactly at its budget can still load one
    // more texture, and the check after loading decides whether it is kept.
    if (m_TextureBytes > m_TextureBudget)
        return nullptr;
    CTexture* texture = nullptr;
    if (m_Device->LoadTexture(&texture, path, nullptr, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                              D3DPOOL_MANAGED, D3DX_DEFAULT, 7, D3DX_DEFAULT) != 0)
        return nullptr;
    // The device may hand back a texture that is already counted; it is returned without its bytes
    // being counted again.
    for (CTexture* counted : m_CountedTextures)
    {
        if (counted == texture)
            return texture;
    }
    unsigned long long bytes = 0;
    IDirect3DTexture8* d3dTexture = *texture;
    // Each texel is counted as 4 bytes on every mip level, whatever the format: a 256 × 256
    // texture with 9 levels counts 4 × 87381 = 349524 bytes.
    for (DWORD level = 0; d3dTexture && level < d3dTexture->GetLevelCount(); ++level)
    {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(d3dTexture->GetLevelDesc(level, &desc)))
            bytes += 4ull * desc.Width * desc.Height;
    }
    m_TextureBytes += bytes;
    // A texture that goes over the budget is released, but its bytes stay counted, so every later
    // new image is refused as well.
    if (m_TextureBytes > m_TextureBudget)
    {
        texture->Release();
        return nullptr;
    }
    m_CountedTextures.push_back(texture);
    return texture;
}

bool CQuake3Bsp::CreateTexture(unsigned& slot, const char* path, bool alpha)
{
    // Any failure leaves the slot holding what it held before.
    if (slot >= TextureSlotCount || !m_Device)
        return false;
    CTexture* texture = LoadBudgetedTexture(path, alpha);
    if (!texture)
        return false;
    // Slot 511 may already hold the default texture.
    if (m_Textures[slot])
        m_Textures[slot]->Release();
    m_Textures[slot] = texture;
    return true;
}

bool CQuake3Bsp::LoadDefaultTexture(const char* name)
{
    if (!name)
        return false;
    // The device is fetched here as well, because this can run before LoadLevel has set it.
    if (!m_Device)
        m_Device = CRenderDevice::GetRenderDevice();
    CString textureName(name);
    CString path;
    bool alpha = false;
    if (!FindTexture(textureName, path, alpha))
        return false;
    unsigned slot = DefaultTextureSlot;
    return CreateTexture(slot, path, alpha);
}

void CQuake3Bsp::ChangeGamma(unsigned char* rgb, int byteCount, float factor)
{
    // Each byte's scaled value and what it stores when no channel of its pixel passes 1, the
    // common case, made once per call.
    float scaled[256];
    unsigned char plain[256];
    bool over[256];
    for (int c = 0; c < 256; ++c)
    {
        // For example, with factor 2 byte 100 scales to 0.784 and stores 200, while byte 200
        // scales to 1.569 and is marked as over.
        scaled[c] = c * factor * (1.0f / 255.0f);
        over[c] = scaled[c] > 1.0f;
        // Only bytes that stay in range have a plain value: the others would not fit a byte.
        plain[c] = over[c] ? 0 : static_cast<unsigned char>(scaled[c] * 1.0 * 255.0);
    }
    // A trailing one or two bytes that do not make a full pixel are left unchanged.
    for (int i = 0; i + 2 < byteCount; i += 3)
    {
        unsigned char red = rgb[i], green = rgb[i + 1], blue = rgb[i + 2];
        // Red and blue trade places on the way out, which puts the pixels in the blue-first memory
        // order that D3DFMT_R8G8B8 uses for the upload.
        if (!over[red] && !over[green] && !over[blue])
        {
            rgb[i] = plain[blue];
            rgb[i + 1] = plain[green];
            rgb[i + 2] = plain[red];
            continue;
        }
        float r = scaled[red];
        float g = scaled[green];
        float b = scaled[blue];
        // A pixel with any channel over 1 is scaled by the reciprocal of its largest channel,
        // which keeps the ratios between channels. At factor 2, pixel (200, 100, 50) has red at
        // 1.569 and a scale of 0.6375; green becomes 0.5 and is stored as 127, blue 0.25 and is
        // stored as 63, and red lands near 255.
        float scale = 1.0f;
        float temp;
        if (r > 1.0f && (temp = 1.0f / r) < scale)
            scale = temp;
        if (g > 1.0f && (temp = 1.0f / g) < scale)
            scale = temp;
        if (b > 1.0f && (temp = 1.0f / b) < scale)
            scale = temp;
        // The channels and the scale are single floats, their products wider, so that a
        // channel scaled back by its own reciprocal stays just below 255.
        double s = scale;
        rgb[i] = static_cast<unsigned char>(b * s * 255.0);
        rgb[i + 1] = static_cast<unsigned char>(g * s * 255.0);
        rgb[i + 2] = static_cast<unsigned char>(r * s * 255.0);
    }
}

void CQuake3Bsp::CreateLightmapTexture(unsigned& slot, unsigned char* rgb, int width, int height)
{
    // Lightmap n goes into texture slot LightmapSlot + n; the gamma step changes rgb in place, so
    // the caller's buffer is altered.
    if (slot >= MaxLightmaps || width <= 0 || height <= 0)
        return;
    ChangeGamma(rgb, width * height * 3, 2.0f);
    CTexture*& texture = m_Textures[LightmapSlot + slot];
    if (texture)
        texture->Release();
    texture = new CTexture();
    if (texture->Create(width, height, 7, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false) != 0)
        return;
    IDirect3DTexture8* d3dTexture = *texture;
    if (!d3dTexture)
        return;
    IDirect3DSurface8* surface = nullptr;
    if (SUCCEEDED(d3dTexture->GetSurfaceLevel(0, &surface)) && surface)
    {
        RECT source = {0, 0, width, height};
        // Source rows are width × 3 bytes with no padding, and point filtering copies the texels
        // unchanged.
        D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, rgb, D3DFMT_R8G8B8, width * 3, nullptr, &source,
                                  D3DX_FILTER_POINT, 0);
        surface->Release();
    }
    // After the upload, the levels below the top one are regenerated from it.
    D3DXFilterTexture(d3dTexture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT);
}

bool CQuake3Bsp::LoadBsp(const char* fileName, const char* shaderScripts, const char* defaultTexture)
{
    bool loaded = LoadLevel(fileName, shaderScripts, defaultTexture);
    // The shader script list is cleared whether or not the level loaded.
    ClearScriptFiles();
    return loaded;
}

bool CQuake3Bsp::LoadLevel(const char* fileName, const char* shaderScripts, const char* defaultTexture)
{
    m_Loaded = false;
    m_Device = CRenderDevice::GetRenderDevice();
    if (!m_Device || !fileName)
        return false;

    // shaderScripts is a space-separated list of script files under the base directory; each one
    // goes through LoadShaderFileInfo before any level texture is resolved.
    if (shaderScripts)
    {
        Kernal::CTokenizer tokenizer(shaderScripts, " ");
        CString token;
        while (tokenizer.Next(token))
            LoadShaderFileInfo(m_BaseDir + "/" + token);
    }
    if (defaultTexture)
        LoadDefaultTexture(defaultTexture);

    // The whole file, so that every lump can be checked against its size.
    CFileImage image;
    {
        CFile file;
        if (file.Open(m_BaseDir + "/" + fileName, true) != 0)
            return false;
        unsigned size = file.GetSize();
        image.Allocate(size);
        unsigned read = size ? file.Read(image.Data(), size) : 0;
        file.Close();
        // A short read, or a file too small to hold the directory, fails the load; the first 8
        // header bytes are not examined.
        if (read != size || size < HeaderSize)
            return false;
    }

    SLump lumps[LumpCount];
    int counts[LumpCount];
    // The directory begins right after those 8 bytes.
    CLumpReader directory(&image[8]);
    for (int i = 0; i < LumpCount; ++i)
    {
        int offset = directory.Int();
        int length = directory.Int();
        // A lump outside the file, or of negative size, makes the level unreadable.
        if (offset < 0 || length < 0 ||
            static_cast<unsigned long long>(offset) + static_cast<unsigned>(length) > image.size())
            return false;
        lumps[i].offset = static_cast<unsigned>(offset);
        lumps[i].length = static_cast<unsigned>(length);
        // Counts round down, so a trailing partial record is ignored: a 100-byte vertex lump gives
        // 2 vertices.
        counts[i] = RecordSizes[i] ? static_cast<int>(lumps[i].length / RecordSizes[i]) : 0;
    }
    // The texture and lightmap counts are bounded by the fixed slot arrays they index.
    if (counts[LumpTextures] > MaxTextures || counts[LumpLightmaps] > MaxLightmaps)
        return false;

    m_VertexCount = counts[LumpVertices];
    m_Vertices = ReadRecords<SQuake3Vertex>(image, lumps[LumpVertices], m_VertexCount, 44,
                                            [](CLumpReader& r, SQuake3Vertex& v) {
                                                for (float& f : v.Position)
                                                    f = r.Float();
                                                for (float& f : v.TexCoord)
                                                    f = r.Float();
                                                for (float& f : v.LightmapCoord)
                                                    f = r.Float();
                                                for (float& f : v.Normal)
                                                    f = r.Float();
                                                r.Bytes(v.Color, 4);
                                                ConvertAxes(v.Position);
                                                ConvertAxes(v.Normal);
                                            });
    m_MeshVertexCount = counts[LumpMeshVertices];
    m_MeshVertices = ReadRecords<int>(image, lumps[LumpMeshVertices], m_MeshVertexCount, 4,
                                      [](CLumpReader& r, int& v) { v = r.Int(); });
    m_ModelCount = counts[LumpModels];
    m_Models = ReadRecords<SQuake3Model>(image, lumps[LumpModels], m_ModelCount, 40,
                                         [](CLumpReader& r, SQuake3Model& m) {
                                             for (float& f : m.Mins)
                                                 f = r.Float();
                                             for (float& f : m.Maxs)
                                                 f = r.Float();
                                             m.FirstFace = r.Int();
                                             m.FaceCount = r.Int();
                                             m.FirstBrush = r.Int();
                                             m.BrushCount = r.Int();
                                         });
    m_BrushCount = counts[LumpBrushes];
    m_Brushes = ReadRecords<SQuake3Brush>(image, lumps[LumpBrushes], m_BrushCount, 12,
                                          [](CLumpReader& r, SQuake3Brush& b) {
                                              b.FirstSide = r.Int();
                                              b.SideCount = r.Int();
                                              b.Texture = r.Int();
                                          });
    m_BrushSideCount = counts[LumpBrushSides];
    m_BrushSides = ReadRecords<SQuake3BrushSide>(image, lumps[LumpBrushSides], m_BrushSideCount, 8,
                                                 [](CLumpReader& r, SQuake3BrushSide& s) {
                                                     s.Plane = r.Int();
                                                     s.Texture = r.Int();
                                                 });
    m_LightVolumeCount = counts[LumpLightVolumes];
    m_LightVolumes = ReadRecords<SQuake3LightVolume>(image, lumps[LumpLightVolumes], m_LightVolumeCount, 8,
                                                     [](CLumpReader& r, SQuake3LightVolume& l) {
                                                         r.Bytes(l.Ambient, 3);
                                                         r.Bytes(l.Directional, 3);
                                                         r.Bytes(l.Direction, 2);
                                                     });
    m_EffectCount = counts[LumpEffects];
    m_Effects = ReadRecords<SQuake3Effect>(image, lumps[LumpEffects], m_EffectCount, 72,
                                           [](CLumpReader& r, SQuake3Effect& e) {
                                               r.Name(e.Name, sizeof(e.Name));
                                               e.Brush = r.Int();
                                               e.Unknown = r.Int();
                                           });
    m_FaceCount = counts[LumpFaces];
    m_Faces = ReadRecords<SQuake3Face>(image, lumps[LumpFaces], m_FaceCount, 104,
                                       [](CLumpReader& r, SQuake3Face& f) {
                                           f.Texture = r.Int();
                                           f.Effect = r.Int();
                                           f.Type = r.Int();
                                           f.FirstVertex = r.Int();
                                           f.VertexCount = r.Int();
                                           f.FirstMeshVertex = r.Int();
                                           f.MeshVertexCount = r.Int();
                                           f.Lightmap = r.Int();
                                           for (int& v : f.LightmapStart)
                                               v = r.Int();
                                           for (int& v : f.LightmapSize)
                                               v = r.Int();
                                           for (float& v : f.LightmapOrigin)
                                               v = r.Float();
                                           for (auto& vector : f.LightmapVectors)
                                               for (float& v : vector)
                                                   v = r.Float();
                                           for (float& v : f.Normal)
                                               v = r.Float();
                                           for (int& v : f.PatchSize)
                                               v = r.Int();
                                           f.PatchFace = 0;
                                           // Vertex-lit faces carry other negative numbers.
                                           if (f.Lightmap < -1)
                                               f.Lightmap = -1;
                                       });
    m_NodeCount = counts[LumpNodes];
    m_Nodes = ReadRecords<SQuake3Node>(image, lumps[LumpNodes], m_NodeCount, 36,
                                       [](CLumpReader& r, SQuake3Node& n) {
                                           n.Plane = r.Int();
                                           n.Children[0] = r.Int();
                                           n.Children[1] = r.Int();
                                           for (int& v : n.Mins)
                                               v = r.Int();
                                           for (int& v : n.Maxs)
                                               v = r.Int();
                                       });
    m_LeafCount = counts[LumpLeaves];
    bool boxesTurn = true;
    m_Leaves = ReadRecords<SQuake3Leaf>(image, lumps[LumpLeaves], m_LeafCount, 48,
                                        [&boxesTurn](CLumpReader& r, SQuake3Leaf& l) {
                                            l.Cluster = r.Int();
                                            l.Area = r.Int();
                                            for (int& v : l.Mins)
                                                v = r.Int();
                                            for (int& v : l.Maxs)
                                                v = r.Int();
                                            l.FirstLeafFace = r.Int();
                                            l.LeafFaceCount = r.Int();
                                            l.FirstLeafBrush = r.Int();
                                            l.LeafBrushCount = r.Int();
                                            // Negating an axis swaps which corner is the smaller
                                            // one, so each axis is reordered after turning: mins
                                            // (0, 0, 0) and maxs (10, 20, 30) become x -10..0, y
                                            // 0..30 and z -20..0.
                                            if (!ConvertAxes(l.Mins) || !ConvertAxes(l.Maxs))
                                                boxesTurn = false;
                                            for (int axis = 0; axis < 3; ++axis)
                                            {
                                                if (l.Maxs[axis] < l.Mins[axis])
                                                {
                                                    int t = l.Mins[axis];
                                                    l.Mins[axis] = l.Maxs[axis];
                                                    l.Maxs[axis] = t;
                                                }
                                            }
                                        });
    // A leaf box that cannot turn makes the level unreadable.
    if (!boxesTurn)
        return false;
    m_LeafFaceCount = counts[LumpLeafFaces];
    m_LeafFaces = ReadRecords<int>(image, lumps[LumpLeafFaces], m_LeafFaceCount, 4,
                                   [](CLumpReader& r, int& v) { v = r.Int(); });
    m_PlaneCount = counts[LumpPlanes];
    m_Planes = ReadRecords<SQuake3Plane>(image, lumps[LumpPlanes], m_PlaneCount, 16,
                                         [](CLumpReader& r, SQuake3Plane& p) {
                                             for (float& v : p.Normal)
                                                 v = r.Float();
                                             p.Distance = r.Float();
                                             // Only the normal turns and the distance stays the
                                             // same, because the turn preserves dot products.
                                             ConvertAxes(p.Normal);
                                         });
    const SLump& visibility = lumps[LumpVisibility];
    if (visibility.length != 0)
    {
        // The lump starts with the vector count and the bytes per vector, and all vectors must fit
        // in the rest of the lump. The product is formed in long long, so it cannot overflow: 100
        // clusters of 13 bytes need 1300 bytes after the 8-byte header.
        if (visibility.length < 8)
            return false;
        CLumpReader reader(&image[visibility.offset]);
        m_VisibilityVectorCount = reader.Int();
        m_VisibilityVectorBytes = reader.Int();
        long long bytes = static_cast<long long>(m_VisibilityVectorCount) * m_VisibilityVectorBytes;
        if (m_VisibilityVectorCount < 0 || m_VisibilityVectorBytes < 0 || bytes > visibility.length - 8)
        {
            m_VisibilityVectorCount = m_VisibilityVectorBytes = 0;
            return false;
        }
        m_Visibility = new unsigned char[bytes > 0 ? bytes : 1];
        if (bytes > 0)
            memcpy(m_Visibility, &image[visibility.offset + 8], static_cast<size_t>(bytes));
    }
    // Every index followed by the steps below is checked before any of them runs.
    if (!CheckRecords(image.size()))
        return false;

    // Level textures: a script shader of the same name, else an image file. The first entry of
    // a name, ignoring case, names the file.
    std::unordered_map<std::string, const SShaderInfo*> firstShaderInfo;
    for (const SShaderInfo* entry : m_ShaderInfo)
        firstShaderInfo.emplace(ShaderNameKey(entry->Name), entry);
    // Each shader is parsed once, however many texture entries name it; they share it.
    std::unordered_map<std::string, CQuake3Shader*> parsedShaders;
    m_TextureCount = counts[LumpTextures];
    for (int i = 0; i < m_TextureCount; ++i)
    {
        SQuake3Texture texture;
        CLumpReader reader(&image[lumps[LumpTextures].offset + static_cast<size_t>(i) * 72]);
        reader.Name(texture.Name, sizeof(texture.Name));
        texture.Flags = reader.Int();
        texture.Contents = reader.Int();
        CString name(texture.Name);
        std::string key = ShaderNameKey(name);
        auto found = firstShaderInfo.find(key);
        const SShaderInfo* info = found != firstShaderInfo.end() ? found->second : nullptr;
        auto parsed = parsedShaders.find(key);
        // A later texture entry of a name already handled shares that name's shader, including
        // null when the first lookup found none.
        if (info && parsed != parsedShaders.end())
        {
            m_Shaders[i] = parsed->second;
        }
        else if (info)
        {
            CString file = info->File;
            CString shaderName = info->Name;
            LoadShaderFile(file, false, shaderName);
            // After the script file is loaded, the parsed list is searched by name without regard
            // to case; the last match wins, and with no match the slot stays null and gets an
            // empty shader further down.
            for (CQuake3Shader* shader : m_ShaderList)
            {
                if (_stricmp(shader->m_Name, name) == 0)
                    m_Shaders[i] = shader;
            }
            parsedShaders.emplace(key, m_Shaders[i]);
        }
        else
        {
            CString path;
            bool alpha = false;
            unsigned slot = static_cast<unsigned>(i);
            // An entry without a script shader loads an image file into the slot of its own index;
            // if no image is found, the slot stays empty.
            if (FindTexture(name, path, alpha))
                CreateTexture(slot, path, alpha);
        }
    }

    m_LightmapCount = counts[LumpLightmaps];
    std::vector<unsigned char> lightmap(LightmapSize * LightmapSize * 3);
    for (int i = 0; i < m_LightmapCount; ++i)
    {
        // Each lightmap is copied out first, because CreateLightmapTexture changes pixels in place
        // and the image is reached only through a const view.
        memcpy(&lightmap[0], &image[lumps[LumpLightmaps].offset + static_cast<size_t>(i) * lightmap.size()],
               lightmap.size());
        unsigned slot = static_cast<unsigned>(i);
        CreateLightmapTexture(slot, &lightmap[0], LightmapSize, LightmapSize);
    }

    delete[] m_DrawnFaces;
    // One bit per face plus one spare word, so 64 faces get 3 words and a level with no faces
    // still gets 1.
    m_DrawnFaceWords = m_FaceCount / 32 + 1;
    m_DrawnFaces = new DWORD[m_DrawnFaceWords];
    memset(m_DrawnFaces, 0, sizeof(DWORD) * m_DrawnFaceWords);

    // The level's buffers are the batches'; the face-by-face drawing makes its own indices when
    // it is first used.
    if (!BuildPatches())
        return false;

    // Every slot without a shader gets an empty one, listed in m_ShaderList so Destroy deletes it;
    // after this, every face texture index that CheckRecords accepts has a shader.
    for (int i = 0; i < MaxTextures; ++i)
    {
        if (!m_Shaders[i])
        {
            m_Shaders[i] = new CQuake3Shader();
            m_ShaderList.push_back(m_Shaders[i]);
        }
    }
    if (!BuildBatches())
        return false;
    WarmUp();
    m_Loaded = true;
    return true;
}

bool CQuake3Bsp::CheckRecords(unsigned long long fileSize) const
{
    // Patch pieces of all faces, each face counted even when faces share a control grid, and
    // the triangles of all faces, each face counted even when faces share their vertices.
    long long patchPieces = 0;
    unsigned long long triangles = 0;
    // The triangle limit grows with the file size, so a small file cannot ask for a huge
    // tessellation.
    const unsigned long long maxTriangles = fileSize + ExtraTriangles;
    for (int i = 0; i < m_FaceCount; ++i)
    {
        const SQuake3Face& f = m_Faces[i];
        // Every face needs a texture in 0..MaxTextures-1 and a lightmap below MaxLightmaps, where
        // -1 means none; faces of other types skip the remaining checks.
        if (f.Texture < 0 || f.Texture >= MaxTextures || f.Lightmap >= MaxLightmaps)
            return false;
        if (f.Type != SQuake3Face::FacePolygon && f.Type != SQuake3Face::FacePatch &&
            f.Type != SQuake3Face::FaceMesh)
            continue;
        if (!InRange(f.FirstVertex, f.VertexCount, m_VertexCount))
            return false;
        if (f.Type == SQuake3Face::FacePatch)
        {
            if (f.PatchSize[0] < 0 || f.PatchSize[1] < 0 ||
                !InRange(f.FirstVertex, static_cast<long long>(f.PatchSize[0]) * f.PatchSize[1], m_VertexCount))
                return false;
            int pieces = CQuake3PatchFace::CountPieces(f.PatchSize[0], f.PatchSize[1]);
            patchPieces += pieces;
            if (pieces < 1 || patchPieces > CQuake3PatchFace::MaxLevelPieces)
                return false;
            // Each patch piece counts 2 × PatchLevel × PatchLevel triangles, each indexed face one
            // triangle per three mesh vertices, and each other polygon its vertex count minus two.
            triangles += 2ull * PatchLevel * PatchLevel * static_cast<unsigned long long>(pieces);
        }
        else if (f.MeshVertexCount > 0)
        {
            triangles += static_cast<unsigned long long>(f.MeshVertexCount) / 3;
        }
        else if (f.Type == SQuake3Face::FacePolygon && f.VertexCount > 2)
        {
            triangles += static_cast<unsigned long long>(f.VertexCount) - 2;
        }
        if (triangles > maxTriangles)
            return false;
        if (f.Type == SQuake3Face::FaceMesh || (f.Type == SQuake3Face::FacePolygon && f.MeshVertexCount != 0))
        {
            if (!InRange(f.FirstMeshVertex, f.MeshVertexCount, m_MeshVertexCount))
                return false;
            // Indices are 16-bit and relative to the face's first vertex.
            for (int m = 0; m < f.MeshVertexCount; ++m)
            {
                int index = m_MeshVertices[f.FirstMeshVertex + m];
                if (index < 0 || index > 0xFFFF || static_cast<long long>(f.FirstVertex) + index >= m_VertexCount)
                    return false;
            }
        }
    }
    for (int i = 0; i < m_LeafCount; ++i)
    {
        if (!InRange(m_Leaves[i].FirstLeafFace, m_Leaves[i].LeafFaceCount, m_LeafFaceCount))
            return false;
    }
    for (int i = 0; i < m_LeafFaceCount; ++i)
    {
        if (m_LeafFaces[i] < 0 || m_LeafFaces[i] >= m_FaceCount)
            return false;
    }
    for (int i = 0; i < m_NodeCount; ++i)
    {
        const SQuake3Node& n = m_Nodes[i];
        if (n.Plane < 0 || n.Plane >= m_PlaneCount)
            return false;
        for (int child : n.Children)
        {
            // A negative child c names leaf -(c + 1), so -1 is leaf 0 and -5 is leaf 4.
            if (child >= 0 ? child >= m_NodeCount : -(static_cast<long long>(child) + 1) >= m_LeafCount)
                return false;
        }
    }
    return true;
}

bool CQuake3Bsp::BuildPatches()
{
    m_PatchFaceCount = 0;
    for (int i = 0; i < m_FaceCount; ++i)
    {
        if (m_Faces[i].Type == SQuake3Face::FacePatch)
            ++m_PatchFaceCount;
    }
    // A level without patch faces leaves m_PatchFaces null.
    if (m_PatchFaceCount == 0)
        return true;
    m_PatchFaces = new CQuake3PatchFace[m_PatchFaceCount];
    int k = 0;
    for (int i = 0; i < m_FaceCount; ++i)
    {
        SQuake3Face& face = m_Faces[i];
        if (face.Type != SQuake3Face::FacePatch)
            continue;
        CQuake3PatchFace& patch = m_PatchFaces[k];
        patch.m_Width = face.PatchSize[0];
        patch.m_Height = face.PatchSize[1];
        const int across = (patch.m_Width - 1) / 2;
        const int down = (patch.m_Height - 1) / 2;
        // A control grid narrower than 3 in either direction gives no piece and fails the load;
        // Destroy frees the patch array that has already been made.
        if (across < 1 || down < 1)
            return false;
        patch.m_PieceCount = across * down;
        patch.m_Pieces = new CQuake3Patch[patch.m_PieceCount];
        for (int py = 0; py < down; ++py)
        {
            for (int px = 0; px < across; ++px)
            {
                CQuake3Patch& piece = patch.m_Pieces[py * across + px];
                piece.m_Face = &face;
                for (int r = 0; r < 3; ++r)
                {
                    for (int c = 0; c < 3; ++c)
                    {
                        // Pieces are 3 × 3 windows that share their edge rows and columns, with
                        // piece px starting at column 2 × px: a 5-wide grid gives two pieces
                        // across, and the second uses columns 2 to 4 of its rows.
                        int index = face.FirstVertex + 2 * px + c + patch.m_Width * (2 * py + r);
                        piece.m_Controls[3 * r + c] = DrawOrder(m_Vertices[index]);
                    }
                }
                piece.Tessellate(PatchLevel);
            }
        }
        // PatchFace links the face to its entry in m_PatchFaces.
        face.PatchFace = k;
        ++k;
    }
    return true;
}

template <class T> IDirect3DIndexBuffer8* CQuake3Bsp::MakeIndexBuffer(const T* indices, size_t count, bool wide)
{
    const unsigned long long bytes = static_cast<unsigned long long>(count) * (wide ? 4 : 2);
    // Null or empty input, or more bytes than a UINT can express, gives no buffer; a 16-bit buffer
    // keeps only the low 16 bits of each value.
    if (!indices || count == 0 || bytes > UINT32_MAX)
        return nullptr;
    IDirect3DIndexBuffer8* buffer = nullptr;
    if (FAILED(CRenderDevice::GetDirect3DDevice()->CreateIndexBuffer(
            static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_DEFAULT,
            &buffer)) ||
        !buffer)
        return nullptr;
    BYTE* data = nullptr;
    // The whole buffer is locked and filled in one pass.
    if (FAILED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
    {
        buffer->Release();
        return nullptr;
    }
    if (wide)
    {
        uint32_t* out = reinterpret_cast<uint32_t*>(data);
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<uint32_t>(indices[i]);
    }
    else
    {
        unsigned short* out = reinterpret_cast<unsigned short*>(data);
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<unsigned short>(indices[i]);
    }
    buffer->Unlock();
    return buffer;
}

template IDirect3DIndexBuffer8* CQuake3Bsp::MakeIndexBuffer<int>(const int*, size_t, bool);
template IDirect3DIndexBuffer8* CQuake3Bsp::MakeIndexBuffer<uint32_t>(const uint32_t*, size_t, bool);

bool CQuake3Bsp::MakeVertexBuffer(const std::vector<CQuake3Vertex>& vertices)
{
    // The vertex count has to fit the unsigned that the device call takes.
    if (vertices.size() > UINT32_MAX)
        return false;
    if (m_Device->CreateStaticVertexBuffer(&m_BatchVertexBuffer, CQuake3Vertex::Format,
                                           static_cast<unsigned>(vertices.size()), D3DPOOL_DEFAULT, true, false) != 0)
    {
        m_BatchVertexBuffer = nullptr;
        return false;
    }
    void* data = m_BatchVertexBuffer->Lock();
    if (!data)
        return false;
    memcpy(data, vertices.data(), sizeof(CQuake3Vertex) * vertices.size());
    m_BatchVertexBuffer->Unlock();
    return true;
}

bool CQuake3Bsp::PrepareFaceByFace()
{
    // State 0 means not tried, 1 ready and -1 failed. It is set to -1 before any work, so a
    // failure part way through is remembered and never retried.
    if (m_FaceByFaceState != 0)
        return m_FaceByFaceState > 0;
    m_FaceByFaceState = -1;
    // Where each patch face's pieces begin in the level's vertex buffer; a level without batches
    // has no buffer yet and makes it here.
    std::vector<CQuake3Vertex> vertices;
    std::vector<unsigned> patchFirstVertex;
    GatherDrawVertices(vertices, patchFirstVertex);
    // GatherDrawVertices reports where each patch face's vertices start in the gathered list, and
    // that start is stored on the face for drawing.
    for (int k = 0; k < m_PatchFaceCount; ++k)
        m_PatchFaces[k].m_FirstVertex = patchFirstVertex[static_cast<size_t>(k)];
    // The level's vertex buffer is reused when the batches already made it; otherwise it is made
    // here from the gathered vertices.
    if (!m_BatchVertexBuffer && !vertices.empty() && !MakeVertexBuffer(vertices))
        return false;
    // Mesh vertices go into a 16-bit index buffer, which fits because CheckRecords kept every
    // index at or below 0xFFFF.
    if (m_MeshVertexCount > 0 &&
        !(m_IndexBuffer = MakeIndexBuffer(m_MeshVertices, static_cast<size_t>(m_MeshVertexCount), false)))
        return false;
    // Every piece is tessellated at one level, so one piece's strips serve them all.
    for (int k = 0; k < m_PatchFaceCount && !m_PatchStrips; ++k)
    {
        const CQuake3PatchFace& patch = m_PatchFaces[k];
        for (int p = 0; p < patch.m_PieceCount && !m_PatchStrips; ++p)
        {
            const CQuake3Patch& piece = patch.m_Pieces[p];
            if (!piece.m_Indices)
                continue;
            // A piece tessellated at level L holds 2 × L × (L + 1) strip indices, 40 for L = 4.
            // The first piece that has indices supplies the buffer shared by all pieces.
            if (!(m_PatchStrips = MakeIndexBuffer(
                      piece.m_Indices, static_cast<size_t>(2 * piece.m_Level * (piece.m_Level + 1)), false)))
                return false;
        }
    }
    m_FaceByFaceState = 1;
    return true;
}

int CQuake3Bsp::FindLeaf(const CVector& point)
{
    // A level without nodes has at most one leaf, leaf 0.
    if (m_NodeCount == 0)
        return m_LeafCount > 0 ? 0 : -1;
    int index = 0;
    // A tree with a cycle never reaches a leaf; no walk is longer than the node count.
    for (int steps = 0; index >= 0; ++steps)
    {
        // The walk also stops with -1 on a node index or plane index out of range.
        if (steps > m_NodeCount || index >= m_NodeCount || m_Nodes[index].Plane < 0 ||
            m_Nodes[index].Plane >= m_PlaneCount)
            return -1;
        const SQuake3Node& node = m_Nodes[index];
        const SQuake3Plane& plane = m_Planes[node.Plane];
        float distance = plane.Normal[0] * point.x + plane.Normal[1] * point.y + plane.Normal[2] * point.z -
                         plane.Distance;
        // Points on the plane or in front of it go to the first child.
        index = distance >= 0.0f ? node.Children[0] : node.Children[1];
    }
    // The loop ends on a negative index c, which names leaf -(c + 1).
    int leaf = -(index + 1);
    return leaf < m_LeafCount ? leaf : -1;
}

int CQuake3Bsp::IsClusterVisible(int from, int test)
{
    // Without visibility data, or for a viewer outside every cluster, everything counts as
    // visible.
    if (!m_Visibility || from < 0)
        return 1;
    // Clusters the data does not cover are taken as visible.
    if (from >= m_VisibilityVectorCount || test < 0 || test / 8 >= m_VisibilityVectorBytes)
        return 1;
    // Each cluster's row is m_VisibilityVectorBytes bytes and each tested cluster one bit in it:
    // cluster 13 is bit 5 of byte 1. The result is that bit's value, such as 32, rather than 1.
    unsigned char bits = m_Visibility[static_cast<size_t>(from) * m_VisibilityVectorBytes + test / 8];
    return bits & (1 << (test & 7));
}

void CQuake3Bsp::UpdateFrustum()
{
    m_Frustum->Update();
}

void CQuake3Bsp::Destroy()
{
    m_Loaded = false;
    delete[] m_Vertices;
    delete[] m_Faces;
    delete[] m_Nodes;
    delete[] m_Leaves;
    delete[] m_Planes;
    delete[] m_Models;
    delete[] m_Brushes;
    delete[] m_BrushSides;
    delete[] m_LightVolumes;
    delete[] m_Effects;
    delete[] m_LeafFaces;
    delete[] m_MeshVertices;
    delete[] m_Visibility;
    delete[] m_PatchFaces;
    m_Vertices = nullptr;
    m_Faces = nullptr;
    m_Nodes = nullptr;
    m_Leaves = nullptr;
    m_Planes = nullptr;
    m_Models = nullptr;
    m_Brushes = nullptr;
    m_BrushSides = nullptr;
    m_LightVolumes = nullptr;
    m_Effects = nullptr;
    m_LeafFaces = nullptr;
    m_MeshVertices = nullptr;
    m_Visibility = nullptr;
    m_PatchFaces = nullptr;
    // Every count drops to 0 along with its array, so no loop over the level runs on freed
    // records.
    m_VertexCount = m_FaceCount = m_TextureCount = m_LightmapCount = m_NodeCount = m_LeafCount = 0;
    m_LeafFaceCount = m_PlaneCount = m_MeshVertexCount = m_ModelCount = m_BrushCount = m_BrushSideCount = 0;
    m_LightVolumeCount = m_EffectCount = m_PatchFaceCount = 0;
    m_VisibilityVectorCount = m_VisibilityVectorBytes = 0;
    for (IDirect3DIndexBuffer8** buffer : {&m_IndexBuffer, &m_PatchStrips})
    {
        if (*buffer)
            (*buffer)->Release();
        *buffer = nullptr;
    }
    m_FaceByFaceState = 0;
    DestroyBatches();
    // Slot textures are released here; m_CountedTextures holds no references of its own and is
    // only emptied further down.
    for (CTexture*& texture : m_Textures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    memset(m_Shaders, 0, sizeof(m_Shaders));
    // Shaders are deleted only through m_ShaderList. m_Shaders just points into it, with some
    // shaders shared by several slots, so m_Shaders is only zeroed.
    for (CQuake3Shader* shader : m_ShaderList)
        delete shader;
    m_ShaderList.clear();
    for (SShaderInfo* info : m_ShaderInfo)
        delete info;
    m_ShaderInfo.clear();
    ClearScriptFiles();
    m_TextureBytes = 0;
    m_CountedTextures.clear();
    // The device is forgotten last; LoadLevel and LoadDefaultTexture fetch it again when they run.
    m_Device = nullptr;
}
}
}
