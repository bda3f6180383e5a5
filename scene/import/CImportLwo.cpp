/*
 * Reads a LightWave LWO2 object through the lwo library and turns one of its layers into a CMesh
 * for a scene. Surfaces become scene materials, converted only when no material of that name
 * exists yet. Triangles are grouped by surface and written with three vertices of their own, each
 * triangle carrying its material as an attribute. Import comes first, then Convert for each layer;
 * Close, the next Import or the destructor frees the object. Textures load through a callback from
 * the surface converter, first by the clip's name, then by that name beside the object file.
 * Failures leave a message for GetFailure.
 */
#include "CImportLwo.h"

#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "CMaterial.h"
#include "CMesh.h"
#include "CRenderDevice.h"
#include "CScene.h"
#include "CTexture.h"
#include "CVertex.h"
#include "LightWaveConvert.h"
#include "lwo.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
// The block the object reader's callback delivered last.
char* g_LwoBlock = nullptr;

// Callback for the object reader; the loader also receives the address of the block pointer.
bool ImportLwoFileCallback(const char* name, int mode, char** data, int* size)
{
    return LightWaveConvert::LoadFile(name, mode, data, size, &g_LwoBlock);
}

DWORD ColourByte(float c, int shift)
{
    // Clamps to 0..1 and rounds: 0.5 gives 0.5 × 255 + 0.5 = 128.
    DWORD b = c >= 1 ? 255 : c <= 0 ? 0 : (DWORD)(c * 255 + 0.5f);
    return b << shift;
}

DWORD PackColour(const float* c)
{
    // Float RGBA becomes packed ARGB, with alpha in the top byte.
    return ColourByte(c[3], 24) | ColourByte(c[0], 16) | ColourByte(c[1], 8) | ColourByte(c[2], 0);
}

// 16-bit indices address at most this many vertices.
const unsigned MaxVertices = 65535;
}

CImportLwo::CImportLwo()
    : m_Scene(nullptr), m_Mesh(nullptr), m_Model(nullptr), m_TextureFilter(0), m_MipLevels(0), m_MipFilter(0),
      m_Uncompressed(false), m_WriteOnly(false)
{
}

CImportLwo::~CImportLwo()
{
    Close();
}

long CImportLwo::Import(const char* path)
{
    // Any earlier object is freed first.
    Close();
    m_Path = path ? path : "";
    lwo_set_file_callback(ImportLwoFileCallback);
    if (path && lwo_read_object(path, &m_Model))
    {
        m_Failure = "";
        return 0;
    }
    // Nulled on failure, so Close never frees what a failed read left.
    m_Model = nullptr;
    m_Failure = "the file cannot be read or is no LightWave LWO2 object";
    return 1;
}

const char* CImportLwo::GetFailure() const
{
    // Null only while no message has been set.
    return m_Failure.IsNull() ? nullptr : static_cast<const char*>(m_Failure);
}

void CImportLwo::Close()
{
    if (m_Model)
        lwo_free_object(m_Model);
    m_Model = nullptr;
    // The scene and mesh are forgotten, not released.
    m_Scene = nullptr;
    m_Mesh = nullptr;
    m_WriteOnly = false;
}

