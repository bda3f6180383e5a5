// What each pass of a loaded level draws, decided once at load: the faces in the order the
// passes meet them, grouped into batches that share a shader and the textures the shader takes
// from its faces, each batch one range of one index buffer over one vertex buffer.
#include "CQuake3Bsp.h"

#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "CVertexBuffer.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CRenderDevice;

namespace
{
// A shader whose first stage writes over what lies behind may have its faces drawn in any order
// within a pass where no two of them meet at equal depth: the depth test decides what shows. A
// blending first stage keeps its faces in the order the passes meet them.
bool DrawsInAnyOrder(CQuake3Shader* shader)
{
    return shader->m_Stages.empty() || !shader->m_Stages[0]->m_RenderState.Get(D3DRS_ALPHABLENDENABLE);
}

// A stage without its own texture shows the face's lightmap.
bool TakesFaceLightmap(CQuake3Shader* shader)
{
    if (shader->m_Stages.empty())
        return true;
    for (CQuake3ShaderStage* stage : shader->m_Stages)
    {
        if (!stage->m_Texture)
            return true;
    }
    return false;
}

// The sides of a triangle's plane from which a shader draws it: bit 1 the side its canonical
// normal points to, bit 2 the other. A shader that culls draws a triangle from one side only,
// which side by its winding and cull mode.
unsigned DrawnSides(DWORD cullMode, bool windingAlongNormal)
{
    if (cullMode == D3DCULL_CCW)
        return windingAlongNormal ? 1u : 2u;
    if (cullMode == D3DCULL_CW)
        return windingAlongNormal ? 2u : 1u;
    return 3u;
}

// A triangle of a drawn face in its plane: the plane's normal with its largest component made
// positive, the distance along it, and the corners projected onto the two other axes.
struct SFlatTriangle
{
    double Distance;
    int Face;
    // The triangle's number in its face.
    unsigned Triangle;
    unsigned char Pass;
    unsigned char Axis;
    unsigned char Sides;
    float Normal[3];
    float U[3];
    float V[3];
    float MinU, MaxU, MinV, MaxV;
    float Extent;
};

// What a face's batch shares: its shader and the texture slots the shader takes from it.
typedef std::tuple<CQuake3Shader*, int, int> SBatchKey;

SBatchKey BatchKey(CQuake3Shader* shader, const SQuake3Face& f)
{
    return SBatchKey(shader, shader->m_Stages.empty() ? f.Texture : -1,
                     TakesFaceLightmap(shader) ? CQuake3Bsp::LightmapSlot + f.Lightmap : -1);
}

// Whether the insides of two triangles of one plane overlap by more than tolerance along every
// axis that could separate them; triangles that only share an edge do not.
bool InsidesOverlap(const SFlatTriangle& a, const SFlatTriangle& b, double tolerance)
{
    const SFlatTriangle* both[2] = {&a, &b};
    for (const SFlatTriangle* t : both)
    {
        for (int e = 0; e < 3; ++e)
        {
            double x = static_cast<double>(t->V[e]) - t->V[(e + 1) % 3];
            double y = static_cast<double>(t->U[(e + 1) % 3]) - t->U[e];
            double length = sqrt(x * x + y * y);
            if (!(length > 0.0))
                continue;
            x /= length;
            y /= length;
            double low[2], high[2];
            for (int k = 0; k < 2; ++k)
            {
                low[k] = high[k] = static_cast<double>(both[k]->U[0]) * x + static_cast<double>(both[k]->V[0]) * y;
                for (int c = 1; c < 3; ++c)
                {
                    double p = static_cast<double>(both[k]->U[c]) * x + static_cast<double>(both[k]->V[c]) * y;
                    low[k] = std::min(low[k], p);
                    high[k] = std::max(high[k], p);
                }
            }
            if (std::min(high[0], high[1]) - std::max(low[0], low[1]) <= tolerance)
                return false;
        }
    }
    return true;
}
}

