/*
 * Reads an LWO2 object into an LWLIB_MODEL and derives per-layer geometry from it. lwo_read_object
 * loads the bytes through the callback, checks the FORM/LWO2 header, and sets the shared reading
 * state. ReadChunks then hands each top-level chunk to a reader that appends to the current layer
 * (g_CurrentLayer) or to the model's lists. After the stream is dropped, each layer goes through
 * bounding box, polygon normals, point-to-polygon lists, surface resolution, smoothed corner
 * normals and vertex-map links, in that order, since each step uses what the earlier ones built.
 * Surfaces are renamed last, and the lwo_free_ functions release everything.
 */
#include "lwo_internal.h"

#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Layer that PNTS, POLS, PTAG and vertex-map chunks go to while a file is read.
LWLIB_LAYER* g_CurrentLayer = nullptr;

// Room for count elements of which the first used are kept. A block that has to move grows by
// half again at least, so a file of many small chunks copies each element a few times only.
bool Grow(void** array, size_t used, size_t count, size_t element)
{
    // A zero count leaves the array as it is, which may be null.
    if (count == 0)
        return true;
    // The extra half is asked for only when the block's usable size cannot hold count. Example:
    // used 100, count 110, usable room for 100, so room becomes 150 and the next 40 elements fit
    // without moving the block.
    size_t room = count;
    if (used > 0 && *array && malloc_usable_size(*array) < count * element && room < used + used / 2)
        room = used + used / 2;
    // On failure the array and its first used elements stay as they were, and callers return
    // without changing their counts.
    void* grown = lwlib_block_grow(*array, used * element, room * element);
    if (!grown)
        return false;
    *array = grown;
    return true;
}
}

void lwo_read_layer(int32_t position, uint32_t length)
{
    // LAYR fills whichever layer is current, so ReadChunks must select or create the layer before
    // this runs.
    LWLIB_LAYER* layer = g_CurrentLayer;
    layer->number = (int)lwo_next_u2();
    layer->flags = (int)lwo_next_u2();
    layer->pivot[0] = lwo_next_f4();
    layer->pivot[1] = lwo_next_f4();
    layer->pivot[2] = lwo_next_f4();
    // A name already set on the layer is released before the new one replaces it.
    free(layer->name);
    layer->name = lwo_read_s0();
    // The parent field is optional. When the chunk has no bytes left, -1 stands for none. A stored
    // value is sign-extended from 16 bits, so 0xFFFF also reads as -1.
    if (lwo_remaining() > 0)
        layer->parent = (int)(int16_t)(uint16_t)lwo_next_u2();
    else
        layer->parent = -1;
}

void lwo_read_points(int32_t position, uint32_t length)
{
    LWLIB_LAYER* layer = g_CurrentLayer;
    // POLS indices are relative to the latest PNTS, so they add this offset. Example: 100 points
    // already read means a polygon's index 5 names point 105.
    layer->point_offset = layer->npoints;
    // Only the points whose bytes are there.
    int64_t count = lwo_remaining() / 12;
    if (count <= 0)
        return;
    // If growth fails, npoints stays unchanged, although point_offset has already moved to the end
    // of the existing points.
    if (!Grow((void**)&layer->points, (size_t)layer->npoints, (size_t)(layer->npoints + count), sizeof(LWLIB_POINT)))
        return;
    LWLIB_POINT* point = layer->points + layer->npoints;
    // Zeroing clears the per-point counts and list pointers. lwo_get_point_polygons and
    // lwo_get_point_vmaps count into these and rely on them starting at zero.
    memset(point, 0, (size_t)count * sizeof(LWLIB_POINT));
    CLwoCursor cursor;
    for (int64_t i = 0; i < count; ++i, ++point)
    {
        point->pos[0] = cursor.F4();
        point->pos[1] = cursor.F4();
        point->pos[2] = cursor.F4();
    }
    // Commit moves the stream past the points. ReadChunks then seeks to the chunk end in any case.
    cursor.Commit();
    layer->npoints += (int)count;
}

// Makes room for more polygons and corners; the corners of the polygons already read are
// pointed at their new place.
bool lwo_alloc_polygons(LWLIB_LAYER* layer, int npolygons, int ncorners)
{
    // polygon_offset lets PTAG indices, which are relative to the latest POLS, reach this chunk's
    // polygons.
    layer->polygon_offset = layer->npolygons;
    layer->corner_offset = layer->ncorners;
    size_t polygons = (size_t)layer->npolygons + npolygons;
    size_t corners = (size_t)layer->ncorners + ncorners;
    // The old corner block is remembered, so the code can tell whether growing moved it.
    LWLIB_CORNER* before = layer->corners;
    if (!Grow((void**)&layer->polygons, (size_t)layer->npolygons, polygons, sizeof(LWLIB_POLYGON)) ||
        !Grow((void**)&layer->corners, (size_t)layer->ncorners, corners, sizeof(LWLIB_CORNER)))
        return false;
    memset(layer->polygons + layer->npolygons, 0, (size_t)npolygons * sizeof(LWLIB_POLYGON));
    memset(layer->corners + layer->ncorners, 0, (size_t)ncorners * sizeof(LWLIB_CORNER));
    // Each polygon's corners pointer points into the corner block. If the block moved, every
    // existing polygon is re-pointed by walking ncorners in polygon order. This works because kept
    // polygons take their corners consecutively, and rejected ones take none.
    if (layer->corners == before)
        return true;
    LWLIB_CORNER* corner = layer->corners;
    for (int i = 0; i < layer->npolygons; ++i)
    {
        layer->polygons[i].corners = corner;
        corner += layer->polygons[i].ncorners;
    }
    return true;
}