CMesh* CImportLwo::Convert(unsigned int layer, CScene* scene, bool writeOnly, unsigned int filter,
                           unsigned int mipLevels, unsigned int mipFilter, bool uncompressed)
{
    if (!scene || !m_Model)
    {
        // A missing object is reported ahead of a missing scene.
        m_Failure = !m_Model ? "no object is imported" : "no scene is given";
        return nullptr;
    }
    m_Scene = scene;
    m_TextureFilter = filter;
    m_MipLevels = mipLevels;
    m_MipFilter = mipFilter;
    m_Uncompressed = uncompressed;
    m_WriteOnly = writeOnly;

    LWLIB_LAYER* found = m_Model->layers;
    // Layers are matched by their number, not their position; the first match wins.
    while (found && (unsigned)found->number != layer)
        found = found->next;
    if (!found)
    {
        std::string told = "the object has no layer " + std::to_string(layer) + "; its layers are";
        int listed = 0;
        // At most 16 numbers are listed; layers 1 and 2 give "...; its layers are 1, 2".
        for (LWLIB_LAYER* l = m_Model->layers; l && listed < 16; l = l->next, ++listed)
            told += std::string(listed ? ", " : " ") + std::to_string(l->number);
        if (!listed)
            told = "the object has no layers";
        else if (listed == 16)
            told += " and more";
        m_Failure = told.c_str();
        return nullptr;
    }

    for (LWLIB_SURFACE* surface = m_Model->surfaces; surface; surface = surface->next)
    {
        // A material already in the scene under the surface's name is reused; the converter's
        // reference to a new one is dropped once it has been added.
        if (scene->FindMaterial(surface->name))
            continue;
        CMaterial* material = ConvertSurface(surface);
        if (material)
        {
            scene->AddMaterial(material);
            material->Release();
        }
    }

    // The triangle set is freed on every later return path.
    LWLIB_TRIANGLES* triangles = lwo_build_triangles(m_Model, found);
    if (!triangles)
    {
        m_Failure = "the layer has no polygons to build triangles from";
        return nullptr;
    }
    // Only triangles of listed surfaces are written, surface by surface in list order; the mesh
    // is sized by them. The triangles of each surface, in their own order:
    std::unordered_map<const LWLIB_SURFACE*, size_t> ordinals;
    size_t nsurfaces = 0;
    for (LWLIB_SURFACE* surface = m_Model->surfaces; surface; surface = surface->next)
        ordinals.emplace(surface, nsurfaces++);
    std::vector<size_t> first(nsurfaces + 1, 0);
    // A counting sort by surface. An ordinal of nsurfaces marks a triangle whose surface is not
    // listed; it is skipped. For surfaces A, B and triangles of B, A, B, the counts [0, 1, 2] sum
    // to starts [0, 1, 3], and the order becomes 1, 0, 2.
    std::vector<size_t> ordinal((size_t)(triangles->ntriangles > 0 ? triangles->ntriangles : 0), nsurfaces);
    for (size_t i = 0; i < ordinal.size(); ++i)
    {
        auto found = ordinals.find(triangles->triangles[i].surface);
        if (found != ordinals.end())
        {
            ordinal[i] = found->second;
            ++first[found->second + 1];
        }
    }
    for (size_t j = 0; j < nsurfaces; ++j)
        first[j + 1] += first[j];
    unsigned count = (unsigned)first[nsurfaces];
    std::vector<size_t> order(first[nsurfaces]);
    {
        std::vector<size_t> at(first.begin(), first.end() - 1);
        for (size_t i = 0; i < ordinal.size(); ++i)
            if (ordinal[i] < nsurfaces)
                order[at[ordinal[i]]++] = i;
    }
    CMesh* mesh = nullptr;
    // 16-bit indices allow at most 65535 / 3 = 21845 triangles.
    if (count && 3 * count <= MaxVertices)
    {
        mesh = new CMesh;
        mesh->SetFileName(m_Model->filename);
        // A nonzero result from Create is failure.
        if (mesh->Create(3 * count, count, writeOnly ? 0x660 : 0x220, 0x252))
        {
            mesh->Release();
            mesh = nullptr;
        }
    }
    unsigned char* vertexData = nullptr;
    unsigned char* indexData = nullptr;
    unsigned* attributes = nullptr;
    if (mesh)
    {
        mesh->LockVertexBuffer(D3DLOCK_DISCARD, &vertexData);
        mesh->LockIndexBuffer(D3DLOCK_DISCARD, &indexData);
        mesh->LockAttributeBuffer(D3DLOCK_DISCARD, &attributes);
        // If any lock fails, only the buffers that were locked are unlocked before the mesh is
        // dropped.
        if (!vertexData || !indexData || !attributes)
        {
            if (attributes)
                mesh->UnlockAttributeBuffer();
            if (indexData)
                mesh->UnlockIndexBuffer();
            if (vertexData)
                mesh->UnlockVertexBuffer();
            mesh->Release();
            mesh = nullptr;
        }
    }
    if (!mesh)
    {
        lwo_free_triangles(triangles);
        // The reason is chosen in order: no usable triangles, too many, otherwise the mesh itself.
        std::string told = !count ? std::string("the layer has no triangles of a surface the object lists")
                           : 3 * count > MaxVertices
                               ? "the layer has " + std::to_string(count) + " triangles, more than 16-bit indices reach (" +
                                     std::to_string(MaxVertices / 3) + ")"
                               : std::string("the mesh cannot be made (no device is open)");
        m_Failure = told.c_str();
        return nullptr;
    }
    // Recorded without a reference of its own; the caller receives the mesh.
    m_Mesh = mesh;
    m_Failure = "";

    Kernal::CVertex* vertices = (Kernal::CVertex*)vertexData;
    uint16_t* indices = (uint16_t*)indexData;
    // o is the vertex and index cursor, f the face cursor; the second triangle writes vertices and
    // indices 3, 4 and 5.
    unsigned o = 0, f = 0;
    size_t j = 0;
    for (LWLIB_SURFACE* surface = m_Model->surfaces; surface; surface = surface->next, ++j)
    {
        bool used = false;
        // May be null when the surface could not be converted.
        CMaterial* material = scene->FindMaterial(surface->name);
        for (size_t t = first[j]; t < first[j + 1]; ++t)
        {
            const LWLIB_TRIANGLE& triangle = triangles->triangles[order[t]];
            used = true;
            for (unsigned c = 0; c < 3; ++c)
            {
                const LWLIB_TRIANGLE_CORNER& corner = triangle.corner[c];
                Kernal::CVertex& v = vertices[o + c];
                indices[o + c] = (uint16_t)(o + c);
                v.position = Kernal::CVector(corner.pos[0], corner.pos[1], corner.pos[2]);
                v.normal = Kernal::CVector(corner.normal[0], corner.normal[1], corner.normal[2]);
                v.color = PackColour(corner.color);
                // v is flipped: 0.25 becomes 0.75.
                v.tex0 = Kernal::CVector2(corner.uv[0], 1 - corner.uv[1]);
                // The second set is not used; zero keeps the buffer defined.
                v.tex1 = Kernal::CVector2(0, 0);
            }
            attributes[f] = CMesh::MaterialAttribute(material);
            o += 3;
            f += 1;
        }
        // A group is added only for a surface that has triangles, in the same order the attributes
        // were written.
        if (used)
            mesh->AddMaterialGroup(material);
    }

    // The buffers are unlocked before the attribute table is sorted.
    mesh->UnlockAttributeBuffer();
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    mesh->SortAttributeTable();
    mesh->UpdateBoundingSphere();
    lwo_free_triangles(triangles);
    return mesh;
}

