/*
 * Reads the LWO2 chunk payloads that describe how an object looks: envelopes with their keys and
 * channel filters, image clips, surfaces with their texture and shader blocks, and texture mapping
 * sub-chunks. Every reader works on the process-wide stream set by lwo_set_stream. It seeks to its
 * chunk's data, holds a CLwoLimit at the chunk's end, and hands each sub-chunk to a callback
 * through lwo_walk_subchunks, where unknown identifiers fall through the switch. Records come from
 * calloc and get their defaults before any sub-chunk is read, so repeated sub-chunks overwrite and
 * absent ones keep the defaults. The lwo_free_ functions release a record together with every
 * string and list it owns.
 */
#include "lwo_internal.h"

#include <stdlib.h>
#include <string.h>

// Stream that every primitive reads from. It is set only through lwo_set_stream, which also resets
// the limit, end and short flag below.
LWLIB_STREAM* g_lwo_stream = nullptr;
// Loader given by lwo_set_file_callback; the object reader fails without one.
LWLIB_FILE_CALLBACK g_lwo_callback = nullptr;
LWLIB_MODEL* g_lwo_object = nullptr;
// Absolute position that no read may pass; INT64_MAX while no chunk bounds the reading. The clip
// reader clamps its seek past the source sub-chunk to this value.
int64_t g_lwo_limit = INT64_MAX;
// Size of the current stream, or 0 when there is none.
int64_t g_lwo_end = 0;
// Set when a primitive found fewer bytes than it needed or a string had no NUL before the limit.
// Only lwo_set_stream clears it, so it records whether anything in the current file came up short.
bool g_lwo_short = false;

// Reads count bytes, or as many as the limit leaves, zeroing the buffer first so missing bytes
// read as zero. Example: count 4 with 2 bytes left fills 2 bytes, leaves two zeros and sets the
// short flag.
void lwo_read_bytes(unsigned char* buffer, int count)
{
    memset(buffer, 0, (size_t)count);
    int64_t avail = lwo_remaining();
    int n = avail < count ? (int)avail : count;
    if (n > 0)
        lwlib_stream_read(g_lwo_stream, buffer, n);
    if (n < count)
        g_lwo_short = true;
}

namespace
{
// Builds the plug-in record of a CHAN, IFLT or PFLT sub-chunk: server name, u2 flags, then every
// byte left in the sub-chunk as opaque data. ord stays null, so these lists keep file order.
LWLIB_PLUGIN* ReadPlugin()
{
    LWLIB_PLUGIN* plugin = (LWLIB_PLUGIN*)calloc(1, sizeof(LWLIB_PLUGIN));
    if (!plugin)
        return nullptr;
    plugin->name = lwo_read_s0();
    plugin->flags = lwo_next_u2();
    plugin->data = lwo_read_rest(&plugin->data_size);
    return plugin;
}

void ReadValue(LWLIB_SURFACE_VALUE& value)
{
    value.value = lwo_next_f4();
    value.envelope = lwo_next_vx();
}

// Reads only the value and envelope. Textures are attached later by lwo_add_texture from BLOK
// sub-chunks, so the list is left as it is.
void ReadChannel(LWLIB_SURFACE_CHANNEL& channel)
{
    channel.value = lwo_next_f4();
    channel.envelope = lwo_next_vx();
}

void ReadVector(float* v)
{
    v[0] = lwo_next_f4();
    v[1] = lwo_next_f4();
    v[2] = lwo_next_f4();
}

// Gives a u2 its signed meaning: 0xFFFF becomes -1, while 0x7FFF stays 32767.
int SignExtend16(unsigned int value)
{
    return (int)(int16_t)(uint16_t)value;
}
}

void lwo_set_file_callback(LWLIB_FILE_CALLBACK callback)
{
    g_lwo_callback = callback;
}

// Call this before any read. Besides the stream, it lifts any limit left from an earlier file,
// sets the end to this stream's size and clears the short flag. A null stream gives end 0.
void lwo_set_stream(LWLIB_STREAM* stream)
{
    g_lwo_stream = stream;
    g_lwo_limit = INT64_MAX;
    g_lwo_end = stream ? (int64_t)stream->size : 0;
    g_lwo_short = false;
}

