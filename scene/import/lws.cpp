/*
 * Parses a text scene file into an LWLIB_SCENE holding objects with their bones, lights and
 * cameras, each with motion channels of keyed envelopes, plus scene-wide frame, fog and ambient
 * settings. lws_read_scene loads the bytes through the callback set by lws_set_file_callback and
 * reads them line by line. lws_read_line splits each line into tokens in process-wide buffers, the
 * first token is looked up in a keyword table, and lws_apply_keyword either sets a field or hands
 * off to a reader that consumes its own following lines. Settings that follow an item go to the
 * current object, bone, light, camera, motion or morph held in globals, so line order decides
 * which item each one reaches. After parsing, items get generated node names and index tables,
 * which the lookups use to resolve packed item ids; lws_free_scene releases the whole tree.
 */
#include "lws.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{
// Longest line text kept; the rest of a longer line is dropped.
const int kLineLength = 509;
// Tokens kept per line; further tokens are ignored.
const int kMaxTokens = 10;
// A motion has at most the nine channels X, Y, Z, H, P, B, SX, SY, SZ.
const int kMaxMotionChannels = 9;
// Cap on the channel count a morph mixer block may claim; a larger count is cut to this before any
// channel is read.
const int kMaxMorphChannels = 1024;

// Reading state, process-wide: one scene is read at a time, only by lws_read_scene.
LWLIB_FILE_CALLBACK g_Callback = nullptr;
// Wraps the loaded bytes for the current read; null outside lws_read_scene, which makes
// lws_read_line report no line.
LWLIB_STREAM* g_Stream = nullptr;
// Tokenised copy of the current line: spaces are overwritten with NULs, so it is no longer one
// string after splitting.
char g_Line[kLineLength + 1];
// The line as read, before tokenising cut it apart.
char g_RawLine[kLineLength + 1];
// Pointers into g_Line, valid only until the next lws_read_line call.
char* g_Tokens[kMaxTokens];
int g_TokenCount = 0;
// Net count of lines whose first token is "{" minus those whose first token is "}"; envelope
// blocks use it to find their end.
int g_Depth = 0;
LWLIB_SCENE* g_Scene = nullptr;
LWLIB_OBJECT* g_Object = nullptr;
LWLIB_BONE* g_Bone = nullptr;
LWLIB_LIGHT* g_Light = nullptr;
LWLIB_CAMERA* g_Camera = nullptr;
// Motion most recently handed to lws_read_motion, of whatever item kind; PivotPosition and
// PivotRotation write to it.
LWLIB_MOTION* g_Motion = nullptr;
// Morph most recently created by MorphAmount; MorphTarget, MorphSurface and MTSEMorphing write to
// it.
LWLIB_MORPH* g_Morph = nullptr;
// Kind of the item most recently added; it picks whose parent or target TargetItem and ParentItem
// set. Zero before any item, which matches no kind.
int g_ItemType = 0;
// The ends of the scene's lists and of the current object's bones, so that a scene of many
// items appends in constant time.
LWLIB_OBJECT* g_LastObject = nullptr;
LWLIB_LIGHT* g_LastLight = nullptr;
LWLIB_CAMERA* g_LastCamera = nullptr;
LWLIB_BONE* g_LastBone = nullptr;
// Object whose bone list g_LastBone currently ends; when g_Object differs, the tail is reset
// before appending.
LWLIB_OBJECT* g_BoneObject = nullptr;

// Returned for any token index past the line's tokens, so callers always get a string, empty
// rather than null.
char g_Empty[1] = {0};

// Index past the end yields "" rather than null, so keyword checks and number parsing need no
// count checks.
const char* lws_token(int i)
{
    return i < g_TokenCount ? g_Tokens[i] : g_Empty;
}

bool lws_token_is(int i, const char* text)
{
    return lwlib_stricmp(lws_token(i), text) == 0;
}

// Reads one line ending at LF, CR LF, CR or the end of the data and splits it into tokens at
// spaces. Returns false when no line was left.
bool lws_read_line()
{
    // Cleared first so a false return leaves no tokens from the previous line visible.
    g_TokenCount = 0;
    g_Line[0] = 0;
    g_RawLine[0] = 0;
    if (!g_Stream || lwlib_stream_eof(g_Stream))
        return false;
    const char* data = g_Stream->data;
    uint32_t at = (uint32_t)g_Stream->position;
    uint32_t size = g_Stream->size;
    // Characters past kLineLength are skipped but still consumed, so an overlong line is cut and
    // the next read starts on the following line.
    int length = 0;
    while (at < size && data[at] != '\n' && data[at] != '\r')
    {
        if (length < kLineLength)
            g_Line[length++] = data[at];
        ++at;
    }
    // One line end: LF, CR LF or a lone CR.
    if (at < size)
    {
        // A CR followed by LF counts as one line end; a lone CR or LF also ends one line, so
        // "a\r\nb" and "a\rb" both give the lines a and b.
        if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n')
            ++at;
        ++at;
    }
    g_Line[length] = 0;
    // Saved before tokenising, because quoted names and file names with spaces must be read with
    // their spaces intact.
    memcpy(g_RawLine, g_Line, (size_t)length + 1);
    g_Stream->position = (int32_t)at;

    // Each run of spaces becomes NULs and each token starts at the first non-space after it, so "
    // Key  1" yields two tokens.
    char* p = g_Line;
    while (*p && g_TokenCount < kMaxTokens)
    {
        while (*p == ' ')
            *p++ = 0;
        if (!*p)
            break;
        g_Tokens[g_TokenCount++] = p;
        while (*p && *p != ' ')
            ++p;
    }
    // Cut the last kept token off from any further ones.
    if (*p == ' ')
        *p = 0;
    // Only a line whose first token is a lone brace changes the depth; braces elsewhere in a line
    // are ignored.
    if (strcmp(lws_token(0), "{") == 0)
        ++g_Depth;
    else if (strcmp(lws_token(0), "}") == 0)
        --g_Depth;
    return true;
}

