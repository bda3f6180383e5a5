/*
 * Tests how LightWave data becomes engine objects: envelope keys and behaviours, motions applied
 * to helper nodes, null objects and cameras, file loading with the image path fallback, and
 * surfaces turned into materials on an open render device. The helpers in the first block build
 * lwlib structures in memory. Those structures are then released with the lwlib free functions.
 * SurfaceTest writes a whole object whose one surface each test fills in, reads it into m_Model,
 * then converts it with CImportLwo and inspects the material and the device's stage states. Read
 * must run before Convert, because Convert looks the material up by the name of the first surface
 * in m_Model.
 */
#include <gtest/gtest.h>

#include <d3d8.h>
#include <d3dx8.h>
#include <math.h>

#include "CCamera.h"
#include "CHelper.h"
#include "CImportLwo.h"
#include "CMaterial.h"
#include "CMatrix.h"
#include "CMesh.h"
#include "CRenderDevice.h"
#include "CScene.h"
#include "CTexture.h"
#include "LightWaveConvert.h"
#include "LightWaveWriter.h"
#include "TestSupport.h"

using namespace Quendral;
using namespace Quendral::Sylvarin;
using LightWaveWriter::Lwo;

namespace
{
LWLIB_KEY* Key(float time, float value, int shape, std::initializer_list<float> params = {})
{
    // Zeroed by calloc, so any params that are not listed stay 0, and lwlib_free_envelope can
    // release the key with the envelope it is appended to.
    LWLIB_KEY* key = (LWLIB_KEY*)calloc(1, sizeof(LWLIB_KEY));
    key->time = time;
    key->value = value;
    key->shape = shape;
    int i = 0;
    for (float p : params)
        key->param[i++] = p;
    return key;
}

LWLIB_ENVELOPE* Envelope(std::initializer_list<LWLIB_KEY*> keys, int pre = 1, int post = 1)
{
    LWLIB_ENVELOPE* envelope = (LWLIB_ENVELOPE*)calloc(1, sizeof(LWLIB_ENVELOPE));
    // Keys keep the order given, so the first key becomes envelope->keys and the tests can reach
    // later keys through next.
    for (LWLIB_KEY* key : keys)
    {
        lwlib_list_append(&envelope->keys, key);
        ++envelope->nkeys;
    }
    envelope->pre_behavior = pre;
    envelope->post_behavior = post;
    return envelope;
}

// A motion of n channels whose channel i holds the single value i + 1.
LWLIB_MOTION Motion(int n)
{
    LWLIB_MOTION motion = {};
    for (int i = 0; i < n; ++i)
    {
        lwlib_list_append(&motion.channels, Envelope({Key(0, (float)(i + 1), LWLIB_SHAPE_LINEAR)}));
        ++motion.nchannels;
    }
    // Pivot values differ per axis, so a swapped component shows up; the heading 0.1 must come out
    // on y and the pitch 0.2 on x.
    motion.pivot[0] = 1;
    motion.pivot[1] = 2;
    motion.pivot[2] = 3;
    motion.pivot_rotation[0] = 0.1f;   // heading
    motion.pivot_rotation[1] = 0.2f;   // pitch
    motion.pivot_rotation[2] = 0.3f;   // bank
    return motion;
}

void FreeMotion(LWLIB_MOTION& motion)
{
    // Frees each channel envelope with its keys. The motion struct itself is a value, and only its
    // channel list is owned.
    lwlib_list_free(motion.channels, lwlib_free_envelope);
}

float At(Kernal::CVectorEnvelope* holder, int component)
{
    // Evaluates the holder at time 0, which gives the single key's value for the one-key channels
    // built by Motion.
    Kernal::CVector& v = holder->Eval(0, 0);
    return component == 0 ? v.x : component == 1 ? v.y : v.z;
}

// An uncompressed 24-bit TGA of one colour.
void WriteTga(const std::string& path, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    // 16 pixels (four by four), each written blue, green, red.
    for (int i = 0; i < 16; ++i)
    {
        file.push_back(b);
        file.push_back(g);
        file.push_back(r);
    }
    // A fatal assertion here returns only from WriteTga; the caller goes on, and the missing image
    // shows up later as a failed texture check.
    ASSERT_TRUE(TestSupport::WriteFile(path, file.data(), file.size()));
}
}

