#ifndef QUAKE3_TEST_LEVEL_H
#define QUAKE3_TEST_LEVEL_H

// The tiny level the level and shader tests load, and the files beside it.
#include "CQuake3Bsp.h"
#include "CQuake3Shader.h"
#include "CRenderDevice.h"
#include "Quake3LevelWriter.h"
#include "TestSupport.h"

#include <string.h>
#include <sys/stat.h>

#include <string>

namespace Quake3TestLevel
{
using Quake3LevelWriter::MakeVertex;

// Exposes the level's records and protected steps.
class CLevelProbe : public Quendral::Sylvarin::CQuake3Bsp
{
public:
    using CQuake3Bsp::ChangeGamma;
    using CQuake3Bsp::FindLeaf;
    using CQuake3Bsp::FindTexture;
    using CQuake3Bsp::IsClusterVisible;
    using CQuake3Bsp::LeafFaceOrder;
    using CQuake3Bsp::LoadShaderFile;
    using CQuake3Bsp::m_Batches;
    using CQuake3Bsp::m_LeafFaces;
    using CQuake3Bsp::m_Faces;
    using CQuake3Bsp::m_FaceCount;
    using CQuake3Bsp::m_LeafCount;
    using CQuake3Bsp::m_LeafFaceCount;
    using CQuake3Bsp::m_Leaves;
    using CQuake3Bsp::m_LightmapCount;
    using CQuake3Bsp::m_MeshVertexCount;
    using CQuake3Bsp::m_NodeCount;
    using CQuake3Bsp::m_PatchFaceCount;
    using CQuake3Bsp::m_PatchFaces;
    using CQuake3Bsp::m_PlaneCount;
    using CQuake3Bsp::m_Planes;
    using CQuake3Bsp::m_ShaderInfo;
    using CQuake3Bsp::m_ShaderList;
    using CQuake3Bsp::m_Shaders;
    using CQuake3Bsp::m_TextureBudget;
    using CQuake3Bsp::m_TextureBytes;
    using CQuake3Bsp::m_TextureCount;
    using CQuake3Bsp::m_Textures;
    using CQuake3Bsp::m_VertexCount;
    using CQuake3Bsp::m_Vertices;

