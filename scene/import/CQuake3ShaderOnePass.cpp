// The leading stages of a shader in one drawing: each stage becomes a texture unit, and the
// blending that would have joined a stage to the stages before becomes that unit's operation.
// The units keep the passes' pixels: a pass stores its colour in eight bits, and a sum of stored
// colours or one product of two of them rounds as the passes round it, and the layer takes a
// doubled product in eight bits as a pass does.
#include "CQuake3Shader.h"

#include "CQuake3Bsp.h"
#include "CRenderDevice.h"

namespace Quendral
{
namespace Sylvarin
{
using Kernal::CRenderDevice;

namespace
{
// The texture units one drawing may take.
const size_t MaxUnits = 4;

// The sampler states the merged units take from unit 0, where each pass would have sampled.
const D3DTEXTURESTAGESTATETYPE SamplerStates[] = {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER,
                                                  D3DTSS_MIPMAPLODBIAS, D3DTSS_MAXMIPLEVEL, D3DTSS_MAXANISOTROPY};

// The states of a later unit the drawing changes besides its operation: the sampler states above
// and the stage's address modes.
const D3DTEXTURESTAGESTATETYPE KeptStates[] = {D3DTSS_MAGFILTER,     D3DTSS_MINFILTER,   D3DTSS_MIPFILTER,
                                               D3DTSS_MIPMAPLODBIAS, D3DTSS_MAXMIPLEVEL, D3DTSS_MAXANISOTROPY,
                                               D3DTSS_ADDRESSU,      D3DTSS_ADDRESSV};
const size_t KeptStateCount = sizeof(KeptStates) / sizeof(KeptStates[0]);

// Whether a stage draws a level's lightmap: its samples have alpha 1, or 1 in every channel on a
// face without one.
bool DrawsLightmap(CQuake3ShaderStage* stage)
{
    return !stage->m_Texture && !stage->m_Animated;
}

// The unit operation that gives what a later stage's blending gives over the stages before it:
// an opaque stage, or one blended by one and zero, SELECTARG1, filter (destination x source) MODULATE, one plus one ADD (with a
// colour wave MULTIPLYADD, the wave's factor times the texture added), destination x source
// twice MODULATE2X, the texture over the destination by its alpha BLENDTEXTUREALPHA, the texture
// plus the destination times its alpha MODULATEALPHA_ADDCOLOR; 0 for any other blending. A
// lightmap's alpha is 1, so destination x (source + 1 - its alpha) is a filter there, as
// destination x (source + 1 - the frame's alpha) is on a target without alpha.
DWORD UnitOperation(CQuake3ShaderStage* stage, bool opaqueTarget)
{
    Kernal::CRenderState& states = stage->m_RenderState;
    if (!states.Get(D3DRS_ALPHABLENDENABLE))
        return stage->m_Wave ? 0 : D3DTOP_SELECTARG1;
    DWORD src = states.Get(D3DRS_SRCBLEND);
    DWORD dst = states.Get(D3DRS_DESTBLEND);
    if (src == D3DBLEND_ONE && dst == D3DBLEND_ONE)
        return stage->m_Wave ? D3DTOP_MULTIPLYADD : D3DTOP_ADD;
    if (stage->m_Wave)
        return 0;
    if (src == D3DBLEND_ONE && dst == D3DBLEND_ZERO)
        return D3DTOP_SELECTARG1;
    if ((src == D3DBLEND_DESTCOLOR && dst == D3DBLEND_ZERO) || (src == D3DBLEND_ZERO && dst == D3DBLEND_SRCCOLOR) ||
        (src == D3DBLEND_DESTCOLOR && dst == D3DBLEND_INVSRCALPHA && DrawsLightmap(stage)) ||
        (src == D3DBLEND_DESTCOLOR && dst == D3DBLEND_INVDESTALPHA && opaqueTarget))
        return D3DTOP_MODULATE;
    if (src == D3DBLEND_DESTCOLOR && dst == D3DBLEND_SRCCOLOR)
        return D3DTOP_MODULATE2X;
    if (src == D3DBLEND_SRCALPHA && dst == D3DBLEND_INVSRCALPHA)
        return D3DTOP_BLENDTEXTUREALPHA;
    if (src == D3DBLEND_ONE && dst == D3DBLEND_SRCALPHA)
        return D3DTOP_MODULATEALPHA_ADDCOLOR;
    return 0;
}

// A blended first stage that adds its texture (times its alpha) to the frame, and later stages
// that add theirs, all at the first one's depth test and writing no depth: the sum in one
// drawing, added to the frame once. Sums of eight-bit colours round as the passes round them,
// and they add in any order, so a face whose own triangles overlap adds each as often.
DWORD AddedStageCount(const std::vector<CQuake3ShaderStage*>& stages, bool opaqueTarget)
{
    Kernal::CRenderState& first = stages[0]->m_RenderState;
    const DWORD src = first.Get(D3DRS_SRCBLEND);
    if (stages[0]->m_Wave || first.Get(D3DRS_ALPHATESTENABLE) || first.Get(D3DRS_ZWRITEENABLE) ||
        (src != D3DBLEND_ONE && src != D3DBLEND_SRCALPHA) || first.Get(D3DRS_DESTBLEND) != D3DBLEND_ONE)
        return 0;
    DWORD count = 1;
    for (; count < stages.size() && count < MaxUnits; ++count)
    {
        CQuake3ShaderStage* stage = stages[count];
        Kernal::CRenderState& states = stage->m_RenderState;
        const DWORD operation = UnitOperation(stage, opaqueTarget);
        if ((operation != D3DTOP_ADD && operation != D3DTOP_MULTIPLYADD) || states.Get(D3DRS_ALPHATESTENABLE) ||
            states.Get(D3DRS_ZWRITEENABLE) || states.Get(D3DRS_ZFUNC) != first.Get(D3DRS_ZFUNC))
            break;
        if (operation == D3DTOP_MULTIPLYADD)
        {
            ++count;
            break;
        }
    }
    return count >= 2 ? count : 0;
}
}

int CQuake3Shader::CountMergedStages(bool opaqueTarget)
{
    if (m_Stages.size() < 2)
        return 0;
    Kernal::CRenderState& firstStates = m_Stages[0]->m_RenderState;
    // A first stage blended by one and zero writes its colour as an opaque one does.
    const bool replaces = !firstStates.Get(D3DRS_ALPHABLENDENABLE) ||
                          (firstStates.Get(D3DRS_SRCBLEND) == D3DBLEND_ONE &&
                           firstStates.Get(D3DRS_DESTBLEND) == D3DBLEND_ZERO);
    if (!replaces)
        return static_cast<int>(AddedStageCount(m_Stages, opaqueTarget));
    // The first stage writes colour and depth over what lies behind, as the one drawing will;
    // the later stages then meet exactly the pixels it wrote.
    CQuake3ShaderStage* first = m_Stages[0];
    if (first->m_Wave || firstStates.Get(D3DRS_ALPHATESTENABLE) || !firstStates.Get(D3DRS_ZWRITEENABLE) ||
        firstStates.Get(D3DRS_ZFUNC) != D3DCMP_LESSEQUAL)
        return 0;
    size_t count = 1;
    // A product, or a blend by alpha, makes a colour finer than the eight bits a pass stores; one
    // finer colour rounded once stays within 1 of the passes, a second one may not. The layer
    // takes the colour before a later product in eight bits, as the pass stored it, so products
    // follow one another; the blend is taken only over a colour in eight bits, and a doubling
    // or a wave not after it. After a doubling only products follow, each on the colour the
    // layer stored.
    bool multiplied = false;
    bool blended = false;
    bool doubled = false;
    // The first stage that makes a finer colour.
    size_t finer = 0;
    for (; count < m_Stages.size() && count < MaxUnits; ++count)
    {
        CQuake3ShaderStage* stage = m_Stages[count];
        DWORD operation = UnitOperation(stage, opaqueTarget);
        DWORD func = stage->m_RenderState.Get(D3DRS_ZFUNC);
        const bool product = operation == D3DTOP_MODULATE || operation == D3DTOP_MODULATE2X;
        // Both blends by the texture's alpha keep a colour within 1 of what a pass stores.
        const bool blend = operation == D3DTOP_BLENDTEXTUREALPHA || operation == D3DTOP_MODULATEALPHA_ADDCOLOR;
        if (stage->m_RenderState.Get(D3DRS_ALPHATESTENABLE) || operation == 0 ||
            (blend && (multiplied || blended)) ||
            ((operation == D3DTOP_MODULATE2X || operation == D3DTOP_MULTIPLYADD) && blended) ||
            (doubled && !product) || (func != D3DCMP_LESSEQUAL && func != D3DCMP_EQUAL))
            break;
        if (!finer && (product || blend))
            finer = count;
        multiplied = multiplied || product;
        blended = blended || blend;
        doubled = doubled || operation == D3DTOP_MODULATE2X;
        // The wave's factor is one per drawing: the stages after draw on their own.
        if (operation == D3DTOP_MULTIPLYADD)
        {
            ++count;
            break;
        }
    }
    // A stage after them that scales the frame's colour up (destination colour times more than
    // zero) scales the rounding of the drawing's colour too: the stages from the first finer one
    // on then draw on their own.
    for (size_t later = count; later < m_Stages.size() && finer; ++later)
    {
        Kernal::CRenderState& states = m_Stages[later]->m_RenderState;
        if (states.Get(D3DRS_ALPHABLENDENABLE) && states.Get(D3DRS_SRCBLEND) == D3DBLEND_DESTCOLOR &&
            states.Get(D3DRS_DESTBLEND) != D3DBLEND_ZERO &&
            UnitOperation(m_Stages[later], opaqueTarget) != D3DTOP_MODULATE)
            count = finer;
    }
    return count >= 2 ? static_cast<int>(count) : 0;
}

void CQuake3Shader::DrawMerged(CQuake3Bsp* level, int face, const SQuake3Batch* batch)
{
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    const DWORD units = static_cast<DWORD>(m_MergedStages);
    // The first stage's depth and blending; normals are normalised when any stage maps them.
    // A first stage adding its texture times its alpha takes the product on unit 0, and the
    // drawing adds the sum.
    m_Stages[0]->m_RenderState.Enable();
    const bool alphaTimes = m_Stages[0]->m_RenderState.Get(D3DRS_ALPHABLENDENABLE) &&
                            m_Stages[0]->m_RenderState.Get(D3DRS_SRCBLEND) == D3DBLEND_SRCALPHA;
    DWORD firstArgument = 0;
    if (alphaTimes)
    {
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->GetTextureStageState(0, D3DTSS_COLORARG2, &firstArgument);
    }
    bool normalize = false;
    for (DWORD unit = 0; unit < units; ++unit)
        normalize = normalize || m_Stages[unit]->m_RenderState.Get(D3DRS_NORMALIZENORMALS);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, normalize ? TRUE : FALSE);
    DWORD sampler[sizeof(SamplerStates) / sizeof(SamplerStates[0])];
    for (size_t i = 0; i < sizeof(SamplerStates) / sizeof(SamplerStates[0]); ++i)
        device->GetTextureStageState(0, SamplerStates[i], &sampler[i]);
    // What the later units sampled with before, given back after the drawing: a lightmap drawn on
    // unit 1 afterwards keeps the host's filters and wrapping.
    DWORD kept[MaxUnits][KeptStateCount];
    for (DWORD unit = 1; unit < units; ++unit)
        for (size_t i = 0; i < KeptStateCount; ++i)
            device->GetTextureStageState(unit, KeptStates[i], &kept[unit][i]);
    for (DWORD unit = 0; unit < units; ++unit)
    {
        CQuake3ShaderStage* stage = m_Stages[unit];
        stage->m_TextureState.Enable(unit);
        device->SetTextureStageState(unit, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        if (unit == 0 && alphaTimes)
        {
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        }
        if (unit > 0)
        {
            for (size_t i = 0; i < sizeof(SamplerStates) / sizeof(SamplerStates[0]); ++i)
                device->SetTextureStageState(unit, SamplerStates[i], sampler[i]);
            const DWORD operation = UnitOperation(stage, level->m_OpaqueTarget);
            if (operation == D3DTOP_MULTIPLYADD)
            {
                // current + texture x the wave's factor.
                device->SetTextureStageState(unit, D3DTSS_COLORARG0, D3DTA_CURRENT);
                device->SetTextureStageState(unit, D3DTSS_COLORARG2, D3DTA_TFACTOR);
                device->SetRenderState(D3DRS_TEXTUREFACTOR, stage->m_Wave->m_Color);
            }
            else
            {
                device->SetTextureStageState(unit, D3DTSS_COLORARG2, D3DTA_CURRENT);
            }
            device->SetTextureStageState(unit, D3DTSS_COLOROP, operation);
            // An opaque stage writes its texture's alpha, as the first does.
            device->SetTextureStageState(unit, D3DTSS_ALPHAARG1,
                                         operation == D3DTOP_SELECTARG1 ? D3DTA_TEXTURE : D3DTA_CURRENT);
            device->SetTextureStageState(unit, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        }
        stage->BindUnit(level, face, unit);
    }
    device->SetTextureStageState(units, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(units, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    level->DrawFaceGeometry(face, batch);
    if (alphaTimes)
    {
        device->SetTextureStageState(0, D3DTSS_COLORARG2, firstArgument);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
    // Draws of one unit after this one find the other units off.
    for (DWORD unit = 1; unit < units; ++unit)
    {
        device->SetTextureStageState(unit, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(unit, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        for (size_t i = 0; i < KeptStateCount; ++i)
            device->SetTextureStageState(unit, KeptStates[i], kept[unit][i]);
    }
}
}
}
