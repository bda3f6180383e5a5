#ifndef LWO_H
#define LWO_H

// Reader of LightWave object files (LWO2): chunk primitives, clips, surfaces, layers and their
// geometry, and the triangle builder. One object file is read at a time; the reader keeps its
// stream and object in process-wide variables.
//
// Every chunk and sub-chunk is read only within its stored length, cut to what the enclosing
// data holds; a primitive that finds fewer bytes than it needs reads the missing ones as zero.
// Point, polygon and vertex-map indices outside their layer are left out, and every polygon ends
// up with a surface.

#include "lwlib.h"

// Four-character identifiers compared as big-endian numbers.
#define LWLIB_ID4(a, b, c, d) \
    ((uint32_t)(unsigned char)(a) << 24 | (uint32_t)(unsigned char)(b) << 16 | \
     (uint32_t)(unsigned char)(c) << 8 | (uint32_t)(unsigned char)(d))

struct LWLIB_CLIP
{
    LWLIB_CLIP* next;
    LWLIB_CLIP* prev;
    uint32_t index;
    uint32_t type;                 // STIL, ISEQ, ANIM, XREF or STCC
    char* name;
    char* second_string;           // ISEQ suffix, ANIM server name
    uint32_t second_value;         // XREF referenced index, STCC low cycle index
    uint32_t third_value;          // ISEQ digit count, STCC high cycle index
    unsigned char* third_data;     // ANIM: the source bytes after the server name
    int third_size;
    uint32_t sequence[4];          // ISEQ flags, then three 16-bit values
    float start_time, duration, frame_rate;
    float contrast;
    uint32_t contrast_envelope;
    float brightness;
    uint32_t brightness_envelope;
    float saturation;
    uint32_t saturation_envelope;
    float hue;
    uint32_t hue_envelope;
    float gamma;
    uint32_t gamma_envelope;
    uint32_t negative;
    int nifilters;
    LWLIB_PLUGIN* ifilters;
    int npfilters;
    LWLIB_PLUGIN* pfilters;
};

struct LWLIB_TEXTURE
{
    LWLIB_TEXTURE* next;
    LWLIB_TEXTURE* prev;
    char* ord;
    uint32_t type;                 // IMAP, PROC or GRAD
    uint32_t channel;
    float opacity;
    uint32_t opacity_envelope;
    int opacity_type;
    uint32_t enable;
    uint32_t negative;
    uint32_t displacement_axis;
    uint32_t image;                // clip index; PROC blocks keep their AXIS here
    uint32_t projection;           // 0 planar, 1 cylindrical, 2 spherical, 3 cubic, 4 front, 5 UV
    char* vmap_name;
    uint32_t axis;                 // 0 X, 1 Y, 2 Z
    uint32_t wrap_width, wrap_height;
    float wrap_width_amount;
    uint32_t wrap_width_envelope;
    float wrap_height_amount;
    uint32_t wrap_height_envelope;
    float aa_strength;
    uint32_t aa_flags;
    uint32_t pixel_blending;
    float sticky;
    uint32_t sticky_envelope;
    float amplitude;
    uint32_t amplitude_envelope;
    float size[3];
    uint32_t size_envelope;
    float center[3];
    uint32_t center_envelope;
    float rotation[3];
    uint32_t rotation_envelope;
    char* ref_object;
    uint32_t coord_system;
};

// A surface value with its envelope index (0 for none) and its textures ordered by ordinal.
struct LWLIB_SURFACE_CHANNEL
{
    float value;
    uint32_t envelope;
    LWLIB_TEXTURE* textures;
};

struct LWLIB_SURFACE_VALUE
{
    float value;
    uint32_t envelope;
};

