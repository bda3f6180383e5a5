#ifndef SYLVARIN_CQUAKE3SHADER_H
#define SYLVARIN_CQUAKE3SHADER_H

#include "CMatrix.h"
#include "CRenderState.h"
#include "CString.h"
#include "CTextureState.h"
#include "SylvarinExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CTexture;
}

namespace Sylvarin
{
class CQuake3Bsp;
struct SQuake3Batch;

// A colour wave; Update turns its value into a grey ARGB word with alpha 255.
class SYLVARIN_API CQuake3Wave
{
public:
    enum EType
    {
        WaveSin = 1,
        WaveTriangle = 2,
        WaveSquare = 3,
        WaveSawtooth = 4,
        WaveInverseSawtooth = 5
    };

    CQuake3Wave();
    // base + amplitude x f(frac(time x frequency + phase)); an unknown type gives f = time.
    float Evaluate(float time, float second);
    void Update(float time, float second);

    int m_Type;
    float m_Base;
    float m_Amplitude;
    float m_Phase;
    float m_Frequency;
    DWORD m_Color;
};

// One texture-coordinate modifier; its matrix is rebuilt by Update.
class SYLVARIN_API CQuake3TexMod
{
public:
    // Stretch types 4 to 8 use the wave functions 1 to 5.
    enum EType
    {
        TexModRotate = 1,
        TexModScale = 2,
        TexModScroll = 3,
        TexModStretchSin = 4,
        TexModStretchTriangle = 5,
        TexModStretchSquare = 6,
        TexModStretchSawtooth = 7,
        TexModStretchInverseSawtooth = 8,
        TexModTurb = 9
    };

    CQuake3TexMod();
    float EvaluateWave(float time, float second);
    void Update(float time, float second);
    // matrix := this modifier's matrix x matrix.
    void Apply(Kernal::CMatrix* matrix);

    int m_Type;
    float m_RotateSpeed;
    float m_ScaleS;
    float m_ScaleT;
    float m_ScrollS;
    float m_ScrollT;
    Kernal::CMatrix m_Matrix;
    float m_WaveBase;
    float m_WaveAmplitude;
    float m_WavePhase;
    float m_WaveFrequency;
};

// One drawing of a face: texture, blending, alpha test, coordinate source and modifiers.
class SYLVARIN_API CQuake3ShaderStage
{
public:
    enum ETexCoordSource
    {
        TexCoordBase = 1,
        TexCoordLightmap = 2,
        TexCoordEnvironment = 3
    };

    enum
    {
        MaxFrames = 8,
        // Level tools take at most this many texture coordinate modifiers to a stage.
        MaxTexMods = 4
    };

    CQuake3ShaderStage();
    // Deletes the wave and the modifiers, releases the texture and the frames.
    ~CQuake3ShaderStage();

    void Update(float time, float second);
    void Draw(CQuake3Bsp* level, int face);
    // The same over the batch's triangles, face standing for its faces; the face's own without one.
    void Draw(CQuake3Bsp* level, int face, const SQuake3Batch* batch);
    // Binds the stage's texture (or the face's lightmap when it has none) to a texture unit with
    // its coordinate source and matrix.
    void BindUnit(CQuake3Bsp* level, int face, DWORD unit);

    // The sphere map of the environment source: a camera-space normal (x, y, z, 1) goes to
    // (0.5 + 0.5 x, 0.5 - 0.5 y, 1, 0), a coordinate pair as the modifiers' matrices take
    // one, so that they follow it.
    static Kernal::CMatrix EnvironmentMatrix();

    Kernal::CTexture* m_Texture;
    Kernal::CRenderState m_RenderState;
    Kernal::CTextureState m_TextureState;
    bool m_Animated;
    float m_Frequency;
    int m_FrameCount;
    Kernal::CTexture* m_Frames[MaxFrames];
    Kernal::CTexture* m_CurrentFrame;
    int m_TexCoordSource;
    std::vector<CQuake3TexMod*> m_TexMods;
    Kernal::CMatrix m_TextureMatrix;
    CQuake3Wave* m_Wave;

private:
    CQuake3ShaderStage(const CQuake3ShaderStage&);
    CQuake3ShaderStage& operator=(const CQuake3ShaderStage&);
};

// How the faces of one level texture are drawn: general states and an ordered list of stages.
class SYLVARIN_API CQuake3Shader
{
public:
    enum
    {
        SurfaceNoDraw = 0x800,
        DefaultSort = 3,
        BlendSort = 9,
        // Level tools write at most this many stages to a shader.
        MaxStages = 8
    };

    CQuake3Shader();
    // Deletes the stages.
    ~CQuake3Shader();

    void Update(float time, float second);
    // One drawing per stage, where the leading stages may combine into one drawing over several
    // texture units; texture x lightmap without stages; nothing for a no-draw shader.
    void DrawFace(CQuake3Bsp* level, int face);
    // The same over the batch's triangles, with the textures of its first face.
    void DrawBatch(CQuake3Bsp* level, const SQuake3Batch& batch);
    // How many leading stages combine into one drawing over several texture units, each giving
    // the pixels their passes give: a first stage that writes over what lies behind, then
    // stages that add to what the stages before left, multiply it (filter) or double their
    // product with it, only products after a doubling; none with an alpha test, a colour wave
    // only last, and none that makes a finer colour when a later stage drawn on its own scales
    // the frame up. Below 2, every stage draws on its own. On a target without alpha bits
    // (opaqueTarget) a lightmap over the frame by one minus the frame's alpha is a filter.
    int CountMergedStages(bool opaqueTarget = true);

    Kernal::CString m_Name;
    std::vector<CQuake3ShaderStage*> m_Stages;
    Kernal::CRenderState m_RenderState;
    int m_Sort;
    int m_SurfaceFlags;
    // CountMergedStages, -1 until the first draw; 0 draws every stage on its own. It is counted
    // again when the target's kind differs from the one it was counted for.
    int m_MergedStages;
    bool m_MergedForOpaqueTarget;

private:
    CQuake3Shader(const CQuake3Shader&);
    void Draw(CQuake3Bsp* level, int face, const SQuake3Batch* batch);
    // The leading m_MergedStages stages in one drawing.
    void DrawMerged(CQuake3Bsp* level, int face, const SQuake3Batch* batch);
    CQuake3Shader& operator=(const CQuake3Shader&);
};
}
}

#endif
