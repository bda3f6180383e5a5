/*
 * Evaluates the time-driven parts of a level shader and issues its draws. Update must run first:
 * it evaluates colour waves, rebuilds each stage's texture matrix from its modifiers and picks
 * animation frames, and Draw reads these. Draw sets the shader's states, draws leading stages
 * merged over several units when it can, then each remaining stage on its own. A shader without
 * stages draws texture times lightmap instead. Every draw ends in the level's DrawFaceGeometry.
 */
#include "CQuake3Shader.h"

#include "CColor.h"
#include "CQuake3Bsp.h"
#include "CRenderDevice.h"
#include "CTexture.h"

#include <math.h>

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CMatrix;
using Kernal::CRenderDevice;
using Kernal::CTexture;

namespace
{
double Frac(double v)
{
    // The fractional part stays in [0, 1) for negatives too: Frac(-0.25) is 0.75.
    return v - floor(v);
}

// f of the wave functions 1 to 5 at phase x; other types give the time itself.
float WaveFunction(int type, double x, float time)
{
    switch (type)
    {
    case CQuake3Wave::WaveSin:
        return static_cast<float>(sin(2.0 * M_PI * x));
    case CQuake3Wave::WaveTriangle:
        // The triangle runs from -1 up to 1 over the first half and back down over the second: x =
        // 0 gives -1 and x = 0.5 gives 1.
        return static_cast<float>(x < 0.5 ? 4.0 * x - 1.0 : 3.0 - 4.0 * x);
    case CQuake3Wave::WaveSquare:
        return x < 0.5 ? 1.0f : -1.0f;
    case CQuake3Wave::WaveSawtooth:
        return static_cast<float>(x);
    case CQuake3Wave::WaveInverseSawtooth:
        return static_cast<float>(1.0 - x);
    default:
        return time;
    }
}

// The translation of two-coordinate texture transforms: the third row.
CMatrix Translation2D(float x, float y)
{
    CMatrix m;
    m.Identity();
    m._31 = x;
    m._32 = y;
    return m;
}
}

CQuake3Wave::CQuake3Wave() : m_Type(0), m_Base(0), m_Amplitude(0), m_Phase(0), m_Frequency(0), m_Color(0) {}

float CQuake3Wave::Evaluate(float time, float second)
{
    // Example: a sine with base 0.5, amplitude 0.5, frequency 1 and phase 0 at time 0.25 has x =
    // 0.25 and gives 0.5 + 0.5 x 1 = 1.
    double x = Frac(static_cast<double>(time) * m_Frequency + m_Phase);
    return m_Base + m_Amplitude * WaveFunction(m_Type, x, time);
}

void CQuake3Wave::Update(float time, float second)
{
    float v = Evaluate(time, second);
    // The low byte of the converted colour is copied into red, green and blue under alpha 255:
    // 0x80 gives 0xFF808080.
    DWORD c = static_cast<DWORD>(Kernal::CColor(v, v, v, 1.0f)) & 0xFF;
    m_Color = 0xFF000000u + c * 0x10000u + c * 0x100u + c;
}

CQuake3TexMod::CQuake3TexMod()
    : m_Type(0), m_RotateSpeed(0), m_ScaleS(0), m_ScaleT(0), m_ScrollS(0), m_ScrollT(0), m_WaveBase(0),
      m_WaveAmplitude(0), m_WavePhase(0), m_WaveFrequency(0)
{
    m_Matrix.Identity();
}

float CQuake3TexMod::EvaluateWave(float time, float second)
{
    double x = Frac(static_cast<double>(time) * m_WaveFrequency + m_WavePhase);
    // Stretch types map onto wave types by subtracting 3, so 6, the square stretch, uses wave 3.
    // Any other type passes 0, for which WaveFunction returns the time.
    int type = m_Type >= TexModStretchSin && m_Type <= TexModStretchInverseSawtooth ? m_Type - 3 : 0;
    return m_WaveBase + m_WaveAmplitude * WaveFunction(type, x, time);
}