void CQuake3Bsp::LeafFaceOrder(std::vector<int>& order) const
{
    // A leaf-face position walked once has its face marked already, so each position is walked
    // once however many leaves list it: below[s] leads to the highest position below s not yet
    // walked, where s = position + 1 and slot 0 ends every chain.
    std::vector<int> below(static_cast<size_t>(m_LeafFaceCount) + 1);
    for (size_t s = 0; s < below.size(); ++s)
        below[s] = static_cast<int>(s);
    auto find = [&below](int s) {
        while (below[s] != s)
        {
            below[s] = below[below[s]];
            s = below[s];
        }
        return s;
    };
    std::vector<bool> seen(static_cast<size_t>(m_FaceCount), false);
    order.clear();
    for (int leaf = m_LeafCount - 1; leaf >= 0; --leaf)
    {
        const SQuake3Leaf& l = m_Leaves[leaf];
        if (l.LeafFaceCount <= 0)
            continue;
        for (int s = find(l.FirstLeafFace + l.LeafFaceCount); s > l.FirstLeafFace; s = find(s - 1))
        {
            int face = m_LeafFaces[s - 1];
            if (!seen[face])
            {
                seen[face] = true;
                order.push_back(face);
            }
            below[s] = s - 1;
        }
    }
}

void CQuake3Bsp::AppendFaceTriangles(int face, const std::vector<unsigned>& patchFirstVertex,
                                     std::vector<uint32_t>& indices) const
{
    const SQuake3Face& f = m_Faces[face];
    const uint32_t first = static_cast<uint32_t>(f.FirstVertex);
    switch (f.Type)
    {
    case SQuake3Face::FacePolygon:
    case SQuake3Face::FaceMesh:
        if (f.MeshVertexCount > 0)
        {
            const int count = f.MeshVertexCount / 3 * 3;
            for (int m = 0; m < count; ++m)
                indices.push_back(first + static_cast<uint32_t>(m_MeshVertices[f.FirstMeshVertex + m]));
        }
        else if (f.Type == SQuake3Face::FacePolygon)
        {
            // The fan's triangles, each with its vertices in the order a fan gives them.
            for (int t = 0; t + 2 < f.VertexCount; ++t)
            {
                indices.push_back(first);
                indices.push_back(first + static_cast<uint32_t>(t) + 1);
                indices.push_back(first + static_cast<uint32_t>(t) + 2);
            }
        }
        break;
    case SQuake3Face::FacePatch:
    {
        if (!m_PatchFaces || f.PatchFace < 0 || f.PatchFace >= m_PatchFaceCount)
            break;
        const CQuake3PatchFace& patch = m_PatchFaces[f.PatchFace];
        uint32_t base = patchFirstVertex[static_cast<size_t>(f.PatchFace)];
        for (int p = 0; p < patch.m_PieceCount; ++p)
        {
            const CQuake3Patch& piece = patch.m_Pieces[p];
            if (!piece.m_Vertices || !piece.m_Indices || piece.m_Level < 1)
                continue;
            // Each row's strip as its triangles, every other one turned as a strip turns it and
            // each beginning at the vertex a strip's triangle begins at, so that it rasterizes
            // the same.
            const int L = piece.m_Level;
            for (int r = 0; r < L; ++r)
            {
                const int* strip = piece.m_Indices + 2 * r * (L + 1);
                for (int t = 0; t < 2 * L; ++t)
                {
                    uint32_t a = base + static_cast<uint32_t>(strip[t]);
                    uint32_t b = base + static_cast<uint32_t>(strip[t + 1]);
                    uint32_t c = base + static_cast<uint32_t>(strip[t + 2]);
                    if (t & 1)
                        std::swap(b, c);
                    indices.push_back(a);
                    indices.push_back(b);
                    indices.push_back(c);
                }
            }
            base += static_cast<uint32_t>((L + 1) * (L + 1));
        }
        break;
    }
    default:
        break;
    }
}