// A decimal number from the token's leading characters; 0 when it does not begin with one.
double lws_number(const char* text)
{
    // The longest prefix that looks like a decimal number is copied and given to strtod, so strtod
    // never sees forms such as hex, inf or nan; "abc" gives 0.
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    // A number needs a digit before or after the point: "-.5" parses as -0.5, while "." and "-"
    // give 0.
    bool any = p > digits;
    if (*p == '.')
    {
        ++p;
        const char* fraction = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        any = any || p > fraction;
    }
    if (!any)
        return 0;
    // The exponent is taken only when digits follow it: "1.5e" and "1.5e+" give 1.5, "2e3" gives
    // 2000.
    if (*p == 'e' || *p == 'E')
    {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (*e >= '0' && *e <= '9')
        {
            while (*e >= '0' && *e <= '9')
                ++e;
            p = e;
        }
    }
    // Large enough because every token comes from a line of at most kLineLength characters.
    char buffer[kLineLength + 1];
    size_t length = (size_t)(p - text);
    memcpy(buffer, text, length);
    buffer[length] = 0;
    return strtod(buffer, nullptr);
}

float lws_float(int i)
{
    double value = lws_number(lws_token(i));
    // Values beyond float range become signed infinity instead of an out-of-range conversion;
    // "1e40" gives HUGE_VALF.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return (float)value;
}

int lws_int(int i)
{
    double value = lws_number(lws_token(i));
    // Clamped at the int limits, otherwise truncated toward zero: "2.9" gives 2, "-2.9" gives -2,
    // "1e20" gives INT_MAX.
    if (value >= (double)INT_MAX)
        return INT_MAX;
    if (value <= (double)INT_MIN)
        return INT_MIN;
    return (int)value;
}

// Up to eight hexadecimal digits.
uint32_t lws_parse_item_id(const char* text)
{
    // Parsing stops at the first non-hex character, which includes the terminating NUL, so
    // "1000000A" gives 0x1000000A, "12x" gives 0x12 and "" gives 0. Digits after the eighth are
    // ignored.
    uint32_t id = 0;
    for (int i = 0; i < 8; ++i)
    {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        id = id << 4 | (uint32_t)digit;
    }
    return id;
}

// Envelope block after the line that announced it: an opening line, a key count, then Key and
// Behaviors lines until the depth comes back to (or below) where it started, or the data ends.
LWLIB_ENVELOPE* lws_read_envelope()
{
    // The depth before the block's "{" line raises it; the block ends on the line that brings
    // g_Depth back to this level.
    int depth = g_Depth;
    LWLIB_ENVELOPE* envelope = (LWLIB_ENVELOPE*)calloc(1, sizeof(LWLIB_ENVELOPE));
    LWLIB_KEY* lastKey = nullptr;
    // The opening line and the key count line; the count is not used, since nkeys counts the Key
    // lines actually read.
    lws_read_line();
    lws_read_line();
    while (lws_read_line())
    {
        // If the block has no "{" line, the depth never rises and the first line read here ends
        // the block and is consumed.
        if (g_Depth <= depth)
            break;
        // If the allocation failed, the block's lines are still consumed so the reader stays in
        // step and a null envelope is returned.
        if (!envelope)
            continue;
        if (lws_token_is(0, "Key"))
        {
            LWLIB_KEY* key = (LWLIB_KEY*)calloc(1, sizeof(LWLIB_KEY));
            if (!key)
                continue;
            // Key lines hold value, time, shape and then six numbers; missing numbers read as 0.
            key->value = lws_float(1);
            key->time = lws_float(2);
            key->shape = lws_int(3);
            float p[6];
            for (int i = 0; i < 6; ++i)
                p[i] = lws_float(4 + i);
            if (key->shape == LWLIB_SHAPE_TCB)
            {
                key->tension = p[0];
                key->continuity = p[1];
                key->bias = p[2];
                key->param[0] = p[3];
                key->param[1] = p[4];
                key->param[2] = p[5];
            }
            else
            {
                // All six values are kept, so tangents written after the first four survive.
                for (int i = 0; i < 6; ++i)
                    key->param[i] = p[i];
            }
            // lastKey is the list's tail, so each key is appended in constant time and keys keep
            // their file order.
            lwlib_list_append_last(&envelope->keys, &lastKey, key);
            ++envelope->nkeys;
        }
        else if (lws_token_is(0, "Behaviors"))
        {
            envelope->pre_behavior = lws_int(1);
            envelope->post_behavior = lws_int(2);
        }
    }
    return envelope;
}

