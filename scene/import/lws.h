#ifndef LWS_H
#define LWS_H

// Reader of LightWave scene files (LWS text). One scene is read at a time; the reader keeps its
// stream, tokens and current items in process-wide variables.

#include "lwlib.h"

// A constant, or an envelope when one is set.
struct LWLIB_PARAM
{
    float value;
    LWLIB_ENVELOPE* envelope;
};

struct LWLIB_MOTION
{
    int nchannels;
    LWLIB_ENVELOPE* channels;      // X, Y, Z, H, P, B, SX, SY, SZ as the file writes them
    float pivot[3];
    float pivot_rotation[3];
};

struct LWLIB_MORPH
{
    LWLIB_PARAM amount;
    int target;
    int surface;
    int mtse;
};

struct LWLIB_MORPH_CHANNEL
{
    LWLIB_MORPH_CHANNEL* next;
    LWLIB_MORPH_CHANNEL* prev;
    char* name;
    float value;
    LWLIB_ENVELOPE* envelope;
};

struct LWLIB_MORPH_MIXER
{
    int nchannels;
    LWLIB_MORPH_CHANNEL* channels;
};

struct LWLIB_BONE
{
    LWLIB_BONE* next;
    LWLIB_BONE* prev;
    char* name;
    char* node_name;
    int show[2];
    int active;
    float rest_position[3];
    float rest_direction[3];
    float rest_length;
    float strength;
    int scale_strength;
    LWLIB_MOTION motion;
    uint32_t target;
    uint32_t parent;
    char* weight_map;
    int weight_map_only;
    int normalization;
    float joint_comp;
    float joint_comp_parent;
    float muscle_flex;
    float muscle_flex_parent;
    int limited_range;
    float min_range;
    float max_range;
};

struct LWLIB_OBJECT
{
    LWLIB_OBJECT* next;
    LWLIB_OBJECT* prev;
    bool null_object;
    char* name;
    char* node_name;
    int layer;
    int show[2];
    LWLIB_MOTION motion;
    uint32_t target;
    uint32_t parent;
    int bones_from;
    int nbones;
    LWLIB_BONE* bones;
    int bone_falloff;
    float affected_by_fog;
    int unaffected_by_fog;
    int unseen_by_camera;
    LWLIB_MORPH* morph;
    LWLIB_MORPH_MIXER* morph_mixer;
    int shadow_options;
    int polygon_edge_flags;
    int edge_nominal_distance;
};

struct LWLIB_LIGHT
{
    LWLIB_LIGHT* next;
    LWLIB_LIGHT* prev;
    char* name;
    char* node_name;
    int show[2];
    LWLIB_MOTION motion;
    LWLIB_PARAM color[3];
    LWLIB_PARAM intensity;
    int type;
    int shadow_type;
    uint32_t target;
    uint32_t parent;
    int falloff;
    LWLIB_PARAM range;
    LWLIB_PARAM cone_angle;
    LWLIB_PARAM edge_angle;
};

struct LWLIB_CAMERA
{
    LWLIB_CAMERA* next;
    LWLIB_CAMERA* prev;
    char* name;
    char* node_name;
    int show[2];
    LWLIB_MOTION motion;
    LWLIB_PARAM zoom;
    uint32_t target;
    uint32_t parent;
    float resolution_multiplier;
    int frame_size[2];
    float pixel_aspect;
};

struct LWLIB_SCENE
{
    char* filename;
    float first_frame, last_frame, frame_step;
    float preview_first_frame, preview_last_frame, preview_frame_step;
    float current_frame, frames_per_second;
    int current_object, current_light, current_camera;
    int fog_type;
    LWLIB_PARAM fog_min_amount, fog_max_amount;
    float fog_color[3];
    LWLIB_PARAM fog_min_distance, fog_max_distance;
    int backdrop_fog;
    LWLIB_PARAM ambient_color[3];
    LWLIB_PARAM ambient_intensity;
    int ncameras;
    LWLIB_CAMERA* cameras;
    int nlights;
    LWLIB_LIGHT* lights;
    int nobjects;
    LWLIB_OBJECT* objects;
    // The lists by position, built once the scene is read (null in a scene built by hand):
    // lws_find_object, lws_find_light and lws_find_camera take them when present.
    int object_table_count, light_table_count, camera_table_count;
    LWLIB_OBJECT** object_table;
    LWLIB_LIGHT** light_table;
    LWLIB_CAMERA** camera_table;
};

// Item types in the top four bits of an item identifier.
enum
{
    LWLIB_ITEM_OBJECT = 1,
    LWLIB_ITEM_LIGHT = 2,
    LWLIB_ITEM_CAMERA = 3,
    LWLIB_ITEM_BONE = 4
};

SYLVARIN_API void lws_set_file_callback(LWLIB_FILE_CALLBACK callback);
SYLVARIN_API bool lws_read_scene(const char* filename, LWLIB_SCENE** scene);
SYLVARIN_API void lws_free_scene(LWLIB_SCENE* scene);
SYLVARIN_API void lws_free_object(LWLIB_OBJECT* object);
SYLVARIN_API void lws_free_bone(LWLIB_BONE* bone);
SYLVARIN_API void lws_free_light(LWLIB_LIGHT* light);
SYLVARIN_API void lws_free_camera(LWLIB_CAMERA* camera);

SYLVARIN_API int lws_item_type(uint32_t id);
SYLVARIN_API int lws_item_index(uint32_t id);
SYLVARIN_API int lws_bone_index(uint32_t id);
SYLVARIN_API LWLIB_OBJECT* lws_find_object(LWLIB_SCENE* scene, int n);
SYLVARIN_API LWLIB_LIGHT* lws_find_light(LWLIB_SCENE* scene, int n);
SYLVARIN_API LWLIB_CAMERA* lws_find_camera(LWLIB_SCENE* scene, int n);
SYLVARIN_API LWLIB_BONE* lws_find_bone(LWLIB_SCENE* scene, int object, int bone);
SYLVARIN_API const char* lws_get_target_name(LWLIB_SCENE* scene, uint32_t id);
SYLVARIN_API const char* lws_get_parent_name(LWLIB_SCENE* scene, uint32_t id);
// Vertical field of view in degrees for a zoom factor.
SYLVARIN_API void lws_camera_fov(LWLIB_CAMERA* camera, float zoom, float* fov);

#endif