TEST(LightWaveConvert, EnvelopeKeysAndBehaviours)
{
    LWLIB_ENVELOPE* source = Envelope({Key(0, 1, LWLIB_SHAPE_TCB), Key(1, 2, LWLIB_SHAPE_HERMITE, {0, 0, 0, 0.5f, -0.25f}),
                                       Key(2, 3, LWLIB_SHAPE_BEZIER2D, {-0.1f, 0.2f, 0.3f, -0.4f}),
                                       Key(3, 4, LWLIB_SHAPE_STEPPED, {9, 9, 9, 9})},
                                      3, 4);
    // keys is the first key appended, the TCB one; only that shape carries tension, continuity and
    // bias.
    source->keys->tension = 0.5f;
    source->keys->continuity = -0.5f;
    source->keys->bias = 0.25f;
    Kernal::CEnvelope* envelope = LightWaveConvert::ConvertEnvelope(source);
    ASSERT_NE(nullptr, envelope);
    EXPECT_EQ(Kernal::CEnvelope::BehaviorOscillate, envelope->GetPreBehavior());
    EXPECT_EQ(Kernal::CEnvelope::BehaviorOffsetRepeat, envelope->GetPostBehavior());
    ASSERT_EQ(4u, envelope->GetKeyCount());
    Kernal::CEnvelopeKey* tcb = envelope->GetKey(0);
    EXPECT_FLOAT_EQ(0.5f, tcb->GetTension());
    EXPECT_FLOAT_EQ(-0.5f, tcb->GetContinuity());
    EXPECT_FLOAT_EQ(0.25f, tcb->GetBias());
    Kernal::CEnvelopeKey* hermite = envelope->GetKey(1);
    EXPECT_EQ(Kernal::CEnvelopeKey::InterpolationHermite, hermite->GetInterpolation());
    EXPECT_FLOAT_EQ(1, hermite->GetTime());
    EXPECT_FLOAT_EQ(2, hermite->GetValue());
    // The Hermite key was given {0, 0, 0, 0.5, -0.25}, so source params 3 and 4 come out as the
    // converted key's params 0 and 1.
    EXPECT_FLOAT_EQ(0.5f, hermite->GetParam(0));
    EXPECT_FLOAT_EQ(-0.25f, hermite->GetParam(1));
    Kernal::CEnvelopeKey* bezier = envelope->GetKey(2);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(source->keys->next->next->param[i], bezier->GetParam(i)) << i;
    Kernal::CEnvelopeKey* stepped = envelope->GetKey(3);
    // The stepped key's params, all 9 in the source, are dropped and read back as zero.
    EXPECT_EQ(0, stepped->GetParam(0));
    EXPECT_EQ(0, stepped->GetTension());
    envelope->Release();
    lwlib_free_envelope(source);
    EXPECT_EQ(nullptr, LightWaveConvert::ConvertEnvelope(nullptr));
}