// Value or envelope: "(envelope)" in token 1 announces an envelope block.
void lws_read_param(LWLIB_PARAM* param)
{
    // An earlier envelope is freed before the new one replaces it, so a repeated keyword does not
    // leak.
    if (lws_token_is(1, "(envelope)"))
    {
        lwlib_free_envelope(param->envelope);
        param->envelope = lws_read_envelope();
    }
    else
        param->value = lws_float(1);
}

void lws_read_color(LWLIB_PARAM* color)
{
    if (lws_token_is(1, "(envelope)"))
    {
        // An enveloped color is three envelope blocks in a row, one per channel.
        for (int i = 0; i < 3; ++i)
        {
            lwlib_free_envelope(color[i].envelope);
            color[i].envelope = lws_read_envelope();
        }
    }
    else
        for (int i = 0; i < 3; ++i)
            color[i].value = lws_float(1 + i);
}

void lws_read_motion(LWLIB_MOTION* motion)
{
    // Set first so pivot keywords that come later reach this motion, even when the channel count
    // line is missing.
    g_Motion = motion;
    if (!lws_read_line())
        return;
    // Token 1 of the count line; a negative count reads no channels, and one above nine is cut to
    // nine.
    int count = lws_int(1);
    if (count > kMaxMotionChannels)
        count = kMaxMotionChannels;
    for (int i = 0; i < count; ++i)
    {
        // Each channel is an announcing line followed by its envelope block.
        if (!lws_read_line())
            return;
        LWLIB_ENVELOPE* envelope = lws_read_envelope();
        if (!envelope)
            continue;
        lwlib_list_append(&motion->channels, envelope);
        ++motion->nchannels;
    }
}

void lws_read_show(int* show)
{
    show[0] = lws_int(1);
    show[1] = lws_int(2);
}

void lws_read_vector(float* v)
{
    v[0] = lws_float(1);
    v[1] = lws_float(2);
    v[2] = lws_float(3);
}

// Replaces a string field, freeing the earlier one, so repeated keywords in a block keep only the
// last value.
void lws_replace_string(char** field, const char* text)
{
    free(*field);
    *field = lwlib_strdup(text);
}

// Lines of an item block up to a blank line or the end of the data.
template <class F> void lws_read_item_block(F apply)
{
    // Lines the caller's handler does not match are consumed and dropped; they never reach the
    // top-level keyword table.
    while (lws_read_line())
    {
        // A line with no tokens, empty or only spaces, ends the item block.
        if (!*lws_token(0))
            break;
        apply();
    }
}

bool lws_is_hex_number(const char* text)
{
    // The empty string is not a number, so a missing token 2 keeps the older layout.
    if (!*text)
        return false;
    for (; *text; ++text)
        if (!((*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'f') || (*text >= 'A' && *text <= 'F')))
            return false;
    return true;
}

// The object file of a LoadObjectLayer line. Older scenes write the layer and the file name
// ("LoadObjectLayer 1 cube.lwo"); newer ones put an item number between them
// ("LoadObjectLayer 1 10000000 cube.lwo"), and their file name is the rest of the line, spaces
// and all (trailing spaces dropped).
char* lws_object_file_name()
{
    // Fewer than four tokens, or a token 2 that is not all hex digits, means the older layout, and
    // only token 2 is used.
    if (g_TokenCount < 4 || !lws_is_hex_number(lws_token(2)))
        return lwlib_strdup(lws_token(2));
    // Token 3 sits at the same offset in g_RawLine as in g_Line, so this points at the untouched
    // rest of the line, e.g. "my cube.lwo" for "LoadObjectLayer 1 10000000 my cube.lwo".
    const char* start = g_RawLine + (g_Tokens[3] - g_Line);
    size_t length = strlen(start);
    while (length > 0 && start[length - 1] == ' ')
        --length;
    char* name = (char*)malloc(length + 1);
    if (name)
    {
        memcpy(name, start, length);
        name[length] = 0;
    }
    return name;
}

void lws_read_object(bool null_object)
{
    LWLIB_OBJECT* object = (LWLIB_OBJECT*)calloc(1, sizeof(LWLIB_OBJECT));
    if (!object)
        return;
    object->null_object = null_object;
    if (null_object)
        object->name = lwlib_strdup(lws_token(1));
    else
    {
        object->layer = lws_int(1);
        object->name = lws_object_file_name();
        lwlib_fix_path(&object->name);
    }
    // Added before its block is read, so a failed read inside the block still leaves the object in
    // the scene.
    lwlib_list_append_last(&g_Scene->objects, &g_LastObject, object);
    ++g_Scene->nobjects;
    // Becomes the current object: bones, morph data and later object keywords attach to it until
    // another object is added.
    g_Object = object;
    g_ItemType = LWLIB_ITEM_OBJECT;
    lws_read_item_block([&] {
        if (lws_token_is(0, "ShowObject"))
            lws_read_show(object->show);
        else if (lws_token_is(0, "ObjectMotion"))
            lws_read_motion(&object->motion);
    });
}