void CQuake3TexMod::Update(float time, float second)
{
    switch (m_Type)
    {
    case TexModRotate:
        // The speed is in degrees per second and is turned into radians. Speed 90 at time 2 turns
        // 180 degrees about coordinate (0, 0).
        m_Matrix.RotationZ(static_cast<float>(time * m_RotateSpeed * M_PI / 180.0));
        break;
    case TexModScale:
    {
        CMatrix scaling;
        scaling.Scaling(m_ScaleS, m_ScaleT, 1.0f);
        // Moving the centre to the origin, scaling and moving it back scales about (0.5, 0.5):
        // with scale 2, s = 0.75 goes to 0.25, then 0.5, then 1.0.
        m_Matrix = Translation2D(-0.5f, -0.5f) * scaling * Translation2D(0.5f, 0.5f);
        break;
    }
    case TexModScroll:
        // Only the fraction of the offset is kept, which wrapped coordinates draw alike, so the
        // value stays small as time grows: scroll 0.5 at time 3 gives 0.5.
        m_Matrix = Translation2D(static_cast<float>(Frac(static_cast<double>(time) * m_ScrollS)),
                                 static_cast<float>(Frac(static_cast<double>(time) * m_ScrollT)));
        break;
    case TexModStretchSin:
    case TexModStretchTriangle:
    case TexModStretchSquare:
    case TexModStretchSawtooth:
    case TexModStretchInverseSawtooth:
    {
        float w = EvaluateWave(time, second);
        // A zero stretch has no inverse; the last matrix stays for this frame.
        if (w == 0.0f)
            break;
        CMatrix stretch;
        stretch.Identity();
        // Coordinates shrink by w about the centre, so w = 2 shows the texture twice as large.
        stretch._11 = 1.0f / w;
        stretch._22 = 1.0f / w;
        m_Matrix = Translation2D(-0.5f, -0.5f) * stretch * Translation2D(0.5f, 0.5f);
        break;
    }
    case TexModTurb:
    {
        float t = static_cast<float>(sin(m_WavePhase * 0.1 + m_WaveAmplitude + time) * m_WaveBase * 0.5);
        m_Matrix = Translation2D(t, t);
        break;
    }
    default:
        break;
    }
}

void CQuake3TexMod::Apply(CMatrix* matrix)
{
    *matrix = m_Matrix * *matrix;
}

