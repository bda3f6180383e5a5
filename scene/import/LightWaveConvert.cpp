/*
 * Converts records parsed by the LightWave readers into engine objects: a file callback hands
 * whole files to the readers as lwlib blocks, and envelopes, motions, parameters, surfaces, null
 * objects and cameras become engine holders and items. ConvertEnvelope is the shared step:
 * ApplyMotion, ApplyParam, ConvertSurface and ConvertCamera each convert an envelope, hand it to a
 * holder and then release the reference it returned. ConvertSurface derives colours, render states
 * and up to two texture stages (colour, then reflection), getting textures from a caller-supplied
 * loader. The helpers in the anonymous namespace pick blend factors, colour operations and paths.
 */
#include "LightWaveConvert.h"

#include <d3d8.h>
#include <stdlib.h>
#include <string.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "CCamera.h"
#include "CFile.h"
#include "CHelper.h"
#include "CMaterial.h"
#include "CMatrix.h"
#include "CTexture.h"

namespace Quendral
{
namespace Sylvarin
{
namespace LightWaveConvert
{
namespace
{
using Kernal::CEnvelope;
using Kernal::CEnvelopeKey;

// Length of the drive and directory part, separators included.
size_t DirectoryLength(const char* path)
{
    // Ends just after the last '/', '\\' or ':'; for example "C:/maps/a.lwo" gives 8 ("C:/maps/"),
    // while a bare "a.lwo" gives 0.
    size_t length = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '/' || path[i] == '\\' || path[i] == ':')
            length = i + 1;
    return length;
}

// Colour operation of an opacity type; 0 when the type sets none.
DWORD ColourOperation(int opacityType)
{
    // Indexed by the texture's opacity type, so the order of the entries matters; any type outside
    // 0..7 gives 0.
    static const DWORD operations[] = {D3DTOP_MODULATE,   D3DTOP_SUBTRACT,   D3DTOP_MODULATE4X,
                                       D3DTOP_MULTIPLYADD, D3DTOP_MODULATE2X, D3DTOP_ADDSMOOTH,
                                       D3DTOP_ADDSIGNED,   D3DTOP_ADD};
    if (opacityType < 0 || opacityType >= (int)(sizeof(operations) / sizeof(operations[0])))
        return 0;
    return operations[opacityType];
}

void SetColourOperation(Kernal::CTextureState* state, const LWLIB_TEXTURE* texture)
{
    DWORD operation = ColourOperation(texture->opacity_type);
    // A zero operation leaves the stage's colour operation as it was.
    if (operation)
        state->Set(D3DTSS_COLOROP, operation);
}

void SetBlending(Kernal::CRenderState* state, DWORD source, DWORD destination)
{
    state->Set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    state->Set(D3DRS_SRCBLEND, source);
    state->Set(D3DRS_DESTBLEND, destination);
}

// Field of view in radians for a zoom factor.
float FieldOfView(const LWLIB_CAMERA* camera, float zoom)
{
    float degrees = 0;
    lws_camera_fov(const_cast<LWLIB_CAMERA*>(camera), zoom, &degrees);
    // lws_camera_fov gives degrees; for example 90 degrees becomes about 1.5708 radians.
    return degrees * 3.14159265358979f / 180.0f;
}
}

bool LoadFile(const char* name, int mode, char** data, int* size, char** remembered)
{
    // *remembered is cleared before any check, so a failed load leaves nothing for a later release
    // to free.
    if (mode == LWLIB_FILE_LOAD)
    {
        *remembered = nullptr;
        if (!name || !data || !size)
            return false;
        Kernal::CFile* file = new Kernal::CFile;
        // A nonzero result from Open counts as failure.
        if (file->Open(name, true))
        {
            file->Release();
            return false;
        }
        unsigned length = file->GetSize();
        // The readers take the size as a signed int, so longer files are refused.
        if (length > 0x7FFFFFFF)
        {
            file->Release();
            return false;
        }
        // An empty file still gets a one-byte block, so a successful load never hands out a null
        // data pointer.
        char* block = (char*)lwlib_block_alloc(length ? length : 1);
        // On a short read, both the block and the file are released and nothing is returned.
        if (!block || file->Read(block, length) != length)
        {
            lwlib_block_free(block);
            file->Release();
            return false;
        }
        file->Release();
        *size = (int)length;
        *data = block;
        *remembered = block;
        return true;
    }
    if (mode == LWLIB_FILE_RELEASE)
    {
        // Only the block this callback remembered is freed. Releasing another pointer, or
        // releasing a second time, frees nothing but still reports success.
        if (data && *data && *data == *remembered)
        {
            lwlib_block_free(*remembered);
            *remembered = nullptr;
        }
        return true;
    }
    // Modes other than load and release fail.
    return false;
}

Kernal::CEnvelope* ConvertEnvelope(const LWLIB_ENVELOPE* envelope)
{
    if (!envelope)
        return nullptr;
    CEnvelope* result = new CEnvelope;
    // These casts, and the one for interpolation, rely on the engine's enum values matching the
    // reader's numbers.
    result->SetPostBehavior((CEnvelope::EBehavior)envelope->post_behavior);
    result->SetPreBehavior((CEnvelope::EBehavior)envelope->pre_behavior);
    for (const LWLIB_KEY* key = envelope->keys; key; key = key->next)
    {
        CEnvelopeKey* out = new CEnvelopeKey;
        out->SetTime(key->time);
        out->SetValue(key->value);
        out->SetInterpolation((CEnvelopeKey::EInterpolation)key->shape);
        // The shape decides which reader fields fill the key. Other shapes keep only time, value
        // and interpolation.
        switch (key->shape)
        {
        case LWLIB_SHAPE_TCB:
            out->SetTension(key->tension);
            out->SetContinuity(key->continuity);
            out->SetBias(key->bias);
            break;
        case LWLIB_SHAPE_HERMITE:
        case LWLIB_SHAPE_BEZIER:
            out->SetTension(key->param[0]);
            out->SetContinuity(key->param[1]);
            out->SetBias(key->param[2]);
            // Scene keys write the tangents after tension, continuity and bias.
            out->SetParam(0, key->param[3]);
            out->SetParam(1, key->param[4]);
            break;
        // 2D Bezier keys copy their first four parameters unchanged.
        case LWLIB_SHAPE_BEZIER2D:
            for (unsigned i = 0; i < 4; ++i)
                out->SetParam(i, key->param[i]);
            break;
        default:
            break;
        }
        result->AddKey(out);
    }
    return result;
}

void ApplyMotion(COrientation* orientation, const LWLIB_MOTION* motion, int channels)
{
    if (!orientation || !motion)
        return;
    struct SChannel
    {
        Kernal::CVectorEnvelope* holder;
        int component;
    };
    // Reader channel i goes to entry i. Entries 3 and 4 swap components, so a channel list X, Y,
    // Z, H, P feeds position x, y, z, then rotation y and rotation x.
    const SChannel map[9] = {{orientation->Position(), 0}, {orientation->Position(), 1},
                             {orientation->Position(), 2}, {orientation->Rotation(), 1},
                             {orientation->Rotation(), 0}, {orientation->Rotation(), 2},
                             {orientation->Scale(), 0},    {orientation->Scale(), 1},
                             {orientation->Scale(), 2}};
    // The clamp keeps the index inside the nine-entry table.
    if (channels > 9)
        channels = 9;
    int i = 0;
    for (const LWLIB_ENVELOPE* channel = motion->channels; channel && i < channels; channel = channel->next, ++i)
    {
        CEnvelope* envelope = ConvertEnvelope(channel);
        map[i].holder->SetEnvelope(map[i].component, envelope);
        envelope->Release();
    }
    // The pivots are written whatever the channel count. The pivot rotation swaps its first two
    // values just as the rotation channels do.
    Kernal::CVector& pivot = orientation->PivotPosition()->m_Value;
    pivot.x = motion->pivot[0];
    pivot.y = motion->pivot[1];
    pivot.z = motion->pivot[2];
    Kernal::CVector& pivotRotation = orientation->PivotRotation()->m_Value;
    pivotRotation.x = motion->pivot_rotation[1];
    pivotRotation.y = motion->pivot_rotation[0];
    pivotRotation.z = motion->pivot_rotation[2];
}

void ApplyParam(Kernal::CSingleEnvelope* holder, const LWLIB_PARAM* param)
{
    // An envelope takes precedence, and the static value is then ignored.
    if (param->envelope)
    {
        CEnvelope* envelope = ConvertEnvelope(param->envelope);
        holder->SetEnvelope(envelope);
        envelope->Release();
    }
    else
        holder->m_Value = param->value;
}

void ApplyParam(Kernal::CColorEnvelope* holder, int channel, const LWLIB_PARAM* param)
{
    if (param->envelope)
    {
        CEnvelope* envelope = ConvertEnvelope(param->envelope);
        holder->SetEnvelope(channel, envelope);
        envelope->Release();
    }
    else
        ((float*)holder->m_Value)[channel] = param->value;
}

Kernal::CString BesideFile(const char* base, const char* name)
{
    Kernal::CString out;
    if (!base || !name || !*base || !*name)
        return out;
    // For example, base "maps/scene.lws" and name "C:\tex\wood.tga" give "maps/wood.tga".
    std::string joined(base, DirectoryLength(base));
    joined += name + DirectoryLength(name);
    out = joined.c_str();
    return out;
}

const LWLIB_CLIP* FindClip(const LWLIB_MODEL* model, const LWLIB_TEXTURE* texture)
{
    // Only image maps name a clip; procedural blocks keep an axis in the same field.
    if (!model || !texture || texture->type != LWLIB_ID4('I', 'M', 'A', 'P'))
        return nullptr;
    // When several clips share an index, the first in the list wins.
    for (const LWLIB_CLIP* clip = model->clips; clip; clip = clip->next)
        if (clip->index == texture->image)
            return clip;
    return nullptr;
}

CMaterial* ConvertSurface(LWLIB_MODEL* model, const LWLIB_SURFACE* surface, TextureLoader load, void* context)
{
    if (!surface)
        return nullptr;
    CMaterial* material = new CMaterial;
    material->SetName(surface->name ? surface->name : "");
    const float* c = surface->color;
    // Scales the surface colour by a factor and uses the factor as alpha; for example colour (1,
    // 0.5, 0) with diffuse 0.8 gives (0.8, 0.4, 0, 0.8).
    auto scaled = [c](Kernal::CColorEnvelope* holder, float factor) {
        holder->m_Value = Kernal::CColor(c[0] * factor, c[1] * factor, c[2] * factor, factor);
    };
    material->Ambient()->m_Value = Kernal::CColor(1, 1, 1, 1);
    scaled(material->Diffuse(), surface->diffuse.value);
    scaled(material->Specular(), surface->specularity.value);
    // For example, glossiness 0.4 gives a specular power of 102.
    material->SpecularPower()->m_Value = surface->glossiness.value * 255.0f;
    material->SpecularIntensity()->m_Value = 1;
    scaled(material->Emissive(), surface->luminosity.value);
    if (surface->reflection.envelope)
    {
        // The reflection envelope is looked up in the model through lwo_find_envelope. Without a
        // model or a match, the reflection keeps its default value.
        LWLIB_ENVELOPE* source = model ? lwo_find_envelope(model, surface->reflection.envelope) : nullptr;
        if (source)
        {
            Kernal::CEnvelope* envelope = ConvertEnvelope(source);
            material->Reflection()->SetEnvelope(envelope);
            envelope->Release();
        }
    }
    else
        material->Reflection()->m_Value = surface->reflection.value;

    Kernal::CRenderState* states = material->RenderState();
    states->Set(D3DRS_SPECULARENABLE, surface->glossiness.value > 0 ? 1 : 0);
    // Sidedness 0 or 1 culls counter-clockwise faces; any other value draws both sides.
    states->Set(D3DRS_CULLMODE, surface->sidedness == 0 || surface->sidedness == 1 ? D3DCULL_CCW : D3DCULL_NONE);
    states->Set(D3DRS_SHADEMODE, surface->smoothing_angle > 0 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    // Additive transparency uses ONE/ONE blending. Later steps may replace these factors with
    // alpha blending.
    bool additive = surface->additive_transparency.value > 0;
    if (additive)
        SetBlending(states, D3DBLEND_ONE, D3DBLEND_ONE);
    states->Set(D3DRS_ALPHABLENDENABLE, additive ? 1 : 0);
    states->Set(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    states->Set(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    states->Set(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    states->Set(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    states->Set(D3DRS_COLORVERTEX, 1);
    const LWLIB_TEXTURE* transparency = surface->transparency.textures;
    if (transparency)
    {
        // A transparency texture switches to source-alpha blending, replacing any additive factors
        // set above.
        SetBlending(states, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        states->Set(D3DRS_ALPHABLENDENABLE, 1);
    }

    unsigned stages = 0;
    if (surface->color_textures)
    {
        const LWLIB_TEXTURE* texture = surface->color_textures;
        // The transparency texture goes to the loader together with the colour texture, so the
        // loaded texture carries it as alpha.
        Kernal::CTexture* loaded = load ? load(context, texture, transparency) : nullptr;
        if (loaded)
        {
            material->SetTexture(0, loaded);
            loaded->Release();
            Kernal::CTextureState* stage = material->TextureState(0);
            stage->Set(D3DTSS_TEXCOORDINDEX, 0);
            stage->Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            stage->Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
            stage->Set(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            SetColourOperation(stage, texture);
            if (transparency)
            {
                stage->Set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                stage->Set(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                stage->Set(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            }
            else
            {
                stage->Set(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
                stage->Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            }
            stages = 1;
            // Once the colour stage has taken the transparency texture, clearing it means the
            // reflection stage neither loads it again nor reads texture alpha, and passes the
            // current alpha through instead.
            transparency = nullptr;
        }
    }
    if (surface->reflection.textures)
    {
        const LWLIB_TEXTURE* texture = surface->reflection.textures;
        Kernal::CTexture* loaded = load ? load(context, texture, transparency) : nullptr;
        if (loaded)
        {
            // The reflection uses stage 1 when a colour stage loaded, otherwise stage 0.
            unsigned s = stages;
            material->SetTexture(s, loaded);
            loaded->Release();
            Kernal::CTextureState* stage = material->TextureState(s);
            // Camera-space normals serve as coordinates, and the matrix below maps them into the
            // texture.
            stage->Set(D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
            stage->Set(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            stage->Set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
            stage->Set(D3DTSS_COLORARG2, D3DTA_CURRENT);
            SetColourOperation(stage, texture);
            if (transparency)
            {
                stage->Set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                stage->Set(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
                stage->Set(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            }
            else
            {
                stage->Set(D3DTSS_ALPHAARG1, D3DTA_CURRENT);
                stage->Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            }
            // Camera-space normals to u = 0.5 + 0.5 x, v = 0.5 - 0.5 y.
            const float rows[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
            // For example, a normal with x = 1 and y = 0 gives u = 1 and v = 0.5.
            Kernal::CMatrix matrix(rows);
            material->SetTextureTransform(s, &matrix);
            stages = s + 1;
        }
    }
    // Alpha mode 1 multiplies the last stage's alpha by the texture factor. With no stage loaded,
    // surface->alpha goes unused.
    if (stages && surface->alpha_mode == 1)
    {
        Kernal::CTextureState* stage = material->TextureState(stages - 1);
        stage->Set(D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        stage->Set(D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        stage->Set(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        material->TextureFactor()->m_Value = surface->alpha;
        SetBlending(states, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        states->Set(D3DRS_ALPHABLENDENABLE, 1);
    }
    return material;
}

CHelper* ConvertNullObject(const LWLIB_OBJECT* object)
{
    if (!object)
        return nullptr;
    CHelper* helper = new CHelper;
    helper->SetName(object->node_name ? object->node_name : "");
    // Null objects pass every channel; ApplyMotion keeps at most nine.
    ApplyMotion(helper, &object->motion, object->motion.nchannels);
    return helper;
}

CCamera* ConvertCamera(const LWLIB_CAMERA* camera)
{
    if (!camera)
        return nullptr;
    CCamera* out = new CCamera;
    out->SetName(camera->node_name ? camera->node_name : "");
    // Cameras take at most six channels, position and rotation, so any scale channels are ignored.
    ApplyMotion(out, &camera->motion, camera->motion.nchannels < 6 ? camera->motion.nchannels : 6);
    if (camera->zoom.envelope)
    {
        Kernal::CEnvelope* envelope = ConvertEnvelope(camera->zoom.envelope);
        // Every key holds a zoom factor; the holder wants the angle.
        for (Kernal::CEnvelopeKey* key = envelope->GetFirstKey(); key; key = key->Next())
            key->SetValue(FieldOfView(camera, key->GetValue()));
        out->FieldOfView()->SetEnvelope(envelope);
        envelope->Release();
    }
    else
        out->FieldOfView()->m_Value = FieldOfView(camera, camera->zoom.value);
    return out;
}
}
}
}