void lws_read_bone()
{
    // Without an object the block is not read here, so its lines fall through to the top-level
    // keyword loop.
    if (!g_Object)
        return;
    LWLIB_BONE* bone = (LWLIB_BONE*)calloc(1, sizeof(LWLIB_BONE));
    if (!bone)
        return;
    // Bones always join the most recent object; switching objects restarts the tail so appends
    // never chain onto another object's list.
    if (g_BoneObject != g_Object)
    {
        g_BoneObject = g_Object;
        g_LastBone = nullptr;
    }
    lwlib_list_append_last(&g_Object->bones, &g_LastBone, bone);
    ++g_Object->nbones;
    g_Bone = bone;
    g_ItemType = LWLIB_ITEM_BONE;
    lws_read_item_block([&] {
        if (lws_token_is(0, "ShowBone"))
            lws_read_show(bone->show);
        else if (lws_token_is(0, "BoneMotion"))
            lws_read_motion(&bone->motion);
        else if (lws_token_is(0, "BoneName"))
            lws_replace_string(&bone->name, lws_token(1));
        else if (lws_token_is(0, "BoneActive"))
            bone->active = lws_int(1);
        else if (lws_token_is(0, "BoneRestPosition"))
            lws_read_vector(bone->rest_position);
        else if (lws_token_is(0, "BoneRestDirection"))
            lws_read_vector(bone->rest_direction);
        else if (lws_token_is(0, "BoneRestLength"))
            bone->rest_length = lws_float(1);
        else if (lws_token_is(0, "BoneStrength"))
            bone->strength = lws_float(1);
        else if (lws_token_is(0, "ScaleBoneStrength"))
            bone->scale_strength = lws_int(1);
        else if (lws_token_is(0, "BoneWeightMapName"))
            lws_replace_string(&bone->weight_map, lws_token(1));
        else if (lws_token_is(0, "BoneWeightMapOnly"))
            bone->weight_map_only = lws_int(1);
        else if (lws_token_is(0, "BoneNormalization"))
            bone->normalization = lws_int(1);
        else if (lws_token_is(0, "BoneLimitedRange"))
            bone->limited_range = lws_int(1);
        else if (lws_token_is(0, "BoneMinRange"))
            bone->min_range = lws_float(1);
        else if (lws_token_is(0, "BoneMaxRange"))
            bone->max_range = lws_float(1);
        else if (lws_token_is(0, "BoneJointComp"))
            bone->joint_comp = lws_float(1);
        else if (lws_token_is(0, "BoneJointCompParent"))
            bone->joint_comp_parent = lws_float(1);
        else if (lws_token_is(0, "BoneMuscleFlex"))
            bone->muscle_flex = lws_float(1);
        else if (lws_token_is(0, "BoneMuscleFlexParent"))
            bone->muscle_flex_parent = lws_float(1);
    });
}

void lws_read_light()
{
    LWLIB_LIGHT* light = (LWLIB_LIGHT*)calloc(1, sizeof(LWLIB_LIGHT));
    if (!light)
        return;
    // Light keywords at the top level go to the most recently added light, whatever item was added
    // after it.
    lwlib_list_append_last(&g_Scene->lights, &g_LastLight, light);
    ++g_Scene->nlights;
    g_Light = light;
    g_ItemType = LWLIB_ITEM_LIGHT;
    lws_read_item_block([&] {
        if (lws_token_is(0, "ShowLight"))
            lws_read_show(light->show);
        else if (lws_token_is(0, "LightMotion"))
            lws_read_motion(&light->motion);
        else if (lws_token_is(0, "LightName"))
            lws_replace_string(&light->name, lws_token(1));
    });
}

void lws_read_camera()
{
    LWLIB_CAMERA* camera = (LWLIB_CAMERA*)calloc(1, sizeof(LWLIB_CAMERA));
    if (!camera)
        return;
    // Camera keywords at the top level go to the most recently added camera, whatever item was
    // added after it.
    lwlib_list_append_last(&g_Scene->cameras, &g_LastCamera, camera);
    ++g_Scene->ncameras;
    g_Camera = camera;
    g_ItemType = LWLIB_ITEM_CAMERA;
    lws_read_item_block([&] {
        if (lws_token_is(0, "ShowCamera"))
            lws_read_show(camera->show);
        else if (lws_token_is(0, "CameraMotion"))
            lws_read_motion(&camera->motion);
        else if (lws_token_is(0, "CameraName"))
            lws_replace_string(&camera->name, lws_token(1));
    });
}

void lws_free_morph_channel(LWLIB_MORPH_CHANNEL* channel)
{
    free(channel->name);
    lwlib_free_envelope(channel->envelope);
    free(channel);
}

// Null-tolerant, since an object may have no mixer; each channel's name and envelope go with it.
void lws_free_morph_mixer(LWLIB_MORPH_MIXER* mixer)
{
    if (!mixer)
        return;
    lwlib_list_free(mixer->channels, lws_free_morph_channel);
    free(mixer);
}

void lws_free_morph(LWLIB_MORPH* morph)
{
    if (!morph)
        return;
    // The morph owns only its amount envelope; target, surface and mtse are plain numbers.
    lwlib_free_envelope(morph->amount.envelope);
    free(morph);
}

// The text between the line's first two double quotes; empty without two.
char* lws_quoted_name()
{
    // Searches the raw line, since tokenising would cut a name that contains spaces; "Name \"Smile
    // Left\"" gives Smile Left, and a single quote gives "".
    const char* open = strchr(g_RawLine, '"');
    const char* close = open ? strchr(open + 1, '"') : nullptr;
    if (!close)
        return lwlib_strdup("");
    size_t length = (size_t)(close - open - 1);
    char* name = (char*)malloc(length + 1);
    if (name)
    {
        memcpy(name, open + 1, length);
        name[length] = 0;
    }
    return name;
}