// Copies every byte from the position up to the limit into a new malloc block that the caller
// frees. Returns null with size 0 when nothing is left or memory runs out. It takes everything, so
// it must be the last read in its sub-chunk.
unsigned char* lwo_read_rest(int* size)
{
    *size = 0;
    int64_t left = lwo_remaining();
    if (left <= 0)
        return nullptr;
    unsigned char* data = (unsigned char*)malloc((size_t)left);
    if (!data)
        return nullptr;
    *size = lwlib_stream_read(g_lwo_stream, data, (int32_t)left);
    return data;
}

unsigned int lwo_read_u1()
{
    return lwo_next_u1();
}

unsigned int lwo_read_u2()
{
    return lwo_next_u2();
}

uint32_t lwo_read_u4()
{
    return lwo_next_u4();
}

float lwo_read_f4()
{
    return lwo_next_f4();
}

uint32_t lwo_read_vx()
{
    return lwo_next_vx();
}

// Returns a malloc copy that the caller frees, or null when memory runs out; the stream moves past
// the string either way.
char* lwo_read_s0()
{
    // The string ends at its NUL or at the read limit, whichever comes first.
    int64_t left = lwo_remaining();
    const char* start = g_lwo_stream ? g_lwo_stream->data + g_lwo_stream->position : nullptr;
    const char* nul = left > 0 ? (const char*)memchr(start, 0, (size_t)left) : nullptr;
    size_t length = nul ? (size_t)(nul - start) : (size_t)left;
    char* text = (char*)malloc(length + 1);
    if (text)
    {
        if (length)
            memcpy(text, start, length);
        text[length] = 0;
    }
    // The string, its NUL and a pad byte keep an even length.
    int64_t consumed = (int64_t)length + (nul ? 1 : 0);
    // Example: "abc" takes 3 + 1 = 4 bytes; "ab" takes 2 + 1 plus a pad byte, also 4.
    if (nul && (length & 1) == 0)
        ++consumed;
    // A pad byte beyond the limit is not consumed, so the position never passes the limit.
    if (consumed > left)
        consumed = left;
    if (g_lwo_stream)
        g_lwo_stream->position += (int32_t)consumed;
    // A string cut off by the limit still comes back whole as far as it goes, and the short flag
    // records the cut.
    if (!nul)
        g_lwo_short = true;
    return text;
}

int32_t lwo_tell()
{
    return lwlib_stream_tell(g_lwo_stream);
}

int32_t lwo_seek(int64_t offset, int origin)
{
    return lwlib_stream_seek(g_lwo_stream, offset, origin);
}

bool lwo_eof()
{
    return lwlib_stream_eof(g_lwo_stream);
}