struct LWLIB_SURFACE
{
    LWLIB_SURFACE* next;
    LWLIB_SURFACE* prev;
    char* name;
    char* source;
    float color[3];
    uint32_t color_envelope;
    LWLIB_TEXTURE* color_textures;
    LWLIB_SURFACE_CHANNEL luminosity;
    LWLIB_SURFACE_CHANNEL diffuse;
    LWLIB_SURFACE_CHANNEL specularity;
    LWLIB_SURFACE_CHANNEL glossiness;
    LWLIB_SURFACE_CHANNEL reflection;
    uint32_t reflection_options;
    uint32_t reflection_image;
    float reflection_seam_angle;
    LWLIB_SURFACE_CHANNEL transparency;
    uint32_t transparency_options;
    uint32_t transparency_image;
    LWLIB_SURFACE_CHANNEL refractive_index;
    LWLIB_SURFACE_CHANNEL translucency;
    LWLIB_SURFACE_CHANNEL bump;
    float smoothing_angle;
    int sidedness;
    float alpha;
    uint32_t alpha_mode;
    LWLIB_SURFACE_VALUE color_highlights;
    LWLIB_SURFACE_VALUE color_filter;
    LWLIB_SURFACE_VALUE additive_transparency;
    LWLIB_SURFACE_VALUE diffuse_sharpness;
    LWLIB_SURFACE_VALUE glow;
    uint32_t line_flag;
    uint32_t line_flags;
    float line_size;
    uint32_t line_size_envelope;
    int nshaders;
    LWLIB_PLUGIN* shaders;
    uint32_t vcol_type;
    float vcol_intensity;
    uint32_t vcol_envelope;
    char* vcol_name;
};

struct LWLIB_VMAP
{
    LWLIB_VMAP* next;
    LWLIB_VMAP* prev;
    char* name;
    uint32_t type;
    int dim;
    int nentries;
    int per_polygon;
    int* points;
    int* polygons;
    float* values;                 // nentries rows of dim floats; null for dimension 0
};

// One value row of a vertex map.
struct LWLIB_VMAP_LINK
{
    LWLIB_VMAP* vmap;
    int entry;
};

struct LWLIB_POINT
{
    float pos[3];
    int npolygons;
    int* polygons;
    int nvmaps;
    LWLIB_VMAP_LINK* vmaps;
};

struct LWLIB_CORNER
{
    int index;
    float normal[3];
    int nvmaps;
    LWLIB_VMAP_LINK* vmaps;
};

struct LWLIB_POLYGON
{
    LWLIB_SURFACE* surface;        // resolved from the tag after reading; never null then
    int tag;                       // SURF tag index while reading
    int part;
    int smoothing_group;
    int flags;
    uint32_t type;
    float normal[3];
    int ncorners;
    LWLIB_CORNER* corners;
};

struct LWLIB_LAYER
{
    LWLIB_LAYER* next;
    LWLIB_LAYER* prev;
    char* name;
    int number;
    int parent;
    int flags;
    float pivot[3];
    float bbox[6];
    int npoints;
    int point_offset;
    LWLIB_POINT* points;
    int npolygons;
    int polygon_offset;
    int ncorners;
    int corner_offset;
    LWLIB_POLYGON* polygons;
    LWLIB_CORNER* corners;         // all corners of the layer, polygon after polygon
    int nvmaps;
    LWLIB_VMAP* vmaps;
    // The blocks that hold every point's polygon list, every point's vertex-map links and every
    // corner's vertex-map links; the points and corners point into them.
    int* point_polygons;
    LWLIB_VMAP_LINK* point_links;
    LWLIB_VMAP_LINK* corner_links;
};

struct LWLIB_MODEL
{
    char* filename;
    int nlayers;
    LWLIB_LAYER* layers;
    int nenvelopes;
    LWLIB_ENVELOPE* envelopes;
    int nclips;
    LWLIB_CLIP* clips;
    int nsurfaces;
    LWLIB_SURFACE* surfaces;
    int ntags;
    int tag_offset;
    char** tags;
};

// Triangle builder output.
struct LWLIB_TRIANGLE_CORNER
{
    float pos[3];
    float normal[3];
    float weight;
    float color[4];
    float uv[2];
};

struct LWLIB_TRIANGLE
{
    LWLIB_TRIANGLE_CORNER corner[3];
    int index[3];
    LWLIB_SURFACE* surface;        // borrowed from the model
    float normal[3];
};

struct LWLIB_MORPH_TARGET
{
    LWLIB_MORPH_TARGET* next;
    LWLIB_MORPH_TARGET* prev;
    char* name;
    int nvertices;
    float* positions;              // x, y, z of every triangle corner in corner order
};

struct LWLIB_TRIANGLES
{
    int ntriangles;
    LWLIB_TRIANGLE* triangles;
    int ntargets;
    LWLIB_MORPH_TARGET* targets;
};

