/*
 * Checks the scene reader. Tests build scene text line by line, and Scene stores it under a name
 * and reads it with lws_read_scene through LightWaveWriter's file callback. The tests then inspect
 * the objects, bones, lights, cameras, envelopes and settings the scene holds. SceneLines is one
 * full scene, which CheckScene checks field by field under every line end. Other cases cover item
 * identifiers and node names, key parameters, long lists, envelope forms, the morph mixer block,
 * object lines of older and newer scenes, damaged or cut-off text and a missing file.
 */
#include <gtest/gtest.h>

#include <math.h>

#include "LightWaveHostile.h"
#include "LightWaveWriter.h"
#include "lws.h"

namespace
{
// Envelope block lines for the given key lines.
std::vector<std::string> Envelope(const std::vector<std::string>& keys, const std::string& behaviors = "  Behaviors 1 1")
{
    // The count line holds keys.size(), so callers pass key lines only. behaviors comes after the
    // keys and before the closing brace, and defaults to "Behaviors 1 1".
    std::vector<std::string> lines = {"{ Envelope", "  " + std::to_string(keys.size())};
    for (const auto& key : keys)
        lines.push_back("  Key " + key);
    lines.push_back(behaviors);
    lines.push_back("}");
    return lines;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
}

// A scene with a null, two meshes (one with a bone, parented to the null), a camera targeting a
// mesh, lights of each type and envelopes of every key shape.
std::vector<std::string> SceneLines()
{
    // Item numbers follow the form tested in NodeNamesAndItemIdentifiers: the first hex digit
    // gives the kind (1 object, 2 light, 3 camera, 4 bone) and the low digits the index. So
    // 10000000 is Pivot, 10000002 is Ship and 30000000 is the camera. Pivot's first channel has
    // one key of each shape 0 to 5, with behaviors 2 and 4.
    std::vector<std::string> l = {"LWSC", "3", "", "FirstFrame 1", "LastFrame 60", "FrameStep 1",
                                  "FramesPerSecond 30", "", "AddNullObject Pivot", "ShowObject 6 7",
                                  "ObjectMotion", "NumChannels 2", "Channel 0"};
    Append(l, Envelope({"2 3 0 0.5 -0.5 0.25 7 8 9", "1 2 1 0 0 0 -0.17 -0.35 0", "0 1 2 1 2 3 4 5 6",
                        "3 0 3 0.5 0 0 0 0 0", "4 -1 4 0 0 0 0 0 0", "5 4 5 -0.2 0.01 0.4 -0.1 0 0"},
                       "  Behaviors 2 4"));
    Append(l, {"Channel 1"});
    Append(l, Envelope({"1.5 0 0 0 0 0 0 0 0"}));
    Append(l, {"ParentItem 30000000", "", "LoadObjectLayer 1 C:Objects/Box.lwo", "ShowObject 7 3", "ObjectMotion",
               "NumChannels 1", "Channel 0"});
    Append(l, Envelope({"0.5 0 0 0 0 0 0 0 0"}));
    Append(l, {"PivotPosition 9 9 9", "", "PivotPosition 0 1 2", "ParentItem 10000000", "ShadowOptions 7", "UnseenByCamera 1",
               "AffectedByFog 0.5", "MorphAmount 0.25", "MorphTarget 2", "", "LoadObjectLayer 2 Ship.lwo", "",
               "AddBone", "BoneName Arm", "BoneRestLength 2.5", "BoneActive 1", "BoneWeightMapName Weight",
               "BoneMotion", "NumChannels 1", "Channel 0"});
    Append(l, Envelope({"0 0 0 0 0 0 0 0 0"}));
    Append(l, {"", "ParentItem 10000002", "AmbientColor 1 0.5 0.25", "AmbientIntensity (envelope)"});
    Append(l, Envelope({"0.05 0 3 0 0 0 0 0 0", "0.5 2 3 0 0 0 0 0 0"}));
    Append(l, {"", "AddLight", "LightName Sun", "ShowLight 0 5", "LightMotion", "NumChannels 1", "Channel 0"});
    Append(l, Envelope({"3 0 0 0 0 0 0 0 0"}));
    Append(l, {"", "LightColor 1 0.9 0.8", "LightIntensity 0.75", "LightType 0", "ShadowType 1",
               "TargetItem 30000000", "", "AddLight", "LightName Bulb", "", "LightType 1",
               "LightRange 25", "LightIntensity (envelope)"});
    Append(l, Envelope({"0.5 0 0 0 0 0 0 0 0"}));
    Append(l, {"AddLight", "LightName Spot", "", "LightType 2", "LightConeAngle 30", "LightEdgeAngle 5",
               "LightFalloffType 2", "", "AddCamera", "CameraName Cam", "ShowCamera 1 2", "CameraMotion",
               "NumChannels 1", "Channel 0"});
    Append(l, Envelope({"0 0 0 0 0 0 0 0 0"}));
    Append(l, {"", "TargetItem 10000001", "ZoomFactor 3.2", "FrameSize 640 480", "PixelAspect 1.25",
               "ResolutionMultiplier 2", "", "FogType 1", "FogMinDistance 1.5", "FogMaxDistance (envelope)"});
    Append(l, Envelope({"10 0 0 0 0 0 0 0 0"}));
    Append(l, {"FogColor 0.1 0.2 0.3", "BackdropFog 1", "CurrentCamera 0"});
    return l;
}

struct Scene
{
    LWLIB_SCENE* scene = nullptr;
    bool ok = false;
    // Sets the file callback before each read. After the read, no load may stay open, which is
    // checked for every scene built here.
    explicit Scene(const std::string& text, const char* name = "Scenes/Test.lws")
    {
        LightWaveWriter::Put(name, text);
        lws_set_file_callback(LightWaveWriter::Callback);
        ok = lws_read_scene(name, &scene);
        EXPECT_EQ(0, LightWaveWriter::OpenLoads());
    }
    ~Scene() { lws_free_scene(scene); }
};

// Walks n links from the first key; a null envelope, or a list with no more than n keys, gives
// null.
LWLIB_KEY* KeyAt(LWLIB_ENVELOPE* envelope, int n)
{
    LWLIB_KEY* key = envelope ? envelope->keys : nullptr;
    while (key && n-- > 0)
        key = key->next;
    return key;
}

void CheckScene(LWLIB_SCENE* s)
{
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("Scenes/Test.lws", s->filename);
    EXPECT_EQ(1, s->first_frame);
    EXPECT_EQ(60, s->last_frame);
    EXPECT_EQ(30, s->frames_per_second);
    ASSERT_EQ(3, s->nobjects);
    ASSERT_EQ(3, s->nlights);
    ASSERT_EQ(1, s->ncameras);

    // Objects are found by their place in file order: 0 the null Pivot, 1 Box, 2 Ship.
    LWLIB_OBJECT* pivot = lws_find_object(s, 0);
    LWLIB_OBJECT* box = lws_find_object(s, 1);
    LWLIB_OBJECT* ship = lws_find_object(s, 2);
    EXPECT_TRUE(pivot->null_object);
    EXPECT_STREQ("Pivot", pivot->name);
    EXPECT_EQ(6, pivot->show[0]);
    EXPECT_EQ(7, pivot->show[1]);
    EXPECT_EQ(0u, pivot->parent);   // the ParentItem inside its block is skipped
    ASSERT_EQ(2, pivot->motion.nchannels);
    EXPECT_EQ(2, pivot->motion.channels->pre_behavior);
    EXPECT_EQ(4, pivot->motion.channels->post_behavior);
    // Channel 1 is the second envelope in the list, and its one key holds 1.5.
    EXPECT_EQ(1.5f, KeyAt(pivot->motion.channels->next, 0)->value);

    EXPECT_FALSE(box->null_object);
    // The drive prefix gets a slash after it: "C:Objects/Box.lwo" is read as "C:/Objects/Box.lwo".
    EXPECT_STREQ("C:/Objects/Box.lwo", box->name);
    EXPECT_EQ(1, box->layer);
    EXPECT_EQ(0x10000000u, box->parent);
    EXPECT_EQ(7, box->shadow_options);
    EXPECT_EQ(0, box->polygon_edge_flags);
    EXPECT_EQ(1, box->unseen_by_camera);
    EXPECT_EQ(0.5f, box->affected_by_fog);
    // Box has "PivotPosition 9 9 9" and, after a blank line, "PivotPosition 0 1 2"; the later line
    // wins, giving y = 1.
    EXPECT_EQ(1.0f, box->motion.pivot[1]);
    ASSERT_NE(nullptr, box->morph);
    EXPECT_EQ(0.25f, box->morph->amount.value);
    EXPECT_EQ(2, box->morph->target);

    EXPECT_STREQ("Ship.lwo", ship->name);
    EXPECT_EQ(2, ship->layer);
    ASSERT_EQ(1, ship->nbones);
    LWLIB_BONE* bone = ship->bones;
    EXPECT_STREQ("Arm", bone->name);
    EXPECT_EQ(2.5f, bone->rest_length);
    EXPECT_EQ(1, bone->active);
    EXPECT_STREQ("Weight", bone->weight_map);
    EXPECT_EQ(1, bone->motion.nchannels);
    EXPECT_EQ(0x10000002u, bone->parent);   // after the blank line the current item is the bone

    EXPECT_EQ(1.0f, s->ambient_color[0].value);
    EXPECT_EQ(0.5f, s->ambient_color[1].value);
    EXPECT_EQ(0.25f, s->ambient_color[2].value);
    EXPECT_EQ(nullptr, s->ambient_color[0].envelope);
    ASSERT_NE(nullptr, s->ambient_intensity.envelope);
    // "AmbientIntensity (envelope)" takes the envelope on the lines after it, two keys here, and
    // leaves the colour parts without one.
    EXPECT_EQ(2, s->ambient_intensity.envelope->nkeys);

    struct Light
    {
        const char* name;
        int type;
        float intensity;
        bool envelope;
    } lights[] = {{"Sun", 0, 0.75f, false}, {"Bulb", 1, 0, true}, {"Spot", 2, 0, false}};
    for (int i = 0; i < 3; ++i)
    {
        LWLIB_LIGHT* light = lws_find_light(s, i);
        ASSERT_NE(nullptr, light);
        EXPECT_STREQ(lights[i].name, light->name);
        EXPECT_EQ(lights[i].type, light->type);
        // Bulb's intensity comes from an envelope and Spot sets none, so both values stay 0.
        EXPECT_EQ(lights[i].intensity, light->intensity.value);
        EXPECT_EQ(lights[i].envelope, light->intensity.envelope != nullptr);
    }
    LWLIB_LIGHT* sun = s->lights;
    EXPECT_EQ(0.9f, sun->color[1].value);
    EXPECT_EQ(1, sun->shadow_type);
    EXPECT_EQ(5, sun->show[1]);
    EXPECT_EQ(1, sun->motion.nchannels);
    // Sun's TargetItem 30000000 names camera 0.
    EXPECT_STREQ("camera(0)", lws_get_target_name(s, sun->target));
    // Bulb's LightRange and Spot's cone, edge and falloff lines are reached through next links, in
    // file order.
    EXPECT_EQ(25, sun->next->range.value);
    EXPECT_EQ(30, sun->next->next->cone_angle.value);
    EXPECT_EQ(5, sun->next->next->edge_angle.value);
    EXPECT_EQ(2, sun->next->next->falloff);

    LWLIB_CAMERA* camera = s->cameras;
    EXPECT_STREQ("Cam", camera->name);
    EXPECT_EQ(3.2f, camera->zoom.value);
    EXPECT_EQ(640, camera->frame_size[0]);
    EXPECT_EQ(480, camera->frame_size[1]);
    EXPECT_EQ(1.25f, camera->pixel_aspect);
    EXPECT_EQ(2, camera->resolution_multiplier);
    // The camera's target 10000001 is object 1, Box, named "mesh(0)": meshes are counted apart
    // from null objects, which are helpers.
    EXPECT_STREQ("mesh(0)", lws_get_target_name(s, camera->target));

    EXPECT_EQ(1, s->fog_type);
    EXPECT_EQ(1.5f, s->fog_min_distance.value);
    ASSERT_NE(nullptr, s->fog_max_distance.envelope);
    EXPECT_EQ(10, KeyAt(s->fog_max_distance.envelope, 0)->value);
    EXPECT_EQ(0.3f, s->fog_color[2]);
    EXPECT_EQ(1, s->backdrop_fog);
}

TEST(lws, ReadsTheSceneWithAnyLineEnd)
{
    // CR LF, LF and a lone CR must each end a line and give the same scene.
    for (const char* end : {"\r\n", "\n", "\r"})
    {
        Scene scene(LightWaveWriter::Lines(SceneLines(), end));
        ASSERT_TRUE(scene.ok);
        CheckScene(scene.scene);
    }
}

TEST(lws, NodeNamesAndItemIdentifiers)
{
    Scene scene(LightWaveWriter::Lines(SceneLines()));
    ASSERT_TRUE(scene.ok);
    LWLIB_SCENE* s = scene.scene;
    // Pivot, a null, is helper(0), while Box and Ship are mesh(0) and mesh(1); a bone's name adds
    // its mesh after a dot.
    const char* objects[] = {"helper(0)", "mesh(0)", "mesh(1)"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(objects[i], lws_find_object(s, i)->node_name);
    EXPECT_STREQ("bone(0).mesh(1)", lws_find_bone(s, 2, 0)->node_name);
    EXPECT_STREQ("light(2)", lws_find_light(s, 2)->node_name);
    EXPECT_STREQ("camera(0)", lws_find_camera(s, 0)->node_name);

    struct Case
    {
        uint32_t id;
        int type, index, bone;
        const char* name;
    } cases[] = {
        {0x10000000, 1, 0, -1, "helper(0)"}, {0x10000002, 1, 2, -1, "mesh(1)"},
        {0x20000001, 2, 1, -1, "light(1)"},  {0x30000000, 3, 0, -1, "camera(0)"},
        {0x30000001, 3, 1, -1, nullptr},     {0x40000002, 4, 2, 0, "bone(0).mesh(1)"},
        {0x4001000A, 4, 10, 1, nullptr},     {0x50000000, 5, 0, -1, nullptr},
        {0x10000009, 1, 9, -1, nullptr},
    };
    // The top hex digit gives the kind and the low digits the index. For bones the middle digits
    // give the bone, so 0x4001000A reads bone 1 of item 10, and other kinds give −1. Names come
    // only for items that exist: camera 1, object 9, bone 1 of Ship and kind 5 give null. The
    // target name equals the parent name in every case.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.type, lws_item_type(c.id));
        EXPECT_EQ(c.index, lws_item_index(c.id));
        EXPECT_EQ(c.bone, lws_bone_index(c.id));
        const char* name = lws_get_parent_name(s, c.id);
        if (c.name)
            EXPECT_STREQ(c.name, name);
        else
            EXPECT_EQ(nullptr, name);
        EXPECT_EQ(name, lws_get_target_name(s, c.id));
    }
    EXPECT_EQ(nullptr, lws_get_target_name(nullptr, 0x10000000));
    EXPECT_EQ(nullptr, lws_find_object(s, -1));
    EXPECT_EQ(nullptr, lws_find_bone(s, 2, 1));

    float fov = 0;
    // 2·atan(1/3.2) is 34.708 degrees, and the expected field of view matches twice the arctangent
    // of one over the zoom.
    lws_camera_fov(s->cameras, 3.2f, &fov);
    EXPECT_NEAR(34.7077f, fov, 1e-3);
}

TEST(lws, KeysKeepFileOrderAndEveryParameter)
{
    Scene scene(LightWaveWriter::Lines(SceneLines()));
    ASSERT_TRUE(scene.ok);
    LWLIB_ENVELOPE* envelope = scene.scene->objects->motion.channels;
    ASSERT_EQ(6, envelope->nkeys);
    // Key lines hold value, time, shape and six more numbers. With shape 0 the six fill tension,
    // continuity, bias and the first three parameters, as in "2 3 0 0.5 −0.5 0.25 7 8 9". Every
    // other shape puts all six into the parameters, so the shape 1 key's −0.17 and −0.35 land in
    // parameters 3 and 4. Times 3, 2, 1, 0, −1, 4 stay in file order, unsorted.
    struct Expect
    {
        float value, time;
        int shape;
        float tension, continuity, bias;
        float param[6];
    } expected[] = {
        {2, 3, 0, 0.5f, -0.5f, 0.25f, {7, 8, 9, 0, 0, 0}},
        {1, 2, 1, 0, 0, 0, {0, 0, 0, -0.17f, -0.35f, 0}},
        {0, 1, 2, 0, 0, 0, {1, 2, 3, 4, 5, 6}},
        {3, 0, 3, 0, 0, 0, {0.5f, 0, 0, 0, 0, 0}},
        {4, -1, 4, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {5, 4, 5, 0, 0, 0, {-0.2f, 0.01f, 0.4f, -0.1f, 0, 0}},
    };
    LWLIB_KEY* key = envelope->keys;
    for (const Expect& e : expected)
    {
        ASSERT_NE(nullptr, key);
        EXPECT_EQ(e.value, key->value);
        EXPECT_EQ(e.time, key->time);
        EXPECT_EQ(e.shape, key->shape);
        EXPECT_EQ(e.tension, key->tension);
        EXPECT_EQ(e.continuity, key->continuity);
        EXPECT_EQ(e.bias, key->bias);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(e.param[i], key->param[i]) << "key " << e.value << " parameter " << i;
        key = key->next;
    }
}

// Long lists keep file order and their back links: the keys of one envelope, and objects with
// their bones, lights and cameras that come in turns.
TEST(lws, LongListsKeepFileOrder)
{
    // SceneKeys(3000) must give one object whose first channel has 3000 keys with times 0 to 2999,
    // each key's prev being the key before it.
    Scene keys(LightWaveHostile::SceneKeys(3000));
    ASSERT_TRUE(keys.ok);
    ASSERT_EQ(1, keys.scene->nobjects);
    LWLIB_ENVELOPE* envelope = keys.scene->objects->motion.channels;
    ASSERT_NE(nullptr, envelope);
    ASSERT_EQ(3000, envelope->nkeys);
    int n = 0;
    const LWLIB_KEY* prev = nullptr;
    for (const LWLIB_KEY* key = envelope->keys; key; prev = key, key = key->next, ++n)
    {
        EXPECT_EQ((float)n, key->time);
        EXPECT_EQ(prev, key->prev);
    }
    EXPECT_EQ(3000, n);

    std::vector<std::string> lines = {"LWSC", "3", ""};
    // Forty rounds of a null with two bones, a light and a camera, so the kinds take turns. Each
    // list must still come out in file order, with every bone under its own null.
    for (int i = 0; i < 40; ++i)
    {
        // Each item's block ends at an empty line.
        for (const std::string& line : {"AddNullObject N" + std::to_string(i), std::string(), std::string("AddBone"),
                                        "BoneName B" + std::to_string(i) + "a", std::string(), std::string("AddBone"),
                                        "BoneName B" + std::to_string(i) + "b", std::string(), std::string("AddLight"),
                                        "LightName L" + std::to_string(i), std::string(), std::string("AddCamera"),
                                        std::string()})
            lines.push_back(line);
    }
    Scene items(LightWaveWriter::Lines(lines));
    ASSERT_TRUE(items.ok);
    EXPECT_EQ(40, items.scene->nobjects);
    EXPECT_EQ(40, items.scene->nlights);
    EXPECT_EQ(40, items.scene->ncameras);
    int i = 0;
    const LWLIB_OBJECT* previous = nullptr;
    for (const LWLIB_OBJECT* object = items.scene->objects; object; previous = object, object = object->next, ++i)
    {
        EXPECT_EQ(previous, object->prev);
        EXPECT_STREQ(("N" + std::to_string(i)).c_str(), object->name);
        ASSERT_EQ(2, object->nbones);
        EXPECT_STREQ(("B" + std::to_string(i) + "a").c_str(), object->bones->name);
        EXPECT_STREQ(("B" + std::to_string(i) + "b").c_str(), object->bones->next->name);
        EXPECT_EQ(object->bones, object->bones->next->prev);
        EXPECT_EQ(nullptr, object->bones->next->next);
    }
    EXPECT_EQ(40, i);
    i = 0;
    for (const LWLIB_LIGHT* light = items.scene->lights; light; light = light->next, ++i)
        EXPECT_STREQ(("L" + std::to_string(i)).c_str(), light->name);
    EXPECT_EQ(40, i);
    i = 0;
    for (const LWLIB_CAMERA* camera = items.scene->cameras; camera; camera = camera->next)
        ++i;
    EXPECT_EQ(40, i);
}

TEST(lws, EnvelopeForms)
{
    // "AmbientColor (envelope)" is followed by three envelopes, one per colour part. Each part's
    // value stays 0, and its envelope's single key holds 1, 2 or 3. The light's colour works the
    // same way, and LightType after its envelopes still reaches the light.
    std::vector<std::string> lines = {"AmbientColor (envelope)"};
    for (int i = 0; i < 3; ++i)
        Append(lines, Envelope({std::to_string(i + 1) + " 0 0 0 0 0 0 0 0"}));
    Append(lines, {"AddLight", "", "LightColor (envelope)"});
    for (int i = 0; i < 3; ++i)
        Append(lines, Envelope({"0.5 0 0 0 0 0 0 0 0"}));
    Append(lines, {"LightType 2"});
    Scene scene(LightWaveWriter::Lines(lines));
    ASSERT_TRUE(scene.ok);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0, scene.scene->ambient_color[i].value);
        ASSERT_NE(nullptr, scene.scene->ambient_color[i].envelope);
        EXPECT_EQ(i + 1, KeyAt(scene.scene->ambient_color[i].envelope, 0)->value);
        EXPECT_NE(nullptr, scene.scene->lights->color[i].envelope);
    }
    EXPECT_EQ(2, scene.scene->lights->type);
}