// Envelope chunk: a vx index, then TYPE, PRE, POST, NAME, KEY, SPAN and CHAN sub-chunks. Keys end
// up ordered by time, equal times in file order. Each SPAN shapes the key read just before it.
LWLIB_ENVELOPE* lwo_read_envelope(int32_t position, uint32_t length)
{
    LWLIB_ENVELOPE* envelope = (LWLIB_ENVELOPE*)calloc(1, sizeof(LWLIB_ENVELOPE));
    if (!envelope)
        return nullptr;
    // Reads stop at position + length; the limit stays in force for the whole function.
    int64_t end = (int64_t)position + length;
    CLwoLimit limit(end);
    lwo_seek(position, LWLIB_SEEK_SET);
    envelope->index = lwo_next_vx();
    // The key read most recently, wherever its time placed it in the list. SPAN applies to this
    // key.
    LWLIB_KEY* last = nullptr;
    // The key list's end and the latest time in it: keys that come in time order go to the end
    // at once, as the sorted insert would put them.
    LWLIB_KEY* tail = nullptr;
    LWLIB_PLUGIN* lastFilter = nullptr;
    bool timed = false;
    float latest = 0;
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t) {
        switch (id)
        {
        case LWLIB_ID4('T', 'Y', 'P', 'E'):
            envelope->type = lwo_next_u2();
            break;
        case LWLIB_ID4('P', 'R', 'E', ' '):
            envelope->pre_behavior = (int)lwo_next_u2();
            break;
        case LWLIB_ID4('P', 'O', 'S', 'T'):
            envelope->post_behavior = (int)lwo_next_u2();
            break;
        case LWLIB_ID4('N', 'A', 'M', 'E'):
            // A repeated NAME replaces the earlier one without leaking it.
            free(envelope->name);
            envelope->name = lwo_read_s0();
            break;
        case LWLIB_ID4('K', 'E', 'Y', ' '): {
            LWLIB_KEY* key = (LWLIB_KEY*)calloc(1, sizeof(LWLIB_KEY));
            if (!key)
                break;
            key->time = lwo_next_f4();
            key->value = lwo_next_f4();
            // A key goes before the first key of a later time; a NaN time is later than none.
            if (key->time != key->time || !timed || key->time >= latest)
                lwlib_list_append_last(&envelope->keys, &tail, key);
            else
                lwlib_list_insert_sorted(&envelope->keys, key, lwlib_compare_keys);
            // Only a real time moves latest, so a NaN key never forces later keys through the
            // sorted insert. Example: times 0, 10, 5 append 0 and 10, then the sorted insert puts
            // 5 ahead of 10.
            if (key->time == key->time && (!timed || key->time > latest))
            {
                latest = key->time;
                timed = true;
            }
            ++envelope->nkeys;
            last = key;
            break;
        }
        case LWLIB_ID4('S', 'P', 'A', 'N'): {
            // A SPAN before any KEY has nothing to shape and is skipped.
            if (!last)
                break;
            uint32_t shape = lwo_next_u4();
            // Takes as many of the four parameters as the sub-chunk holds; a span with two floats
            // fills only p[0] and p[1].
            int n = (int)(lwo_remaining() / 4);
            if (n > 4)
                n = 4;
            float p[4] = {0, 0, 0, 0};
            for (int i = 0; i < n; ++i)
                p[i] = lwo_next_f4();
            switch (shape)
            {
            case LWLIB_ID4('T', 'C', 'B', ' '):
                last->shape = LWLIB_SHAPE_TCB;
                // Values a short span leaves out stay 0.
                last->tension = p[0];
                last->continuity = p[1];
                last->bias = p[2];
                break;
            case LWLIB_ID4('H', 'E', 'R', 'M'):
            case LWLIB_ID4('B', 'E', 'Z', 'I'):
            case LWLIB_ID4('B', 'E', 'Z', '2'):
                // The three curve shapes share the parameter copy and differ only in the shape
                // number stored.
                last->shape = shape == LWLIB_ID4('H', 'E', 'R', 'M')   ? LWLIB_SHAPE_HERMITE
                              : shape == LWLIB_ID4('B', 'E', 'Z', 'I') ? LWLIB_SHAPE_BEZIER
                                                                        : LWLIB_SHAPE_BEZIER2D;
                for (int i = 0; i < n; ++i)
                    last->param[i] = p[i];
                break;
            case LWLIB_ID4('L', 'I', 'N', 'E'):
                last->shape = LWLIB_SHAPE_LINEAR;
                break;
            case LWLIB_ID4('S', 'T', 'E', 'P'):
                last->shape = LWLIB_SHAPE_STEPPED;
                break;
            default:
                // An unknown shape keeps its raw identifier as its shape number.
                last->shape = (int)shape;
                break;
            }
            break;
        }
        case LWLIB_ID4('C', 'H', 'A', 'N'): {
            LWLIB_PLUGIN* filter = ReadPlugin();
            if (!filter)
                break;
            // Channel filters keep file order, and lastFilter makes each append constant time.
            lwlib_list_append_last(&envelope->filters, &lastFilter, filter);
            ++envelope->nfilters;
            break;
        }
        }
    });
    return envelope;
}

