#include "lwo.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace
{
const float kPi = 3.14159265358979f;

// Running triangle index of the build in progress; one build runs at a time.
int g_TriangleIndex = 0;

// For the polygons of one surface in one layer: which of the layer's maps give the texture's UV
// values and which the surface's vertex colours, so that names are compared once per map and
// not once per corner. Kept from polygon to polygon only within lwo_build_triangles.
struct SVmapMatch
{
    const LWLIB_VMAP* vmap;
    bool uv;
    bool colour;
};
const int kMatchSlots = 32;
struct SMatches
{
    bool building;
    const LWLIB_LAYER* layer;
    const LWLIB_VMAP* vmaps;
    int nvmaps;
    const LWLIB_SURFACE* surface;
    const char* uvName;
    const char* colourName;
    int count;   // -1 when the layer has more maps than slots
    SVmapMatch match[kMatchSlots];
} g_Matches;

bool NameIs(const char* a, const char* b)
{
    return a && b && lwlib_stricmp(a, b) == 0;
}

// Row of a linked vertex map, when the map holds at least dim values per entry.
const float* LinkValues(const LWLIB_VMAP_LINK& link, int dim)
{
    const LWLIB_VMAP* vmap = link.vmap;
    if (!vmap || !vmap->values || vmap->dim < dim || link.entry < 0 || link.entry >= vmap->nentries)
        return nullptr;
    return vmap->values + (size_t)link.entry * vmap->dim;
}

bool IsUvMap(const LWLIB_VMAP* vmap, const char* uvName)
{
    return vmap->type == LWLIB_ID4('T', 'X', 'U', 'V') && NameIs(vmap->name, uvName);
}

bool IsColourMap(const LWLIB_VMAP* vmap, const char* colourName)
{
    return colourName && NameIs(vmap->name, colourName);
}

const SMatches& Matches(const LWLIB_LAYER* layer, const LWLIB_SURFACE* surface, const char* uvName)
{
    SMatches& m = g_Matches;
    if (m.building && m.layer == layer && m.vmaps == layer->vmaps && m.nvmaps == layer->nvmaps && m.surface == surface &&
        m.uvName == uvName && m.colourName == surface->vcol_name)
        return m;
    m.layer = layer;
    m.vmaps = layer->vmaps;
    m.nvmaps = layer->nvmaps;
    m.surface = surface;
    m.uvName = uvName;
    m.colourName = surface->vcol_name;
    m.count = 0;
    for (const LWLIB_VMAP* vmap = layer->vmaps; vmap; vmap = vmap->next)
    {
        if (m.count == kMatchSlots)
        {
            m.count = -1;
            break;
        }
        m.match[m.count++] = {vmap, IsUvMap(vmap, uvName), IsColourMap(vmap, m.colourName)};
    }
    return m;
}

// The match of a linked map; null when the map is not in the table.
const SVmapMatch* Find(const SMatches& m, const LWLIB_VMAP* vmap)
{
    for (int i = 0; i < m.count; ++i)
        if (m.match[i].vmap == vmap)
            return &m.match[i];
    return nullptr;
}

bool LinkIsUv(const SMatches& m, const LWLIB_VMAP* vmap)
{
    const SVmapMatch* match = Find(m, vmap);
    return match ? match->uv : IsUvMap(vmap, m.uvName);
}

bool LinkIsColour(const SMatches& m, const LWLIB_VMAP* vmap)
{
    const SVmapMatch* match = Find(m, vmap);
    return match ? match->colour : IsColourMap(vmap, m.colourName);
}

// The vertex-map links of one corner in the order they apply: its point's, then its own
// per-polygon ones.
struct SLinks
{
    SLinks(const LWLIB_POINT& point, const LWLIB_CORNER& corner)
        : point(point.vmaps), npoint(point.nvmaps), corner(corner.vmaps), count(point.nvmaps + corner.nvmaps)
    {
    }
    const LWLIB_VMAP_LINK& operator[](int l) const { return l < npoint ? point[l] : corner[l - npoint]; }
    const LWLIB_VMAP_LINK* point;
    int npoint;
    const LWLIB_VMAP_LINK* corner;
    int count;
};

// A link's values applied to a corner; later links override earlier ones.
void ApplyUv(const SMatches& m, const LWLIB_VMAP_LINK& link, LWLIB_TRIANGLE_CORNER& out)
{
    if (!LinkIsUv(m, link.vmap))
        return;
    if (const float* v = LinkValues(link, 2))
    {
        out.uv[0] = v[0];
        out.uv[1] = v[1];
    }
}

void ApplyColourAndWeight(const SMatches& m, const LWLIB_VMAP_LINK& link, LWLIB_TRIANGLE_CORNER& out)
{
    const LWLIB_VMAP* vmap = link.vmap;
    if (LinkIsColour(m, vmap))
    {
        const float* v;
        if (vmap->type == LWLIB_ID4('R', 'G', 'B', ' ') && (v = LinkValues(link, 3)))
            memcpy(out.color, v, 3 * sizeof(float));
        else if (vmap->type == LWLIB_ID4('R', 'G', 'B', 'A') && (v = LinkValues(link, 4)))
            memcpy(out.color, v, 4 * sizeof(float));
    }
    if (vmap->type == LWLIB_ID4('W', 'G', 'H', 'T'))
        if (const float* v = LinkValues(link, 1))
            out.weight = v[0];
}

void Relative(const LWLIB_TEXTURE* texture, const float* pos, float* out)
{
    out[0] = pos[0] - texture->center[0];
    out[1] = pos[1] - texture->center[1];
    out[2] = pos[2] - texture->center[2];
}

void AddMorphTargets(LWLIB_LAYER* layer, LWLIB_TRIANGLES* result)
{
    int* first = nullptr;
    int* next = nullptr;
    for (LWLIB_VMAP* vmap = layer->vmaps; vmap; vmap = vmap->next)
    {
        if (vmap->type != LWLIB_ID4('M', 'O', 'R', 'F'))
            continue;
        LWLIB_MORPH_TARGET* target = (LWLIB_MORPH_TARGET*)calloc(1, sizeof(LWLIB_MORPH_TARGET));
        if (!target)
            break;
        target->name = lwlib_strdup(vmap->name);
        target->nvertices = 3 * result->ntriangles;
        target->positions = (float*)lwlib_block_alloc((size_t)target->nvertices * 3 * sizeof(float));
        if (!target->positions)
        {
            lwo_free_morph_target(target);
            break;
        }
        lwlib_list_append(&result->targets, target);
        ++result->ntargets;
        float* out = target->positions;
        for (int t = 0; t < result->ntriangles; ++t)
            for (int c = 0; c < 3; ++c, out += 3)
                memcpy(out, result->triangles[t].corner[c].pos, 3 * sizeof(float));
        if (vmap->dim < 3 || !vmap->values || layer->npoints <= 0)
            continue;

        // Entries of each point in entry order, so every corner adds them in file order.
        lwlib_block_free(first);
        lwlib_block_free(next);
        first = (int*)lwlib_block_alloc((size_t)layer->npoints * sizeof(int));
        next = (int*)lwlib_block_alloc((size_t)(vmap->nentries ? vmap->nentries : 1) * sizeof(int));
        if (!first || !next)
            break;
        for (int p = 0; p < layer->npoints; ++p)
            first[p] = -1;
        for (int e = vmap->nentries - 1; e >= 0; --e)
        {
            int p = vmap->points[e];
            if (p < 0 || p >= layer->npoints)
                continue;
            next[e] = first[p];
            first[p] = e;
        }
        out = target->positions;
        for (int t = 0; t < result->ntriangles; ++t)
            for (int c = 0; c < 3; ++c, out += 3)
            {
                int p = result->triangles[t].index[c];
                if (p < 0 || p >= layer->npoints)
                    continue;
                for (int e = first[p]; e >= 0; e = next[e])
                {
                    const float* v = vmap->values + (size_t)e * vmap->dim;
                    out[0] += v[0];
                    out[1] += v[1];
                    out[2] += v[2];
                }
            }
    }
    lwlib_block_free(first);
    lwlib_block_free(next);
}
}