TEST(LightWaveConvert, MotionChannelsAndPivots)
{
    // Channel i holds i + 1: X Y Z = 1 2 3, H P B = 4 5 6, SX SY SZ = 7 8 9.
    LWLIB_MOTION motion = Motion(9);
    CHelper* helper = new CHelper;
    LightWaveConvert::ApplyMotion(helper, &motion, motion.nchannels);
    // X Y Z H P B SX SY SZ: heading turns about y, pitch about x.
    EXPECT_FLOAT_EQ(1, At(helper->Position(), 0));
    EXPECT_FLOAT_EQ(2, At(helper->Position(), 1));
    EXPECT_FLOAT_EQ(3, At(helper->Position(), 2));
    EXPECT_FLOAT_EQ(4, At(helper->Rotation(), 1));
    EXPECT_FLOAT_EQ(5, At(helper->Rotation(), 0));
    EXPECT_FLOAT_EQ(6, At(helper->Rotation(), 2));
    EXPECT_FLOAT_EQ(7, At(helper->Scale(), 0));
    EXPECT_FLOAT_EQ(9, At(helper->Scale(), 2));
    // The pivots are read from m_Value and not from an envelope, so they are plain values on the
    // node.
    Kernal::CVector pivot = helper->PivotPosition()->m_Value;
    EXPECT_FLOAT_EQ(2, pivot.y);
    Kernal::CVector pivotRotation = helper->PivotRotation()->m_Value;
    EXPECT_FLOAT_EQ(0.2f, pivotRotation.x);
    EXPECT_FLOAT_EQ(0.1f, pivotRotation.y);
    EXPECT_FLOAT_EQ(0.3f, pivotRotation.z);
    helper->Release();
    FreeMotion(motion);

    // Short motions attach what is there; the camera takes six channels at most.
    LWLIB_MOTION shortMotion = Motion(2);
    helper = new CHelper;
    // With two channels only X and Y get envelopes; the scale has no channel, yet it still
    // evaluates to 1.
    LightWaveConvert::ApplyMotion(helper, &shortMotion, shortMotion.nchannels);
    EXPECT_NE(nullptr, helper->Position()->GetEnvelope(1));
    EXPECT_EQ(nullptr, helper->Position()->GetEnvelope(2));
    EXPECT_FLOAT_EQ(1, At(helper->Scale(), 0));
    helper->Release();
    FreeMotion(shortMotion);
}

TEST(LightWaveConvert, NullObjectAndCameraNodes)
{
    LWLIB_OBJECT object = {};
    object.null_object = true;
    object.node_name = (char*)"helper(0)";
    object.motion = Motion(9);
    // With nine channels every one is attached, down to scale z.
    CHelper* helper = LightWaveConvert::ConvertNullObject(&object);
    ASSERT_NE(nullptr, helper);
    EXPECT_STREQ("helper(0)", helper->GetName());
    EXPECT_EQ(NodeTypeHelper, helper->GetNodeType());
    EXPECT_NE(nullptr, helper->Scale()->GetEnvelope(2));
    helper->Release();
    FreeMotion(object.motion);

    struct
    {
        float zoom;
        float fov;
    } cases[] = {{1, 1.5707963f}, {3.2f, 0.6058f}};
    for (const auto& c : cases)
    {
        LWLIB_CAMERA camera = {};
        camera.node_name = (char*)"camera(0)";
        camera.motion = Motion(9);
        camera.zoom.value = c.zoom;
        CCamera* node = LightWaveConvert::ConvertCamera(&camera);
        ASSERT_NE(nullptr, node);
        EXPECT_STREQ("camera(0)", node->GetName());
        EXPECT_NEAR(c.fov, node->FieldOfView()->m_Value, 1e-4) << c.zoom;
        EXPECT_NE(nullptr, node->Rotation()->GetEnvelope(2));
        EXPECT_EQ(nullptr, node->Scale()->GetEnvelope(0));   // cameras stop after bank
        node->Release();
        FreeMotion(camera.motion);
    }

    // An animated zoom becomes an animated angle.
    LWLIB_CAMERA camera = {};
    // Linear keys from zoom 1 at time 0 to zoom 3.2 at time 1; the angle envelope evaluated at
    // those times must give the same two angles as the still cases.
    camera.zoom.envelope = Envelope({Key(0, 1, LWLIB_SHAPE_LINEAR), Key(1, 3.2f, LWLIB_SHAPE_LINEAR)});
    CCamera* node = LightWaveConvert::ConvertCamera(&camera);
    Kernal::CEnvelope* fov = node->FieldOfView()->GetEnvelope();
    ASSERT_NE(nullptr, fov);
    EXPECT_NEAR(1.5707963f, fov->Eval(0), 1e-4);
    EXPECT_NEAR(0.6058f, fov->Eval(1), 1e-4);
    node->Release();
    // Only the zoom envelope was allocated; this camera's motion has no channels.
    lwlib_free_envelope(camera.zoom.envelope);
}