// Reading state and primitives over the current stream (big-endian).
SYLVARIN_API void lwo_set_file_callback(LWLIB_FILE_CALLBACK callback);
SYLVARIN_API void lwo_set_stream(LWLIB_STREAM* stream);
SYLVARIN_API unsigned int lwo_read_u1();
SYLVARIN_API unsigned int lwo_read_u2();
SYLVARIN_API uint32_t lwo_read_u4();
SYLVARIN_API float lwo_read_f4();
SYLVARIN_API uint32_t lwo_read_vx();
SYLVARIN_API char* lwo_read_s0();
SYLVARIN_API int32_t lwo_tell();
SYLVARIN_API int32_t lwo_seek(int64_t offset, int origin);
SYLVARIN_API bool lwo_eof();

// Chunk readers: each starts at its data and is given that position and the data length.
SYLVARIN_API LWLIB_ENVELOPE* lwo_read_envelope(int32_t position, uint32_t length);
SYLVARIN_API LWLIB_CLIP* lwo_read_clip(int32_t position, uint32_t length);
SYLVARIN_API LWLIB_SURFACE* lwo_read_surface(int32_t position, uint32_t length);
SYLVARIN_API LWLIB_TEXTURE* lwo_read_texture(int32_t position, uint32_t length, uint32_t type);
SYLVARIN_API LWLIB_PLUGIN* lwo_read_shader(int32_t position, uint32_t length);
SYLVARIN_API int lwo_add_texture(LWLIB_SURFACE* surface, LWLIB_TEXTURE* texture);
SYLVARIN_API LWLIB_SURFACE* lwo_default_surface();
SYLVARIN_API LWLIB_ENVELOPE* lwo_find_envelope(LWLIB_MODEL* model, uint32_t index);
SYLVARIN_API int lwo_compare_order(const LWLIB_TEXTURE* a, const LWLIB_TEXTURE* b);
SYLVARIN_API int lwo_compare_order(const LWLIB_PLUGIN* a, const LWLIB_PLUGIN* b);

SYLVARIN_API void lwo_free_clip(LWLIB_CLIP* clip);
SYLVARIN_API void lwo_free_surface(LWLIB_SURFACE* surface);
SYLVARIN_API void lwo_free_texture(LWLIB_TEXTURE* texture);
SYLVARIN_API void lwo_free_plugin(LWLIB_PLUGIN* plugin);

// Whole object files. False, with the model not written, without a callback, for a file the
// callback cannot load, and for a file that is not an LWO2 form.
SYLVARIN_API bool lwo_read_object(const char* filename, LWLIB_MODEL** model);
SYLVARIN_API void lwo_free_object(LWLIB_MODEL* model);
SYLVARIN_API void lwo_free_layer(LWLIB_LAYER* layer);
SYLVARIN_API void lwo_free_vmap(LWLIB_VMAP* vmap);

// Triangles of one layer; null without polygons of three or more corners. A corner's values from
// vertex maps (UV, colour, weight) come from its point's entries, and then from the entries of
// per-polygon maps (VMAD) for its polygon and point, which win.
SYLVARIN_API LWLIB_TRIANGLES* lwo_build_triangles(LWLIB_MODEL* model, LWLIB_LAYER* layer);
SYLVARIN_API void lwo_free_triangles(LWLIB_TRIANGLES* triangles);
SYLVARIN_API void lwo_free_morph_target(LWLIB_MORPH_TARGET* target);
SYLVARIN_API void lwo_count_triangles(const LWLIB_POLYGON* polygon, int* count);
// Writes the triangles of one polygon at the running triangle index: a fan, or for a polygon
// that is not convex its ears.
SYLVARIN_API void lwo_add_polygon_triangles(LWLIB_MODEL* model, LWLIB_LAYER* layer, LWLIB_TRIANGLES* result,
                                            LWLIB_POLYGON* polygon, LWLIB_POINT* points);
// Texture coordinates of one triangle from the texture's projection (0 to 4).
SYLVARIN_API void lwo_project_uv(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3]);
SYLVARIN_API void lwo_project_planar(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3]);
SYLVARIN_API void lwo_project_cylindrical(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3]);
SYLVARIN_API void lwo_project_spherical(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3]);
SYLVARIN_API void lwo_project_cubic(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3]);
SYLVARIN_API void lwo_project_front(const LWLIB_TEXTURE* texture, const float* pos[3], float* uv[3]);
SYLVARIN_API void lwlib_vector_to_angles(float a, float b, float c, float* heading, float* pitch);

#endif