CQuake3ShaderStage::CQuake3ShaderStage()
    : m_Texture(nullptr), m_Animated(false), m_Frequency(0), m_FrameCount(0), m_CurrentFrame(nullptr),
      m_TexCoordSource(TexCoordBase), m_Wave(nullptr)
{
    // By default a stage is opaque, writes depth, and shows its texture's colour and alpha as they
    // are.
    m_RenderState.Set(D3DRS_ALPHABLENDENABLE, FALSE);
    m_RenderState.Set(D3DRS_ALPHATESTENABLE, FALSE);
    m_RenderState.Set(D3DRS_ZWRITEENABLE, TRUE);
    m_RenderState.Set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    m_RenderState.Set(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    m_RenderState.Set(D3DRS_NORMALIZENORMALS, FALSE);
    m_TextureState.Set(D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    m_TextureState.Set(D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    m_TextureState.Set(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_TextureState.Set(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_TextureState.Set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    for (CTexture*& frame : m_Frames)
        frame = nullptr;
    m_TextureMatrix.Identity();
}

CQuake3ShaderStage::~CQuake3ShaderStage()
{
    delete m_Wave;
    for (CQuake3TexMod* mod : m_TexMods)
        delete mod;
    if (m_Texture)
        m_Texture->Release();
    for (CTexture* frame : m_Frames)
    {
        if (frame)
            frame->Release();
    }
}

CMatrix CQuake3ShaderStage::EnvironmentMatrix()
{
    CMatrix m;
    m.Identity();
    m._11 = 0.5f;
    m._22 = -0.5f;
    m._33 = 0.0f;
    m._41 = 0.5f;
    m._42 = 0.5f;
    m._43 = 1.0f;
    m._44 = 0.0f;
    return m;
}

void CQuake3ShaderStage::Update(float time, float second)
{
    if (m_Wave)
        m_Wave->Update(time, second);
    // Starting from identity each frame keeps the modifiers' matrices from piling up across
    // frames.
    m_TextureMatrix.Identity();
    for (CQuake3TexMod* mod : m_TexMods)
    {
        mod->Update(time, second);
        mod->Apply(&m_TextureMatrix);
    }
    // The modifiers move the coordinates the sphere map generates, wherever the script lists
    // the generation.
    if (m_TexCoordSource == TexCoordEnvironment)
        m_TextureMatrix = EnvironmentMatrix() * m_TextureMatrix;
    if (m_Animated)
    {
        // Frame floor(time x frequency) mod count, so that the frames take turns; a time or
        // frequency out of range stays on the first frame.
        int frame = 0;
        if (m_FrameCount > 0)
        {
            // Example: frequency 2, three frames and time 2.6 give floor(5.2) = 5, and 5 mod 3 =
            // 2. At time -0.4, floor(-0.8) = -1 wraps to 2. An infinite or NaN product fails both
            // tests and keeps frame 0.
            double count = m_FrameCount < MaxFrames ? m_FrameCount : MaxFrames;
            double i = fmod(floor(static_cast<double>(time) * m_Frequency), count);
            if (i < 0.0)
                i += count;
            if (i >= 0.0 && i < count)
                frame = static_cast<int>(i);
        }
        // The chosen slot may be empty; BindUnit then falls back to m_Texture.
        m_CurrentFrame = m_Frames[frame];
    }
}

void CQuake3ShaderStage::Draw(CQuake3Bsp* level, int face)
{
    Draw(level, face, nullptr);
}

void CQuake3ShaderStage::Draw(CQuake3Bsp* level, int face, const SQuake3Batch* batch)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    m_RenderState.Enable();
    m_TextureState.Enable(0);
    if (m_Wave)
        device->SetRenderState(D3DRS_TEXTUREFACTOR, m_Wave->m_Color);
    BindUnit(level, face, 0);
    // With neither a frame nor a texture, BindUnit has put the lightmap on unit 0. Unit 1 is
    // switched off so that no later unit joins the draw.
    if (!(m_Animated && m_CurrentFrame) && !m_Texture)
    {
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    level->DrawFaceGeometry(face, batch);
}

void CQuake3ShaderStage::BindUnit(CQuake3Bsp* level, int face, DWORD unit)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    if (!m_TexMods.empty() || m_TexCoordSource == TexCoordEnvironment)
    {
        // COUNT2 passes the first two outputs of the matrix on as the coordinate pair. Without
        // modifiers or a sphere map, the coordinates go through unchanged.
        device->SetTextureStageState(unit, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + unit),
                             reinterpret_cast<const D3DMATRIX*>(&m_TextureMatrix));
    }
    else
    {
        device->SetTextureStageState(unit, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    CTexture* texture = m_Animated && m_CurrentFrame ? m_CurrentFrame : m_Texture;
    if (texture)
    {
        texture->Bind(unit);
        switch (m_TexCoordSource)
        {
        case TexCoordLightmap:
            device->SetTextureStageState(unit, D3DTSS_TEXCOORDINDEX, 1);
            break;
        case TexCoordEnvironment:
            // The camera-space normal becomes the input, which EnvironmentMatrix (folded into
            // m_TextureMatrix) maps to a sphere-map pair.
            device->SetTextureStageState(unit, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
            break;
        default:
            device->SetTextureStageState(unit, D3DTSS_TEXCOORDINDEX, 0);
            break;
        }
    }
    else
    {
        // Without any texture, the stage shows the face's lightmap, read with the lightmap
        // coordinates of set 1.
        CTexture* lightmap = level->GetFaceLightmap(face);
        if (lightmap)
            lightmap->Bind(unit);
        else
            device->SetTexture(unit, nullptr);
        device->SetTextureStageState(unit, D3DTSS_TEXCOORDINDEX, 1);
    }
}

CQuake3Shader::CQuake3Shader()
    : m_Sort(DefaultSort), m_SurfaceFlags(0), m_MergedStages(-1), m_MergedForOpaqueTarget(true)
{
    m_RenderState.Set(D3DRS_ZWRITEENABLE, TRUE);
    m_RenderState.Set(D3DRS_ALPHABLENDENABLE, FALSE);
    m_RenderState.Set(D3DRS_ALPHATESTENABLE, FALSE);
    m_RenderState.Set(D3DRS_CULLMODE, D3DCULL_CCW);
}

CQuake3Shader::~CQuake3Shader()
{
    for (CQuake3ShaderStage* stage : m_Stages)
        delete stage;
}

void CQuake3Shader::Update(float time, float second)
{
    for (CQuake3ShaderStage* stage : m_Stages)
        stage->Update(time, second);
}

void CQuake3Shader::DrawFace(CQuake3Bsp* level, int face)
{
    Draw(level, face, nullptr);
}

void CQuake3Shader::DrawBatch(CQuake3Bsp* level, const SQuake3Batch& batch)
{
    Draw(level, batch.Face, &batch);
}

void CQuake3Shader::Draw(CQuake3Bsp* level, int face, const SQuake3Batch* batch)
{
    // Returning before any state is set leaves the device untouched for a no-draw shader.
    if (m_SurfaceFlags & SurfaceNoDraw)
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    m_RenderState.Enable();
    // The count depends on whether the target keeps alpha, which NoteTarget reads each frame. A
    // cached count is reused only for the same kind of target.
    if (m_MergedStages < 0 || m_MergedForOpaqueTarget != level->m_OpaqueTarget)
    {
        m_MergedStages = CountMergedStages(level->m_OpaqueTarget);
        m_MergedForOpaqueTarget = level->m_OpaqueTarget;
    }
    if (!m_Stages.empty())
    {
        size_t first = 0;
        // Merged stages are drawn once and skipped by the loop below. A face or batch that
        // MeetsItself, or a count under 2, sends every stage through the loop.
        if (m_MergedStages >= 2 && !level->MeetsItself(face, batch))
        {
            DrawMerged(level, face, batch);
            first = static_cast<size_t>(m_MergedStages);
        }
        // Switching unit 1 off ends the texture cascade at unit 0, so units set for an earlier
        // draw do not carry into the single-stage draws.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        for (size_t i = first; i < m_Stages.size(); ++i)
            m_Stages[i]->Draw(level, face, batch);
        return;
    }
    // Without stages: the level texture modulated by the lightmap.
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    CTexture* texture = level->m_Textures[level->m_Faces[face].Texture];
    if (texture)
        texture->Bind(0);
    else
        device->SetTexture(0, nullptr);
    CTexture* lightmap = level->GetFaceLightmap(face);
    if (lightmap)
        lightmap->Bind(1);
    else
        device->SetTexture(1, nullptr);
    level->DrawFaceGeometry(face, batch);
}
}
}