void lwo_read_polygons(int32_t position, uint32_t length)
{
    LWLIB_LAYER* layer = g_CurrentLayer;
    if (lwo_remaining() <= 0)
        return;
    // The polygon type, for example FACE, applies to every polygon in this chunk.
    uint32_t type = lwo_next_u4();

    // Count the polygons whose corner lists are complete.
    int64_t npolygons = 0, ncorners = 0;
    {
        // This first pass only counts. Its cursor is never committed, so the second pass starts at
        // the same place.
        CLwoCursor walk;
        unsigned int word;
        while (walk.U2(&word))
        {
            // The low 10 bits hold the corner count (0 to 1023). The high 6 bits are the flags
            // kept below.
            unsigned int count = word & 0x3FF;
            unsigned int c = 0;
            uint32_t index;
            while (c < count && walk.VX(&index))
                ++c;
            // A polygon cut off by the chunk's end stops the count, so it and anything after it
            // are dropped.
            if (c < count)
                break;
            ++npolygons;
            ncorners += count;
        }
    }
    // Nothing is allocated when no complete polygon has a corner. If some do, zero-corner polygons
    // are still counted and stored.
    if (npolygons == 0 || ncorners == 0)
        return;
    if (!lwo_alloc_polygons(layer, (int)npolygons, (int)ncorners))
        return;

    CLwoCursor read;
    // This is the next free corner slot in the layer's block. It moves only for kept polygons, so
    // a rejected polygon's slots go to the next polygon.
    int cursor = layer->ncorners;
    for (int64_t i = 0; i < npolygons; ++i)
    {
        LWLIB_POLYGON* polygon = &layer->polygons[layer->npolygons];
        unsigned int word = 0;
        // The second pass reads exactly the bytes the first pass counted, so every U2 and VX here
        // succeeds.
        read.U2(&word);
        polygon->flags = (int)(word & 0xFC00);
        polygon->type = type;
        polygon->corners = layer->corners + cursor;
        int count = (int)(word & 0x3FF);
        bool valid = true;
        for (int c = 0; c < count; ++c)
        {
            uint32_t vx = 0;
            read.VX(&vx);
            // Example: point_offset 100 and vx 5 give index 105, which must be below npoints for
            // the polygon to be kept.
            int index = (int)vx + layer->point_offset;
            if (index < 0 || index >= layer->npoints)
                valid = false;
            polygon->corners[c].index = index;
        }
        // A polygon naming a point the layer does not have keeps its place but no corners.
        if (valid)
        {
            polygon->ncorners = count;
            cursor += count;
        }
        else
            memset(polygon->corners, 0, (size_t)count * sizeof(LWLIB_CORNER));
        ++layer->npolygons;
    }
    read.Commit();
    // ncorners counts only the kept corners. The rest of the allocated space stays with the block.
    layer->ncorners = cursor;
}

void lwo_read_polygon_tags(int32_t position, uint32_t length)
{
    LWLIB_LAYER* layer = g_CurrentLayer;
    LWLIB_MODEL* model = g_lwo_object;
    // Any tag type other than these three leaves the polygons unchanged.
    uint32_t type = lwo_next_u4();
    int field;
    if (type == LWLIB_ID4('S', 'U', 'R', 'F'))
        field = 0;
    else if (type == LWLIB_ID4('P', 'A', 'R', 'T'))
        field = 1;
    else if (type == LWLIB_ID4('S', 'M', 'G', 'P'))
        field = 2;
    else
        return;
    CLwoCursor cursor;
    uint32_t vx;
    unsigned int u2;
    // Each entry is a VX polygon index followed by a U2 tag. A pair cut off by the chunk's end
    // stops the loop.
    while (cursor.VX(&vx) && cursor.U2(&u2))
    {
        // The polygon index is relative to the latest POLS, and the value is relative to the
        // latest TAGS through tag_offset.
        int64_t index = (int64_t)vx + layer->polygon_offset;
        int value = (int)u2 + model->tag_offset;
        // An entry naming a polygon the layer lacks is skipped. Its bytes have already been
        // consumed, so the next pair still lines up.
        if (index < 0 || index >= layer->npolygons)
            continue;
        LWLIB_POLYGON* polygon = &layer->polygons[index];
        if (field == 0)
            polygon->tag = value;
        else if (field == 1)
            polygon->part = value;
        else
            polygon->smoothing_group = value;
    }
    cursor.Commit();
}

void lwo_read_tags(int32_t position, uint32_t length)
{
    LWLIB_MODEL* model = g_lwo_object;
    if (lwo_remaining() <= 0)
        return;
    // PTAG values after this chunk refer to the tags it adds, appended after any earlier TAGS.
    model->tag_offset = model->ntags;
    // Capacity starts equal to the count, so the first tag of each chunk grows the array. Example:
    // 0 gives 16 slots, and 16 gives 32.
    int capacity = model->ntags;
    while (lwo_remaining() > 0)
    {
        char* tag = lwo_read_s0();
        // A null string ends the list early.
        if (!tag)
            break;
        if (model->ntags == capacity)
        {
            int grown = capacity < 16 ? 16 : capacity * 2;
            if (!Grow((void**)&model->tags, (size_t)model->ntags, (size_t)grown, sizeof(char*)))
            {
                // The string that could not be stored is freed. The tags already added stay.
                free(tag);
                break;
            }
            capacity = grown;
        }
        model->tags[model->ntags++] = tag;
    }
}

LWLIB_VMAP* lwo_read_vmap(int32_t position, uint32_t length, int per_polygon)
{
    LWLIB_VMAP* vmap = (LWLIB_VMAP*)calloc(1, sizeof(LWLIB_VMAP));
    if (!vmap)
        return nullptr;
    vmap->per_polygon = per_polygon;
    // The header is type, dimension and name; the entries follow.
    vmap->type = lwo_next_u4();
    vmap->dim = (int)lwo_next_u2();
    vmap->name = lwo_read_s0();

    // Count the entries that are complete.
    int64_t count = 0;
    // Example: dim 2 gives 8 bytes of floats per entry.
    int64_t row = (int64_t)vmap->dim * 4;
    {
        CLwoCursor walk;
        uint32_t index;
        // Each entry is a VX point, a VX polygon for VMAD, and then dim floats. Counting stops at
        // the first entry not wholly present. Example: VMAP with dim 2 and 9 bytes left reads a
        // 2-byte VX, leaving 7 bytes, fewer than 8, so that entry is not counted.
        while (walk.Left() > 0 && walk.VX(&index) && (!per_polygon || walk.VX(&index)) && walk.Left() >= row)
        {
            walk.Skip(row);
            ++count;
        }
    }
    // A map with no complete entries is still returned with nentries 0, so the caller lists it.
    if (count == 0)
        return vmap;

    // Every row counted is read whole below.
    vmap->points = (int*)lwlib_block_alloc((size_t)count * sizeof(int));
    vmap->polygons = per_polygon ? (int*)lwlib_block_alloc((size_t)count * sizeof(int)) : nullptr;
    // With dim 0, entries carry only indices and there is no values array.
    vmap->values = vmap->dim ? (float*)lwlib_block_alloc((size_t)(count * vmap->dim) * sizeof(float)) : nullptr;
    // If an allocation fails, the map is returned with nentries 0, so nothing reads the arrays.
    // Any array that was allocated stays for lwo_free_vmap to release.
    if (!vmap->points || (per_polygon && !vmap->polygons) || (vmap->dim && !vmap->values))
        return vmap;
    CLwoCursor read;
    float* values = vmap->values;
    for (int64_t i = 0; i < count; ++i)
    {
        uint32_t index = 0;
        read.VX(&index);
        // Point and polygon indices are stored as read. The linking passes check their range
        // against the layer.
        vmap->points[i] = (int)index;
        if (per_polygon)
        {
            read.VX(&index);
            vmap->polygons[i] = (int)index;
        }
        for (int d = 0; d < vmap->dim; ++d)
            *values++ = read.F4();
    }
    read.Commit();
    // nentries is set only after every array is filled.
    vmap->nentries = (int)count;
    return vmap;
}