// One channel of the morph mixer: a skipped line, the line with the quoted name, the value line,
// the envelope block and one more skipped line.
LWLIB_MORPH_CHANNEL* lws_read_morph_channel()
{
    // The skipped line, then the name line, which is left in g_RawLine for lws_quoted_name.
    lws_read_line();
    lws_read_line();
    // If this fails, two lines are already consumed and the mixer stops taking channels.
    LWLIB_MORPH_CHANNEL* channel = (LWLIB_MORPH_CHANNEL*)calloc(1, sizeof(LWLIB_MORPH_CHANNEL));
    if (!channel)
        return nullptr;
    channel->name = lws_quoted_name();
    lws_read_line();
    // The value is token 0 of its own line, not token 1 as for keyword lines.
    channel->value = lws_float(0);
    channel->envelope = lws_read_envelope();
    lws_read_line();
    return channel;
}

void lws_read_morph_mixer()
{
    if (!g_Object)
        return;
    LWLIB_MORPH_MIXER* mixer = (LWLIB_MORPH_MIXER*)calloc(1, sizeof(LWLIB_MORPH_MIXER));
    if (!mixer)
        return;
    // A second mixer on the same object replaces the first, which is freed here.
    lws_free_morph_mixer(g_Object->morph_mixer);
    // Attached before any channel is read, so on an early return the partly filled mixer is still
    // freed with the object.
    g_Object->morph_mixer = mixer;
    if (!lws_read_line())
        return;
    // Channel count in token 0 of the first line; five lines then separate it from the first
    // channel.
    int count = lws_int(0);
    if (count > kMaxMorphChannels)
        count = kMaxMorphChannels;
    for (int i = 0; i < 5; ++i)
        lws_read_line();
    LWLIB_MORPH_CHANNEL* last = nullptr;
    // Also stops at the end of the data, so an overstated count cannot spin on empty reads.
    for (int i = 0; i < count && !lwlib_stream_eof(g_Stream); ++i)
    {
        LWLIB_MORPH_CHANNEL* channel = lws_read_morph_channel();
        if (!channel)
            return;
        lwlib_list_append_last(&mixer->channels, &last, channel);
        ++mixer->nchannels;
    }
}

void lws_set_item_id(bool parent)
{
    // The id comes from token 1 as hex; the current item's kind picks the field, and parent
    // selects parent over target.
    uint32_t id = lws_parse_item_id(lws_token(1));
    uint32_t* field = nullptr;
    switch (g_ItemType)
    {
    case LWLIB_ITEM_OBJECT:
        field = g_Object ? (parent ? &g_Object->parent : &g_Object->target) : nullptr;
        break;
    case LWLIB_ITEM_LIGHT:
        field = g_Light ? (parent ? &g_Light->parent : &g_Light->target) : nullptr;
        break;
    case LWLIB_ITEM_CAMERA:
        field = g_Camera ? (parent ? &g_Camera->parent : &g_Camera->target) : nullptr;
        break;
    case LWLIB_ITEM_BONE:
        field = g_Bone ? (parent ? &g_Bone->parent : &g_Bone->target) : nullptr;
        break;
    }
    // No field when no item of that kind exists yet or before any item, and the line is dropped.
    if (field)
        *field = id;
}

// Top-level keywords; the index of each is its case below.
const char* const kKeywords[] = {
    "FirstFrame", "LastFrame", "FrameStep", "PreviewFirstFrame", "PreviewLastFrame", "PreviewFrameStep",
    "CurrentFrame", "FramesPerSecond", "CurrentObject", "CurrentLight", "CurrentCamera", "LoadObjectLayer",
    "AddNullObject", "AddBone", "AddLight", "AmbientColor", "AmbientIntensity", "AddCamera", "TargetItem",
    "ParentItem", "LightColor", "LightIntensity", "LightType", "ShadowType", "ZoomFactor", "FogType",
    "FogMinDistance", "FogMaxDistance", "FogMinAmount", "FogMaxAmount", "FogColor", "BackdropFog",
    "BoneFalloffType", "LightFalloffType", "LightRange", "LightConeAngle", "LightEdgeAngle", "UseBonesFrom",
    "ResolutionMultiplier", "FrameSize", "PixelAspect", "PivotPosition", "PivotRotation", "UnaffectedByFog",
    "AffectedByFog", "UnseenByCamera", "MorphAmount", "MorphTarget", "MorphSurface", "MTSEMorphing", "Plugin",
    "ShadowOptions", "PolygonEdgeFlags", "EdgeNominalDistance"};
const int kKeywordCount = (int)(sizeof(kKeywords) / sizeof(kKeywords[0]));
// Checks only the count; the position of each keyword must still match its case in
// lws_apply_keyword.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 54, "one case per keyword");

