// Checks the LightWave scenes of the player's scene effects with the scene library's readers:
// each scene reads, has a camera and objects, every object file and layer it names reads into
// triangles, every image a surface names exists, and the balls face outwards.
// Usage: SceneAssetCheck <assets directory>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lwo.h"
#include "lws.h"

namespace {

// Failure count; any nonzero value makes main return 1.
int g_Failures = 0;
// Assets folder with a trailing slash. Load and Exists prefix every name with it, so main sets it
// before any scene is read.
std::string g_Root;

void Fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++g_Failures;
}

// File callback for both scene libraries. It reads a whole file into a malloc'd buffer one byte
// longer than the data, returns false when the file is missing, and frees the buffer again on
// LWLIB_FILE_RELEASE.
bool Load(const char* name, int mode, char** data, int* size)
{
    if (mode == LWLIB_FILE_RELEASE) {
        free(*data);
        return true;
    }
    std::ifstream f(g_Root + name, std::ios::binary);
    if (!f)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    *data = static_cast<char*>(malloc(bytes.size() + 1));
    std::copy(bytes.begin(), bytes.end(), *data);
    *size = static_cast<int>(bytes.size());
    return true;
}

bool Exists(const std::string& relative)
{
    return static_cast<bool>(std::ifstream(g_Root + relative, std::ios::binary));
}

void CheckObject(const std::string& scene, const LWLIB_OBJECT* object, bool outwards)
{
    LWLIB_MODEL* model = nullptr;
    if (!lwo_read_object(object->name, &model)) {
        Fail(scene + ": cannot read " + object->name);
        return;
    }
    LWLIB_LAYER* layer = model->layers;
    // Scene layer N matches the model layer numbered N - 1.
    while (layer && layer->number != object->layer - 1)
        layer = layer->next;
    LWLIB_TRIANGLES* triangles = layer ? lwo_build_triangles(model, layer) : nullptr;
    if (!triangles || triangles->ntriangles == 0)
        Fail(scene + ": no triangles in layer " + std::to_string(object->layer) + " of " + object->name);
    else if (outwards)
        for (int i = 0; i < triangles->ntriangles; ++i) {
            const LWLIB_TRIANGLE& t = triangles->triangles[i];
            float centre[3];
            for (int k = 0; k < 3; ++k)
                centre[k] = (t.corner[0].pos[k] + t.corner[1].pos[k] + t.corner[2].pos[k]) / 3;
            // For a shape centred on the origin, an outward face's normal points away from the
            // origin. A centre of (0,0,1) with normal (0,0,1) gives 1 and passes, while normal
            // (0,0,-1) gives -1 and fails. The first such face ends the scan.
            if (lwlib_dot(t.normal, centre) <= 0) {
                Fail(scene + ": a face of " + object->name + " faces inwards");
                break;
            }
        }
    // Every image a surface names must exist under the assets folder.
    for (const LWLIB_CLIP* clip = model->clips; clip; clip = clip->next)
        if (!clip->name || !Exists(clip->name))
            Fail(scene + ": missing image " + (clip->name ? clip->name : "(none)") + " of " + object->name);
    lwo_free_triangles(triangles);
    lwo_free_object(model);
}

// needsLight demands at least one light. convex selects by substring which objects get the
// outward-facing check.
void CheckScene(const std::string& path, bool needsLight, const std::string& convex)
{
    LWLIB_SCENE* scene = nullptr;
    if (!lws_read_scene(path.c_str(), &scene)) {
        Fail("cannot read " + path);
        return;
    }
    if (scene->ncameras < 1)
        Fail(path + ": no camera");
    if (needsLight && scene->nlights < 1)
        Fail(path + ": no light");
    int meshes = 0;
    for (const LWLIB_OBJECT* object = scene->objects; object; object = object->next) {
        // Null objects are neither counted nor read.
        if (object->null_object)
            continue;
        ++meshes;
        if (object->motion.nchannels != 9)
            Fail(path + ": an object without all nine channels");
        // Objects whose name contains convex get the outward check, for example every name with
        // "ball.lwo" in the rotball scene.
        CheckObject(path, object, std::string(object->name).find(convex) != std::string::npos);
    }
    if (meshes == 0)
        Fail(path + ": no objects");
    // Parents and camera targets must each resolve to an item name in the same scene.
    for (const LWLIB_OBJECT* object = scene->objects; object; object = object->next)
        if (object->parent && !lws_get_parent_name(scene, object->parent))
            Fail(path + ": a parent that names no item");
    for (const LWLIB_CAMERA* camera = scene->cameras; camera; camera = camera->next)
        if (camera->target && !lws_get_target_name(scene, camera->target))
            Fail(path + ": a camera target that names no item");
    lws_free_scene(scene);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <assets directory>\n", argv[0]);
        return 2;
    }
    g_Root = argv[1];
    if (g_Root.back() != '/')
        g_Root += '/';
    // Both libraries read through Load, so the names they pass resolve against g_Root.
    lwo_set_file_callback(Load);
    lws_set_file_callback(Load);
    CheckScene("effects/rotball/rotball.lws", false, "ball.lwo");
    CheckScene("effects/reflection/reflection.lws", true, "-");
    CheckScene("effects/blobb/blobb.lws", false, "blob.lwo");
    if (g_Failures)
        return 1;
    std::printf("scene assets consistent\n");
    return 0;
}