void lwo_get_bounding_box(LWLIB_LAYER* layer)
{
    // A layer without points keeps whatever box it has.
    if (layer->npoints <= 0)
        return;
    // A box set by BBOX with any nonzero value is kept. An all-zero box is computed from the
    // points.
    for (int i = 0; i < 6; ++i)
        if (layer->bbox[i] != 0)
            return;
    float* box = layer->bbox;
    // Sentinels ensure the first point sets both the minimum and the maximum on every axis.
    box[0] = box[1] = box[2] = 1e20f;
    box[3] = box[4] = box[5] = -1e20f;
    for (int i = 0; i < layer->npoints; ++i)
        for (int a = 0; a < 3; ++a)
        {
            float v = layer->points[i].pos[a];
            if (v < box[a])
                box[a] = v;
            if (!(box[a + 3] >= v))
                box[a + 3] = v;
        }
}

void lwo_get_polygon_normals(LWLIB_LAYER* layer)
{
    for (int i = 0; i < layer->npolygons; ++i)
    {
        LWLIB_POLYGON* polygon = &layer->polygons[i];
        // Polygons with fewer than three corners keep the zeroed normal they were created with.
        if (polygon->ncorners <= 2)
            continue;
        const float* p0 = layer->points[polygon->corners[0].index].pos;
        const float* p1 = layer->points[polygon->corners[1].index].pos;
        const float* pl = layer->points[polygon->corners[polygon->ncorners - 1].index].pos;
        // The edges run from the first corner to the second and to the last. Example: corners
        // (0,0,0), (1,0,0), (1,1,0), (0,1,0) give a=(1,0,0) and b=(0,1,0), whose cross product is
        // (0,0,1).
        float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float b[3] = {pl[0] - p0[0], pl[1] - p0[1], pl[2] - p0[2]};
        lwlib_cross_inline(a, b, polygon->normal);
        lwlib_normalize_inline(polygon->normal);
    }
}

bool lwo_get_point_polygons(LWLIB_LAYER* layer)
{
    // Every point's list lives in one block that the layer owns.
    size_t total = 0;
    // The first pass counts into each point's npolygons, which must be zero beforehand. Every
    // index is in range, because lwo_read_polygons keeps only polygons whose points exist.
    for (int i = 0; i < layer->npolygons; ++i)
    {
        const LWLIB_POLYGON& polygon = layer->polygons[i];
        for (int c = 0; c < polygon.ncorners; ++c)
            ++layer->points[polygon.corners[c].index].npolygons;
        total += (size_t)polygon.ncorners;
    }
    if (total == 0)
        return true;
    int* block = (int*)lwlib_block_alloc(total * sizeof(int));
    // On failure the counts go back to zero, so no point claims a list it lacks.
    if (!block)
    {
        for (int i = 0; i < layer->npoints; ++i)
            layer->points[i].npolygons = 0;
        return false;
    }
    // A block from an earlier call is replaced, because the lists are rebuilt from scratch.
    lwlib_block_free(layer->point_polygons);
    layer->point_polygons = block;
    // The block is carved in point order. Example: counts 2, 0, 3 give point 0 block[0..2), point
    // 1 null, and point 2 block[2..5). Each count is reset so the fill below can use it as a write
    // position.
    for (int i = 0; i < layer->npoints; ++i)
    {
        LWLIB_POINT* point = &layer->points[i];
        point->polygons = point->npolygons ? block : nullptr;
        block += point->npolygons;
        point->npolygons = 0;
    }
    // Polygons are appended in increasing index, so each list is ascending. A polygon with two
    // corners on one point appears twice.
    for (int i = 0; i < layer->npolygons; ++i)
    {
        const LWLIB_POLYGON& polygon = layer->polygons[i];
        for (int c = 0; c < polygon.ncorners; ++c)
        {
            LWLIB_POINT* point = &layer->points[polygon.corners[c].index];
            point->polygons[point->npolygons++] = i;
        }
    }
    return true;
}

namespace
{
// The first surface of each name in the model's list, with the number of surfaces before it,
// and the list's end, so that a name is found and a surface added in constant time.
class CSurfaceIndex
{
public:
    explicit CSurfaceIndex(LWLIB_MODEL* model) : m_Model(model)
    {
        // Surfaces are noted in list order. emplace keeps the first entry for a name, so a later
        // duplicate is never found.
        for (LWLIB_SURFACE* surface = model->surfaces; surface; surface = surface->next)
            Note(surface);
    }
    int Count() const { return m_Count; }
    // The first surface of the name among the first `among` of the list, or null.
    LWLIB_SURFACE* Find(const char* name, int among) const
    {
        auto it = m_First.find(name);
        // among hides surfaces added later. Example: with A at ordinal 0 and B at ordinal 1,
        // Find("B", 1) is null.
        return it != m_First.end() && it->second.ordinal < among ? it->second.surface : nullptr;
    }
    LWLIB_SURFACE* AddDefault(const char* name)
    {
        LWLIB_SURFACE* surface = lwo_default_surface();
        if (!surface)
            return nullptr;
        surface->name = lwlib_strdup(name);
        // m_Last comes from the constructor's walk, so the list must not be appended to elsewhere
        // while this index is in use.
        lwlib_list_append_last(&m_Model->surfaces, &m_Last, surface);
        ++m_Model->nsurfaces;
        Note(surface);
        return surface;
    }

private:
    void Note(LWLIB_SURFACE* surface)
    {
        // Unnamed surfaces still take an ordinal but cannot be found.
        if (surface->name)
            m_First.emplace(surface->name, SEntry{surface, m_Count});
        m_Last = surface;
        ++m_Count;
    }
    struct SEntry
    {
        LWLIB_SURFACE* surface;
        // The surface's position in the model's list, compared against among.
        int ordinal;
    };
    LWLIB_MODEL* m_Model;
    LWLIB_SURFACE* m_Last = nullptr;
    int m_Count = 0;
    std::unordered_map<std::string, SEntry> m_First;
};

// The surfaces of the model's tags as each layer sees them: a tag is looked up when a polygon of
// the layer first names it, among the surfaces there were when the layer began.
class CTagSurfaces
{
public:
    // The per-tag tables are sized to the tags present at construction. Tags added later fall
    // outside them and get "Default".
    explicit CTagSurfaces(LWLIB_MODEL* model)
        : m_Index(model), m_Surface(model->ntags > 0 ? (size_t)model->ntags : 0), m_Layer(m_Surface.size(), 0)
    {
    }