void lws_apply_keyword(int keyword)
{
    // Each guarded case drops its line when no item of that kind has been added yet.
    LWLIB_SCENE* s = g_Scene;
    LWLIB_OBJECT* o = g_Object;
    LWLIB_LIGHT* l = g_Light;
    LWLIB_CAMERA* c = g_Camera;
    switch (keyword)
    {
    case 0: s->first_frame = lws_float(1); break;
    case 1: s->last_frame = lws_float(1); break;
    case 2: s->frame_step = lws_float(1); break;
    case 3: s->preview_first_frame = lws_float(1); break;
    case 4: s->preview_last_frame = lws_float(1); break;
    case 5: s->preview_frame_step = lws_float(1); break;
    case 6: s->current_frame = lws_float(1); break;
    case 7: s->frames_per_second = lws_float(1); break;
    case 8: s->current_object = lws_int(1); break;
    case 9: s->current_light = lws_int(1); break;
    case 10: s->current_camera = lws_int(1); break;
    case 11: lws_read_object(false); break;
    case 12: lws_read_object(true); break;
    case 13: lws_read_bone(); break;
    case 14: lws_read_light(); break;
    case 15: lws_read_color(s->ambient_color); break;
    case 16: lws_read_param(&s->ambient_intensity); break;
    case 17: lws_read_camera(); break;
    case 18: lws_set_item_id(false); break;
    case 19: lws_set_item_id(true); break;
    // Light keywords go to the most recently added light.
    case 20: if (l) lws_read_color(l->color); break;
    case 21: if (l) lws_read_param(&l->intensity); break;
    case 22: if (l) l->type = lws_int(1); break;
    case 23: if (l) l->shadow_type = lws_int(1); break;
    case 24: if (c) lws_read_param(&c->zoom); break;
    case 25: s->fog_type = lws_int(1); break;
    case 26: lws_read_param(&s->fog_min_distance); break;
    case 27: lws_read_param(&s->fog_max_distance); break;
    case 28: lws_read_param(&s->fog_min_amount); break;
    case 29: lws_read_param(&s->fog_max_amount); break;
    case 30: lws_read_vector(s->fog_color); break;
    case 31: s->backdrop_fog = lws_int(1); break;
    case 32: if (o) o->bone_falloff = lws_int(1); break;
    case 33: if (l) l->falloff = lws_int(1); break;
    case 34: if (l) lws_read_param(&l->range); break;
    case 35: if (l) lws_read_param(&l->cone_angle); break;
    case 36: if (l) lws_read_param(&l->edge_angle); break;
    case 37: if (o) o->bones_from = lws_int(1); break;
    case 38: if (c) c->resolution_multiplier = lws_float(1); break;
    case 39:
        if (c)
        {
            c->frame_size[0] = lws_int(1);
            c->frame_size[1] = lws_int(2);
        }
        break;
    case 40: if (c) c->pixel_aspect = lws_float(1); break;
    // Pivot lines go to the most recent motion read, of any item kind.
    case 41: if (g_Motion) lws_read_vector(g_Motion->pivot); break;
    case 42: if (g_Motion) lws_read_vector(g_Motion->pivot_rotation); break;
    case 43: if (o) o->unaffected_by_fog = lws_int(1); break;
    case 44: if (o) o->affected_by_fog = lws_float(1); break;
    case 45: if (o) o->unseen_by_camera = lws_int(1); break;
    case 46:
        if (o)
        {
            // A new morph replaces the object's earlier one and becomes current for the three
            // morph keywords that follow.
            LWLIB_MORPH* morph = (LWLIB_MORPH*)calloc(1, sizeof(LWLIB_MORPH));
            if (!morph)
                break;
            lws_free_morph(o->morph);
            o->morph = morph;
            g_Morph = morph;
            lws_read_param(&morph->amount);
        }
        break;
    // These reach the most recent morph, even when another object was added after it.
    case 47: if (g_Morph) g_Morph->target = lws_int(1); break;
    case 48: if (g_Morph) g_Morph->surface = lws_int(1); break;
    case 49: if (g_Morph) g_Morph->mtse = lws_int(1); break;
    case 50:
        // Only a DisplacementHandler plugin line with LW_MorphMixer in token 3 is read; other
        // plugin lines are ignored.
        if (lws_token_is(1, "DisplacementHandler") && lws_token_is(3, "LW_MorphMixer"))
            lws_read_morph_mixer();
        break;
    case 51: if (o) o->shadow_options = lws_int(1); break;
    case 52: if (o) o->polygon_edge_flags = lws_int(1); break;
    case 53: if (o) o->edge_nominal_distance = lws_int(1); break;
    }
}

char* lws_format(const char* format, int n, const char* text)
{
    // First pass measures and second pass writes. Formats without %s leave the text argument
    // unread, so null is allowed there: "bone(%d).%s" with 2 and "mesh(0)" gives
    // "bone(2).mesh(0)".
    int length = snprintf(nullptr, 0, format, n, text);
    char* name = (char*)malloc((size_t)length + 1);
    if (name)
        snprintf(name, (size_t)length + 1, format, n, text);
    return name;
}

// A list's items by position; count receives how many were stored.
template <class T>
T** lws_build_table(T* first, int* count)
{
    *count = 0;
    // Counts first, then fills an array of exactly that size in list order. An empty list or a
    // failed allocation returns null with count 0, and the lookups then walk the list instead.
    int n = 0;
    for (T* item = first; item; item = item->next)
        ++n;
    T** table = n ? (T**)malloc((size_t)n * sizeof(T*)) : nullptr;
    if (!table)
        return nullptr;
    for (T* item = first; item; item = item->next)
        table[(*count)++] = item;
    return table;
}