void CQuake3Bsp::GatherDrawVertices(std::vector<CQuake3Vertex>& vertices, std::vector<unsigned>& patchFirstVertex) const
{
    // The level's vertices, then each patch face's tessellated pieces in turn.
    vertices.clear();
    vertices.reserve(static_cast<size_t>(m_VertexCount));
    for (int i = 0; i < m_VertexCount; ++i)
        vertices.push_back(DrawOrder(m_Vertices[i]));
    patchFirstVertex.assign(static_cast<size_t>(m_PatchFaceCount), 0);
    for (int k = 0; k < m_PatchFaceCount; ++k)
    {
        const CQuake3PatchFace& patch = m_PatchFaces[k];
        patchFirstVertex[static_cast<size_t>(k)] = static_cast<unsigned>(vertices.size());
        for (int p = 0; p < patch.m_PieceCount; ++p)
        {
            const CQuake3Patch& piece = patch.m_Pieces[p];
            if (piece.m_Vertices && piece.m_Indices && piece.m_Level >= 1)
                vertices.insert(vertices.end(), piece.m_Vertices,
                                piece.m_Vertices + (piece.m_Level + 1) * (piece.m_Level + 1));
        }
    }
}

void CQuake3Bsp::PassFaces(const std::vector<unsigned>& patchFirstVertex, std::vector<int> passFaces[]) const
{
    // Faces with nothing to draw and shaders that are not drawn are left out.
    std::vector<int> order;
    LeafFaceOrder(order);
    std::vector<uint32_t> triangles;
    for (int face : order)
    {
        CQuake3Shader* shader = m_Shaders[m_Faces[face].Texture];
        if (!shader || (shader->m_SurfaceFlags & CQuake3Shader::SurfaceNoDraw) || shader->m_Sort < 0 ||
            shader->m_Sort >= SortPassCount)
            continue;
        triangles.clear();
        AppendFaceTriangles(face, patchFirstVertex, triangles);
        if (!triangles.empty())
            passFaces[shader->m_Sort].push_back(face);
    }
}