    bool Resolve(LWLIB_LAYER* layer, LWLIB_MODEL* model)
    {
        // A fresh stamp makes every tag look unseen for this layer without clearing either array.
        int current = ++m_Layers;
        // Fixed at the start of the layer: surfaces added while resolving it are not found by
        // Find. Within the layer they are reused through by_tag, and a later layer can find them.
        int among = m_Index.Count();
        int ntags = model->ntags < (int)m_Surface.size() ? model->ntags : (int)m_Surface.size();
        LWLIB_SURFACE** by_tag = m_Surface.data();
        int* seen = m_Layer.data();
        for (int i = 0; i < layer->npolygons; ++i)
        {
            LWLIB_POLYGON* polygon = &layer->polygons[i];
            int tag = polygon->tag;
            LWLIB_SURFACE* surface;
            if (tag >= 0 && tag < ntags)
            {
                // The first polygon of a layer naming a tag looks it up once, and later polygons
                // reuse the result.
                if (seen[tag] != current)
                {
                    seen[tag] = current;
                    by_tag[tag] = m_Index.Find(model->tags[tag], among);
                }
                // A tag without a surface of its name gets a new default surface named after the
                // tag.
                if (!by_tag[tag])
                    by_tag[tag] = m_Index.AddDefault(model->tags[tag]);
                surface = by_tag[tag];
            }
            else
            {
                // "Default" is searched among all surfaces, including those just added, so at most
                // one is created.
                surface = m_Index.Find("Default", m_Index.Count());
                if (!surface)
                    surface = m_Index.AddDefault("Default");
            }
            // A null here means lwo_default_surface failed. This polygon and the ones after it
            // keep their previous surface.
            if (!surface)
                return false;
            polygon->surface = surface;
        }
        return true;
    }

private:
    CSurfaceIndex m_Index;
    std::vector<LWLIB_SURFACE*> m_Surface;
    std::vector<int> m_Layer;
    int m_Layers = 0;
};
}

// Every polygon gets a surface: its tag's, a default one named after a tag without SURF, or the
// shared "Default" surface when its tag is missing or outside the table.
bool lwo_resolve_polygon_surfaces(LWLIB_LAYER* layer, LWLIB_MODEL* model)
{
    // A fresh index is built for each call, so every surface that exists now is visible to the
    // lookup.
    CTagSurfaces surfaces(model);
    return surfaces.Resolve(layer, model);
}

namespace
{
// The smallest d in [-1, 1] whose arc cosine is not greater than the angle. acosf never rises on
// [-1, 1], so for a d in that range acosf(d) <= angle exactly when d >= the result.
float SmoothingThreshold(float angle)
{
    // Floats of [-1, 1] in their order as unsigned keys.
    auto key = [](float f) {
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        // Positive floats get the sign bit set and negative ones are complemented, so unsigned
        // order matches float order. Example: key(-0.0f) is 0x7FFFFFFF, just below key(0.0f),
        // which is 0x80000000.
        return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    };
    auto value = [](uint32_t k) {
        uint32_t bits = k & 0x80000000u ? k & 0x7FFFFFFFu : ~k;
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    };
    // acosf(1) is 0, below any angle that smooths.
    uint32_t low = key(-1.0f), high = key(1.0f);
    // This is a binary search over keys. high always satisfies the test because acosf(1) is 0, and
    // low only moves above keys that fail. An angle of at least pi yields -1.
    while (low < high)
    {
        uint32_t middle = low + (high - low) / 2;
        if (acosf(value(middle)) <= angle)
            high = middle;
        else
            low = middle + 1;
    }
    // Example: an angle of pi/2 gives a threshold of about 0, so neighbours with a non-negative
    // dot product smooth.
    return value(low);
}

// Thresholds of the last few smoothing angles seen.
class CThresholds
{
public:
    float Get(float angle)
    {
        // Angles are matched by exact float equality, so every surface with the same smoothing
        // angle shares one search.
        for (int i = 0; i < m_Count; ++i)
            if (m_Angle[i] == angle)
                return m_Threshold[i];
        // Once all eight slots are full, new angles overwrite them in turn: 0, 1, ..., 7, 0.
        // m_Next is unsigned, so the modulo never turns negative.
        int slot = m_Count < kSize ? m_Count++ : (m_Next++ % kSize);
        m_Angle[slot] = angle;
        m_Threshold[slot] = SmoothingThreshold(angle);
        return m_Threshold[slot];
    }

private:
    static const int kSize = 8;
    float m_Angle[kSize];
    float m_Threshold[kSize];
    int m_Count = 0;
    unsigned m_Next = 0;
};

// Points shared by more polygons than this are smoothed through a tree of their neighbours'
// normals; below it every pair is compared, as the sums' order there gives the normals'
// exact bits.
const int kPairwisePolygons = 256;

// The neighbours of one widely shared point, one tree per smoothing group: each node holds the
// box and the sum of its entries' normals, so that a polygon adds whole subtrees lying inside
// its smoothing angle and skips those outside, and compares single normals only near the limit.
class CSharedPoint
{
public:
    CSharedPoint(const LWLIB_LAYER* layer, const LWLIB_POINT* point) : m_Layer(layer)
    {
        // There is one entry per occurrence in the point's list, so a polygon with two corners
        // here has two entries.
        m_Entries.reserve((size_t)point->npolygons);
        for (int k = 0; k < point->npolygons; ++k)
        {
            const LWLIB_POLYGON* polygon = &layer->polygons[point->polygons[k]];
            SEntry entry = {point->polygons[k], polygon->smoothing_group, {}};
            memcpy(entry.normal, polygon->normal, sizeof(entry.normal));
            m_Entries.push_back(entry);
        }
        // Normal needs to know how many times each polygon's own normal was added, so it can take
        // those copies back out.
        for (const SEntry& entry : m_Entries)
            ++m_Copies[entry.polygon];
        // Group by group; a normal that is not finite has no angle to any other and counts for
        // every polygon of its group.
        std::stable_sort(m_Entries.begin(), m_Entries.end(), [](const SEntry& a, const SEntry& b) {
            if (a.group != b.group)
                return a.group < b.group;
            return Finite(a.normal) && !Finite(b.normal);
        });
        for (size_t b = 0; b < m_Entries.size();)
        {
            size_t e = b;
            while (e < m_Entries.size() && m_Entries[e].group == m_Entries[b].group)
                ++e;
            SGroup group = {-1, {0, 0, 0}, {0, 0, 0}};
            size_t plain = b;
            // plain marks the end of the group's finite normals. Only those go into the tree.
            while (plain < e && Finite(m_Entries[plain].normal))
                ++plain;
            for (size_t k = plain; k < e; ++k)
                for (int a = 0; a < 3; ++a)
                    group.unmeasured[a] += m_Entries[k].normal[a];
            // A group made only of non-finite normals has no tree, and its root stays -1.
            if (plain > b)
            {
                group.root = Build(b, plain);
                memcpy(group.measured, m_Nodes[(size_t)group.root].sum, sizeof(group.measured));
            }
            m_Groups[m_Entries[b].group] = group;
            b = e;
        }
    }