void lwo_count_triangles(const LWLIB_POLYGON* polygon, int* count)
{
    if (polygon && polygon->ncorners >= 3)
        *count += polygon->ncorners - 2;
}

void lwlib_vector_to_angles(float a, float b, float c, float* heading, float* pitch)
{
    if (a == 0 && c == 0)
    {
        *heading = 0;
        *pitch = b == 0 ? 0 : b < 0 ? -kPi / 2 : kPi / 2;
        return;
    }
    if (c == 0)
        *heading = a >= 0 ? -kPi / 2 : kPi / 2;
    else if (c > 0)
        *heading = -atanf(a / c);
    else
        *heading = kPi - atanf(a / c);
    float r = sqrtf(a * a + c * c);
    if (r == 0)
        *pitch = b < 0 ? -kPi / 2 : kPi / 2;
    else
        *pitch = atanf(b / r);
}

void lwo_project_planar(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3])
{
    const float* s = texture->size;
    for (int i = 0; i < 3; ++i)
    {
        float p[3];
        Relative(texture, pos[i], p);
        if (texture->axis == 0)
        {
            uv[i][0] = p[2] / s[2] + 0.5f;
            uv[i][1] = 0.5f - p[1] / s[1];
        }
        else if (texture->axis == 1)
        {
            uv[i][0] = p[0] / s[0] + 0.5f;
            uv[i][1] = 0.5f - p[2] / s[2];
        }
        else
        {
            uv[i][0] = p[0] / s[0] + 0.5f;
            uv[i][1] = 0.5f - p[1] / s[1];
        }
    }
}