TEST(lws, MorphMixerBlock)
{
    // After the Plugin line, the 2 matches the two channels read, and the five lines after it show
    // in no channel. Each channel comes from a skipped line, a name line, a value line and an
    // envelope, then one more skipped line. A quoted name gives "Smile" and an unquoted one an
    // empty name, and ShadowOptions after the block still reaches the object.
    std::vector<std::string> lines = {"LoadObjectLayer 1 Face.lwo", "", "Plugin DisplacementHandler 1 LW_MorphMixer",
                                      "2", "unused", "a", "b", "c", "d"};
    const char* names[] = {"  \"Smile\" 1", "  no quotes"};
    for (int i = 0; i < 2; ++i)
    {
        Append(lines, {"skip", names[i], std::to_string(0.5 * (i + 1))});
        Append(lines, Envelope({"1 0 0 0 0 0 0 0 0"}));
        Append(lines, {"skip"});
    }
    Append(lines, {"ShadowOptions 2"});
    Scene scene(LightWaveWriter::Lines(lines));
    ASSERT_TRUE(scene.ok);
    LWLIB_MORPH_MIXER* mixer = scene.scene->objects->morph_mixer;
    ASSERT_NE(nullptr, mixer);
    ASSERT_EQ(2, mixer->nchannels);
    EXPECT_STREQ("Smile", mixer->channels->name);
    EXPECT_EQ(0.5f, mixer->channels->value);
    EXPECT_NE(nullptr, mixer->channels->envelope);
    EXPECT_STREQ("", mixer->channels->next->name);
    EXPECT_EQ(1.0f, mixer->channels->next->value);
    EXPECT_EQ(2, scene.scene->objects->shadow_options);
}