    // The smoothed normal of a corner of the polygon on this point.
    void Normal(int polygon, float threshold, float* out) const
    {
        const LWLIB_POLYGON* own = &m_Layer->polygons[polygon];
        const float* n = own->normal;
        double sum[3] = {n[0], n[1], n[2]};
        // The polygon lies on this point, so its group is normally present. The check covers any
        // other case.
        auto found = m_Groups.find(own->smoothing_group);
        if (found != m_Groups.end())
        {
            const SGroup& group = found->second;
            for (int a = 0; a < 3; ++a)
                sum[a] += group.unmeasured[a];
            // Without an angle of its own the polygon takes every neighbour of its group.
            if (!Finite(n))
                for (int a = 0; a < 3; ++a)
                    sum[a] += group.measured[a];
            else if (group.root >= 0)
                Add(group.root, n, threshold, sum);
            // The polygon itself is no neighbour: what the walk added for it goes again.
            float d = lwlib_dot_inline(n, n);
            // n·n is about 1 for a unit normal, so this mirrors Add's rule on the polygon's own
            // entries. Each copy the walk let in is removed, leaving the single copy the sum
            // started with. Example: two corners here means n was added twice and 2n is
            // subtracted.
            if (!Finite(n) || !(d >= -1 && d < threshold))
            {
                auto copies = m_Copies.find(polygon);
                double count = copies != m_Copies.end() ? copies->second : 0;
                for (int a = 0; a < 3; ++a)
                    sum[a] -= count * n[a];
            }
        }
        out[0] = (float)sum[0];
        out[1] = (float)sum[1];
        out[2] = (float)sum[2];
        lwlib_normalize_inline(out);
    }

private:
    struct SEntry
    {
        int polygon;
        int group;
        float normal[3];
    };
    struct SNode
    {
        // The box bounds the entries' normals on each axis. sum is their total, and [begin, end)
        // is their range in m_Entries.
        float low[3], high[3];
        double sum[3];
        size_t begin, end;
        int left, right;
        bool uniform;   // a leaf whose entries share one normal
    };
    struct SGroup
    {
        int root;
        double measured[3];
        double unmeasured[3];
    };

    static bool Finite(const float* v) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

    // Each node splits at the median of its widest axis. nth_element reorders only [begin, end),
    // so the ranges of nodes already built stay valid.
    int Build(size_t begin, size_t end)
    {
        SNode node = {};
        node.begin = begin;
        node.end = end;
        node.left = node.right = -1;
        for (int a = 0; a < 3; ++a)
        {
            node.low[a] = m_Entries[begin].normal[a];
            node.high[a] = m_Entries[begin].normal[a];
        }
        for (size_t k = begin; k < end; ++k)
            for (int a = 0; a < 3; ++a)
            {
                float v = m_Entries[k].normal[a];
                node.low[a] = v < node.low[a] ? v : node.low[a];
                node.high[a] = v > node.high[a] ? v : node.high[a];
                node.sum[a] += v;
            }
        int index = (int)m_Nodes.size();
        // The node is stored before recursing and updated by index, because the recursive
        // push_backs can reallocate m_Nodes.
        m_Nodes.push_back(node);
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (node.high[a] - node.low[a] > node.high[axis] - node.low[axis])
                axis = a;
        // Zero extent on the widest axis means every entry in the range has the same normal. One
        // dot product then decides the whole leaf.
        if (node.high[axis] == node.low[axis])
        {
            m_Nodes[(size_t)index].uniform = true;
            return index;
        }
        // Ranges of at most kLeaf entries stay leaves and are compared one by one.
        if (end - begin <= kLeaf)
            return index;
        size_t middle = begin + (end - begin) / 2;
        std::nth_element(m_Entries.begin() + (long)begin, m_Entries.begin() + (long)middle,
                         m_Entries.begin() + (long)end,
                         [axis](const SEntry& a, const SEntry& b) { return a.normal[axis] < b.normal[axis]; });
        int left = Build(begin, middle);
        int right = Build(middle, end);
        m_Nodes[(size_t)index].left = left;
        m_Nodes[(size_t)index].right = right;
        return index;
    }

    // Adds the normals of the node's entries that the rule lets in: a dot product known to lie
    // in [-1, threshold) keeps a normal out, any other (also one outside [-1, 1]) lets it in.
    void Add(int index, const float* n, float threshold, double* sum) const
    {
        const SNode& node = m_Nodes[(size_t)index];
        // Per axis, the smaller and larger of n[a] times the box's ends are summed, giving bounds
        // on n·v for any normal v in the box.
        double low = 0, high = 0;
        for (int a = 0; a < 3; ++a)
        {
            double x = (double)n[a] * node.low[a], y = (double)n[a] * node.high[a];
            low += x < y ? x : y;
            high += x < y ? y : x;
        }
        // A margin far above the rounding of a float dot product of unit vectors.
        const double kMargin = 1e-4;
        // The whole box lies inside the smoothing angle, or every dot product falls below -1, so
        // the subtree's sum is added at once. Example: threshold 0.5 and bounds [0.7, 0.95].
        if (low >= threshold + kMargin || high < -1 - kMargin)
        {
            for (int a = 0; a < 3; ++a)
                sum[a] += node.sum[a];
            return;
        }
        // The whole box is known to lie in [-1, threshold), so nothing from it counts. Example:
        // threshold 0.5 and bounds [-0.5, 0.2].
        if (low >= -1 + kMargin && high < threshold - kMargin)
            return;
        if (node.left >= 0)
        {
            Add(node.left, n, threshold, sum);
            Add(node.right, n, threshold, sum);
            return;
        }
        for (size_t k = node.begin; k < node.end; ++k)
        {
            const float* other = m_Entries[k].normal;
            // The node sum already holds every entry's copy of the shared normal, so one test adds
            // or skips them all.
            if (node.uniform)
            {
                float d = lwlib_dot_inline(n, other);
                if (!(d >= -1 && d < threshold))
                    for (int a = 0; a < 3; ++a)
                        sum[a] += node.sum[a];
                return;
            }
            float d = lwlib_dot_inline(n, other);
            if (d >= -1 && d < threshold)
                continue;
            for (int a = 0; a < 3; ++a)
                sum[a] += other[a];
        }
    }