// Clip chunk: a u4 index, one source sub-chunk whose type decides what the name, second and third
// fields hold, then TIME, colour adjustment and filter sub-chunks. Contrast, brightness,
// saturation and gamma start at 1; hue and negative start at 0.
LWLIB_CLIP* lwo_read_clip(int32_t position, uint32_t length)
{
    LWLIB_CLIP* clip = (LWLIB_CLIP*)calloc(1, sizeof(LWLIB_CLIP));
    if (!clip)
        return nullptr;
    clip->contrast = clip->brightness = clip->saturation = clip->gamma = 1.0f;
    int64_t end = (int64_t)position + length;
    CLwoLimit limit(end);
    lwo_seek(position, LWLIB_SEEK_SET);
    clip->index = lwo_next_u4();
    // Fewer than six bytes cannot hold a source identifier and its length. The clip then comes
    // back with only its index and type 0.
    if (lwo_remaining() < 6)
        return clip;

    // The source sub-chunk comes first.
    clip->type = lwo_next_u4();
    // The source's own length bounds the strings below, so an unterminated name cannot run into
    // the later sub-chunks.
    uint32_t source_length = lwo_next_u2();
    int64_t source_end = (int64_t)lwo_tell() + source_length;
    {
        CLwoLimit source(source_end);
        switch (clip->type)
        {
        case LWLIB_ID4('S', 'T', 'I', 'L'):
            clip->name = lwo_read_s0();
            lwlib_fix_path(&clip->name);
            break;
        case LWLIB_ID4('I', 'S', 'E', 'Q'):
            clip->third_value = lwo_next_u1();
            clip->sequence[0] = lwo_next_u1();
            clip->sequence[1] = lwo_next_u2();
            clip->sequence[2] = lwo_next_u2();
            clip->sequence[3] = lwo_next_u2();
            clip->name = lwo_read_s0();
            clip->second_string = lwo_read_s0();
            break;
        case LWLIB_ID4('A', 'N', 'I', 'M'):
            clip->name = lwo_read_s0();
            lwlib_fix_path(&clip->name);
            clip->second_string = lwo_read_s0();
            clip->third_data = lwo_read_rest(&clip->third_size);
            break;
        case LWLIB_ID4('X', 'R', 'E', 'F'):
            clip->second_value = lwo_next_u4();
            clip->name = lwo_read_s0();
            break;
        case LWLIB_ID4('S', 'T', 'C', 'C'):
            clip->second_value = lwo_next_u2();
            clip->third_value = lwo_next_u2();
            clip->name = lwo_read_s0();
            lwlib_fix_path(&clip->name);
            break;
        }
    }
    // Skips any source bytes the case above left unread, including a whole source of unknown type.
    // The seek is held to the chunk's limit.
    lwo_seek(source_end < g_lwo_limit ? source_end : g_lwo_limit, LWLIB_SEEK_SET);

    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t) {
        switch (id)
        {
        case LWLIB_ID4('T', 'I', 'M', 'E'):
            clip->start_time = lwo_next_f4();
            clip->duration = lwo_next_f4();
            clip->frame_rate = lwo_next_f4();
            break;
        case LWLIB_ID4('C', 'O', 'N', 'T'):
            clip->contrast = lwo_next_f4();
            clip->contrast_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('B', 'R', 'I', 'T'):
            clip->brightness = lwo_next_f4();
            clip->brightness_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('S', 'A', 'T', 'R'):
            clip->saturation = lwo_next_f4();
            clip->saturation_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('H', 'U', 'E', ' '):
            clip->hue = lwo_next_f4();
            clip->hue_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('G', 'A', 'M', 'M'):
            clip->gamma = lwo_next_f4();
            clip->gamma_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('N', 'E', 'G', 'A'):
            clip->negative = lwo_next_u2();
            break;
        case LWLIB_ID4('I', 'F', 'L', 'T'):
        case LWLIB_ID4('P', 'F', 'L', 'T'): {
            LWLIB_PLUGIN* filter = ReadPlugin();
            if (!filter)
                break;
            // A filter without data bytes is not kept.
            if (filter->data_size <= 0)
            {
                lwo_free_plugin(filter);
                break;
            }
            // IFLT and PFLT lists each keep file order; lwlib_list_append walks the list for every
            // filter.
            if (id == LWLIB_ID4('I', 'F', 'L', 'T'))
            {
                lwlib_list_append(&clip->ifilters, filter);
                ++clip->nifilters;
            }
            else
            {
                lwlib_list_append(&clip->pfilters, filter);
                ++clip->npfilters;
            }
            break;
        }
        }
    });
    return clip;
}

// Starting values for every surface: grey colour, diffuse 1, glossiness 0.4, refractive index 1,
// bump 1 and sidedness 1. Everything else, envelopes and texture lists included, is zero.
// lwo_read_surface starts from these, so absent sub-chunks keep them.
LWLIB_SURFACE* lwo_default_surface()
{
    LWLIB_SURFACE* surface = (LWLIB_SURFACE*)calloc(1, sizeof(LWLIB_SURFACE));
    if (!surface)
        return nullptr;
    surface->color[0] = surface->color[1] = surface->color[2] = 0.78431f;
    surface->diffuse.value = 1.0f;
    surface->glossiness.value = 0.4f;
    surface->refractive_index.value = 1.0f;
    surface->bump.value = 1.0f;
    surface->sidedness = 1;
    return surface;
}