    // A frame's passes face by face through RenderFace, walking the leaves in every pass: the
    // drawing that the batches stand for.
    void RenderFaceByFace(float time)
    {
        for (int i = 0; i < MaxTextures; ++i)
            m_Shaders[i]->Update(time, 0.0f);
        IDirect3DDevice8* device = Quendral::Kernal::CRenderDevice::GetDirect3DDevice();
        device->SetVertexShader(Quendral::Sylvarin::CQuake3Vertex::Format);
        for (unsigned sort = 0; sort < SortPassCount; ++sort)
        {
            memset(m_DrawnFaces, 0, sizeof(DWORD) * m_DrawnFaceWords);
            for (int leaf = m_LeafCount - 1; leaf >= 0; --leaf)
            {
                const Quendral::Sylvarin::SQuake3Leaf& l = m_Leaves[leaf];
                for (int j = l.LeafFaceCount - 1; j >= 0; --j)
                {
                    int f = m_LeafFaces[l.FirstLeafFace + j];
                    DWORD bit = 1u << (f & 31);
                    if (m_DrawnFaces[f >> 5] & bit)
                        continue;
                    m_DrawnFaces[f >> 5] |= bit;
                    RenderFace(f, sort);
                }
            }
        }
        device->SetIndices(nullptr, 0);
    }
};

// Scene point (X, Y, Z) as a file vertex: the loader turns (x, y, z) into (-x, z, -y).
inline Quake3LevelWriter::Vertex SceneVertex(float X, float Y, float Z, float u = 0, float v = 0)
{
    return MakeVertex(-X, -Z, Y, u, v, 0.5f, 0.5f);
}

// A clockwise screen quad at depth z (identity transforms): top left, top right, bottom
// right, bottom left.
inline void Quad(Quake3LevelWriter::Level& level, float x0, float y0, float x1, float y1, float z)
{
    level.vertices.push_back(SceneVertex(x0, y1, z, 0, 0));
    level.vertices.push_back(SceneVertex(x1, y1, z, 1, 0));
    level.vertices.push_back(SceneVertex(x1, y0, z, 1, 1));
    level.vertices.push_back(SceneVertex(x0, y0, z, 0, 1));
}

enum
{
    FacePolygon,
    FaceMesh,
    FacePatch,
    FaceBillboard,
    FaceHidden,
    FaceBlended,
    FaceCount
};

// Textures: 0 red (24-bit TGA), 1 glass (32-bit TGA), 2 and 3 script shaders, 4 green.
// Faces: a polygon on the left half, a mesh on the upper right, a 3 x 3 patch on the lower
// right, a billboard, a full-screen polygon whose shader is not drawn, and a polygon whose
// shader adds its lightmap over the bottom of the first one. Leaf 1 shares the polygon with
// leaf 0.
inline Quake3LevelWriter::Level TinyLevel()
{
    Quake3LevelWriter::Level level;
    level.textures = {"textures/test/red", "textures/test/glass", "textures/test/blend", "textures/test/hidden",
                      "textures/test/green"};
    level.planes.push_back({{0, 0, 1}, 5});
    level.nodes.push_back({0, -1, -2});
    level.leaves.push_back({0, {1, 2, 3}, {4, 5, 6}, 0, 4});
    level.leaves.push_back({1, {0, 0, 0}, {1, 1, 1}, 4, 3});
    level.leafFaces = {FacePolygon, FaceMesh, FacePatch, FaceBillboard, FacePolygon, FaceHidden, FaceBlended};

    Quake3LevelWriter::Face f;
    Quad(level, -0.9f, -0.9f, -0.1f, 0.9f, 0.5f);
    f.type = 1, f.texture = 0, f.firstVertex = 0, f.vertexCount = 4, f.lightmap = 0;
    level.faces.push_back(f);

    Quad(level, 0.1f, 0.1f, 0.9f, 0.9f, 0.5f);
    level.meshVertices = {0, 1, 2, 0, 2, 3};
    f = Quake3LevelWriter::Face();
    f.type = 3, f.texture = 1, f.firstVertex = 4, f.vertexCount = 4, f.meshVertexCount = 6, f.lightmap = -1;
    level.faces.push_back(f);

    // Rows go up the screen, columns to the right.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            level.vertices.push_back(SceneVertex(0.1f + 0.4f * c, -0.9f + 0.4f * r, 0.5f, 0.5f * c, 0.5f * r));
    f = Quake3LevelWriter::Face();
    f.type = 2, f.texture = 4, f.firstVertex = 8, f.vertexCount = 9, f.patchWidth = 3, f.patchHeight = 3;
    f.lightmap = -3;
    level.faces.push_back(f);

    f = Quake3LevelWriter::Face();
    f.type = 4, f.texture = 0, f.firstVertex = 0, f.vertexCount = 1;
    level.faces.push_back(f);

    Quad(level, -1, -1, 1, 1, 0.2f);
    f = Quake3LevelWriter::Face();
    f.type = 1, f.texture = 3, f.firstVertex = 17, f.vertexCount = 4;
    level.faces.push_back(f);

    Quad(level, -0.9f, -0.9f, -0.1f, -0.5f, 0.5f);
    f = Quake3LevelWriter::Face();
    f.type = 1, f.texture = 2, f.firstVertex = 21, f.vertexCount = 4, f.lightmap = 0;
    level.faces.push_back(f);

    // One vertex no face uses, to see the axes turn.
    level.vertices.push_back(MakeVertex(1, 2, 3));

    level.lightmaps.push_back(std::vector<uint8_t>());
    for (int i = 0; i < 128 * 128; ++i)
        level.lightmaps.back().insert(level.lightmaps.back().end(), {100, 50, 25});

    level.visibilityVectors = 2;
    level.visibilityBytes = 1;
    level.visibility = {0x01, 0x03};
    return level;
}

inline const char* ShaderScript()
{
    return "textures/test/blend\r\n{\r\n\t{\r\n\t\tmap $lightmap\r\n\t\tblendFunc add\r\n\t}\r\n}\r\n"
           "textures/test/hidden\r\n{\r\n\tsurfaceparm nodraw\r\n}\r\n";
}

inline bool Write(const std::string& path, const std::vector<uint8_t>& data)
{
    return TestSupport::WriteFile(path, data.data(), data.size());
}

// Writes level.bsp, the script and, when images is set, the textures into dir.
inline void WriteFiles(const std::string& dir, const Quake3LevelWriter::Level& level, bool images)
{
    mkdir((dir + "/textures").c_str(), 0755);
    mkdir((dir + "/textures/test").c_str(), 0755);
    mkdir((dir + "/scripts").c_str(), 0755);
    Write(dir + "/level.bsp", level.Write());
    const char* script = ShaderScript();
    TestSupport::WriteFile(dir + "/scripts/test.shader", script, strlen(script));
    if (!images)
        return;
    using Quake3LevelWriter::SolidTga;
    Write(dir + "/textures/test/red.tga", SolidTga(2, 2, 24, 255, 0, 0));
    Write(dir + "/textures/test/glass.tga", SolidTga(2, 2, 32, 0, 0, 255, 128));
    Write(dir + "/textures/test/green.tga", SolidTga(2, 2, 24, 0, 255, 0));
    Write(dir + "/textures/test/white.tga", SolidTga(2, 2, 24, 255, 255, 255));
}
}

#endif