    static const size_t kLeaf = 8;
    const LWLIB_LAYER* m_Layer;
    std::vector<SEntry> m_Entries;
    std::vector<SNode> m_Nodes;
    std::unordered_map<int, SGroup> m_Groups;
    std::unordered_map<int, int> m_Copies;   // entries of each polygon: one per corner on the point
};
}

namespace
{
// The widely shared points of a layer, each built when a smoothed corner first needs it.
class CSharedPoints
{
public:
    explicit CSharedPoints(const LWLIB_LAYER* layer) : m_Layer(layer) {}
    void Normal(int index, int polygon, float threshold, float* out)
    {
        // The slot table is created on first use, only when some corner actually needs a shared
        // point.
        if (m_Slot.empty())
            m_Slot.assign((size_t)m_Layer->npoints, -1);
        int& slot = m_Slot[(size_t)index];
        if (slot < 0)
        {
            slot = (int)m_Points.size();
            // The tree for a point is built once and then serves every polygon with a corner on
            // it.
            m_Points.emplace_back(new CSharedPoint(m_Layer, &m_Layer->points[index]));
        }
        m_Points[(size_t)slot]->Normal(polygon, threshold, out);
    }

private:
    const LWLIB_LAYER* m_Layer;
    std::vector<int> m_Slot;
    std::vector<std::unique_ptr<CSharedPoint>> m_Points;
};
}

namespace
{
// Every corner's normal; with widely shared points among the layer's, those go through their
// trees.
template <bool kShared> void SmoothCorners(LWLIB_LAYER* layer)
{
    CThresholds thresholds;
    CSharedPoints shared(layer);
    for (int i = 0; i < layer->npolygons; ++i)
    {
        LWLIB_POLYGON* polygon = &layer->polygons[i];
        // A polygon without a surface gets angle 0, so its corners take the flat polygon normal.
        float angle = polygon->surface ? polygon->surface->smoothing_angle : 0;
        bool smooth = angle > 0;
        float threshold = smooth ? thresholds.Get(angle) : 0;
        for (int c = 0; c < polygon->ncorners; ++c)
        {
            LWLIB_CORNER* corner = &polygon->corners[c];
            // The sum starts from the polygon's own normal, and neighbours are added to it.
            memcpy(corner->normal, polygon->normal, sizeof(corner->normal));
            if (!smooth)
                continue;
            const LWLIB_POINT* point = &layer->points[corner->index];
            // When kShared is false, this test is a constant, and every point takes the pairwise
            // path.
            if (kShared && point->npolygons > kPairwisePolygons)
            {
                shared.Normal(corner->index, i, threshold, corner->normal);
                continue;
            }
            for (int k = 0; k < point->npolygons; ++k)
            {
                int q = point->polygons[k];
                // Every occurrence of the polygon itself is skipped, because its normal is already
                // counted once.
                if (q == i)
                    continue;
                const LWLIB_POLYGON* other = &layer->polygons[q];
                // Only polygons in the same smoothing group blend.
                if (other->smoothing_group != polygon->smoothing_group)
                    continue;
                // Only an angle known to be greater than the limit keeps the neighbour out: a dot
                // product outside [-1, 1] (just above 1 for two faces in one plane) or NaN has
                // no angle, and counts.
                float d = lwlib_dot_inline(polygon->normal, other->normal);
                if (d >= -1 && d < threshold)
                    continue;
                corner->normal[0] += other->normal[0];
                corner->normal[1] += other->normal[1];
                corner->normal[2] += other->normal[2];
            }
            // The sum is normalized in place, so the corner normal is the direction of the summed
            // normals.
            lwlib_normalize_inline(corner->normal);
        }
    }
}
}

void lwo_get_vertex_normals(LWLIB_LAYER* layer)
{
    bool shared = false;
    // The scan stops at the first point shared by more than kPairwisePolygons polygons, which
    // picks the tree-capable version.
    for (int p = 0; p < layer->npoints && !shared; ++p)
        shared = layer->points[p].npolygons > kPairwisePolygons;
    if (shared)
        SmoothCorners<true>(layer);
    else
        SmoothCorners<false>(layer);
}

bool lwo_get_point_vmaps(LWLIB_LAYER* layer)
{
    // Entries naming a point the layer does not have are left out. The links of every point
    // live in one block that the layer owns.
    size_t total = 0;
    // This follows the same two-pass pattern as lwo_get_point_polygons. It counts into nvmaps,
    // which start at zero from the point reader's memset.
    for (LWLIB_VMAP* vmap = layer->vmaps; vmap; vmap = vmap->next)
        if (!vmap->per_polygon)
            for (int e = 0; e < vmap->nentries; ++e)
                if (vmap->points[e] >= 0 && vmap->points[e] < layer->npoints)
                {
                    ++layer->points[vmap->points[e]].nvmaps;
                    ++total;
                }
    if (total == 0)
        return true;
    LWLIB_VMAP_LINK* block = (LWLIB_VMAP_LINK*)lwlib_block_alloc(total * sizeof(LWLIB_VMAP_LINK));
    if (!block)
    {
        // On failure every point's count returns to zero, so none claims links it lacks.
        for (int i = 0; i < layer->npoints; ++i)
            layer->points[i].nvmaps = 0;
        return false;
    }
    lwlib_block_free(layer->point_links);
    layer->point_links = block;
    for (int i = 0; i < layer->npoints; ++i)
    {
        LWLIB_POINT* point = &layer->points[i];
        // Each point's links are a consecutive run of the block, in point order. Points without
        // links get null.
        point->vmaps = point->nvmaps ? block : nullptr;
        block += point->nvmaps;
        point->nvmaps = 0;
    }
    // Links are filled in vmap-list order, then entry order, repeating the first pass's range test
    // so the counts match.
    for (LWLIB_VMAP* vmap = layer->vmaps; vmap; vmap = vmap->next)
        if (!vmap->per_polygon)
            for (int e = 0; e < vmap->nentries; ++e)
            {
                int p = vmap->points[e];
                if (p >= 0 && p < layer->npoints)
                {
                    LWLIB_POINT* point = &layer->points[p];
                    point->vmaps[point->nvmaps].vmap = vmap;
                    point->vmaps[point->nvmaps].entry = e;
                    ++point->nvmaps;
                }
            }
    return true;
}

