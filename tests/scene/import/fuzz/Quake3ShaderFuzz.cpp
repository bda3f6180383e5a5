// The shader-script reader on an arbitrary script, on a real device, so that stage images load.
// The level holds the tiny level's faces and one more face for every other shader the script
// names, so that each shader is parsed into its stages and drawn, which runs the stages' waves,
// texture moves and frames.
#include "FuzzSupport.h"
#include "Quake3Fixture.h"

#include <strings.h>

namespace
{
// The tiny level, without its lightmap (it loads several times faster so), with a face for each
// shader name of the script that the level does not name yet, and one more texture entry and
// face each time the script lists a name again.
Quake3LevelWriter::Level ScriptLevel(const std::string& script)
{
    Quake3LevelWriter::Level level = Quake3TestLevel::TinyLevel();
    level.lightmaps.clear();
    Quake3TestLevel::CLevelProbe names;
    names.LoadShaderFile(script.c_str(), true, nullptr);
    const int firstVertex = static_cast<int>(level.vertices.size());
    const size_t ownTextures = level.textures.size();
    Quake3TestLevel::Quad(level, -0.8f, -0.8f, 0.8f, 0.8f, 0.4f);
    for (const auto* info : names.m_ShaderInfo)
    {
        // A level has at most 512 textures, of 63 characters at most.
        if (level.textures.size() >= 512)
            break;
        std::string name(info->Name);
        if (name.size() > 63)
            continue;
        bool named = false;
        for (size_t t = 0; t < ownTextures; ++t)
            named = named || strcasecmp(level.textures[t].c_str(), name.c_str()) == 0;
        if (named)
            continue;
        Quake3LevelWriter::Face face;
        face.type = 1, face.texture = static_cast<int>(level.textures.size());
        face.firstVertex = firstVertex, face.vertexCount = 4, face.meshVertexCount = 6;
        level.textures.push_back(name);
        level.leafFaces.push_back(static_cast<int>(level.faces.size()));
        level.faces.push_back(face);
        // The last leaf holds the last leaf faces.
        ++level.leaves.back().leafFaceCount;
    }
    return level;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = Quake3Fixture::Dir();
    const std::string script = dir + "/scripts/test.shader";
    TestSupport::WriteFile(script, data, size);
    std::vector<uint8_t> level = ScriptLevel(script).Write();
    TestSupport::WriteFile(dir + "/level.bsp", level.data(), level.size());
    Quake3Fixture::LoadAndDraw();
    return 0;
}

namespace FuzzSupport
{
void WriteSeeds(const std::string& dir)
{
    WriteSeed(dir, "tiny.shader", Quake3TestLevel::ShaderScript());
    // A shader of many stages whose images are missing, listed again and again: each texture
    // entry that names it shares one parse.
    std::string many = "textures/test/many\n{\n";
    for (int s = 0; s < 40; ++s)
        many += "\t{\n\t\tmap textures/test/missing" + std::to_string(s) + "\n\t\tblendFunc add\n\t}\n";
    many += "}\n";
    for (int n = 0; n < 200; ++n)
        many += n & 1 ? "TEXTURES/TEST/MANY\n{\n}\n" : "textures/test/many\n{\n}\n";
    WriteSeed(dir, "shared-shader.shader", many);
    // Far more stages than a shader keeps.
    std::string stages = "textures/test/blend\n{\n";
    for (int s = 0; s < 20000; ++s)
        stages += "\t{\n\t}\n";
    stages += "}\n";
    WriteSeed(dir, "many-stages.shader", stages);
    // Far more texture coordinate modifiers than a stage keeps.
    std::string mods = "textures/test/blend\n{\n\t{\n\t\tmap $lightmap\n";
    for (int m = 0; m < 2000; ++m)
        mods += m & 1 ? "\t\ttcmod scroll 0.5 0\n" : "\t\ttcmod stretch sin 1 0.5 0 1\n";
    mods += "\t\tblendFunc add\n\t}\n}\n";
    WriteSeed(dir, "many-modifiers.shader", mods);
}
}
