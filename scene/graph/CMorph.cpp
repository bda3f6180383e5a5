/*
 * Keeps a morph modifier's meshes and maps and blends the destination mesh's vertex positions each
 * frame. CreateMorph or CreateMorphMap copies the destination's vertices as the base and takes a
 * reference on each mesh through SetMesh. Eval advances the morph value and every map's strength,
 * and Apply then lerps positions in place in the locked vertex buffer. Maps are reference-counted,
 * and the destructor releases them along with both meshes.
 */
#include "CMorph.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "CMesh.h"
#include "CMorphMap.h"

namespace Quendral
{
namespace Sylvarin
{
CMorph::CMorph() : m_VertexCount(0), m_BaseVertices(nullptr), m_SourceMesh(nullptr), m_DestMesh(nullptr)
{
    m_Morph.m_Value = 0.5f;
}

CMorph::~CMorph()
{
    SetMesh(&m_DestMesh, nullptr);
    SetMesh(&m_SourceMesh, nullptr);
    while (!m_MorphMaps.empty())
    {
        CMorphMap* map = m_MorphMaps.back();
        m_MorphMaps.pop_back();
        if (map)
            map->Release();
    }
    delete[] m_BaseVertices;
}

void CMorph::SetMesh(CMesh** field, CMesh* mesh)
{
    // AddRef comes before Release, so passing the mesh the field already holds never lets its
    // count reach zero in between.
    if (mesh)
        mesh->AddRef();
    if (*field)
        (*field)->Release();
    *field = mesh;
}

long CMorph::CreateMorphMap(CMesh* mesh)
{
    if (!mesh)
        return 1;
    unsigned count = mesh->GetVertexCount();
    // A mesh with no vertices gives null here, so the call returns 1 without allocating.
    unsigned char* vertices = count ? mesh->LockVertexBuffer(D3DLOCK_READONLY, nullptr) : nullptr;
    if (!vertices)
        return 1;
    Kernal::CVertex* base = new Kernal::CVertex[count];
    // The copy treats each vertex in the buffer as one Kernal::CVertex.
    memcpy(base, vertices, (size_t)count * sizeof(Kernal::CVertex));
    mesh->UnlockVertexBuffer();
    // The old base is replaced only after the new copy exists, so a return of 1 keeps the earlier
    // base, count and destination.
    delete[] m_BaseVertices;
    m_BaseVertices = base;
    m_VertexCount = count;
    SetMesh(&m_DestMesh, mesh);
    return 0;
}

long CMorph::CreateMorph(CMesh* destination, CMesh* source)
{
    // The source is kept only after the base copy succeeded; on failure neither mesh field
    // changes.
    if (!destination || !source || CreateMorphMap(destination) != 0)
        return 1;
    SetMesh(&m_SourceMesh, source);
    return 0;
}

void CMorph::Eval(float time, float second)
{
    m_Morph.Eval(time, second);
    for (CMorphMap* map : m_MorphMaps)
        map->Eval(time, second);
}

void CMorph::Apply()
{
    if (m_MorphMaps.empty() || !m_DestMesh || !m_BaseVertices)
        return;
    // Only positions are written, so the lock keeps the rest of each vertex.
    unsigned char* bytes = m_DestMesh->LockVertexBuffer(0, nullptr);
    if (!bytes)
        return;
    Kernal::CVertex* vertices = reinterpret_cast<Kernal::CVertex*>(bytes);
    // The mesh may have been rebuilt with fewer vertices, and a map may be short.
    unsigned count = std::min(m_VertexCount, m_DestMesh->GetVertexCount());
    // Maps are applied in list order, each blending from the result of the one before.
    for (size_t m = 0; m < m_MorphMaps.size(); ++m)
    {
        CMorphMap* map = m_MorphMaps[m];
        float s = *map->Strength();
        unsigned n = std::min(count, map->GetVertexCount());
        // The first map starts from the base copy, so it covers every vertex.
        for (unsigned i = 0; i < (m == 0 ? count : n); ++i)
        {
            const Kernal::CVector& from = m == 0 ? m_BaseVertices[i].position : vertices[i].position;
            const Kernal::CVector& to = i < n ? map->GetVertex(i)->position : from;
            Kernal::CVector position;
            position.Lerp(&from, &to, s);
            vertices[i].position = position;
        }
    }
    m_DestMesh->UnlockVertexBuffer();
}

void CMorph::AddMorphMap(CMorphMap* map)
{
    if (!map)
        return;
    map->AddRef();
    m_MorphMaps.push_back(map);
}

void CMorph::RemoveMorphMap(unsigned index)
{
    CMorphMap* map = m_MorphMaps[index];
    if (!map)
        return;
    // The entry is erased before Release, so the list never holds a map that may already be
    // destroyed.
    m_MorphMaps.erase(m_MorphMaps.begin() + index);
    map->Release();
}

CMorphMap* CMorph::FindMorphMap(const char* name)
{
    if (!name)
        return nullptr;
    for (CMorphMap* map : m_MorphMaps)
    {
        // Null entries are skipped, and the first case-insensitive match wins.
        if (map && _stricmp(map->GetName(), name) == 0)
            return map;
    }
    return nullptr;
}
}
}