namespace
{
// Reads a texture's mapping: centre, size and rotation, each followed by its envelope, plus
// reference object and coordinate system. Size starts at 1 from lwo_read_texture.
void ReadTmap(LWLIB_TEXTURE* texture, int64_t end)
{
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t) {
        switch (id)
        {
        case LWLIB_ID4('S', 'I', 'Z', 'E'):
            ReadVector(texture->size);
            texture->size_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('C', 'N', 'T', 'R'):
            ReadVector(texture->center);
            texture->center_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('R', 'O', 'T', 'A'):
            ReadVector(texture->rotation);
            texture->rotation_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('O', 'R', 'E', 'F'):
            // A repeated OREF replaces the earlier name without leaking it.
            free(texture->ref_object);
            texture->ref_object = lwo_read_s0();
            break;
        case LWLIB_ID4('C', 'S', 'Y', 'S'):
            texture->coord_system = lwo_next_u2();
            break;
        }
    });
}
}

void lwo_read_tmap(LWLIB_TEXTURE* texture, int64_t end)
{
    ReadTmap(texture, end);
}

// Header: its length counts from the block's first byte, so the bound is six bytes short of the
// header's true end; attributes are read up to that end.
void lwo_read_texture_header(LWLIB_TEXTURE* texture, int64_t header_start, int64_t block_end)
{
    uint32_t header_length = lwo_next_u2();
    // Example: a header length of 10 for a block starting at 100 gives a header end of 116 and a
    // walk bound of 110. A shorter block cuts the end to the block's end.
    int64_t header_end = header_start + 6 + header_length;
    if (header_end > block_end)
        header_end = block_end;
    {
        CLwoLimit limit(header_end);
        // The ordinal string comes first; its byte order places the texture among the channel's
        // other textures.
        texture->ord = lwo_read_s0();
        lwo_walk_subchunks(header_start + header_length, [&](uint32_t id, uint32_t, int64_t) {
            switch (id)
            {
            case LWLIB_ID4('C', 'H', 'A', 'N'):
                texture->channel = lwo_next_u4();
                break;
            case LWLIB_ID4('O', 'P', 'A', 'C'):
                // The opacity type is stored signed, unlike the other u2 fields.
                texture->opacity_type = SignExtend16(lwo_next_u2());
                texture->opacity = lwo_next_f4();
                texture->opacity_envelope = lwo_next_vx();
                break;
            case LWLIB_ID4('E', 'N', 'A', 'B'):
                texture->enable = lwo_next_u2();
                break;
            case LWLIB_ID4('N', 'E', 'G', 'A'):
                texture->negative = lwo_next_u2();
                break;
            case LWLIB_ID4('A', 'X', 'I', 'S'):
                texture->displacement_axis = lwo_next_u2();
                break;
            }
        });
    }
    // However far the walk got, attribute reading resumes exactly at the header's end.
    lwo_seek(header_end, LWLIB_SEEK_SET);
}

void lwo_read_imap(LWLIB_TEXTURE* texture, int64_t end)
{
    // TMAP gets its sub-chunk's own end as its bound, so its inner walk stops before the next
    // attribute.
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t stop) {
        switch (id)
        {
        case LWLIB_ID4('P', 'R', 'O', 'J'):
            texture->projection = lwo_next_u2();
            break;
        case LWLIB_ID4('A', 'X', 'I', 'S'):
            texture->axis = lwo_next_u2();
            break;
        case LWLIB_ID4('I', 'M', 'A', 'G'):
            // Index of the clip that supplies the image.
            texture->image = lwo_next_vx();
            break;
        case LWLIB_ID4('W', 'R', 'A', 'P'):
            texture->wrap_width = lwo_next_u2();
            texture->wrap_height = lwo_next_u2();
            break;
        case LWLIB_ID4('W', 'R', 'P', 'W'):
            texture->wrap_width_amount = lwo_next_f4();
            texture->wrap_width_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('W', 'R', 'P', 'H'):
            texture->wrap_height_amount = lwo_next_f4();
            texture->wrap_height_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('S', 'T', 'C', 'K'):
            texture->sticky = lwo_next_f4();
            texture->sticky_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('T', 'A', 'M', 'P'):
            texture->amplitude = lwo_next_f4();
            texture->amplitude_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('V', 'M', 'A', 'P'):
            free(texture->vmap_name);
            texture->vmap_name = lwo_read_s0();
            break;
        case LWLIB_ID4('A', 'A', 'S', 'T'):
            texture->aa_flags = lwo_next_u2();
            texture->aa_strength = lwo_next_f4();
            break;
        case LWLIB_ID4('P', 'I', 'X', 'B'):
            texture->pixel_blending = lwo_next_u2();
            break;
        case LWLIB_ID4('T', 'M', 'A', 'P'):
            ReadTmap(texture, stop);
            break;
        }
    });
}