namespace
{
// The first corner of an entry's polygon on the entry's point, or null.
LWLIB_CORNER* EntryCorner(LWLIB_LAYER* layer, LWLIB_VMAP* vmap, int e)
{
    // The polygon index comes from a VMAD entry and is checked here against the layer.
    int p = vmap->polygons[e];
    if (p < 0 || p >= layer->npolygons)
        return nullptr;
    LWLIB_POLYGON* polygon = &layer->polygons[p];
    // Only the first corner matching the point takes the entry, even if the polygon uses that
    // point twice.
    for (int c = 0; c < polygon->ncorners; ++c)
        if (polygon->corners[c].index == vmap->points[e])
            return &polygon->corners[c];
    return nullptr;
}
}

bool lwo_get_polygon_vmaps(LWLIB_LAYER* layer)
{
    // The links of every corner live in one block that the layer owns.
    size_t total = 0;
    for (LWLIB_VMAP* vmap = layer->vmaps; vmap; vmap = vmap->next)
        if (vmap->per_polygon && vmap->polygons)
            for (int e = 0; e < vmap->nentries; ++e)
                if (LWLIB_CORNER* corner = EntryCorner(layer, vmap, e))
                {
                    ++corner->nvmaps;
                    ++total;
                }
    if (total == 0)
        return true;
    LWLIB_VMAP_LINK* block = (LWLIB_VMAP_LINK*)lwlib_block_alloc(total * sizeof(LWLIB_VMAP_LINK));
    if (!block)
    {
        // On failure every corner's count returns to zero.
        for (int i = 0; i < layer->ncorners; ++i)
            layer->corners[i].nvmaps = 0;
        return false;
    }
    lwlib_block_free(layer->corner_links);
    layer->corner_links = block;
    // Only the first ncorners slots belong to kept polygons, which are the ones EntryCorner can
    // return.
    for (int i = 0; i < layer->ncorners; ++i)
    {
        LWLIB_CORNER* corner = &layer->corners[i];
        corner->vmaps = corner->nvmaps ? block : nullptr;
        block += corner->nvmaps;
        corner->nvmaps = 0;
    }
    for (LWLIB_VMAP* vmap = layer->vmaps; vmap; vmap = vmap->next)
        if (vmap->per_polygon && vmap->polygons)
            for (int e = 0; e < vmap->nentries; ++e)
                if (LWLIB_CORNER* corner = EntryCorner(layer, vmap, e))
                {
                    corner->vmaps[corner->nvmaps].vmap = vmap;
                    corner->vmaps[corner->nvmaps].entry = e;
                    ++corner->nvmaps;
                }
    return true;
}

namespace
{
// "Box" of "Models/Box.lwo" or "C:\Models\Box.lwo".
char* BaseName(const char* path)
{
    const char* start = path;
    // The part after the last '/', '\\' or ':' is kept.
    for (const char* at = path; *at; ++at)
        if (*at == '/' || *at == '\\' || *at == ':')
            start = at + 1;
    const char* dot = strrchr(start, '.');
    // The extension from the last dot onward is dropped. A name without a dot is kept whole, and
    // ".lwo" yields an empty name. The caller frees the result.
    size_t length = dot ? (size_t)(dot - start) : strlen(start);
    char* base = (char*)malloc(length + 1);
    if (base)
    {
        memcpy(base, start, length);
        base[length] = 0;
    }
    return base;
}

void RenameSurfaces(LWLIB_MODEL* model)
{
    // Surfaces are renamed by prefixing this base name. Example: "Models/Box.lwo" and "Default"
    // give "Box.Default".
    char* base = BaseName(model->filename ? model->filename : "");
    if (!base)
        return;
    for (LWLIB_SURFACE* surface = model->surfaces; surface; surface = surface->next)
    {
        const char* name = surface->name ? surface->name : "";
        // The two extra bytes hold the dot and the terminator. An unnamed surface becomes "Box.".
        size_t length = strlen(base) + strlen(name) + 2;
        char* qualified = (char*)malloc(length);
        // If allocation fails, the surface keeps its old name.
        if (!qualified)
            continue;
        snprintf(qualified, length, "%s.%s", base, name);
        free(surface->name);
        surface->name = qualified;
    }
    free(base);
}

void ReadChunks(LWLIB_MODEL* model, uint32_t size)
{
    // The lists' ends, so that a file of many chunks appends in constant time.
    LWLIB_CLIP* lastClip = nullptr;
    LWLIB_ENVELOPE* lastEnvelope = nullptr;
    LWLIB_LAYER* lastLayer = nullptr;
    LWLIB_SURFACE* lastSurface = nullptr;
    LWLIB_VMAP* lastVmap = nullptr;
    LWLIB_LAYER* vmapLayer = nullptr;
    // The 12-byte FORM header (id, size, form type) is skipped.
    lwo_seek(12, LWLIB_SEEK_SET);
    // Chunks are read while a full 8-byte header fits within the loaded size.
    while ((int64_t)lwo_tell() + 8 <= (int64_t)size)
    {
        uint32_t id = lwo_next_u4();
        uint32_t length = lwo_next_u4();
        int32_t start = lwo_tell();
        // The end is computed in 64 bits, so a length near 4 GB cannot wrap, and is then clipped
        // to the data.
        int64_t stop = (int64_t)start + length;
        if (stop > (int64_t)size)
            stop = size;
        {
            // Each reader sees only its chunk's bytes. The limit is restored when the scope ends.
            CLwoLimit limit(stop);
            g_lwo_short = false;
            switch (id)
            {
            case LWLIB_ID4('B', 'B', 'O', 'X'):
                // In a short BBOX chunk the missing floats read as zero.
                for (int i = 0; i < 6; ++i)
                    g_CurrentLayer->bbox[i] = lwo_next_f4();
                break;
            case LWLIB_ID4('C', 'L', 'I', 'P'):
                if (LWLIB_CLIP* clip = lwo_read_clip(start, length))
                {
                    lwlib_list_append_last(&model->clips, &lastClip, clip);
                    ++model->nclips;
                }
                break;
            case LWLIB_ID4('E', 'N', 'V', 'L'):
                if (LWLIB_ENVELOPE* envelope = lwo_read_envelope(start, length))
                {
                    lwlib_list_append_last(&model->envelopes, &lastEnvelope, envelope);
                    ++model->nenvelopes;
                }
                break;
            case LWLIB_ID4('L', 'A', 'Y', 'R'):
                // The first LAYR fills the layer lwo_read_object created. Later ones append a new
                // layer and make it current. If calloc fails, the chunk is skipped and later
                // geometry goes to the previous layer.
                if (model->nlayers >= 1)
                {
                    LWLIB_LAYER* layer = (LWLIB_LAYER*)calloc(1, sizeof(LWLIB_LAYER));
                    if (!layer)
                        break;
                    lwlib_list_append_last(&model->layers, &lastLayer, layer);
                    g_CurrentLayer = layer;
                }
                ++model->nlayers;
                lwo_read_layer(start, length);
                break;
            case LWLIB_ID4('P', 'N', 'T', 'S'):
                lwo_read_points(start, length);
                break;
            case LWLIB_ID4('P', 'O', 'L', 'S'):
                lwo_read_polygons(start, length);
                break;
            case LWLIB_ID4('P', 'T', 'A', 'G'):
                lwo_read_polygon_tags(start, length);
                break;
            case LWLIB_ID4('S', 'U', 'R', 'F'):
                if (LWLIB_SURFACE* surface = lwo_read_surface(start, length))
                {
                    lwlib_list_append_last(&model->surfaces, &lastSurface, surface);
                    ++model->nsurfaces;
                }
                break;
            case LWLIB_ID4('T', 'A', 'G', 'S'):
                lwo_read_tags(start, length);
                break;
            case LWLIB_ID4('V', 'M', 'A', 'P'):
            case LWLIB_ID4('V', 'M', 'A', 'D'):
                if (LWLIB_VMAP* vmap = lwo_read_vmap(start, length, id == LWLIB_ID4('V', 'M', 'A', 'D')))
                {
                    // Each layer has its own vmap list, so the cached end is reset when the
                    // current layer changes.
                    if (vmapLayer != g_CurrentLayer)
                    {
                        vmapLayer = g_CurrentLayer;
                        lastVmap = nullptr;
                    }
                    lwlib_list_append_last(&g_CurrentLayer->vmaps, &lastVmap, vmap);
                    ++g_CurrentLayer->nvmaps;
                }
                break;
            }
        }
        // Seeking to the chunk's end means a reader that stops early or reads to its limit never
        // shifts the next chunk header.
        lwo_seek(stop, LWLIB_SEEK_SET);
    }
}
}