void lws_name_items(LWLIB_SCENE* scene)
{
    // Null objects and meshes are numbered separately in list order: mesh, null, mesh gives
    // mesh(0), helper(0), mesh(1).
    int helpers = 0, meshes = 0;
    for (LWLIB_OBJECT* object = scene->objects; object; object = object->next)
    {
        free(object->node_name);
        object->node_name = object->null_object ? lws_format("helper(%d)", helpers++, nullptr)
                                                : lws_format("mesh(%d)", meshes++, nullptr);
        int n = 0;
        for (LWLIB_BONE* bone = object->bones; bone; bone = bone->next)
        {
            free(bone->node_name);
            // Bone numbering restarts for each object and includes the owner's name; if that name
            // could not be built, the suffix is empty.
            bone->node_name = lws_format("bone(%d).%s", n++, object->node_name ? object->node_name : "");
        }
    }
    int n = 0;
    for (LWLIB_CAMERA* camera = scene->cameras; camera; camera = camera->next)
    {
        free(camera->node_name);
        camera->node_name = lws_format("camera(%d)", n++, nullptr);
    }
    n = 0;
    for (LWLIB_LIGHT* light = scene->lights; light; light = light->next)
    {
        free(light->node_name);
        light->node_name = lws_format("light(%d)", n++, nullptr);
    }
}

void lws_free_motion(LWLIB_MOTION* motion)
{
    lwlib_list_free(motion->channels, lwlib_free_envelope);
    // Cleared so the motion reads as empty if it is used or freed again.
    motion->channels = nullptr;
    motion->nchannels = 0;
}
}

void lws_set_file_callback(LWLIB_FILE_CALLBACK callback)
{
    g_Callback = callback;
}

bool lws_read_scene(const char* filename, LWLIB_SCENE** out)
{
    // The callback must be set first; *out is written only when the read succeeds.
    if (!g_Callback || !filename || !out)
        return false;
    char* data = nullptr;
    int size = 0;
    if (!g_Callback(filename, LWLIB_FILE_LOAD, &data, &size))
        return false;
    // A negative size or null data is read as an empty scene, which still succeeds with no items.
    if (size < 0 || !data)
        size = 0;
    LWLIB_STREAM* stream = lwlib_stream_create(data, (uint32_t)size);
    LWLIB_SCENE* scene = (LWLIB_SCENE*)calloc(1, sizeof(LWLIB_SCENE));
    char* name = lwlib_strdup(filename);
    if (!stream || !scene || !name)
    {
        lwlib_stream_free(stream);
        free(scene);
        free(name);
        // Data obtained through the callback is handed back on this failure path as well as at the
        // end.
        g_Callback(filename, LWLIB_FILE_RELEASE, &data, &size);
        return false;
    }
    *out = scene;
    scene->filename = name;
    g_Stream = stream;
    g_Scene = scene;
    // Every current-item pointer and list tail is reset so nothing from an earlier read leaks into
    // this scene.
    g_Depth = 0;
    g_Object = nullptr;
    g_Bone = nullptr;
    g_Light = nullptr;
    g_Camera = nullptr;
    g_Motion = nullptr;
    g_Morph = nullptr;
    g_ItemType = 0;
    g_LastObject = nullptr;
    g_LastLight = nullptr;
    g_LastCamera = nullptr;
    g_LastBone = nullptr;
    g_BoneObject = nullptr;

    while (lws_read_line())
    {
        // Keywords are tried in table order and the first match wins; lines matching none are
        // skipped.
        for (int k = 0; k < kKeywordCount; ++k)
            if (lws_token_is(0, kKeywords[k]))
            {
                lws_apply_keyword(k);
                break;
            }
    }

    g_Stream = nullptr;
    g_TokenCount = 0;
    // The stream is freed while the loaded data is still held, and the data goes back to the
    // callback only at the end.
    lwlib_stream_free(stream);
    // Names come before the tables, and both need every item read, so they run only after the last
    // line.
    lws_name_items(scene);
    scene->object_table = lws_build_table(scene->objects, &scene->object_table_count);
    scene->light_table = lws_build_table(scene->lights, &scene->light_table_count);
    scene->camera_table = lws_build_table(scene->cameras, &scene->camera_table_count);
    g_Scene = nullptr;
    g_Object = nullptr;
    g_Bone = nullptr;
    g_Light = nullptr;
    g_Camera = nullptr;
    g_Motion = nullptr;
    g_Morph = nullptr;
    g_Callback(filename, LWLIB_FILE_RELEASE, &data, &size);
    return true;
}

// Null-tolerant; frees the bone's strings and motion channels.
void lws_free_bone(LWLIB_BONE* bone)
{
    if (!bone)
        return;
    free(bone->name);
    free(bone->node_name);
    free(bone->weight_map);
    lws_free_motion(&bone->motion);
    free(bone);
}

void lws_free_object(LWLIB_OBJECT* object)
{
    if (!object)
        return;
    free(object->name);
    free(object->node_name);
    lws_free_motion(&object->motion);
    // Bones belong to their object and are freed with it.
    lwlib_list_free(object->bones, lws_free_bone);
    lws_free_morph(object->morph);
    lws_free_morph_mixer(object->morph_mixer);
    free(object);
}

void lws_free_light(LWLIB_LIGHT* light)
{
    if (!light)
        return;
    free(light->name);
    free(light->node_name);
    lws_free_motion(&light->motion);
    // Every enveloped parameter of a light: three color channels, intensity, range and both cone
    // angles.
    LWLIB_PARAM* params[] = {&light->color[0], &light->color[1], &light->color[2], &light->intensity,
                             &light->range, &light->cone_angle, &light->edge_angle};
    for (LWLIB_PARAM* param : params)
        lwlib_free_envelope(param->envelope);
    free(light);
}