void lwo_project_cylindrical(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3])
{
    // An axis other than X, Y and Z computes nothing.
    if (texture->axis > 2)
        return;
    const float* s = texture->size;
    for (int i = 0; i < 3; ++i)
    {
        float p[3];
        Relative(texture, pos[i], p);
        if (texture->axis == 0)
        {
            uv[i][0] = atan2f(p[2], -p[1]) / (2 * kPi);
            uv[i][1] = 0.5f - p[0] / s[0];
        }
        else if (texture->axis == 1)
        {
            uv[i][0] = atan2f(-p[0], p[2]) / (2 * kPi);
            uv[i][1] = 0.5f - p[1] / s[1];
        }
        else
        {
            uv[i][0] = atan2f(-p[0], -p[1]) / (2 * kPi);
            uv[i][1] = 0.5f - p[2] / s[2];
        }
    }
    // A triangle across the seam: every u on it or far from 0 moves its negative values up.
    int classes = 3;
    for (int i = 0; i < 3; ++i)
    {
        float u = uv[i][0];
        float a = fabsf(u);
        int cls = u == 0 ? 3 : a > 0.25f ? 2 : a < 0.25f ? 1 : 0;
        classes &= cls;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (classes == 2 && uv[i][0] < 0)
            uv[i][0] += 1;
        uv[i][0] *= texture->wrap_width_amount;
    }
}

void lwo_project_spherical(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3])
{
    if (texture->axis > 2)
        return;
    for (int i = 0; i < 3; ++i)
    {
        float p[3], h, pitch;
        Relative(texture, pos[i], p);
        if (texture->axis == 0)
            lwlib_vector_to_angles(p[2], p[0], -p[1], &h, &pitch);
        else if (texture->axis == 1)
            lwlib_vector_to_angles(-p[0], p[1], p[2], &h, &pitch);
        else
            lwlib_vector_to_angles(-p[0], p[2], -p[1], &h, &pitch);
        uv[i][0] = 1 - h / (2 * kPi);
        uv[i][1] = 0.5f - pitch / kPi;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (texture->wrap_width_amount != 1)
            uv[i][0] = (uv[i][0] - truncf(uv[i][0])) * texture->wrap_width_amount;
        if (texture->wrap_height_amount != 1)
            uv[i][1] = (uv[i][1] - truncf(uv[i][1])) * texture->wrap_height_amount;
    }
    for (int k = 0; k < 2; ++k)
    {
        float spread = fabsf(uv[0][k] - uv[1][k]) + fabsf(uv[2][k] - uv[0][k]) + fabsf(uv[2][k] - uv[1][k]);
        if (spread > 1)
            for (int i = 0; i < 3; ++i)
                uv[i][k] -= truncf(uv[i][k]);
    }
}

