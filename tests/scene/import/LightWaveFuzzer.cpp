// libFuzzer entry: the first byte picks the object reader (even) or the scene reader (odd); the
// rest is the file. With the scene library linked in, a scene is also converted and evaluated,
// so that its links and the depth of its parent chains are walked.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#ifdef QUENDRAL_FUZZ_CONVERT
#include "CImportLws.h"
#include "SceneUnlink.h"
#endif

#include "FuzzSupport.h"
#include "LightWaveHostile.h"
#include "LightWaveWriter.h"
#include "lwo.h"
#include "lws.h"

#ifdef QUENDRAL_FUZZ_CONVERT
namespace
{
// The importer reads through the file layer: the scene goes to a file of this process's own.
void ConvertScene(const std::vector<unsigned char>& file)
{
    using namespace Quendral::Sylvarin;
    char path[64];
    snprintf(path, sizeof(path), "/tmp/LightWaveFuzz.%d.lws", (int)getpid());
    FILE* f = fopen(path, "wb");
    if (!f)
        return;
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    CImportLws* importer = new CImportLws;
    CScene* scene = nullptr;
    if (importer->Import(path) == 0)
        importer->Convert(&scene, 0, 1, 0, false);
    importer->Release();
    remove(path);
    if (!scene)
        return;
    scene->Eval(0.5f, 0.5f);
    UnlinkSceneNodes(scene);
    scene->Release();
}
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<unsigned char> file(data + 1, data + size);
    if ((data[0] & 1) == 0)
    {
        LightWaveWriter::Put("fuzz.lwo", file);
        lwo_set_file_callback(LightWaveWriter::Callback);
        LWLIB_MODEL* model = nullptr;
        if (lwo_read_object("fuzz.lwo", &model))
        {
            for (LWLIB_LAYER* layer = model->layers; layer; layer = layer->next)
                lwo_free_triangles(lwo_build_triangles(model, layer));
            lwo_free_object(model);
        }
    }
    else
    {
        LightWaveWriter::Put("fuzz.lws", file);
        lws_set_file_callback(LightWaveWriter::Callback);
        LWLIB_SCENE* scene = nullptr;
        if (lws_read_scene("fuzz.lws", &scene))
        {
            for (LWLIB_OBJECT* object = scene->objects; object; object = object->next)
                lws_get_parent_name(scene, object->parent);
            lws_free_scene(scene);
#ifdef QUENDRAL_FUZZ_CONVERT
            ConvertScene(file);
#endif
        }
    }
    return 0;
}

namespace FuzzSupport
{
// A one-quad object with a surface and a UV map, scenes of the older and newer forms, and small
// forms of the files whose cost would outgrow them: many layers over many tags and surfaces,
// triangles round one widely shared point (leaning, and flat), many POLS chunks, many keys, many
// surfaces, many objects linked to the last; a chain of parents deeper than the importer takes, and
// a cycle of parents.
void WriteSeeds(const std::string& dir)
{
    auto seed = [&](const char* name, const std::vector<unsigned char>& file) {
        WriteSeed(dir, name, std::string(1, '\0') + std::string(file.begin(), file.end()));
    };
    seed("layers-and-tags.lwo", LightWaveHostile::LayersAndTags(10, 300));
    seed("fan.lwo", LightWaveHostile::Fan(300));
    seed("flat-fan.lwo", LightWaveHostile::Fan(300, 0.5f, 0));
    seed("polygon-chunks.lwo", LightWaveHostile::PolygonChunks(200));
    WriteSeed(dir, "keys.lws", "\1" + LightWaveHostile::SceneKeys(300));
    seed("surfaces.lwo", LightWaveHostile::Surfaces(300));
    WriteSeed(dir, "links-to-the-last.lws", "\1" + LightWaveHostile::SceneLinks(300));
    WriteSeed(dir, "chain-past-the-limit.lws", "\1" + LightWaveHostile::ParentChain(1100));
    // Two null objects parented to each other, beside one that stands alone.
    WriteSeed(dir, "parent-cycle.lws", "\1" + LightWaveWriter::Lines({"LWSC", "3", "", "AddNullObject Alone",
        "", "AddNullObject A", "", "ParentItem 10000002", "", "AddNullObject B", "", "ParentItem 10000001", ""}));

    LightWaveWriter::Lwo w;
    w.Tags({"Quad"});
    w.Layer(0, 0, 0, 0, "Layer");
    w.Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    w.VertexMap("VMAP", "TXUV", "UV", 2, {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}});
    w.Polygons({{0, 1, 2, 3}});
    w.PolygonTags("SURF", {{0, 0}});
    w.Chunk("SURF", [&] {
        w.S0("Quad");
        w.S0("");
        w.Sub("COLR", [&] { w.Vec(1, 0.5f, 0); w.VX(0); });
        w.Sub("DIFF", [&] { w.F4(0.8f); w.VX(0); });
    });
    std::vector<unsigned char> object = w.File();
    WriteSeed(dir, "quad.lwo", std::string(1, '\0') + std::string(object.begin(), object.end()));
    const std::string motion = LightWaveWriter::Lines({"ObjectMotion", "NumChannels 9", "Channel 0",
        "{ Envelope", "  1", "  Key 0 0 0 0 0 0 0 0 0", "  Behaviors 1 1", "}"});
    WriteSeed(dir, "older.lws", "\1" + LightWaveWriter::Lines({"LWSC", "3", "", "FirstFrame 1", "LastFrame 60",
        "LoadObject quad.lwo", "ShowObject 6 7"}) + motion +
        LightWaveWriter::Lines({"AddNullObject Pivot", "ParentItem 10000000", "AddLight", "LightName Sun"}));
    WriteSeed(dir, "newer.lws", "\1" + LightWaveWriter::Lines({"LWSC", "5", "", "FirstFrame 0", "LastFrame 30",
        "LoadObjectLayer 1 10000000 quad.lwo", "ShowObject 6 7"}) + motion +
        LightWaveWriter::Lines({"AddCamera 30000000", "CameraName Camera", "ZoomFactor 3.2"}));
}
}
