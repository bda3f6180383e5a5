/*
 * Tests the LightWave object chunk readers. Each test builds big-endian chunk bytes with
 * LightWaveWriter::Lwo and makes them the reader's current stream through CurrentStream. It then
 * calls one reader with the chunk's start 0 and its length, and checks the returned envelope, clip
 * or surface and where lwo_tell ends. The readers take no stream argument; they read the one set
 * by lwo_set_stream. A CurrentStream's destructor clears it, so each test keeps one alive at a
 * time. Strings the readers return are released with free, and whole records with the matching lwo
 * or lwlib free call.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "LightWaveWriter.h"
#include "lwo.h"

using LightWaveWriter::Lwo;

namespace
{
// Makes the bytes the object reader's current stream for the life of the value.
class CurrentStream
{
public:
    // m_Bytes is declared before m_Stream, so it is copied first, and the stream points into a
    // copy that lives as long as this object.
    explicit CurrentStream(const std::vector<unsigned char>& bytes)
        : m_Bytes(bytes), m_Stream(lwlib_stream_create((const char*)m_Bytes.data(), (uint32_t)m_Bytes.size()))
    {
        lwo_set_stream(m_Stream);
    }
    ~CurrentStream()
    {
        // The current stream is cleared before the stream is freed, so the reader never holds a
        // freed one.
        lwo_set_stream(nullptr);
        lwlib_stream_free(m_Stream);
    }
    uint32_t Size() const { return (uint32_t)m_Bytes.size(); }

private:
    std::vector<unsigned char> m_Bytes;
    LWLIB_STREAM* m_Stream;
};

// A first byte of 0xFF marks the four-byte form, whose other three bytes are the value: FF 00 01
// 02 gives 0x000102, 258. Any other first byte starts a two-byte value, even 0xFE. A lone 05 at
// the end reads as 0x0500 with the missing byte zero, and one byte consumed.
TEST(lwo_chunks, VariableLengthIndex)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        uint32_t value;
        int32_t consumed;
    } cases[] = {
        {{0xFF, 0x00, 0x01, 0x02}, 258, 4},
        {{0x01, 0x02}, 258, 2},
        {{0xFF, 0x12, 0x34, 0x56}, 0x123456, 4},
        {{0xFE, 0xFF}, 0xFEFF, 2},
        {{0x05}, 0x0500, 1},
    };
    for (const Case& c : cases)
    {
        CurrentStream stream(c.bytes);
        EXPECT_EQ(c.value, lwo_read_vx());
        EXPECT_EQ(c.consumed, lwo_tell());
    }
}

// Strings take an even number of bytes. "abc" and its NUL make 4. "ab" and its NUL make 3, so a
// pad byte brings it to 4. An empty string takes its NUL and a pad, 2. Without a NUL the read
// stops at the end of the data.
TEST(lwo_chunks, StringsKeepAnEvenLength)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* text;
        int32_t consumed;
    } cases[] = {
        {{'a', 'b', 'c', 0, 'x', 'x'}, "abc", 4},
        {{'a', 'b', 0, 0, 'x'}, "ab", 4},
        {{0, 0, 'x'}, "", 2},
        {{'a', 'b', 'c'}, "abc", 3},   // no NUL before the end of the data
    };
    for (const Case& c : cases)
    {
        CurrentStream stream(c.bytes);
        char* text = lwo_read_s0();
        EXPECT_STREQ(c.text, text);
        EXPECT_EQ(c.consumed, lwo_tell());
        free(text);
    }
    // A string far longer than any fixed buffer is read whole.
    std::vector<unsigned char> longer(5000, 'q');
    longer.push_back(0);
    CurrentStream stream(longer);
    char* text = lwo_read_s0();
    EXPECT_EQ(5000u, strlen(text));
    free(text);
}

// The writer stores numbers most significant byte first, and the reader must read them back the
// same way.
TEST(lwo_chunks, NumbersAreBigEndian)
{
    Lwo w;
    w.U2(0xBEEF);
    w.U4(0x494D4150);
    w.F4(-2.5f);
    CurrentStream stream(w.bytes);
    EXPECT_EQ(0xBEEFu, lwo_read_u2());
    EXPECT_EQ(LWLIB_ID4('I', 'M', 'A', 'P'), lwo_read_u4());
    EXPECT_FLOAT_EQ(-2.5f, lwo_read_f4());
    // Past the end the value reads as zero and the position stays at the end.
    EXPECT_EQ(0u, lwo_read_u4());
    EXPECT_TRUE(lwo_eof());
}

// An envelope body of index 7 and its sub-chunks. Each SPAN gives the shape of the key read before
// it. The keys arrive at times 1,1,0,2,3,4. A filter with three data bytes follows, then an
// unknown ZZZZ sub-chunk that must be skipped by its length.
std::vector<unsigned char> EnvelopeBody()
{
    Lwo w;
    w.VX(7);
    w.Sub("SPAN", [&] { w.Id("TCB "); w.F4(9); w.F4(9); w.F4(9); });   // before any key: ignored
    w.Sub("TYPE", [&] { w.U2(0x0102); });
    w.Sub("PRE ", [&] { w.U2(2); });
    w.Sub("POST", [&] { w.U2(4); });
    w.Sub("NAME", [&] { w.S0("Position.X"); });
    w.Sub("KEY ", [&] { w.F4(1); w.F4(10); });
    w.Sub("SPAN", [&] { w.Id("TCB "); w.F4(0.5f); w.F4(-0.5f); w.F4(0.25f); });
    w.Sub("KEY ", [&] { w.F4(1); w.F4(11); });
    w.Sub("SPAN", [&] { w.Id("BEZ2"); for (int i = 1; i <= 4; ++i) w.F4((float)i); });
    w.Sub("KEY ", [&] { w.F4(0); w.F4(12); });
    w.Sub("SPAN", [&] { w.Id("HERM"); for (int i = 1; i <= 5; ++i) w.F4((float)i * 10); });
    w.Sub("KEY ", [&] { w.F4(2); w.F4(13); });
    // A TCB span with one value sets only tension; continuity and bias stay zero.
    w.Sub("SPAN", [&] { w.Id("TCB "); w.F4(0.75f); });
    w.Sub("KEY ", [&] { w.F4(3); w.F4(14); });
    w.Sub("SPAN", [&] { w.Id("STEP"); });
    w.Sub("KEY ", [&] { w.F4(4); w.F4(15); });
    // An unknown span id is kept as the key's shape.
    w.Sub("SPAN", [&] { w.Id("ABCD"); });
    w.Sub("CHAN", [&] { w.S0("Filter"); w.U2(3); w.Raw({1, 2, 3}); });
    w.Sub("ZZZZ", [&] { w.U4(0); });
    return w.bytes;
}

TEST(lwo_chunks, EnvelopeKeysSpansAndFilters)
{
    std::vector<unsigned char> body = EnvelopeBody();
    CurrentStream stream(body);
    // The whole body is the chunk: start 0, length its size.
    LWLIB_ENVELOPE* envelope = lwo_read_envelope(0, stream.Size());
    ASSERT_NE(nullptr, envelope);
    EXPECT_EQ(7u, envelope->index);
    EXPECT_EQ(0x0102u, envelope->type);
    EXPECT_EQ(2, envelope->pre_behavior);
    EXPECT_EQ(4, envelope->post_behavior);
    EXPECT_STREQ("Position.X", envelope->name);
    ASSERT_EQ(6, envelope->nkeys);

    // Time order; of the two keys at time 1 the first read stays first.
    struct Expect
    {
        float time, value;
        int shape;
        float tension, continuity, bias;
        float param[4];
    } expected[] = {
        {0, 12, LWLIB_SHAPE_HERMITE, 0, 0, 0, {10, 20, 30, 40}},
        {1, 10, LWLIB_SHAPE_TCB, 0.5f, -0.5f, 0.25f, {0, 0, 0, 0}},
        {1, 11, LWLIB_SHAPE_BEZIER2D, 0, 0, 0, {1, 2, 3, 4}},
        {2, 13, LWLIB_SHAPE_TCB, 0.75f, 0, 0, {0, 0, 0, 0}},
        {3, 14, LWLIB_SHAPE_STEPPED, 0, 0, 0, {0, 0, 0, 0}},
        {4, 15, (int)LWLIB_ID4('A', 'B', 'C', 'D'), 0, 0, 0, {0, 0, 0, 0}},
    };
    // HERM wrote five values and BEZ2 four, but param holds four, so the Hermite key keeps
    // 10,20,30,40.
    LWLIB_KEY* key = envelope->keys;
    for (const Expect& e : expected)
    {
        ASSERT_NE(nullptr, key);
        EXPECT_EQ(e.time, key->time);
        EXPECT_EQ(e.value, key->value);
        EXPECT_EQ(e.shape, key->shape);
        EXPECT_EQ(e.tension, key->tension);
        EXPECT_EQ(e.continuity, key->continuity);
        EXPECT_EQ(e.bias, key->bias);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(e.param[i], key->param[i]) << e.value << " " << i;
        key = key->next;
    }
    // The filter's flags come from the U2, and its data is the three bytes left in the CHAN
    // sub-chunk.
    ASSERT_EQ(1, envelope->nfilters);
    EXPECT_STREQ("Filter", envelope->filters->name);
    EXPECT_EQ(3u, envelope->filters->flags);
    ASSERT_EQ(3, envelope->filters->data_size);
    EXPECT_EQ(3, envelope->filters->data[2]);
    lwlib_free_envelope(envelope);
}

// Keys go where inserting each in turn before the first key of a later time puts them, whatever
// order the file gives, a time that is not a number among them.
TEST(lwo_chunks, EnvelopeKeysInEveryArrivalOrder)
{
    // No comparison with NaN is true, and -0.0 equals 0.0, so these orders test ties and unordered
    // times, not only sorting.
    const float nan = nanf("");
    const std::vector<std::vector<float>> orders = {
        {0, 1, 2, 3, 4, 5},       {5, 4, 3, 2, 1, 0},   {1, 1, 0, 2, 1, 3},
        {2, nan, 1, 3, nan, 0, 2}, {nan, nan, 1, 0},    {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5},
        {-0.0f, 0.0f, -1, 7, 7, 6},
    };
    for (const std::vector<float>& times : orders)
    {
        Lwo w;
        w.VX(1);
        for (size_t k = 0; k < times.size(); ++k)
            w.Sub("KEY ", [&] {
                w.F4(times[k]);
                // Each key's value is its index in the file, which identifies it after sorting.
                w.F4((float)k);
            });
        CurrentStream stream(w.bytes);
        LWLIB_ENVELOPE* envelope = lwo_read_envelope(0, stream.Size());
        ASSERT_NE(nullptr, envelope);
        ASSERT_EQ((int)times.size(), envelope->nkeys);
        // The same keys inserted one by one into a list of their own.
        std::vector<LWLIB_KEY> keys(times.size());
        LWLIB_KEY* expected = nullptr;
        for (size_t k = 0; k < times.size(); ++k)
        {
            // Value-initialized, so the links start null before insertion.
            keys[k] = LWLIB_KEY();
            keys[k].time = times[k];
            keys[k].value = (float)k;
            lwlib_list_insert_sorted(&expected, &keys[k], lwlib_compare_keys);
        }
        const LWLIB_KEY* prev = nullptr;
        const LWLIB_KEY* key = envelope->keys;
        // The reader's list and the expected list are walked in step. prev must point to the node
        // before, and the reader's list must end where the expected one does.
        for (const LWLIB_KEY* e = expected; e; e = e->next, key = key->next)
        {
            ASSERT_NE(nullptr, key);
            EXPECT_EQ(e->value, key->value) << "key of time " << e->time;
            EXPECT_EQ(prev, key->prev);
            prev = key;
        }
        EXPECT_EQ(nullptr, key);
        lwlib_free_envelope(envelope);
    }
}

// Each case writes clip index 42, one source sub-chunk, then TIME, BRIT, NEGA and two filters.
// Device names get a slash for STIL, ANIM and STCC, but not for ISEQ or XREF.
TEST(lwo_chunks, ClipSources)
{
    struct Case
    {
        const char* type;
        std::function<void(Lwo&)> source;
        const char* name;
        std::function<void(const LWLIB_CLIP*)> check;
    } cases[] = {
        {"STIL", [](Lwo& w) { w.S0("C:Images/wood.tga"); }, "C:/Images/wood.tga", [](const LWLIB_CLIP*) {}},
        {"ISEQ",
         [](Lwo& w) {
             // For ISEQ, the first byte becomes third_value. The second byte and the three U2
             // values fill sequence[0..3] as 1,10,20,30. Then come the prefix as the name and
             // ".tga" as second_string.
             w.U1(3);
             w.U1(1);
             w.U2(10);
             w.U2(20);
             w.U2(30);
             w.S0("C:seq/frame");
             w.S0(".tga");
         },
         "C:seq/frame",
         [](const LWLIB_CLIP* c) {
             EXPECT_EQ(3u, c->third_value);
             EXPECT_EQ(1u, c->sequence[0]);
             EXPECT_EQ(30u, c->sequence[3]);
             EXPECT_STREQ(".tga", c->second_string);
         }},
        {"ANIM",
         [](Lwo& w) {
             w.S0("C:anim.avi");
             w.S0("Server");
             // The ANIM sub-chunk's last two bytes, 01 02, become third_data, so third_data[1] is
             // 2.
             w.U2(0x0102);
         },
         "C:/anim.avi",
         [](const LWLIB_CLIP* c) {
             EXPECT_STREQ("Server", c->second_string);
             ASSERT_EQ(2, c->third_size);
             EXPECT_EQ(2, c->third_data[1]);
         }},
        {"XREF",
         [](Lwo& w) {
             w.U4(5);
             w.S0("C:other");
         },
         "C:other", [](const LWLIB_CLIP* c) { EXPECT_EQ(5u, c->second_value); }},
        {"STCC",
         [](Lwo& w) {
             w.U2(2);
             w.U2(9);
             w.S0("D:cycle.iff");
         },
         "D:/cycle.iff",
         [](const LWLIB_CLIP* c) {
             EXPECT_EQ(2u, c->second_value);
             EXPECT_EQ(9u, c->third_value);
         }},
    };
    for (const Case& c : cases)
    {
        Lwo w;
        w.U4(42);
        w.Sub(c.type, [&] { c.source(w); });
        // The third TIME value, 25, is the frame rate.
        w.Sub("TIME", [&] { w.F4(1); w.F4(2); w.F4(25); });
        // BRIT gives brightness 0.5 with envelope 3. Contrast, saturation, gamma and hue keep the
        // defaults 1,1,1,0 checked below.
        w.Sub("BRIT", [&] { w.F4(0.5f); w.VX(3); });
        w.Sub("NEGA", [&] { w.U2(1); });
        // IFLT carries two data bytes and is kept as one filter.
        w.Sub("IFLT", [&] { w.S0("Blur"); w.U2(0); w.Raw({7, 7}); });
        w.Sub("PFLT", [&] { w.S0("Empty"); w.U2(0); });
        CurrentStream stream(w.bytes);
        LWLIB_CLIP* clip = lwo_read_clip(0, stream.Size());
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ(42u, clip->index);
        EXPECT_EQ(LWLIB_ID4(c.type[0], c.type[1], c.type[2], c.type[3]), clip->type);
        EXPECT_STREQ(c.name, clip->name) << c.type;
        c.check(clip);
        EXPECT_EQ(25, clip->frame_rate);
        EXPECT_EQ(0.5f, clip->brightness);
        EXPECT_EQ(3u, clip->brightness_envelope);
        EXPECT_EQ(1.0f, clip->contrast);
        EXPECT_EQ(1.0f, clip->saturation);
        EXPECT_EQ(1.0f, clip->gamma);
        EXPECT_EQ(0.0f, clip->hue);
        EXPECT_EQ(1u, clip->negative);
        EXPECT_EQ(1, clip->nifilters);
        EXPECT_EQ(0, clip->npfilters);   // a filter without data is dropped
        lwo_free_clip(clip);
    }
}

// Writes surface name "Metal" and an empty source name before the body. The stream ends on return,
// and the caller owns the surface and releases it with lwo_free_surface.
LWLIB_SURFACE* ReadSurface(const std::function<void(Lwo&)>& body)
{
    Lwo w;
    w.S0("Metal");
    w.S0("");
    body(w);
    CurrentStream stream(w.bytes);
    return lwo_read_surface(0, stream.Size());
}

TEST(lwo_chunks, SurfaceDefaultsAndValues)
{
    // With no sub-chunks, every field checked below keeps its default.
    LWLIB_SURFACE* plain = ReadSurface([](Lwo&) {});
    ASSERT_NE(nullptr, plain);
    EXPECT_STREQ("Metal", plain->name);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(0.78431f, plain->color[i]);
    EXPECT_EQ(1.0f, plain->diffuse.value);
    EXPECT_EQ(0.4f, plain->glossiness.value);
    EXPECT_EQ(1.0f, plain->bump.value);
    EXPECT_EQ(1.0f, plain->refractive_index.value);
    EXPECT_EQ(1, plain->sidedness);
    EXPECT_EQ(0.0f, plain->specularity.value);
    lwo_free_surface(plain);

    LWLIB_SURFACE* s = ReadSurface([](Lwo& w) {
        // COLR carries three floats and then envelope 2.
        w.Sub("COLR", [&] { w.Vec(1, 0.5f, 0); w.VX(2); });
        w.Sub("DIFF", [&] { w.F4(0.8f); w.VX(0); });
        w.Sub("SPEC", [&] { w.F4(0.3f); w.VX(4); });
        w.Sub("SMAN", [&] { w.F4(1.2f); });
        w.Sub("SIDE", [&] { w.U2(3); });
        w.Sub("ALPH", [&] { w.U2(2); w.F4(0.7f); });
        w.Sub("AVAL", [&] { w.F4(0.6f); });
        w.Sub("GVAL", [&] { w.F4(0.1f); w.VX(5); });
        // LINE's U2 1 sets both line_flag and line_flags. The sub-chunk has no envelope index, so
        // line_size_envelope reads 0.
        w.Sub("LINE", [&] { w.U2(1); w.F4(2.5f); });
        w.Sub("VCOL", [&] { w.F4(1); w.VX(0); w.Id("RGBA"); w.S0("Paint"); });
        // 0x12345 needs more than two bytes, so it takes the four-byte index form.
        w.Sub("RIMG", [&] { w.VX(0x12345); });
    });
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0.5f, s->color[1]);
    EXPECT_EQ(2u, s->color_envelope);
    EXPECT_EQ(0.8f, s->diffuse.value);
    EXPECT_EQ(4u, s->specularity.envelope);
    EXPECT_EQ(1.2f, s->smoothing_angle);
    EXPECT_EQ(3, s->sidedness);
    EXPECT_EQ(2u, s->alpha_mode);   // ALPH set both, AVAL only the value
    EXPECT_EQ(0.6f, s->alpha);
    EXPECT_EQ(5u, s->glow.envelope);
    EXPECT_EQ(1u, s->line_flag);
    EXPECT_EQ(1u, s->line_flags);
    EXPECT_EQ(2.5f, s->line_size);
    EXPECT_EQ(0u, s->line_size_envelope);
    EXPECT_EQ(LWLIB_ID4('R', 'G', 'B', 'A'), s->vcol_type);
    EXPECT_STREQ("Paint", s->vcol_name);
    EXPECT_EQ(0x12345u, s->reflection_image);
    lwo_free_surface(s);
}

TEST(lwo_chunks, TextureBlocksByChannelAndOrdinal)
{
    // Both IMAP blocks go to COLR, ordered by ordinal string. The PROC block goes to bump. The
    // GRAD block names no known channel.
    LWLIB_SURFACE* s = ReadSurface([](Lwo& w) {
        w.Block("IMAP", "\x90", "COLR", [&] {
            w.Sub("PROJ", [&] { w.U2(1); });
        });
        w.Block("IMAP", "\x80", "COLR", [&] {
            w.Sub("TMAP", [&] {
                w.Sub("CNTR", [&] { w.Vec(1, 2, 3); w.VX(0); });
                w.Sub("SIZE", [&] { w.Vec(4, 5, 6); w.VX(0); });
                w.Sub("FALL", [&] { w.U2(0); w.Vec(0, 0, 0); w.VX(0); });
                w.Sub("OREF", [&] { w.S0("Null"); });
                w.Sub("CSYS", [&] { w.U2(1); });
            });
            w.Sub("PROJ", [&] { w.U2(5); });
            w.Sub("AXIS", [&] { w.U2(2); });
            w.Sub("IMAG", [&] { w.VX(3); });
            w.Sub("WRAP", [&] { w.U2(1); w.U2(2); });
            w.Sub("WRPW", [&] { w.F4(2); w.VX(0); });
            w.Sub("VMAP", [&] { w.S0("UVMap"); });
            w.Sub("AAST", [&] { w.U2(1); w.F4(0.25f); });
        });
        w.Block("PROC", "\x80", "BUMP", [&] { w.Sub("AXIS", [&] { w.U2(1); }); });
        w.Block("GRAD", "\x80", "ABCD", [&] {});   // no such channel: released
        // An unknown block type with an empty header adds no texture to the lists checked below.
        w.Sub("BLOK", [&] { w.Id("XXXX"); w.U2(0); });
        w.Sub("BLOK", [&] {
            w.Id("SHDR");
            // at marks the header-length field. Patch2 fills in the length of the ordinal written
            // after it, "\x81" with its NUL, 2 bytes.
            size_t at = w.bytes.size();
            w.U2(0);
            w.S0("\x81");
            w.Patch2(at, (unsigned)(w.bytes.size() - at - 2));
            w.Sub("ENAB", [&] { w.U2(1); });
            w.Sub("FUNC", [&] { w.S0("Shader"); w.Raw({1, 2}); });
        });
    });
    ASSERT_NE(nullptr, s);
    LWLIB_TEXTURE* first = s->color_textures;
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->next);
    EXPECT_EQ(nullptr, first->next->next);
    // 0x80 sorts before 0x90 as an unsigned byte.
    EXPECT_EQ(0x80, (unsigned char)first->ord[0]);
    // The 0x90 block comes second and keeps its own PROJ of 1.
    EXPECT_EQ(1u, first->next->projection);
    EXPECT_EQ(LWLIB_ID4('I', 'M', 'A', 'P'), first->type);
    EXPECT_EQ(LWLIB_ID4('C', 'O', 'L', 'R'), first->channel);
    EXPECT_EQ(-1, first->opacity_type);
    EXPECT_EQ(0.5f, first->opacity);
    EXPECT_EQ(1u, first->negative);   // the last header attribute is read
    EXPECT_EQ(5u, first->projection);
    EXPECT_EQ(2u, first->axis);
    EXPECT_EQ(3u, first->image);
    // WRAP's two U2 values are width 1 then height 2.
    EXPECT_EQ(2u, first->wrap_height);
    EXPECT_EQ(2.0f, first->wrap_width_amount);
    EXPECT_STREQ("UVMap", first->vmap_name);
    EXPECT_EQ(1u, first->aa_flags);
    EXPECT_EQ(0.25f, first->aa_strength);
    EXPECT_EQ(3.0f, first->center[2]);
    EXPECT_EQ(5.0f, first->size[1]);
    EXPECT_STREQ("Null", first->ref_object);
    EXPECT_EQ(1u, first->coord_system);
    EXPECT_EQ(1.0f, first->next->size[0]);   // default mapping size

    ASSERT_NE(nullptr, s->bump.textures);
    EXPECT_EQ(1u, s->bump.textures->image);   // a procedural keeps its axis there
    // The SHDR block becomes one shader: ENAB sets its flags, and FUNC gives its name and two data
    // bytes.
    ASSERT_EQ(1, s->nshaders);
    EXPECT_STREQ("Shader", s->shaders->name);
    EXPECT_EQ(1u, s->shaders->flags);
    EXPECT_EQ(2, s->shaders->data_size);
    lwo_free_surface(s);
}

TEST(lwo_chunks, HostileLengthsStayInsideTheChunk)
{
    // Sub-chunk lengths running past the chunk, odd trailing bytes and short fields; the bytes
    // after the chunk (0xFF) must stay unread, the missing bytes read as zero.
    struct Case
    {
        std::function<void(Lwo&)> body;
        std::function<void(const LWLIB_SURFACE*)> check;
    } cases[] = {
        {[](Lwo& w) {
             // COLR claims 0xFFFF bytes but only one float follows. color[0] is 1 and the other
             // two read as zero from the chunk's end.
             w.Id("COLR");
             w.U2(0xFFFF);
             w.F4(1);
         },
         [](const LWLIB_SURFACE* s) {
             EXPECT_EQ(1.0f, s->color[0]);
             EXPECT_EQ(0.0f, s->color[1]);
             EXPECT_EQ(0.0f, s->color[2]);
         }},
        {[](Lwo& w) {
             // DIFF holds one byte, 0x3F. With the missing three bytes zero, the float is
             // 0x3F000000, 0.5. The trailing "BLO" is shorter than a sub-chunk header.
             w.Sub("DIFF", [&] { w.U1(0x3F); });
             w.Raw({'B', 'L', 'O'});
         },
         [](const LWLIB_SURFACE* s) { EXPECT_EQ(0.5f, s->diffuse.value); }},
        {[](Lwo& w) {
             w.Sub("BLOK", [&] {
                 w.Id("IMAP");
                 // An image block whose header claims more than the block holds is not kept.
                 w.U2(0xFFF0);   // header longer than the block
                 w.S0("\x80");
                 w.Sub("TMAP", [&] { w.Id("SIZE"); w.U2(0xFFFF); });
             });
         },
         [](const LWLIB_SURFACE* s) { EXPECT_EQ(nullptr, s->color_textures); }},
        {[](Lwo& w) { w.Sub("VCOL", [&] { w.F4(1); w.VX(0); w.Id("RGB "); w.Raw({'a', 'b'}); }); },
         [](const LWLIB_SURFACE* s) { EXPECT_STREQ("ab", s->vcol_name); }},
    };
    for (const Case& c : cases)
    {
        Lwo w;
        w.S0("S");
        w.S0("");
        c.body(w);
        size_t size = w.bytes.size();
        // The 64 bytes of 0xFF after the chunk would show up as a wrong float or name if any were
        // read.
        w.bytes.insert(w.bytes.end(), 64, 0xFF);
        CurrentStream stream(w.bytes);
        // The reader gets the chunk's length, not the stream's, so the 0xFF bytes are outside the
        // chunk.
        LWLIB_SURFACE* s = lwo_read_surface(0, (uint32_t)size);
        ASSERT_NE(nullptr, s);
        // The position must not pass the chunk's end, whatever lengths the sub-chunks claim.
        EXPECT_LE(lwo_tell(), (int32_t)size);
        EXPECT_STREQ("S", s->name);
        c.check(s);
        lwo_free_surface(s);
    }
    // A chunk length far past the data is bounded by the data.
    std::vector<unsigned char> body = EnvelopeBody();
    CurrentStream stream(body);
    // A length of 0xFFFFFFFF is bounded by the data, and the six keys are still read.
    LWLIB_ENVELOPE* envelope = lwo_read_envelope(0, 0xFFFFFFFFu);
    ASSERT_NE(nullptr, envelope);
    EXPECT_EQ(6, envelope->nkeys);
    lwlib_free_envelope(envelope);
}
}