void lwo_project_cubic(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3])
{
    float a[3] = {pos[1][0] - pos[0][0], pos[1][1] - pos[0][1], pos[1][2] - pos[0][2]};
    float b[3] = {pos[2][0] - pos[0][0], pos[2][1] - pos[0][1], pos[2][2] - pos[0][2]};
    float n[3];
    lwlib_cross(a, b, n);
    float ax = fabsf(n[0]), ay = fabsf(n[1]), az = fabsf(n[2]);
    const float* s = texture->size;
    for (int i = 0; i < 3; ++i)
    {
        float p[3];
        Relative(texture, pos[i], p);
        if (ax > ay && ax > az)
        {
            uv[i][0] = p[2] / s[2] + 0.5f;
            uv[i][1] = 0.5f - p[1] / s[1];
        }
        else if (ay > ax && ay > az)
        {
            uv[i][0] = p[2] / s[2] + 0.5f;
            uv[i][1] = 0.5f - p[0] / s[0];
        }
        else
        {
            uv[i][0] = p[0] / s[0] + 0.5f;
            uv[i][1] = 0.5f - p[1] / s[1];
        }
    }
}

void lwo_project_front(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3])
{
    for (int i = 0; i < 3; ++i)
    {
        uv[i][0] = pos[i][0];
        uv[i][1] = pos[i][1];
    }
}

void lwo_project_uv(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3])
{
    if (!texture || texture->type != LWLIB_ID4('I', 'M', 'A', 'P'))
        return;
    switch (texture->projection)
    {
    case 0:
        lwo_project_planar(texture, pos, uv);
        for (int i = 0; i < 3; ++i)
            uv[i][1] = 1 - uv[i][1];
        break;
    case 1:
        lwo_project_cylindrical(texture, pos, uv);
        break;
    case 2:
        lwo_project_spherical(texture, pos, uv);
        for (int i = 0; i < 3; ++i)
            uv[i][1] = -uv[i][1];
        break;
    case 3:
        lwo_project_cubic(texture, pos, uv);
        break;
    case 4:
        lwo_project_front(texture, pos, uv);
        break;
    }
}

namespace
{
// Writes the triangle of the polygon's corners first, second and third at the running index.
void AddTriangle(LWLIB_LAYER* layer, LWLIB_TRIANGLES* result, LWLIB_POLYGON* polygon, LWLIB_POINT* points, int first,
                 int second, int third)
{
    if (g_TriangleIndex >= result->ntriangles)
        return;
    LWLIB_SURFACE* surface = polygon->surface;
    LWLIB_TEXTURE* texture = surface ? surface->color_textures : nullptr;
    LWLIB_TRIANGLE* triangle = &result->triangles[g_TriangleIndex++];
    const LWLIB_CORNER* corners[3] = {&polygon->corners[first], &polygon->corners[second],
                                      &polygon->corners[third]};
    triangle->surface = surface;
    memcpy(triangle->normal, polygon->normal, sizeof(triangle->normal));
    for (int c = 0; c < 3; ++c)
    {
        // Every field is written: white, no weight, u and v 0 until a surface says more.
        LWLIB_TRIANGLE_CORNER& out = triangle->corner[c];
        triangle->index[c] = corners[c]->index;
        memcpy(out.pos, points[corners[c]->index].pos, sizeof(out.pos));
        memcpy(out.normal, corners[c]->normal, sizeof(out.normal));
        out.weight = 0;
        out.color[0] = out.color[1] = out.color[2] = out.color[3] = 1;
        out.uv[0] = out.uv[1] = 0;
    }
    if (!surface)
        return;
    const SMatches& matches = Matches(layer, surface, texture ? texture->vmap_name : nullptr);

    if (!texture)
    {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i)
                triangle->corner[c].color[i] = surface->diffuse.value * surface->color[i];
    }
    else if (texture->type == LWLIB_ID4('I', 'M', 'A', 'P') && texture->projection == 5)
    {
        // A texture without a map name matches no map: u and v stay 0. The corner's own
        // (per-polygon) entries come after the point's, so they win.
        for (int c = 0; c < 3; ++c)
        {
            SLinks links(points[triangle->index[c]], *corners[c]);
            for (int l = 0; l < links.count; ++l)
                ApplyUv(matches, links[l], triangle->corner[c]);
        }
    }
    else if (texture->type == LWLIB_ID4('I', 'M', 'A', 'P'))
    {
        const float* pos[3] = {triangle->corner[0].pos, triangle->corner[1].pos, triangle->corner[2].pos};
        float* uv[3] = {triangle->corner[0].uv, triangle->corner[1].uv, triangle->corner[2].uv};
        lwo_project_uv(texture, pos, uv);
    }