void lwo_read_proc(LWLIB_TEXTURE* texture, int64_t end)
{
    // Only AXIS and TMAP are read from a procedural block; other sub-chunks are passed over.
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t stop) {
        if (id == LWLIB_ID4('A', 'X', 'I', 'S'))
            texture->image = lwo_next_u2();
        else if (id == LWLIB_ID4('T', 'M', 'A', 'P'))
            ReadTmap(texture, stop);
    });
}

void lwo_read_grad(LWLIB_TEXTURE* texture, int64_t end)
{
    // Only the mapping is read from a gradient block.
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t stop) {
        if (id == LWLIB_ID4('T', 'M', 'A', 'P'))
            ReadTmap(texture, stop);
    });
}

// Reads a texture block whose header identifier is type. Opacity, enable and size start at 1.
// There is no seek: the stream must stand just past the header identifier, as lwo_read_surface
// leaves it, while position is the block's first byte, from which the header length counts.
LWLIB_TEXTURE* lwo_read_texture(int32_t position, uint32_t length, uint32_t type)
{
    LWLIB_TEXTURE* texture = (LWLIB_TEXTURE*)calloc(1, sizeof(LWLIB_TEXTURE));
    if (!texture)
        return nullptr;
    texture->type = type;
    texture->opacity = 1.0f;
    texture->enable = 1;
    texture->size[0] = texture->size[1] = texture->size[2] = 1.0f;

    int64_t end = (int64_t)position + length;
    CLwoLimit limit(end);
    // The position is just past the header's identifier, which starts the block.
    lwo_read_texture_header(texture, position, end);
    // Any other type gets only its header read.
    if (type == LWLIB_ID4('I', 'M', 'A', 'P'))
        lwo_read_imap(texture, end);
    else if (type == LWLIB_ID4('P', 'R', 'O', 'C'))
        lwo_read_proc(texture, end);
    else if (type == LWLIB_ID4('G', 'R', 'A', 'D'))
        lwo_read_grad(texture, end);
    return texture;
}

// Reads a SHDR block. The ordinal comes from the header; then one walk from just after the ordinal
// string to the block end reads ENAB and FUNC, whether they sit inside the header or after it.
// Like the texture reader, it expects the stream to stand past the header identifier.
LWLIB_PLUGIN* lwo_read_shader(int32_t position, uint32_t length)
{
    LWLIB_PLUGIN* shader = (LWLIB_PLUGIN*)calloc(1, sizeof(LWLIB_PLUGIN));
    if (!shader)
        return nullptr;
    int64_t end = (int64_t)position + length;
    CLwoLimit limit(end);
    uint32_t header_length = lwo_next_u2();
    {
        // The ordinal is read within the header's own length, so a missing NUL cannot swallow the
        // sub-chunks.
        CLwoLimit header((int64_t)position + 6 + header_length);
        shader->ord = lwo_read_s0();
    }
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t, int64_t) {
        if (id == LWLIB_ID4('E', 'N', 'A', 'B'))
            shader->flags = lwo_next_u2();
        else if (id == LWLIB_ID4('F', 'U', 'N', 'C'))
        {
            // A repeated FUNC replaces the earlier server name and data without leaking them.
            free(shader->name);
            free(shader->data);
            shader->name = lwo_read_s0();
            shader->data = lwo_read_rest(&shader->data_size);
        }
    });
    return shader;
}