CMaterial* CImportLwo::ConvertSurface(const LWLIB_SURFACE* surface)
{
    return LightWaveConvert::ConvertSurface(m_Model, surface, LoadTexture, this);
}

// Static bridge for the surface converter; the importer is the this pointer passed in
// ConvertSurface.
Kernal::CTexture* CImportLwo::LoadTexture(void* importer, const LWLIB_TEXTURE* colour, const LWLIB_TEXTURE* alpha)
{
    return ((CImportLwo*)importer)->ConvertTexture(colour, alpha);
}

Kernal::CTexture* CImportLwo::ConvertTexture(const LWLIB_TEXTURE* colour, const LWLIB_TEXTURE* alpha)
{
    Kernal::CRenderDevice* device = Kernal::CRenderDevice::GetRenderDevice();
    const LWLIB_CLIP* colourClip = LightWaveConvert::FindClip(m_Model, colour);
    const LWLIB_CLIP* alphaClip = LightWaveConvert::FindClip(m_Model, alpha);
    if (!device || !colourClip || !colourClip->name)
        return nullptr;
    if (alphaClip && !alphaClip->name)
        alphaClip = nullptr;
    // An alpha image needs A8R8G8B8; otherwise X8R8G8B8 when uncompressed, else DXT2.
    D3DFORMAT format = alphaClip ? D3DFMT_A8R8G8B8 : m_Uncompressed ? D3DFMT_X8R8G8B8 : D3DFMT_DXT2;
    Kernal::CTexture* texture = nullptr;
    // First try: the names exactly as the clips store them.
    if (device->LoadTexture(&texture, colourClip->name, alphaClip ? alphaClip->name : nullptr, format,
                            D3DPOOL_MANAGED, m_TextureFilter, m_MipLevels, m_MipFilter) == 0 &&
        texture)
        return texture;

    // Once more with the images' names beside the object file.
    Kernal::CString colourName, alphaName;
    MakeFileName(-1, colourClip->name, colourName);
    if (alphaClip)
        MakeFileName(-1, alphaClip->name, alphaName);
    // An empty name means no path beside the object could be made.
    if (!*(const char*)colourName)
        return nullptr;
    texture = nullptr;
    if (device->LoadTexture(&texture, colourName, alphaClip ? (const char*)alphaName : nullptr, format,
                            D3DPOOL_MANAGED, m_TextureFilter, m_MipLevels, m_MipFilter) == 0)
        return texture;
    return nullptr;
}

void CImportLwo::MakeFileName(int which, char* path, Kernal::CString& out)
{
    out.Clear();
    // Only which = -1 builds a name; any other value leaves out empty.
    if (path && which == -1 && m_Model && m_Model->filename)
        out = LightWaveConvert::BesideFile(m_Path, path);
}

Kernal::CEnvelope* CImportLwo::ConvertEnvelope(LWLIB_ENVELOPE* envelope)
{
    return LightWaveConvert::ConvertEnvelope(envelope);
}
}
}