TEST(LightWaveConvert, FilesLoadThroughCFileAndImagesRetryBesideTheObject)
{
    std::string dir = TestSupport::TempDir();
    std::string path = dir + "/data.bin";
    ASSERT_TRUE(TestSupport::WriteFile(path, "abcdef", 6));
    char* remembered = nullptr;
    char* data = nullptr;
    int size = 0;
    // The loaded block is stored in remembered, and the release call hands it back and clears that
    // pointer to null.
    ASSERT_TRUE(LightWaveConvert::LoadFile(path.c_str(), LWLIB_FILE_LOAD, &data, &size, &remembered));
    EXPECT_EQ(6, size);
    EXPECT_EQ(0, memcmp(data, "abcdef", 6));
    EXPECT_EQ(data, remembered);
    EXPECT_TRUE(LightWaveConvert::LoadFile(path.c_str(), LWLIB_FILE_RELEASE, &data, &size, &remembered));
    EXPECT_EQ(nullptr, remembered);
    EXPECT_FALSE(LightWaveConvert::LoadFile((dir + "/missing.bin").c_str(), LWLIB_FILE_LOAD, &data, &size,
                                            &remembered));

    // The image keeps its file name and takes the object's folder. A drive-relative name beside an
    // object that has no folder gives the bare name, and a null object gives an empty string.
    EXPECT_STREQ("D:/Scenes/wood.tga", LightWaveConvert::BesideFile("D:/Scenes/ship.lwo", "C:/Images/wood.tga"));
    EXPECT_STREQ("wood.tga", LightWaveConvert::BesideFile("ship.lwo", "C:wood.tga"));
    EXPECT_STREQ("", LightWaveConvert::BesideFile(nullptr, "wood.tga"));
}