void lws_free_camera(LWLIB_CAMERA* camera)
{
    if (!camera)
        return;
    free(camera->name);
    free(camera->node_name);
    lws_free_motion(&camera->motion);
    lwlib_free_envelope(camera->zoom.envelope);
    free(camera);
}

void lws_free_scene(LWLIB_SCENE* scene)
{
    if (!scene)
        return;
    // Index tables hold pointers into these lists, so after the lists go they are freed only as
    // arrays.
    lwlib_list_free(scene->objects, lws_free_object);
    lwlib_list_free(scene->lights, lws_free_light);
    lwlib_list_free(scene->cameras, lws_free_camera);
    LWLIB_PARAM* params[] = {&scene->fog_min_amount, &scene->fog_max_amount, &scene->fog_min_distance,
                             &scene->fog_max_distance, &scene->ambient_color[0], &scene->ambient_color[1],
                             &scene->ambient_color[2], &scene->ambient_intensity};
    for (LWLIB_PARAM* param : params)
        lwlib_free_envelope(param->envelope);
    free(scene->object_table);
    free(scene->light_table);
    free(scene->camera_table);
    free(scene->filename);
    free(scene);
}

// Item ids pack the kind into the top four bits: 0x40030002 has kind 4.
int lws_item_type(uint32_t id)
{
    return (int)(id >> 28);
}

int lws_item_index(uint32_t id)
{
    // The low 16 bits: 0x40030002 gives 2. For a bone it is the owning object's index.
    return (int)(id & 0xFFFF);
}

int lws_bone_index(uint32_t id)
{
    // Bits 16 to 27 for a bone, -1 for any other kind: 0x40030002 gives 3 when kind 4 is the bone
    // kind.
    return lws_item_type(id) == LWLIB_ITEM_BONE ? (int)((id >> 16) & 0xFFF) : -1;
}

LWLIB_OBJECT* lws_find_object(LWLIB_SCENE* scene, int n)
{
    // Uses the table when built; otherwise walks the list. A negative n or one past the end gives
    // null either way.
    if (scene && scene->object_table)
        return n >= 0 && n < scene->object_table_count ? scene->object_table[n] : nullptr;
    LWLIB_OBJECT* object = scene && n >= 0 ? scene->objects : nullptr;
    for (; object && n > 0; --n)
        object = object->next;
    return object;
}

LWLIB_LIGHT* lws_find_light(LWLIB_SCENE* scene, int n)
{
    if (scene && scene->light_table)
        return n >= 0 && n < scene->light_table_count ? scene->light_table[n] : nullptr;
    LWLIB_LIGHT* light = scene && n >= 0 ? scene->lights : nullptr;
    for (; light && n > 0; --n)
        light = light->next;
    return light;
}

LWLIB_CAMERA* lws_find_camera(LWLIB_SCENE* scene, int n)
{
    if (scene && scene->camera_table)
        return n >= 0 && n < scene->camera_table_count ? scene->camera_table[n] : nullptr;
    LWLIB_CAMERA* camera = scene && n >= 0 ? scene->cameras : nullptr;
    for (; camera && n > 0; --n)
        camera = camera->next;
    return camera;
}

// The object is found by index, then its bone list is walked; a negative bone index gives null.
LWLIB_BONE* lws_find_bone(LWLIB_SCENE* scene, int object, int bone)
{
    LWLIB_OBJECT* owner = lws_find_object(scene, object);
    LWLIB_BONE* found = owner && bone >= 0 ? owner->bones : nullptr;
    for (; found && bone > 0; --bone)
        found = found->next;
    return found;
}

const char* lws_get_target_name(LWLIB_SCENE* scene, uint32_t id)
{
    if (!scene)
        return nullptr;
    int index = lws_item_index(id);
    switch (lws_item_type(id))
    {
    case LWLIB_ITEM_OBJECT:
        if (LWLIB_OBJECT* object = lws_find_object(scene, index))
            return object->node_name;
        break;
    case LWLIB_ITEM_LIGHT:
        if (LWLIB_LIGHT* light = lws_find_light(scene, index))
            return light->node_name;
        break;
    case LWLIB_ITEM_CAMERA:
        if (LWLIB_CAMERA* camera = lws_find_camera(scene, index))
            return camera->node_name;
        break;
    case LWLIB_ITEM_BONE:
        // The item index names the owning object and the bone index its position in that object's
        // bone list.
        if (LWLIB_BONE* bone = lws_find_bone(scene, index, lws_bone_index(id)))
            return bone->node_name;
        break;
    }
    return nullptr;
}

const char* lws_get_parent_name(LWLIB_SCENE* scene, uint32_t id)
{
    // Parent ids are packed the same way as target ids, so the same lookup serves both.
    return lws_get_target_name(scene, id);
}

void lws_camera_fov(LWLIB_CAMERA* camera, float zoom, float* fov)
{
    // Only the pointers are checked; the angle depends on zoom alone, and for positive zoom it
    // falls as zoom rises, since atan2f(1, zoom) does.
    if (!camera || !fov)
        return;
    *fov = atan2f(1.0f, zoom) * 114.59155583736408f;
}