    for (int c = 0; c < 3; ++c)
    {
        SLinks links(points[triangle->index[c]], *corners[c]);
        for (int l = 0; l < links.count; ++l)
            ApplyColourAndWeight(matches, links[l], triangle->corner[c]);
    }
}

// Tests of a corner against an ear that one build may spend: a fixed allowance, which covers
// the outlines modellers write, and a share per corner of the layer. Polygons met once it is
// spent keep their fan, so a file cannot ask for more than that.
const long kEarTestAllowance = 4000000;
const long kEarTestsPerCorner = 16;
long g_EarTests = kEarTestAllowance;

// Twice the signed area of the triangle a, b, c in the plane.
double Turn(const double* a, const double* b, const double* c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Writes the triangles of a polygon of four or more corners that is not convex by clipping
// ears, so that no triangle covers what lies outside the polygon; corner order, and so the
// facing, is kept. False, with nothing written, for a convex polygon and for one that cannot be
// cut so; both keep their fan.
bool AddClippedTriangles(LWLIB_LAYER* layer, LWLIB_TRIANGLES* result, LWLIB_POLYGON* polygon, LWLIB_POINT* points)
{
    const int n = polygon->ncorners;
    if (n < 4 || g_EarTests <= 0)
        return false;
    // The corners projected along the largest component of the polygon's area normal.
    double normal[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
    {
        const float* a = points[polygon->corners[i].index].pos;
        const float* b = points[polygon->corners[(i + 1) % n].index].pos;
        normal[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
        normal[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
        normal[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
    }
    int axis = 2;
    if (fabs(normal[0]) >= fabs(normal[1]) && fabs(normal[0]) >= fabs(normal[2]))
        axis = 0;
    else if (fabs(normal[1]) >= fabs(normal[2]))
        axis = 1;
    if (normal[axis] == 0)
        return false;
    const int u = axis == 0 ? 1 : axis == 1 ? 2 : 0, v = axis == 0 ? 2 : axis == 1 ? 0 : 1;
    const double orientation = normal[axis] > 0 ? 1 : -1;
    auto corner = [&](int i, double* out) {
        const float* p = points[polygon->corners[i].index].pos;
        out[0] = p[u];
        out[1] = p[v];
    };
    bool convex = true;
    {
        double previous[2], current[2], next[2];
        corner(n - 1, previous);
        corner(0, current);
        for (int i = 0; i < n && convex; ++i)
        {
            corner((i + 1) % n, next);
            convex = orientation * Turn(previous, current, next) >= 0;
            memcpy(previous, current, sizeof(current));
            memcpy(current, next, sizeof(next));
        }
    }
    if (convex)
        return false;

    // The projected corners (two per corner), the ring of corners not yet cut off (previous
    // and next of each) and the ears found (three corners each), on the stack when small.
    const int kSmall = 16;
    double smallPlane[2 * kSmall];
    int smallIndices[5 * kSmall];
    double* plane = n <= kSmall ? smallPlane : (double*)malloc(sizeof(double) * 2 * (size_t)n);
    int* ring = n <= kSmall ? smallIndices : (int*)malloc(sizeof(int) * 5 * (size_t)n);
    if (!plane || !ring)
    {
        if (plane != smallPlane)
            free(plane);
        if (ring != smallIndices)
            free(ring);
        return false;
    }
    int* ears = ring + 2 * n;
    for (int i = 0; i < n; ++i)
    {
        corner(i, &plane[2 * i]);
        ring[2 * i] = (i + n - 1) % n;
        ring[2 * i + 1] = (i + 1) % n;
    }
    int left = n, at = 0, tried = 0, found = 0;
    while (left > 3 && tried < left && g_EarTests > 0)
    {
        const int a = ring[2 * at], c = ring[2 * at + 1];
        const double *pa = &plane[2 * a], *pb = &plane[2 * at], *pc = &plane[2 * c];
        bool ear = orientation * Turn(pa, pb, pc) > 0;
        --g_EarTests;
        // No other corner lies inside the ear; corners on its edges, such as the two ends of a
        // bridge to a hole, do not count.
        for (int k = ring[2 * c + 1]; ear && k != a; k = ring[2 * k + 1], --g_EarTests)
        {
            const double* p = &plane[2 * k];
            ear = !(orientation * Turn(pa, pb, p) > 0 && orientation * Turn(pb, pc, p) > 0 &&
                    orientation * Turn(pc, pa, p) > 0);
        }
        if (ear)
        {
            ears[3 * found] = a;
            ears[3 * found + 1] = at;
            ears[3 * found + 2] = c;
            ++found;
            ring[2 * a + 1] = c;
            ring[2 * c] = a;
            --left;
            at = a;
            tried = 0;
        }
        else
        {
            at = c;
            ++tried;
        }
    }
    // A polygon that crosses itself, or bends out of its plane so that its outline does, runs
    // out of ears: it keeps its fan, as does one whose last triangle faces away and one met when
    // the build's tests are spent.
    const int a = ring[2 * at], c = ring[2 * at + 1];
    const bool clipped = left == 3 && orientation * Turn(&plane[2 * a], &plane[2 * at], &plane[2 * c]) > 0;
    if (clipped)
    {
        for (int i = 0; i < found; ++i)
            AddTriangle(layer, result, polygon, points, ears[3 * i], ears[3 * i + 1], ears[3 * i + 2]);
        AddTriangle(layer, result, polygon, points, a, at, c);
    }
    if (plane != smallPlane)
        free(plane);
    if (ring != smallIndices)
        free(ring);
    return clipped;
}
}

void lwo_add_polygon_triangles(LWLIB_MODEL* model, LWLIB_LAYER* layer, LWLIB_TRIANGLES* result,
                               LWLIB_POLYGON* polygon, LWLIB_POINT* points)
{
    if (!polygon || polygon->ncorners < 3)
        return;
    if (AddClippedTriangles(layer, result, polygon, points))
        return;
    for (int k = 1; k + 1 < polygon->ncorners; ++k)
        AddTriangle(layer, result, polygon, points, 0, k, k + 1);
}

LWLIB_TRIANGLES* lwo_build_triangles(LWLIB_MODEL* model, LWLIB_LAYER* layer)
{
    if (!model || !layer || layer->npolygons <= 0)
        return nullptr;
    int count = 0;
    for (int i = 0; i < layer->npolygons; ++i)
        lwo_count_triangles(&layer->polygons[i], &count);
    if (count == 0)
        return nullptr;
    LWLIB_TRIANGLES* result = (LWLIB_TRIANGLES*)calloc(1, sizeof(LWLIB_TRIANGLES));
    if (!result)
        return nullptr;
    // Each triangle is written whole by lwo_add_polygon_triangles, corners - 2 per polygon.
    result->triangles = (LWLIB_TRIANGLE*)lwlib_block_alloc((size_t)count * sizeof(LWLIB_TRIANGLE));
    if (!result->triangles)
    {
        free(result);
        return nullptr;
    }
    result->ntriangles = count;

    g_TriangleIndex = 0;
    g_EarTests = kEarTestAllowance + kEarTestsPerCorner * (long)(layer->ncorners > 0 ? layer->ncorners : 0);
    g_Matches.layer = nullptr;
    g_Matches.building = true;
    for (int i = 0; i < layer->npolygons; ++i)
        lwo_add_polygon_triangles(model, layer, result, &layer->polygons[i], layer->points);
    g_Matches.building = false;
    AddMorphTargets(layer, result);
    return result;
}

void lwo_free_morph_target(LWLIB_MORPH_TARGET* target)
{
    if (!target)
        return;
    free(target->name);
    lwlib_block_free(target->positions);
    free(target);
}

void lwo_free_triangles(LWLIB_TRIANGLES* triangles)
{
    if (!triangles)
        return;
    lwlib_block_free(triangles->triangles);
    lwlib_list_free(triangles->targets, lwo_free_morph_target);
    free(triangles);
}