namespace
{
// An open device and a model with clips 1 (colour) and 2 (alpha) that name images under a
// folder that does not exist, while the images lie beside the object file.
class SurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Kernal::CRenderMode mode;
        mode.width = 32;
        mode.height = 32;
        // The device is opened first, since converting the surfaces loads textures onto it.
        ASSERT_EQ(0, m_Device.Open(&mode, "surface", nullptr));
        m_Dir = TestSupport::TempDir();
        WriteTga(m_Dir + "/wood.tga", 200, 100, 50);
        WriteTga(m_Dir + "/wood_mask.tga", 128, 128, 128);
        m_Object = m_Dir + "/ship.lwo";
    }
    void TearDown() override
    {
        // The model is freed before the device is closed.
        lwo_free_object(m_Model);
        m_Device.Close();
    }

    // Reads an object whose one surface is written by body.
    void Read(const std::function<void(Lwo&)>& body)
    {
        Lwo w;
        // Clips 1 and 2 name a folder that does not exist; the images in m_Dir can be found only
        // beside ship.lwo.
        for (uint32_t index : {1u, 2u})
            w.Chunk("CLIP", [&] {
                w.U4(index);
                w.Sub("STIL", [&] { w.S0(index == 1 ? "C:/Gone/wood.tga" : "C:/Gone/wood_mask.tga"); });
            });
        // Envelope 7 has one key of value 0.75 at time 0, for surfaces that name it.
        w.Chunk("ENVL", [&] {
            w.VX(7);
            w.Sub("KEY ", [&] { w.F4(0); w.F4(0.75f); });
        });
        w.Tags({"Hull"});
        w.Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        w.Polygons({{0, 1, 2}});
        w.Chunk("SURF", [&] {
            w.S0("Hull");
            w.S0("");
            w.Sub("COLR", [&] { w.Vec(1, 0.5f, 0.25f); w.VX(0); });
            body(w);
        });
        // The file goes to disk for the importer's own file access, and it is also given to
        // LightWaveWriter for the callback that lwo_read_object uses below.
        std::vector<unsigned char> file = w.File();
        ASSERT_TRUE(TestSupport::WriteFile(m_Object, file.data(), file.size()));
        LightWaveWriter::Put(m_Object, file);
        lwo_set_file_callback(LightWaveWriter::Callback);
        ASSERT_TRUE(lwo_read_object(m_Object.c_str(), &m_Model));
    }
    // The surface's material as the object importer makes it, with the images it loads.
    CMaterial* Convert()
    {
        // Converts layer 0 into a fresh scene and then looks the material up by the first
        // surface's name from m_Model. AddRef keeps the material alive after scene->Release, and
        // the caller releases it. The result is null when the import fails or no material has that
        // name.
        CImportLwo* importer = new CImportLwo;
        CScene* scene = new CScene;
        CMaterial* material = nullptr;
        if (importer->Import(m_Object.c_str()) == 0)
        {
            CMesh* mesh = importer->Convert(0, scene, false, D3DX_DEFAULT, 1, D3DX_DEFAULT, false);
            if (mesh)
                mesh->Release();
            material = scene->FindMaterial(m_Model->surfaces->name);
            if (material)
                material->AddRef();
        }
        scene->Release();
        importer->Release();
        return material;
    }
    static void Image(Lwo& w, const char* channel, uint32_t clip, unsigned opacityType = 0)
    {
        w.Sub("BLOK", [&] {
            w.Id("IMAP");
            // A placeholder for the header's length. Once CHAN and OPAC are written, it is patched
            // to the bytes after its own two, so IMAG falls outside the header.
            size_t at = w.bytes.size();
            w.U2(0);
            w.S0("\x80");
            w.Sub("CHAN", [&] { w.Id(channel); });
            w.Sub("OPAC", [&] { w.U2(opacityType); w.F4(1); w.VX(0); });
            w.Patch2(at, (unsigned)(w.bytes.size() - at - 2));
            w.Sub("IMAG", [&] { w.VX(clip); });
        });
    }
    // A stage state as the material's Enable leaves it on the device.
    static DWORD Stage(CMaterial* material, unsigned stage, D3DTEXTURESTAGESTATETYPE type)
    {
        // Enable runs before every query, so each read reflects the state this material sets. The
        // preset value stays when the device writes nothing.
        material->Enable();
        DWORD value = 0xDEADBEEF;
        Kernal::CRenderDevice::GetDirect3DDevice()->GetTextureStageState(stage, type, &value);
        return value;
    }
    static D3DFORMAT Format(CMaterial* material, unsigned stage)
    {
        D3DSURFACE_DESC desc = {};
        ((IDirect3DTexture8*)material->GetTexture(stage)->GetTexture())->GetLevelDesc(0, &desc);
        return desc.Format;
    }

    Kernal::CRenderDevice m_Device;
    std::string m_Dir, m_Object;
    LWLIB_MODEL* m_Model = nullptr;
};
}