bool CQuake3Bsp::FindEqualDepthPairs(const std::vector<CQuake3Vertex>& vertices,
                                     const std::vector<unsigned>& patchFirstVertex, const std::vector<int> passFaces[],
                                     std::vector<std::pair<int, int>>& pairs, std::vector<bool>& meetsItself,
                                     std::vector<std::pair<int, unsigned>>& meetingTriangles) const
{
    // Two faces of a pass meet at equal depth where a triangle of each lies in one plane, their
    // insides overlap and some viewpoint sees both drawn: back-to-back faces of a shader that
    // does not cull, or faces laid over each other. Only faces that may move matter, those of
    // shaders that draw in any order, and of them not two of one batch and one stage, which
    // one draw keeps in their order. A face whose stages may draw as one also looks for its own
    // triangles meeting at equal depth. Triangles are sorted by plane, and those of one plane
    // swept along one axis.
    pairs.clear();
    meetingTriangles.clear();
    meetsItself.assign(static_cast<size_t>(m_FaceCount), false);
    std::map<SBatchKey, int> keys;
    std::vector<int> faceKey(static_cast<size_t>(m_FaceCount), -1);
    std::vector<bool> selfMatters(static_cast<size_t>(m_FaceCount), false);
    std::vector<SFlatTriangle> flat;
    std::vector<uint32_t> indices;
    double largestExtent = 0.0, largestDistance = 0.0;
    for (int pass = 0; pass < SortPassCount; ++pass)
    {
        for (int face : passFaces[pass])
        {
            CQuake3Shader* shader = m_Shaders[m_Faces[face].Texture];
            if (!DrawsInAnyOrder(shader))
                continue;
            const int key = keys.emplace(BatchKey(shader, m_Faces[face]), static_cast<int>(keys.size())).first->second;
            faceKey[static_cast<size_t>(face)] = shader->m_Stages.size() > 1 ? -1 - key : key;
            selfMatters[static_cast<size_t>(face)] = shader->CountMergedStages() >= 2;
            const DWORD cull = shader->m_RenderState.Get(D3DRS_CULLMODE);
            indices.clear();
            AppendFaceTriangles(face, patchFirstVertex, indices);
            for (size_t i = 0; i + 2 < indices.size(); i += 3)
            {
                double p[3][3];
                for (int c = 0; c < 3; ++c)
                {
                    const Kernal::CVector& v = vertices[indices[i + c]].Position;
                    p[c][0] = v.x, p[c][1] = v.y, p[c][2] = v.z;
                }
                double e1[3], e2[3];
                for (int k = 0; k < 3; ++k)
                    e1[k] = p[1][k] - p[0][k], e2[k] = p[2][k] - p[0][k];
                double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
                double length = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (!(length > 0.0) || !isfinite(length))
                    continue;
                SFlatTriangle t;
                t.Pass = static_cast<unsigned char>(pass);
                t.Face = face;
                t.Triangle = static_cast<unsigned>(i / 3);
                int axis = 0;
                for (int k = 1; k < 3; ++k)
                {
                    if (fabs(n[k]) > fabs(n[axis]))
                        axis = k;
                }
                t.Axis = static_cast<unsigned char>(axis);
                const bool along = n[axis] > 0.0;
                double unit[3];
                for (int k = 0; k < 3; ++k)
                    unit[k] = (along ? n[k] : -n[k]) / length, t.Normal[k] = static_cast<float>(unit[k]);
                t.Sides = static_cast<unsigned char>(DrawnSides(cull, along));
                t.Distance = unit[0] * p[0][0] + unit[1] * p[0][1] + unit[2] * p[0][2];
                const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
                for (int c = 0; c < 3; ++c)
                    t.U[c] = static_cast<float>(p[c][ua]), t.V[c] = static_cast<float>(p[c][va]);
                t.MinU = std::min({t.U[0], t.U[1], t.U[2]});
                t.MaxU = std::max({t.U[0], t.U[1], t.U[2]});
                t.MinV = std::min({t.V[0], t.V[1], t.V[2]});
                t.MaxV = std::max({t.V[0], t.V[1], t.V[2]});
                t.Extent = std::max(t.MaxU - t.MinU, t.MaxV - t.MinV);
                if (!isfinite(t.Distance) || !isfinite(t.Extent))
                    continue;
                largestExtent = std::max(largestExtent, static_cast<double>(t.Extent));
                largestDistance = std::max(largestDistance, fabs(t.Distance));
                flat.push_back(t);
            }
        }
    }
    // Sorted by pass, axis and distance through small keys, then gathered once, in place of
    // moving whole triangles at every step of the sort.
    {
        struct SPlaneKey
        {
            unsigned PassAxis;
            unsigned Index;
            double Distance;
        };
        std::vector<SPlaneKey> order(flat.size());
        for (size_t i = 0; i < flat.size(); ++i)
            order[i] = {static_cast<unsigned>(flat[i].Pass) << 8 | flat[i].Axis, static_cast<unsigned>(i),
                        flat[i].Distance};
        std::sort(order.begin(), order.end(), [](const SPlaneKey& a, const SPlaneKey& b) {
            return a.PassAxis != b.PassAxis ? a.PassAxis < b.PassAxis : a.Distance < b.Distance;
        });
        std::vector<SFlatTriangle> sorted;
        sorted.reserve(flat.size());
        for (const SPlaneKey& k : order)
            sorted.push_back(flat[k.Index]);
        flat.swap(sorted);
    }
    // How far apart two planes may lie and still be one, for the largest triangle of the level,
    // with the rounding of single-precision positions.
    auto planeTolerance = [](double extent, double distance) { return 1e-4 * extent + 1e-6 * distance + 1e-6; };
    const double window = planeTolerance(largestExtent, largestDistance);
    // The search stops when it would cost more than a few comparisons per triangle, or find
    // more pairs than a few per face; the caller then keeps every face in its place.
    const size_t budget = 16 * flat.size() + (1u << 20);
    const size_t mostPairs = 4 * static_cast<size_t>(m_FaceCount) + (1u << 16);
    size_t work = 0;
    std::vector<const SFlatTriangle*> plane;
    for (size_t first = 0; first < flat.size();)
    {
        size_t last = first + 1;
        while (last < flat.size() && flat[last].Pass == flat[first].Pass && flat[last].Axis == flat[first].Axis &&
               flat[last].Distance - flat[last - 1].Distance <= window)
            ++last;
        plane.clear();
        for (size_t i = first; i < last; ++i)
            plane.push_back(&flat[i]);
        first = last;
        std::sort(plane.begin(), plane.end(),
                  [](const SFlatTriangle* a, const SFlatTriangle* b) { return a->MinU < b->MinU; });
        for (size_t i = 0; i < plane.size(); ++i)
        {
            const SFlatTriangle& a = *plane[i];
            const int aKey = faceKey[static_cast<size_t>(a.Face)];
            for (size_t j = i + 1; j < plane.size() && plane[j]->MinU < a.MaxU; ++j)
            {
                if (++work > budget)
                {
                    pairs.clear();
                    meetingTriangles.clear();
                    meetsItself.assign(static_cast<size_t>(m_FaceCount), true);
                    return false;
                }
                const SFlatTriangle& b = *plane[j];
                const bool self = a.Face == b.Face;
                if (self ? !selfMatters[static_cast<size_t>(a.Face)]
                         : aKey >= 0 && aKey == faceKey[static_cast<size_t>(b.Face)])
                    continue;
                if (!(a.Sides & b.Sides) || b.MinV >= a.MaxV || a.MinV >= b.MaxV)
                    continue;
                const double extent = std::max(a.Extent, b.Extent);
                const double distance = std::max(fabs(a.Distance), fabs(b.Distance));
                if (fabs(a.Distance - b.Distance) > planeTolerance(extent, distance))
                    continue;
                const double cosine = static_cast<double>(a.Normal[0]) * b.Normal[0] +
                                      static_cast<double>(a.Normal[1]) * b.Normal[1] +
                                      static_cast<double>(a.Normal[2]) * b.Normal[2];
                if (cosine < 1.0 - 1e-5)
                    continue;
                if (!InsidesOverlap(a, b, 1e-3 * std::min(a.Extent, b.Extent) + 1e-6 * distance))
                    continue;
                if (self)
                {
                    meetsItself[static_cast<size_t>(a.Face)] = true;
                    meetingTriangles.emplace_back(a.Face, a.Triangle);
                    meetingTriangles.emplace_back(b.Face, b.Triangle);
                    continue;
                }
                pairs.emplace_back(std::min(a.Face, b.Face), std::max(a.Face, b.Face));
                if (pairs.size() > mostPairs)
                {
                    std::sort(pairs.begin(), pairs.end());
                    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
                    if (pairs.size() > mostPairs / 2)
                    {
                        pairs.clear();
                        meetingTriangles.clear();
                        meetsItself.assign(static_cast<size_t>(m_FaceCount), true);
                        return false;
                    }
                }
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::sort(meetingTriangles.begin(), meetingTriangles.end());
    meetingTriangles.erase(std::unique(meetingTriangles.begin(), meetingTriangles.end()), meetingTriangles.end());
    return true;
}

void CQuake3Bsp::GroupFaces(const std::vector<int> passFaces[], const std::vector<std::pair<int, int>>* pairs,
                            std::vector<std::vector<int>>& groups) const
{
    // Faces of a shader that draws in any order gather into one group per shader and texture
    // slots, placed where the first of them comes; a blending shader's faces keep their places,
    // and only neighbours of a one-stage shader share a draw. A face that meets an earlier one at
    // equal depth is drawn after it, as face by face: a shader of several stages in a later
    // group, for each stage runs over all faces of its group before the next; a shader of one
    // stage may join the earlier face's group behind it, for a draw keeps its triangles' order.
    // Without pairs every face comes after all before it.
    std::vector<std::vector<int>> met(static_cast<size_t>(m_FaceCount));
    if (pairs)
    {
        for (const std::pair<int, int>& p : *pairs)
        {
            met[static_cast<size_t>(p.first)].push_back(p.second);
            met[static_cast<size_t>(p.second)].push_back(p.first);
        }
    }
    std::vector<long> groupOf(static_cast<size_t>(m_FaceCount), -1);
    typedef SBatchKey SKey;
    for (int pass = 0; pass < SortPassCount; ++pass)
    {
        std::map<SKey, size_t> segment;
        bool lastKept = false;
        SKey lastKey;
        for (int face : passFaces[pass])
        {
            const SQuake3Face& f = m_Faces[face];
            CQuake3Shader* shader = m_Shaders[f.Texture];
            SKey key = BatchKey(shader, f);
            const bool oneStage = shader->m_Stages.size() <= 1;
            // The last group this face must not be drawn before.
            long after = pairs ? -1 : static_cast<long>(groups.size()) - 1;
            for (int other : met[static_cast<size_t>(face)])
                after = std::max(after, groupOf[static_cast<size_t>(other)]);
            if (DrawsInAnyOrder(shader))
            {
                auto found = segment.find(key);
                const long at = found != segment.end() ? static_cast<long>(found->second) : -1;
                if (at < 0 || at < after || (at == after && !oneStage))
                {
                    segment[key] = groups.size();
                    groups.push_back(std::vector<int>());
                }
                groups[segment[key]].push_back(face);
                groupOf[static_cast<size_t>(face)] = static_cast<long>(segment[key]);
                lastKept = false;
                continue;
            }
            // Nothing drawn later moves before this face.
            segment.clear();
            if (!(lastKept && key == lastKey && shader->m_Stages.size() == 1))
                groups.push_back(std::vector<int>());
            groups.back().push_back(face);
            groupOf[static_cast<size_t>(face)] = static_cast<long>(groups.size()) - 1;
            lastKept = true;
            lastKey = key;
        }
    }
}

void CQuake3Bsp::SplitFacesThatMeetThemselves(std::vector<std::vector<int>>& groups, std::vector<int>& kinds) const
{
    // The triangles of a face that meet others of its own at equal depth draw their stages one
    // by one; the face's other triangles and the other faces of its group keep their one drawing
    // in a group just before them. Those cover none of the pixels the meeting triangles cover at
    // their depth, and no two faces of a group of several stages meet at equal depth, so the
    // order between them is free.
    std::vector<std::vector<int>> split;
    split.reserve(groups.size());
    kinds.clear();
    for (std::vector<int>& group : groups)
    {
        std::vector<int> meeting;
        for (int face : group)
        {
            if (m_FaceMeetsItself[static_cast<size_t>(face)])
                meeting.push_back(face);
        }
        if (meeting.empty() || m_Shaders[m_Faces[group[0]].Texture]->CountMergedStages() < 2)
        {
            split.push_back(std::move(group));
            kinds.push_back(0);
            continue;
        }
        split.push_back(std::move(group));
        kinds.push_back(1);
        split.push_back(std::move(meeting));
        kinds.push_back(2);
    }
    groups.swap(split);
}

size_t CQuake3Bsp::CountDraws(const std::vector<std::vector<int>>& groups) const
{
    size_t draws = 0;
    for (const std::vector<int>& group : groups)
        draws += std::max<size_t>(1, m_Shaders[m_Faces[group[0]].Texture]->m_Stages.size());
    return draws;
}

bool CQuake3Bsp::BuildBatches()
{
    DestroyBatches();
    std::vector<CQuake3Vertex> vertices;
    std::vector<unsigned> patchFirstVertex;
    GatherDrawVertices(vertices, patchFirstVertex);
    std::vector<int> passFaces[SortPassCount];
    PassFaces(patchFirstVertex, passFaces);
    // Faces that meet at equal depth only ever add batches: a level whose frame would pass the
    // most draws without them is refused before they are looked for.
    std::vector<std::pair<int, int>> pairs;
    std::vector<std::vector<int>> groups;
    GroupFaces(passFaces, &pairs, groups);
    if (CountDraws(groups) > MaxDraws)
        return false;
    std::vector<std::pair<int, unsigned>> meetingTriangles;
    const bool pairsKnown =
        FindEqualDepthPairs(vertices, patchFirstVertex, passFaces, pairs, m_FaceMeetsItself, meetingTriangles);
    groups.clear();
    GroupFaces(passFaces, pairsKnown ? &pairs : nullptr, groups);
    std::vector<int> kinds;
    SplitFacesThatMeetThemselves(groups, kinds);
    if (CountDraws(groups) > MaxDraws)
        return false;

    std::vector<uint32_t> indices;
    std::vector<uint32_t> faceIndices;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        const std::vector<int>& group = groups[g];
        SQuake3Batch batch;
        batch.Face = group[0];
        batch.FirstIndex = static_cast<unsigned>(indices.size());
        batch.MeetsItself = kinds[g] == 2;
        for (int face : group)
        {
            if (kinds[g] == 0 || !m_FaceMeetsItself[static_cast<size_t>(face)])
            {
                AppendFaceTriangles(face, patchFirstVertex, indices);
                batch.MeetsItself = batch.MeetsItself || m_FaceMeetsItself[static_cast<size_t>(face)];
                continue;
            }
            // A face whose triangles meet: those that meet in the second group, the others in
            // the first. Without the list (the search gave up) every triangle meets.
            faceIndices.clear();
            AppendFaceTriangles(face, patchFirstVertex, faceIndices);
            auto meeting = std::lower_bound(meetingTriangles.begin(), meetingTriangles.end(),
                                            std::pair<int, unsigned>(face, 0u));
            for (unsigned t = 0; 3 * t + 2 < faceIndices.size(); ++t)
            {
                while (meeting != meetingTriangles.end() && meeting->first == face && meeting->second < t)
                    ++meeting;
                const bool meets = !pairsKnown || (meeting != meetingTriangles.end() && meeting->first == face &&
                                                   meeting->second == t);
                if (meets == (kinds[g] == 2))
                    indices.insert(indices.end(), faceIndices.begin() + 3 * t, faceIndices.begin() + 3 * t + 3);
            }
        }
        if (indices.size() == batch.FirstIndex)
            continue;
        uint32_t low = UINT32_MAX, high = 0;
        for (size_t i = batch.FirstIndex; i < indices.size(); ++i)
        {
            low = indices[i] < low ? indices[i] : low;
            high = indices[i] > high ? indices[i] : high;
        }
        batch.TriangleCount = static_cast<unsigned>((indices.size() - batch.FirstIndex) / 3);
        batch.MinVertex = low;
        batch.VertexCount = high - low + 1;
        m_Batches.push_back(batch);
    }
    if (m_Batches.empty())
        return true;
    // One triangle of one vertex, drawn while warming up: it covers no pixel.
    m_WarmUpBatch.Face = 0;
    m_WarmUpBatch.FirstIndex = static_cast<unsigned>(indices.size());
    m_WarmUpBatch.TriangleCount = 1;
    m_WarmUpBatch.MinVertex = 0;
    m_WarmUpBatch.VertexCount = 1;
    m_WarmUpBatch.MeetsItself = false;
    indices.insert(indices.end(), 3, 0);

    if (!MakeVertexBuffer(vertices))
        return false;
    m_BatchIndexBuffer = MakeIndexBuffer(indices.data(), indices.size(), vertices.size() > 0x10000);
    return m_BatchIndexBuffer != nullptr;
}

bool CQuake3Bsp::MeetsItself(int face, const SQuake3Batch* batch) const
{
    if (batch)
        return batch->MeetsItself;
    return face < 0 || static_cast<size_t>(face) >= m_FaceMeetsItself.size() ||
           m_FaceMeetsItself[static_cast<size_t>(face)];
}

void CQuake3Bsp::DestroyBatches()
{
    m_Batches.clear();
    m_FaceMeetsItself.clear();
    if (m_BatchVertexBuffer)
        m_BatchVertexBuffer->Release();
    m_BatchVertexBuffer = nullptr;
    if (m_BatchIndexBuffer)
        m_BatchIndexBuffer->Release();
    m_BatchIndexBuffer = nullptr;
}
}
}