bool lwo_read_object(const char* filename, LWLIB_MODEL** out)
{
    // Without a load callback nothing can be read.
    if (!g_lwo_callback || !filename || !out)
        return false;
    char* data = nullptr;
    int size = 0;
    if (!g_lwo_callback(filename, LWLIB_FILE_LOAD, &data, &size))
        return false;
    // A negative size or null data is treated as empty, which the header check then refuses.
    if (size < 0 || !data)
        size = 0;
    // Only LWO2 objects are read: an older LWOB object, any other form and a file shorter than
    // the header are refused rather than read as nonsense polygons.
    if (size < 12 || memcmp(data, "FORM", 4) != 0 || memcmp(data + 8, "LWO2", 4) != 0)
    {
        // The loaded bytes go back to the callback on every exit path.
        g_lwo_callback(filename, LWLIB_FILE_RELEASE, &data, &size);
        return false;
    }

    LWLIB_STREAM* stream = lwlib_stream_create(data, (uint32_t)size);
    LWLIB_MODEL* model = (LWLIB_MODEL*)calloc(1, sizeof(LWLIB_MODEL));
    LWLIB_LAYER* layer = (LWLIB_LAYER*)calloc(1, sizeof(LWLIB_LAYER));
    char* name = lwlib_strdup(filename);
    // All four allocations succeed or none is kept.
    if (!stream || !model || !layer || !name)
    {
        lwlib_stream_free(stream);
        free(model);
        free(layer);
        free(name);
        g_lwo_callback(filename, LWLIB_FILE_RELEASE, &data, &size);
        return false;
    }
    *out = model;
    model->filename = name;
    model->layers = layer;
    g_CurrentLayer = layer;
    g_lwo_object = model;
    // The primitives read through the shared stream, so it must be set before ReadChunks.
    lwo_set_stream(stream);

    ReadChunks(model, stream->size);

    // The shared stream is cleared before it is freed.
    lwo_set_stream(nullptr);
    lwlib_stream_free(stream);
    // A file without LAYR still has the one layer created above.
    if (model->nlayers == 0)
        model->nlayers = 1;

    // One resolver serves all layers. Its tag table is sized after every TAGS chunk has been read.
    CTagSurfaces surfaces(model);
    for (layer = model->layers; layer; layer = layer->next)
    {
        // Polygon normals and point lists must exist before vertex normals, which also need each
        // polygon's surface for its smoothing angle.
        lwo_get_bounding_box(layer);
        lwo_get_polygon_normals(layer);
        lwo_get_point_polygons(layer);
        // The result is not checked; a failure leaves some polygons without a surface.
        surfaces.Resolve(layer, model);
        lwo_get_vertex_normals(layer);
        lwo_get_point_vmaps(layer);
        lwo_get_polygon_vmaps(layer);
    }
    // Renaming comes after resolution, because resolution matches surface names against tag
    // strings.
    RenameSurfaces(model);
    // The shared pointers are cleared so none refers to the model after it is returned.
    g_CurrentLayer = nullptr;
    g_lwo_object = nullptr;

    // The loaded bytes are released last. The model keeps no pointer into them.
    g_lwo_callback(filename, LWLIB_FILE_RELEASE, &data, &size);
    return true;
}

void lwo_free_vmap(LWLIB_VMAP* vmap)
{
    // A null map is accepted.
    if (!vmap)
        return;
    free(vmap->name);
    lwlib_block_free(vmap->points);
    lwlib_block_free(vmap->polygons);
    lwlib_block_free(vmap->values);
    free(vmap);
}

void lwo_free_layer(LWLIB_LAYER* layer)
{
    if (!layer)
        return;
    free(layer->name);
    // The per-point and per-corner lists live inside these blocks and are freed with them.
    lwlib_block_free(layer->point_polygons);
    lwlib_block_free(layer->point_links);
    lwlib_block_free(layer->corner_links);
    lwlib_block_free(layer->points);
    lwlib_block_free(layer->corners);
    lwlib_block_free(layer->polygons);
    lwlib_list_free(layer->vmaps, lwo_free_vmap);
    free(layer);
}

void lwo_free_tags(LWLIB_MODEL* model)
{
    for (int i = 0; i < model->ntags; ++i)
        free(model->tags[i]);
    lwlib_block_free(model->tags);
    // The model is left with no tags.
    model->tags = nullptr;
    model->ntags = 0;
}

void lwo_free_object(LWLIB_MODEL* model)
{
    if (!model)
        return;
    // Layers are freed first; each one frees its own vertex maps.
    lwlib_list_free(model->layers, lwo_free_layer);
    lwlib_list_free(model->envelopes, lwlib_free_envelope);
    lwlib_list_free(model->clips, lwo_free_clip);
    lwlib_list_free(model->surfaces, lwo_free_surface);
    lwo_free_tags(model);
    free(model->filename);
    free(model);
}