TEST_F(SurfaceTest, ColoursAndRenderStates)
{
    Read([](Lwo& w) {
        w.Sub("DIFF", [&] { w.F4(0.8f); w.VX(0); });
        w.Sub("SPEC", [&] { w.F4(0.5f); w.VX(0); });
        w.Sub("GLOS", [&] { w.F4(0.4f); w.VX(0); });
        w.Sub("LUMI", [&] { w.F4(0.1f); w.VX(0); });
        w.Sub("REFL", [&] { w.F4(0.3f); w.VX(7); });
        w.Sub("SIDE", [&] { w.U2(3); });
        w.Sub("SMAN", [&] { w.F4(1.2f); });
        w.Sub("ADTR", [&] { w.F4(0.5f); w.VX(0); });
    });
    CMaterial* m = Convert();
    ASSERT_NE(nullptr, m);
    // The name is the object file's stem, a dot and the surface name: ship.Hull.
    EXPECT_STREQ("ship.Hull", m->GetName());
    Kernal::CColor d = m->Diffuse()->m_Value;
    // Colour (1, 0.5, 0.25) times DIFF 0.8 gives r 0.8 and g 0.4; the diffuse amount itself goes
    // into alpha.
    EXPECT_FLOAT_EQ(0.8f, d.r);
    EXPECT_FLOAT_EQ(0.4f, d.g);
    EXPECT_FLOAT_EQ(0.8f, d.a);
    // Colour green 0.5 times SPEC 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(0.25f, m->Specular()->m_Value.g);
    EXPECT_FLOAT_EQ(0.1f, m->Emissive()->m_Value.a);
    EXPECT_FLOAT_EQ(1, m->Ambient()->m_Value.b);
    // GLOS 0.4 scaled to 0..255 gives a power of 102.
    EXPECT_FLOAT_EQ(0.4f * 255, m->SpecularPower()->m_Value);
    // The reflection names envelope 7 of the object.
    ASSERT_NE(nullptr, m->Reflection()->GetEnvelope());
    // The surface's REFL value is 0.3, but it names envelope 7, whose key 0.75 wins at time 0.
    EXPECT_FLOAT_EQ(0.75f, m->Reflection()->Eval(0, 0));
    Kernal::CRenderState* s = m->RenderState();
    EXPECT_EQ(1u, s->Get(D3DRS_SPECULARENABLE));
    EXPECT_EQ((DWORD)D3DCULL_NONE, s->Get(D3DRS_CULLMODE));
    EXPECT_EQ((DWORD)D3DSHADE_GOURAUD, s->Get(D3DRS_SHADEMODE));
    EXPECT_EQ((DWORD)D3DBLEND_ONE, s->Get(D3DRS_SRCBLEND));
    EXPECT_EQ((DWORD)D3DBLEND_ONE, s->Get(D3DRS_DESTBLEND));
    EXPECT_EQ(1u, s->Get(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ((DWORD)D3DMCS_COLOR1, s->Get(D3DRS_DIFFUSEMATERIALSOURCE));
    EXPECT_EQ(1u, s->Get(D3DRS_COLORVERTEX));
    // No BLOK was written, so stage 0 holds no texture.
    EXPECT_EQ(nullptr, m->GetTexture(0));
    m->Release();
}

TEST_F(SurfaceTest, PlainSurfaceIsOneSidedFlatAndOpaque)
{
    Read([](Lwo& w) {
        w.Sub("SIDE", [&] { w.U2(1); });
        w.Sub("GLOS", [&] { w.F4(0); w.VX(0); });
    });
    CMaterial* m = Convert();
    ASSERT_NE(nullptr, m);
    Kernal::CRenderState* s = m->RenderState();
    // SIDE 1 keeps counter-clockwise culling, there is no SMAN and so flat shading, and GLOS 0
    // turns specular off.
    EXPECT_EQ((DWORD)D3DCULL_CCW, s->Get(D3DRS_CULLMODE));
    EXPECT_EQ((DWORD)D3DSHADE_FLAT, s->Get(D3DRS_SHADEMODE));
    EXPECT_EQ(0u, s->Get(D3DRS_SPECULARENABLE));
    EXPECT_EQ(0u, s->Get(D3DRS_ALPHABLENDENABLE));
    m->Release();
}

TEST_F(SurfaceTest, ColourImageWithTransparencyAlphaFoundBesideTheObject)
{
    Read([](Lwo& w) {
        // Colour from clip 1 with opacity type 4, transparency from clip 2; both images load only
        // through the fallback beside the object.
        Image(w, "COLR", 1, 4);
        Image(w, "TRAN", 2);
    });
    CMaterial* m = Convert();
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->GetTexture(0));
    // The transparency image is folded into stage 0's alpha, so the texture there has an alpha
    // channel and stage 1 stays empty.
    EXPECT_EQ(D3DFMT_A8R8G8B8, Format(m, 0));
    EXPECT_EQ(nullptr, m->GetTexture(1));
    EXPECT_EQ((DWORD)D3DTOP_MODULATE2X, Stage(m, 0, D3DTSS_COLOROP));
    EXPECT_EQ((DWORD)D3DTA_TEXTURE, Stage(m, 0, D3DTSS_ALPHAARG1));
    EXPECT_EQ((DWORD)D3DTOP_MODULATE, Stage(m, 0, D3DTSS_ALPHAOP));
    EXPECT_EQ((DWORD)D3DBLEND_SRCALPHA, m->RenderState()->Get(D3DRS_SRCBLEND));
    EXPECT_EQ(1u, m->RenderState()->Get(D3DRS_ALPHABLENDENABLE));
    m->Release();
}

TEST_F(SurfaceTest, ReflectionImageTakesTheAlphaOnStageZero)
{
    Read([](Lwo& w) {
        Image(w, "REFL", 1, 7);
        Image(w, "TRAN", 2);
        w.Sub("ALPH", [&] { w.U2(1); w.F4(0.6f); });
    });
    CMaterial* m = Convert();
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->GetTexture(0));
    EXPECT_EQ(D3DFMT_A8R8G8B8, Format(m, 0));
    // The reflection map is indexed by camera-space normals, and only two coordinates are
    // transformed.
    EXPECT_EQ((DWORD)D3DTSS_TCI_CAMERASPACENORMAL, Stage(m, 0, D3DTSS_TEXCOORDINDEX));
    EXPECT_EQ((DWORD)D3DTTFF_COUNT2, Stage(m, 0, D3DTSS_TEXTURETRANSFORMFLAGS));
    EXPECT_EQ((DWORD)D3DTOP_ADD, Stage(m, 0, D3DTSS_COLOROP));
    EXPECT_EQ((DWORD)D3DTA_CURRENT, Stage(m, 0, D3DTSS_COLORARG2));
    // Alpha mode 1 multiplies the texture factor in on the last stage.
    EXPECT_EQ((DWORD)D3DTA_TFACTOR, Stage(m, 0, D3DTSS_ALPHAARG1));
    EXPECT_FLOAT_EQ(0.6f, m->TextureFactor()->m_Value);
    const Kernal::CMatrix* matrix = m->GetTextureTransform(0);
    ASSERT_NE(nullptr, matrix);
    // With _22 = -0.5 and _42 = 0.5, v = 0.5 − 0.5·ny: a normal y of 1 maps to 0 and −1 to 1, so
    // the map is flipped into 0..1.
    EXPECT_FLOAT_EQ(-0.5f, matrix->_22);
    EXPECT_FLOAT_EQ(0.5f, matrix->_41);
    EXPECT_FLOAT_EQ(0.5f, matrix->_42);
    m->Release();
}

TEST_F(SurfaceTest, MissingImagesAndProceduralBlocksGiveNoStage)
{
    Read([](Lwo& w) {
        // Clip 5 is not defined, so this image block finds no picture.
        Image(w, "COLR", 5);
        w.Sub("BLOK", [&] {
            w.Id("PROC");
            size_t at = w.bytes.size();
            w.U2(0);
            w.S0("\x80");
            w.Sub("CHAN", [&] { w.Id("REFL"); });
            w.Patch2(at, (unsigned)(w.bytes.size() - at - 2));
            w.Sub("AXIS", [&] { w.U2(1); });   // would name clip 1 if read as an image
        });
    });
    CMaterial* m = Convert();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, m->GetTexture(0));
    // Neither block gives a texture, so stage 0's colour operation is disabled.
    EXPECT_EQ((DWORD)D3DTOP_DISABLE, Stage(m, 0, D3DTSS_COLOROP));
    m->Release();
}