TEST(lws, HostileLinesAndBlocks)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::function<void(LWLIB_SCENE*)> check;
    } cases[] = {
        {"over-long line does not replay the line before",
         "AddLight\r\n" + std::string(600, 'x') + "\r\n\r\nLastFrame 5\r\n",
         [](LWLIB_SCENE* s) {
             // The 600-character line between AddLight and LastFrame must not make AddLight count
             // twice, and LastFrame after it is still read.
             EXPECT_EQ(1, s->nlights);
             EXPECT_EQ(5, s->last_frame);
         }},
        {"last line without a line end", "FirstFrame 3\r\nLastFrame 99",
         [](LWLIB_SCENE* s) {
             // The data ends on its last line without a line end, and that line is still read.
             EXPECT_EQ(3, s->first_frame);
             EXPECT_EQ(99, s->last_frame);
         }},
        {"tokens past ten", "FogColor 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\r\nAddCamera\r\n",
         [](LWLIB_SCENE* s) {
             // Tokens past the tenth do not spill into the next line: the third fog colour is 3
             // and AddCamera still adds a camera.
             EXPECT_EQ(3, s->fog_color[2]);
             EXPECT_EQ(1, s->ncameras);
         }},
        {"stray closing brace ends the envelope",
         "AmbientIntensity (envelope)\r\n{ Envelope\r\n1\r\n}\r\n}\r\nKey 1 2 3\r\nLastFrame 7\r\n",
         [](LWLIB_SCENE* s) {
             // The first } ends the envelope before its one announced key, so nkeys is 0. The
             // second } and the Key line outside any envelope are passed over, and LastFrame is
             // still read.
             ASSERT_NE(nullptr, s->ambient_intensity.envelope);
             EXPECT_EQ(0, s->ambient_intensity.envelope->nkeys);
             EXPECT_EQ(7, s->last_frame);
         }},
        {"end of data inside an envelope", "AddLight\r\nLightMotion\r\nNumChannels 1000000\r\nChannel 0\r\n{ Envelope\r\n1\r\nKey 1",
         [](LWLIB_SCENE* s) {
             // NumChannels asks for a million channels but only the one written exists; its Key
             // line, cut short by the end of data, still counts.
             ASSERT_EQ(1, s->nlights);
             ASSERT_EQ(1, s->lights->motion.nchannels);
             EXPECT_EQ(1, s->lights->motion.channels->nkeys);
         }},
        {"channel count capped", [] {
             std::string text = "AddCamera\r\nCameraMotion\r\nNumChannels 1000000\r\n";
             for (int i = 0; i < 12; ++i)
                 text += "Channel\r\n{ Envelope\r\n1\r\nKey 1 0 0 0 0 0 0 0 0\r\n}\r\n";
             return text + "\r\nZoomFactor 2\r\n";
         }(),
         [](LWLIB_SCENE* s) {
             // Twelve channels follow a NumChannels of a million, yet only nine are kept, and
             // ZoomFactor after them still reaches the camera.
             EXPECT_EQ(9, s->cameras->motion.nchannels);
             EXPECT_EQ(2, s->cameras->zoom.value);
         }},
        {"keywords without their item", "LightType 2\r\nZoomFactor 3\r\nAddBone\r\nMorphTarget 1\r\nTargetItem 10000000\r\n",
         [](LWLIB_SCENE* s) { EXPECT_EQ(0, s->nlights + s->ncameras + s->nobjects); }},
        {"numbers that are not numbers", "FirstFrame abc\r\nLastFrame 1e999\r\nFrameStep -1e999\r\nCurrentObject 99999999999\r\nFrameSize\r\n",
         [](LWLIB_SCENE* s) {
             // "abc" reads as 0, and 1e999 and −1e999 overflow to infinity. An item number too
             // large for an int is held at 2147483647, and a FrameSize line with no values still
             // lets the read succeed.
             EXPECT_EQ(0, s->first_frame);
             EXPECT_TRUE(isinf(s->last_frame));
             EXPECT_TRUE(isinf(s->frame_step));
             EXPECT_EQ(2147483647, s->current_object);
         }},
        {"morph mixer at the end", "AddNullObject N\r\n\r\nPlugin DisplacementHandler 1 LW_MorphMixer\r\n99999999\r\n",
         [](LWLIB_SCENE* s) { EXPECT_EQ(0, s->objects->morph_mixer->nchannels); }},
    };
    // Every case must still read successfully; its check then looks at what was kept.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene(c.text);
        ASSERT_TRUE(scene.ok);
        c.check(scene.scene);
    }
}