// Orders blocks by their ordinal strings compared as bytes, with a null ordinal treated as empty,
// and cuts the result to -1, 0 or 1. Used with lwlib_list_insert_sorted, so equal ordinals keep
// arrival order.
int lwo_compare_order(const LWLIB_TEXTURE* a, const LWLIB_TEXTURE* b)
{
    int c = strcmp(a->ord ? a->ord : "", b->ord ? b->ord : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int lwo_compare_order(const LWLIB_PLUGIN* a, const LWLIB_PLUGIN* b)
{
    int c = strcmp(a->ord ? a->ord : "", b->ord ? b->ord : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Puts the texture into its channel's list, sorted by ordinal; the surface then owns it and 1 is
// returned. A null argument or a channel outside the ten below returns 0 and leaves the texture
// with the caller.
int lwo_add_texture(LWLIB_SURFACE* surface, LWLIB_TEXTURE* texture)
{
    if (!surface || !texture)
        return 0;
    LWLIB_TEXTURE** list = nullptr;
    switch (texture->channel)
    {
    case LWLIB_ID4('C', 'O', 'L', 'R'): list = &surface->color_textures; break;
    case LWLIB_ID4('D', 'I', 'F', 'F'): list = &surface->diffuse.textures; break;
    case LWLIB_ID4('L', 'U', 'M', 'I'): list = &surface->luminosity.textures; break;
    case LWLIB_ID4('S', 'P', 'E', 'C'): list = &surface->specularity.textures; break;
    case LWLIB_ID4('G', 'L', 'O', 'S'): list = &surface->glossiness.textures; break;
    case LWLIB_ID4('R', 'E', 'F', 'L'): list = &surface->reflection.textures; break;
    case LWLIB_ID4('T', 'R', 'A', 'N'): list = &surface->transparency.textures; break;
    case LWLIB_ID4('R', 'I', 'N', 'D'): list = &surface->refractive_index.textures; break;
    case LWLIB_ID4('T', 'R', 'N', 'L'): list = &surface->translucency.textures; break;
    case LWLIB_ID4('B', 'U', 'M', 'P'): list = &surface->bump.textures; break;
    default: return 0;
    }
    lwlib_list_insert_sorted(list, texture, lwo_compare_order);
    return 1;
}

// Reads a surface chunk: name and source strings, then sub-chunks written over
// lwo_default_surface's values.
LWLIB_SURFACE* lwo_read_surface(int32_t position, uint32_t length)
{
    LWLIB_SURFACE* surface = lwo_default_surface();
    if (!surface)
        return nullptr;
    int64_t end = (int64_t)position + length;
    CLwoLimit limit(end);
    lwo_seek(position, LWLIB_SEEK_SET);
    surface->name = lwo_read_s0();
    surface->source = lwo_read_s0();
    lwo_walk_subchunks(end, [&](uint32_t id, uint32_t length, int64_t stop) {
        switch (id)
        {
        case LWLIB_ID4('C', 'O', 'L', 'R'):
            ReadVector(surface->color);
            surface->color_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('D', 'I', 'F', 'F'): ReadChannel(surface->diffuse); break;
        case LWLIB_ID4('L', 'U', 'M', 'I'): ReadChannel(surface->luminosity); break;
        case LWLIB_ID4('S', 'P', 'E', 'C'): ReadChannel(surface->specularity); break;
        case LWLIB_ID4('G', 'L', 'O', 'S'): ReadChannel(surface->glossiness); break;
        case LWLIB_ID4('R', 'E', 'F', 'L'): ReadChannel(surface->reflection); break;
        case LWLIB_ID4('T', 'R', 'A', 'N'): ReadChannel(surface->transparency); break;
        case LWLIB_ID4('T', 'R', 'N', 'L'): ReadChannel(surface->translucency); break;
        case LWLIB_ID4('R', 'I', 'N', 'D'): ReadChannel(surface->refractive_index); break;
        case LWLIB_ID4('B', 'U', 'M', 'P'): ReadChannel(surface->bump); break;
        case LWLIB_ID4('C', 'L', 'R', 'H'): ReadValue(surface->color_highlights); break;
        case LWLIB_ID4('C', 'L', 'R', 'F'): ReadValue(surface->color_filter); break;
        case LWLIB_ID4('A', 'D', 'T', 'R'): ReadValue(surface->additive_transparency); break;
        case LWLIB_ID4('S', 'H', 'R', 'P'): ReadValue(surface->diffuse_sharpness); break;
        case LWLIB_ID4('G', 'V', 'A', 'L'): ReadValue(surface->glow); break;
        case LWLIB_ID4('R', 'F', 'O', 'P'): surface->reflection_options = lwo_next_u2(); break;
        case LWLIB_ID4('T', 'R', 'O', 'P'): surface->transparency_options = lwo_next_u2(); break;
        case LWLIB_ID4('S', 'I', 'D', 'E'): surface->sidedness = (int)lwo_next_u2(); break;
        case LWLIB_ID4('R', 'I', 'M', 'G'): surface->reflection_image = lwo_next_vx(); break;
        case LWLIB_ID4('T', 'I', 'M', 'G'): surface->transparency_image = lwo_next_vx(); break;
        case LWLIB_ID4('R', 'S', 'A', 'N'): surface->reflection_seam_angle = lwo_next_f4(); break;
        case LWLIB_ID4('S', 'M', 'A', 'N'): surface->smoothing_angle = lwo_next_f4(); break;
        case LWLIB_ID4('A', 'L', 'P', 'H'):
            surface->alpha_mode = lwo_next_u2();
            surface->alpha = lwo_next_f4();
            break;
        // AVAL changes only the value and keeps the mode an ALPH set.
        case LWLIB_ID4('A', 'V', 'A', 'L'): surface->alpha = lwo_next_f4(); break;
        case LWLIB_ID4('L', 'I', 'N', 'E'):
            surface->line_flag = 1;
            // LINE reads only what its length holds: 2 bytes give flags, 6 add size, 8 or more add
            // the envelope. Example: a length of 6 sets flags and size and leaves the envelope at
            // 0.
            if (length > 1)
                surface->line_flags = lwo_next_u2();
            if (length > 5)
                surface->line_size = lwo_next_f4();
            if (length > 7)
                surface->line_size_envelope = lwo_next_vx();
            break;
        case LWLIB_ID4('V', 'C', 'O', 'L'):
            surface->vcol_intensity = lwo_next_f4();
            surface->vcol_envelope = lwo_next_vx();
            surface->vcol_type = lwo_next_u4();
            // A repeated VCOL replaces the earlier name without leaking it.
            free(surface->vcol_name);
            surface->vcol_name = lwo_read_s0();
            break;
        case LWLIB_ID4('B', 'L', 'O', 'K'): {
            // block is the block's first byte, before its header identifier, and the block runs to
            // the sub-chunk end. The texture and shader readers count their header lengths from
            // there.
            int32_t block = lwo_tell();
            uint32_t block_length = (uint32_t)(stop - block);
            uint32_t header = lwo_next_u4();
            if (header == LWLIB_ID4('I', 'M', 'A', 'P') || header == LWLIB_ID4('P', 'R', 'O', 'C') ||
                header == LWLIB_ID4('G', 'R', 'A', 'D'))
            {
                LWLIB_TEXTURE* texture = lwo_read_texture(block, block_length, header);
                // A texture on an unknown channel is freed here, since no list took it.
                if (texture && !lwo_add_texture(surface, texture))
                    lwo_free_texture(texture);
            }
            else if (header == LWLIB_ID4('S', 'H', 'D', 'R'))
            {
                LWLIB_PLUGIN* shader = lwo_read_shader(block, block_length);
                if (shader)
                {
                    // Shaders are kept sorted by ordinal, with equal ordinals in arrival order;
                    // blocks with other headers are skipped.
                    lwlib_list_insert_sorted(&surface->shaders, shader, lwo_compare_order);
                    ++surface->nshaders;
                }
            }
            break;
        }
        }
    });
    return surface;
}

// Returns the first envelope in list order with this index; null for a null model or when none
// matches.
LWLIB_ENVELOPE* lwo_find_envelope(LWLIB_MODEL* model, uint32_t index)
{
    if (!model)
        return nullptr;
    for (LWLIB_ENVELOPE* envelope = model->envelopes; envelope; envelope = envelope->next)
        if (envelope->index == index)
            return envelope;
    return nullptr;
}

// Frees the clip, its strings, its source data and both filter lists; null is ignored.
void lwo_free_clip(LWLIB_CLIP* clip)
{
    if (!clip)
        return;
    free(clip->name);
    free(clip->second_string);
    free(clip->third_data);
    lwlib_list_free(clip->ifilters, lwo_free_plugin);
    lwlib_list_free(clip->pfilters, lwo_free_plugin);
    free(clip);
}

void lwo_free_texture(LWLIB_TEXTURE* texture)
{
    if (!texture)
        return;
    free(texture->ord);
    free(texture->vmap_name);
    free(texture->ref_object);
    free(texture);
}

// Frees the surface, its strings, the colour texture list, the texture lists of all nine channels
// and the shader list; null is ignored.
void lwo_free_surface(LWLIB_SURFACE* surface)
{
    if (!surface)
        return;
    free(surface->name);
    free(surface->source);
    free(surface->vcol_name);
    lwlib_list_free(surface->color_textures, lwo_free_texture);
    LWLIB_SURFACE_CHANNEL* channels[] = {&surface->luminosity, &surface->diffuse, &surface->specularity,
                                         &surface->glossiness, &surface->reflection, &surface->transparency,
                                         &surface->refractive_index, &surface->translucency, &surface->bump};
    for (LWLIB_SURFACE_CHANNEL* channel : channels)
        lwlib_list_free(channel->textures, lwo_free_texture);
    lwlib_list_free(surface->shaders, lwo_free_plugin);
    free(surface);
}
