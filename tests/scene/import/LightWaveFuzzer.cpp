// libFuzzer entry: the first byte picks the object reader (even) or the scene reader (odd); the
// rest is the file.
#include <stddef.h>
#include <stdint.h>

#include "LightWaveWriter.h"
#include "lwo.h"
#include "lws.h"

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
        }
    }
    return 0;
}