TEST(lws, ObjectLinesOfOlderAndNewerScenes)
{
    // Newer scenes write an item number before the file name, which runs to the end of the line.
    const struct
    {
        const char* line;
        int layer;
        const char* name;
    } cases[] = {
        {"LoadObjectLayer 1 Objects/Box.lwo", 1, "Objects/Box.lwo"},
        {"LoadObjectLayer 1 10000000 cube.lwo", 1, "cube.lwo"},
        {"LoadObjectLayer 2 1000000A Objects/My Box.lwo  ", 2, "Objects/My Box.lwo"},
        {"LoadObjectLayer 1 7 C:Objects/Box.lwo", 1, "C:/Objects/Box.lwo"},
        {"LoadObjectLayer 1 cafe", 1, "cafe"},
        {"LoadObjectLayer 3 Objects/Box.lwo spare", 3, "Objects/Box.lwo"},
    };
    // Whether a number comes before the name is decided line by line. 7 and 1000000A are taken as
    // item numbers, and the rest of the line, less trailing spaces, is the name, while "cafe"
    // alone is the name. Without an item number a single token is the name, so "spare" is left
    // out. In each form the ShowObject line after it still lands on the object.
    for (const auto& c : cases)
    {
        Scene scene(LightWaveWriter::Lines({"LWSC", "5", "", c.line, "ShowObject 6 2", "", "AddLight"}));
        ASSERT_TRUE(scene.ok);
        ASSERT_EQ(1, scene.scene->nobjects) << c.line;
        EXPECT_EQ(c.layer, scene.scene->objects->layer) << c.line;
        EXPECT_STREQ(c.name, scene.scene->objects->name) << c.line;
        EXPECT_EQ(6, scene.scene->objects->show[0]) << c.line;   // the block was read
        EXPECT_EQ(1, scene.scene->nlights) << c.line;
    }
}

TEST(lws, EveryPrefixReadsSafely)
{
    std::string text = LightWaveWriter::Lines(SceneLines());
    // Cuts the full scene at every third length from 0 up, so the cut falls inside keywords,
    // numbers, envelopes and line ends. Each prefix, even an empty one, must read successfully.
    for (size_t size = 0; size <= text.size(); size += 3)
    {
        Scene scene(text.substr(0, size));
        EXPECT_TRUE(scene.ok);
    }
}

TEST(lws, MissingFile)
{
    lws_set_file_callback(LightWaveWriter::Callback);
    LWLIB_SCENE* scene = nullptr;
    // A name Put never stored makes the read fail and leaves the scene pointer null.
    EXPECT_FALSE(lws_read_scene("nothing.lws", &scene));
    EXPECT_EQ(nullptr, scene);
}
}
