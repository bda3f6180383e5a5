// GLSL for the fixed-function pipeline, generated from the state that matters.
#include "d3d8_internal.h"

#include <cstdio>


namespace D3D8GL
{

namespace
{
// Turns a ProgramKey, the render state a program depends on, into GLSL vertex and fragment source
// text. BuildVertexSource either completes a translated vertex shader by filling its @VARYINGS@
// and @TEXCOORDS@ marks, or emits the fixed-function path: transformed or pretransformed (RHW)
// positions, lighting, clip distances, fog, texture coordinate selection and point size.
// BuildFragmentSource emits the texture stage chain, the specular add, the alpha test and fog.
// Both sides declare the values they share through CommonVaryings from the same key, so names and,
// for separable programs, locations agree. TexCoordSource, TexCoordTransformed and
// TexCoordsWritten report the per-stage coordinate choices that the generated code reads through
// the uTexSource and uTexMatrix uniforms.
int TexCoordCount(DWORD fvf)
{
    return (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
}

int TexCoordSize(DWORD fvf, int set)
{
    // Each set's size code takes two bits starting at bit 16, so set 1 reads bits 18 and 19; the
    // default case covers the two-component code.
    switch ((fvf >> (set * 2 + 16)) & 3)
    {
    case D3DFVF_TEXTUREFORMAT1:
        return 1;
    case D3DFVF_TEXTUREFORMAT3:
        return 3;
    case D3DFVF_TEXTUREFORMAT4:
        return 2 + 2;
    default:
        return 2;
    }
}

std::string Num(int value)
{
    return std::to_string(value);
}

// Only the diffuse and specular colours take this qualifier in CommonVaryings; texture
// coordinates, fog and depth stay interpolated.
const char* VaryingQualifier(const ProgramKey& key)
{
    return key.flat ? "flat " : "";
}

// A stage's coordinates as the fragment code reads them: two elements for a 2D texture looked up
// directly, all four otherwise.
bool TexCoordPair(const ProgramKey& key, int stage)
{
    // Stages past stageCount and point sprites always use a pair; a cube map (kind 2) needs xyz,
    // and a projected lookup (bit 0x80) needs the component it divides by.
    return stage >= key.stageCount || key.pointSprite || (key.texKind[stage] != 2 && !(key.ttff[stage] & 0x80));
}

// The values passed from the vertex to the fragment code: the colour, the texture coordinates of
// texCount stages, and the specular colour, fog factor and depth only where the fragment code
// reads them (every one with all). Separable programs meet by location.
void CommonVaryings(std::string& s, const ProgramKey& key, const char* direction, int texCount, bool separable,
    bool all = false)
{
    // Non-separable programs get no layout, so the linker pairs the vertex and fragment values by
    // name.
    auto at = [&](int location) {
        return separable ? "layout(location = " + Num(location) + ") " : std::string();
    };
    std::string in = std::string(direction) + " ";
    s += at(0) + VaryingQualifier(key) + in + "vec4 vDiffuse;\n";
    // Specular is needed for the specular add or for any stage argument, colour or alpha, that
    // selects the specular register.
    bool specular = all || key.specular;
    for (int stage = 0; stage < key.stageCount; ++stage)
    {
        for (uint8_t arg : {key.colorArg0[stage], key.colorArg1[stage], key.colorArg2[stage], key.alphaArg0[stage],
                 key.alphaArg1[stage], key.alphaArg2[stage]})
        {
            specular = specular || (arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
        }
    }
    // When unneeded, the line has no direction and declares a plain global, so an assignment to
    // vSpecular in main still compiles but nothing is passed between stages.
    s += (specular ? at(1) + VaryingQualifier(key) + in : std::string()) + "vec4 vSpecular;\n";
    for (int stage = 0; stage < texCount; ++stage)
    {
        s += at(2 + stage) + in + (TexCoordPair(key, stage) ? "vec2 vTex" : "vec4 vTex") + Num(stage) + ";\n";
    }
    // Vertex fog passes a finished factor and table fog passes a depth for the fragment code to
    // turn into one, so with fog on exactly one of these is passed unless all is set.
    bool fog = all || (key.fogEnable && !key.fogTable);
    bool depth = all || (key.fogEnable && key.fogTable);
    // Fog and depth sit after every MaxStages texture slot, so their locations do not shift with
    // texCount.
    s += (fog ? at(2 + MaxStages) + in : std::string()) + "float vFog;\n";
    s += (depth ? at(3 + MaxStages) + in : std::string()) + "float vDepth;\n";
}

std::string Version(bool separable)
{
    // The compatibility profile is kept on both paths; separable programs also require the
    // separate shader objects extension for their location layouts.
    return separable ? "#version 330 compatibility\n#extension GL_ARB_separate_shader_objects : require\n"
                     : "#version 330 compatibility\n";
}

// uFog holds start in x, end in y and density in z; with start 10, end 110 and a distance of 60,
// linear fog gives (110 - 60) / (110 - 10) = 0.5, where 1.0 means no fog. Unknown modes give 1.0.
std::string FogFactor(const ProgramKey& key, int mode, const char* distance)
{
    (void)key;
    std::string d = distance;
    switch (mode)
    {
    case D3DFOG_LINEAR:
        return "clamp((uFog.y - " + d + ") / (uFog.y - uFog.x), 0.0, 1.0)";
    case D3DFOG_EXP:
        return "clamp(exp(-uFog.z * " + d + "), 0.0, 1.0)";
    case D3DFOG_EXP2:
        return "clamp(exp(-(uFog.z * " + d + ") * (uFog.z * " + d + ")), 0.0, 1.0)";
    default:
        return "1.0";
    }
}

// The coordinate a stage of transformed vertices reads before its transform: a set of the
// vertex, a generated vector (TexGenSource + the generation), or none.
const int TexGenSource = 8;
// Past TexGenSource plus every generation value, so it never matches a branch of the emitted
// TexSource, which then returns its fallback vector.
const int NoTexSource = 15;

std::string TexSourceValue(const ProgramKey& key, int source)
{
    // Generation 1 yields the eye-space normal, 2 the eye-space position, and any other a
    // reflection about the normal, of the view direction with a local viewer (with +z when eye is
    // zero) and of +z otherwise.
    if (source >= TexGenSource)
    {
        switch (source - TexGenSource)
        {
        case 1:
            return "vec4(n, 1.0)";
        case 2:
            return "vec4(eye, 1.0)";
        default:
            return key.localViewer ? "vec4(reflect(length(eye) > 0.0 ? normalize(eye) : vec3(0.0, 0.0, 1.0), n), 1.0)"
                                   : "vec4(reflect(vec3(0.0, 0.0, 1.0), n), 1.0)";
        }
    }
    std::string t = "aTex" + Num(source);
    // Shorter sets are widened to four components with a 1.0 right after the last given one: a
    // two-element set (s, t) becomes (s, t, 1, 0).
    switch (TexCoordSize(key.fvf, source))
    {
    case 1:
        return "vec4(" + t + ".x, 1.0, 0.0, 0.0)";
    case 3:
        return "vec4(" + t + ".xyz, 1.0)";
    case 4:
        return t;
    default:
        return "vec4(" + t + ".xy, 1.0, 0.0)";
    }
}
} // namespace

// Returns a vertex set index, TexGenSource plus the generation, or NoTexSource; a tcIndex of 2 on
// a vertex with two sets gives NoTexSource.
int TexCoordSource(const ProgramKey& key, int stage)
{
    if (stage >= key.stageCount)
    {
        return NoTexSource;
    }
    if (key.tcGen[stage])
    {
        return TexGenSource + key.tcGen[stage];
    }
    return key.tcIndex[stage] < TexCoordCount(key.fvf) ? key.tcIndex[stage] : NoTexSource;
}

bool TexCoordTransformed(const ProgramKey& key, int stage)
{
    // The low four bits hold the transform's component count; zero means no transform.
    return stage < key.stageCount && (key.ttff[stage] & 0xf) != 0;
}

int TexCoordsWritten(const ProgramKey& key)
{
    // At least SharedTexStages coordinates are written, so a vertex program can serve keys that
    // differ in stage count up to that number.
    return key.stageCount > SharedTexStages ? key.stageCount : SharedTexStages;
}

std::string BuildVertexSource(const ProgramKey& key, const VertexShaderProgram* shader, bool separable)
{
    std::string s = Version(separable);
    if (shader)
    {
        // The translated body carries marks that only the key can resolve, so they are replaced
        // here and not at translation time.
        std::string body = shader->glsl;
        const std::string mark = "@VARYINGS@";
        size_t at = body.find(mark);
        if (at != std::string::npos)
        {
            std::string varyings;
            // All varyings for MaxStages stages are declared, so any fragment key whose reads
            // differ still finds every value it declares.
            CommonVaryings(varyings, key, "out", MaxStages, separable, true);
            body.replace(at, mark.size(), varyings);
        }
        const std::string writes = "@TEXCOORDS@";
        at = body.find(writes);
        if (at != std::string::npos)
        {
            std::string t;
            // Copies each oT register, cut to .xy where TexCoordPair says the fragment code reads
            // a pair, so the output type matches the declaration above.
            for (int stage = 0; stage < MaxStages; ++stage)
            {
                t += "    vTex" + Num(stage) + " = oT[" + Num(stage) + "]" + (TexCoordPair(key, stage) ? ".xy" : "") + ";\n";
            }
            body.replace(at, writes.size(), t);
        }
        return s + body;
    }
    DWORD fvf = key.fvf;
    // XYZRHW vertices arrive in screen space and skip transform, lighting, clip planes and texture
    // coordinate transforms.
    bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
    bool hasDiffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    bool hasSpecular = (fvf & D3DFVF_SPECULAR) != 0;
    bool hasPSize = (fvf & D3DFVF_PSIZE) != 0;
    int texCount = TexCoordCount(fvf);
    // Attribute locations are fixed per element kind, with texture set i at location 8 + i, so the
    // vertex input setup must use the same numbers.
    s += "layout(location = 0) in vec4 aPos;\n";
    if (hasNormal)
    {
        s += "layout(location = 1) in vec3 aNormal;\n";
    }
    if (hasDiffuse)
    {
        s += "layout(location = 2) in vec4 aDiffuse;\n";
    }
    if (hasSpecular)
    {
        s += "layout(location = 3) in vec4 aSpecular;\n";
    }
    if (hasPSize)
    {
        s += "layout(location = 4) in float aPSize;\n";
    }
    for (int i = 0; i < texCount; ++i)
    {
        s += "layout(location = " + Num(8 + i) + ") in vec4 aTex" + Num(i) + ";\n";
    }
    s += "uniform mat4 uWorldView;\nuniform mat4 uProj;\nuniform mat3 uNormal;\nuniform vec4 uRhw;\n"
         "uniform vec4 uMat[5];\nuniform vec4 uAmbient;\nuniform vec4 uLightDiffuse[8];\n"
         "uniform vec4 uLightSpecular[8];\nuniform vec4 uLightAmbient[8];\nuniform vec4 uLightPos[8];\n"
         "uniform vec4 uLightDir[8];\nuniform vec4 uLightAtten[8];\nuniform vec4 uLightSpot[8];\n"
         "uniform mat4 uTexMatrix[8];\nuniform vec4 uFog;\nuniform vec4 uClipPlanes[6];\nuniform vec4 uPoint[2];\n";
    // uTexSource is only declared on the transformed path, the only one whose code reads it.
    if (!rhw)
    {
        s += "uniform int uTexSource[8];\n";
    }
    // Pretransformed vertices write only the key's stages, while transformed ones write
    // TexCoordsWritten stages.
    CommonVaryings(s, key, "out", rhw ? key.stageCount : TexCoordsWritten(key), separable);
    if (!rhw)
    {
        // Each stage's source is chosen by uTexSource and transformed by its uTexMatrix (an identity
        // where the stage has no transform, which keeps the coordinates exact), so that keys whose
        // stages read other sources share this code.
        bool gen[4] = {};
        // Marks which generation kinds the key uses, so TexSource only gets branches that some
        // stage can select.
        for (int stage = 0; stage < key.stageCount; ++stage)
        {
            gen[key.tcGen[stage]] = true;
        }
        s += "vec4 TexSource(int source, vec3 n, vec3 eye)\n{\n";
        for (int set = 0; set < TexCoordCount(fvf) && set < 8; ++set)
        {
            s += "    if (source == " + Num(set) + ") return " + TexSourceValue(key, set) + ";\n";
        }
        for (int g = 1; g < 4; ++g)
        {
            if (gen[g])
            {
                s += "    if (source == " + Num(TexGenSource + g) + ") return " + TexSourceValue(key, TexGenSource + g) +
                    ";\n";
            }
        }
        // A source with no branch, such as NoTexSource, gets (0, 0, 1, 0).
        s += "    return vec4(0.0, 0.0, 1.0, 0.0);\n}\n";
    }
    s += "void main()\n{\n";
    // Without vertex colours, diffuse defaults to white and specular to black.
    s += std::string("    vec4 diffuse = ") + (hasDiffuse ? "aDiffuse" : "vec4(1.0)") + ";\n";
    s += std::string("    vec4 specular = ") + (hasSpecular ? "aSpecular" : "vec4(0.0)") + ";\n";
    s += "    vec3 eye = vec3(0.0);\n    vec3 n = vec3(0.0);\n";
    if (rhw)
    {
        // uRhw holds a pixel origin in x, y and scales in z, w; with origin 0 and z = 2/640, pixel
        // x 319.5 maps to (319.5 + 0.5) * 2/640 - 1 = 0. Multiplying by w = 1/rhw restores a
        // clip-space w so interpolation stays perspective-correct.
        s += "    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "    vec2 ndc = vec2((aPos.x + 0.5 - uRhw.x) * uRhw.z - 1.0, (aPos.y + 0.5 - uRhw.y) * uRhw.w - 1.0);\n"
             "    gl_Position = vec4(ndc * w, aPos.z * w, w);\n"
             "    vDepth = w;\n";
    }
    else
    {
        // eye keeps the view-space position for lighting, fog, clip planes, texture generation and
        // point scaling; the projected y is negated before output.
        s += "    vec4 eye4 = uWorldView * vec4(aPos.xyz, 1.0);\n    eye = eye4.xyz;\n"
             "    vec4 clip = uProj * eye4;\n"
             "    gl_Position = vec4(clip.x, -clip.y, clip.z, clip.w);\n"
             "    vDepth = eye.z;\n";
        if (hasNormal)
        {
            s += "    n = uNormal * aNormal;\n";
            if (key.normalize)
            {
                // The length check keeps a zero normal from being normalized into NaNs.
                s += "    if (dot(n, n) > 0.0) n = normalize(n);\n";
            }
        }
        for (int i = 0; i < MaxClipPlanes; ++i)
        {
            // Clip planes are evaluated in eye space, so uClipPlanes must be given in that space;
            // a plane bit outside clipMask writes no distance.
            if (key.clipMask & (1 << i))
            {
                s += "    gl_ClipDistance[" + Num(i) + "] = dot(vec4(eye, 1.0), uClipPlanes[" + Num(i) + "]);\n";
            }
        }
    }
    if (key.lighting && !rhw)
    {
        // A material colour comes from the vertex only when the chosen colour exists in the
        // vertex; otherwise the material uniform is used.
        auto source = [&](int src, const char* material) -> std::string {
            if (src == D3DMCS_COLOR1 && hasDiffuse)
            {
                return "aDiffuse";
            }
            if (src == D3DMCS_COLOR2 && hasSpecular)
            {
                return "aSpecular";
            }
            return material;
        };
        s += "    vec4 md = " + source(key.diffuseSource, "uMat[0]") + ";\n";
        s += "    vec4 ma = " + source(key.ambientSource, "uMat[1]") + ";\n";
        s += "    vec4 ms = " + source(key.specularSource, "uMat[2]") + ";\n";
        s += "    vec4 me = " + source(key.emissiveSource, "uMat[3]") + ";\n";
        s += "    vec3 la = vec3(0.0);\n    vec3 ld = vec3(0.0);\n    vec3 ls = vec3(0.0);\n";
        // Without a local viewer the view direction is a constant -z, which skips a normalize per
        // vertex.
        s += key.localViewer ? "    vec3 toEye = length(eye) > 0.0 ? normalize(-eye) : vec3(0.0, 0.0, -1.0);\n"
                             : "    vec3 toEye = vec3(0.0, 0.0, -1.0);\n";
        for (int i = 0; i < MaxLights; ++i)
        {
            int type = key.lightTypes[i];
            // A light type of zero means the slot is off and emits no code.
            if (!type)
            {
                continue;
            }
            std::string k = Num(i);
            s += "    {\n        vec3 l;\n        float att = 1.0;\n";
            if (type == D3DLIGHT_DIRECTIONAL)
            {
                s += "        l = -uLightDir[" + k + "].xyz;\n";
            }
            else
            {
                // A light beyond range (uLightPos w) gives no light; otherwise att = 1 / (a.x +
                // a.y d + a.z d²), so with a = (1, 0.5, 0) and d = 2 the factor is 1/2. A zero
                // denominator keeps att at 1.
                s += "        vec3 d = uLightPos[" + k + "].xyz - eye;\n        float dist = length(d);\n"
                     "        l = dist > 0.0 ? d / dist : vec3(0.0);\n"
                     "        vec4 a = uLightAtten[" + k + "];\n"
                     "        float denom = a.x + a.y * dist + a.z * dist * dist;\n"
                     "        att = dist > uLightPos[" + k + "].w ? 0.0 : (denom > 0.0 ? 1.0 / denom : 1.0);\n";
                if (type == D3DLIGHT_SPOT)
                {
                    // With rho the cosine to the spot axis, above sp.x is full light, at or below
                    // sp.y none, and between them the normalized position is raised to sp.z; the
                    // max with 1e-6 avoids dividing by zero when both limits are equal.
                    s += "        float rho = dot(-l, uLightDir[" + k + "].xyz);\n"
                         "        vec4 sp = uLightSpot[" + k + "];\n"
                         "        float spot = rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 :\n"
                         "            pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0), sp.z));\n"
                         "        att *= spot;\n";
                }
            }
            s += "        float nl = max(dot(n, l), 0.0);\n"
                 "        la += att * uLightAmbient[" + k + "].rgb;\n"
                 "        ld += att * nl * uLightDiffuse[" + k + "].rgb;\n";
            if (key.specular)
            {
                // Uses the half vector between light and view; a power of zero or less adds the
                // light's full specular wherever the surface faces the light.
                s += "        vec3 h = normalize(l + toEye);\n"
                     "        if (nl > 0.0 && uMat[4].x > 0.0) ls += att * pow(max(dot(n, h), 0.0), uMat[4].x) * "
                     "uLightSpecular[" + k + "].rgb;\n"
                     "        else if (nl > 0.0) ls += att * uLightSpecular[" + k + "].rgb;\n";
            }
            s += "    }\n";
        }
        // Ambient, diffuse and emissive terms fold into one colour whose alpha comes from the
        // diffuse material source.
        s += "    diffuse = vec4(me.rgb + ma.rgb * (uAmbient.rgb + la) + md.rgb * ld, md.a);\n";
        // The vertex specular alpha is kept when present, since the non-table fog path below may
        // read it as the fog factor.
        s += std::string("    specular = vec4(ms.rgb * ls, ") + (hasSpecular ? "aSpecular.a" : "0.0") + ");\n";
    }
    s += "    vDiffuse = clamp(diffuse, 0.0, 1.0);\n    vSpecular = clamp(specular, 0.0, 1.0);\n";
    // Fog factor per vertex, or the specular alpha when no vertex mode computes it.
    if (key.fogEnable && !key.fogTable)
    {
        if (key.fogVertex && !rhw)
        {
            // Range fog uses the true distance to the eye, plain vertex fog the depth along z.
            std::string distance = key.rangeFog ? "length(eye)" : "abs(eye.z)";
            s += "    vFog = " + FogFactor(key, key.fogVertex, distance.c_str()) + ";\n";
        }
        else
        {
            // Pretransformed vertices, or no vertex fog mode, take the factor from the specular
            // alpha.
            s += "    vFog = vSpecular.a;\n";
        }
    }
    else
    {
        s += "    vFog = 1.0;\n";
    }
    // Texture coordinates: the source set or a generated vector, expanded and transformed.
    if (!rhw)
    {
        for (int stage = 0; stage < TexCoordsWritten(key); ++stage)
        {
            std::string k = Num(stage);
            // uTexSource picks the coordinate and uTexMatrix transforms it at draw time, so both
            // must be set for every written stage.
            std::string v = "uTexMatrix[" + k + "] * TexSource(uTexSource[" + k + "], n, eye)";
            s += "    vTex" + k + " = " + (TexCoordPair(key, stage) ? "(" + v + ").xy" : v) + ";\n";
        }
    }
    // Pretransformed vertices read their set directly, with no generation and no matrix.
    for (int stage = 0; rhw && stage < key.stageCount; ++stage)
    {
        int index = key.tcIndex[stage];
        std::string c = index < texCount ? TexSourceValue(key, index) : "vec4(0.0, 0.0, 1.0, 0.0)";
        s += "    vTex" + Num(stage) + " = " + (TexCoordPair(key, stage) ? "(" + c + ").xy" : c) + ";\n";
    }
    if (rhw)
    {
        // Pretransformed points take the vertex or uniform size unscaled and unclamped.
        s += std::string("    gl_PointSize = ") + (hasPSize ? "aPSize" : "uPoint[0].x") + ";\n";
    }
    else if (key.pointScale)
    {
        // The size is scaled by uPoint[0].w and 1 / sqrt(A + B de + C de²) with A, B, C in
        // uPoint[1]; with A = 1, B = C = 0 only the w factor applies. The result is clamped to
        // uPoint[0].y .. uPoint[0].z.
        s += std::string("    float ps = ") + (hasPSize ? "aPSize" : "uPoint[0].x") + ";\n"
             "    float de = length(eye);\n"
             "    float q = uPoint[1].x + uPoint[1].y * de + uPoint[1].z * de * de;\n"
             "    ps = q > 0.0 ? uPoint[0].w * ps * sqrt(1.0 / q) : ps;\n"
             "    gl_PointSize = clamp(ps, uPoint[0].y, uPoint[0].z);\n";
    }
    else
    {
        s += std::string("    gl_PointSize = clamp(") + (hasPSize ? "aPSize" : "uPoint[0].x") +
            ", uPoint[0].y, uPoint[0].z);\n";
    }
    s += "}\n";
    return s;
}

namespace
{
// stored: the current and temporary registers as eight-bit colours, as a pass would have stored
// them in the frame.
std::string Register(int arg, bool stored = false)
{
    std::string v;
    // Unknown selectors read current, the same as D3DTA_CURRENT.
    switch (arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        v = "diffuse";
        break;
    case D3DTA_CURRENT:
        v = stored ? "Stored(current)" : "current";
        break;
    case D3DTA_TEXTURE:
        v = "tex";
        break;
    case D3DTA_TFACTOR:
        v = "uTFactor";
        break;
    case D3DTA_SPECULAR:
        v = "specular";
        break;
    case D3DTA_TEMP:
        v = stored ? "Stored(temp)" : "temp";
        break;
    default:
        v = stored ? "Stored(current)" : "current";
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE)
    {
        v = "vec4(" + v + ".a)";
    }
    // Complement applies after replication, so an argument with both flags gives one minus the
    // replicated alpha.
    if (arg & D3DTA_COMPLEMENT)
    {
        v = "(vec4(1.0) - " + v + ")";
    }
    return v;
}

std::string Operation(int op, const std::string& a0, const std::string& a1, const std::string& a2)
{
    // Each mix(a2, a1, f) gives a1 * f + a2 * (1 - f); with f = 0.25 a blend is a quarter a1 and
    // three quarters a2.
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return a1 + " * " + a2;
    case D3DTOP_MODULATE2X:
        return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X:
        return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD:
        return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED:
        return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X:
        return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT:
        return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH:
        return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return a1 + " + " + a2 + " * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return a1 + " * " + a2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3:
        // The result fills all four channels; identical arguments of (1, 1, 1) give 4 * 0.75 = 3,
        // which the stage later clamps to 1.
        return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
    case D3DTOP_MULTIPLYADD:
        return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP:
        return a0 + " * " + a1 + " + (vec4(1.0) - " + a0 + ") * " + a2;
    default:
        // Premodulation and bump mapping pass the first argument.
        return a1;
    }
}

const char* CompareGlsl(int func)
{
    // The returned text uses the names a and r declared by the alpha test block in
    // BuildFragmentSource; an unknown function passes every fragment.
    switch (func)
    {
    case D3DCMP_NEVER:
        return "false";
    case D3DCMP_LESS:
        return "a < r";
    case D3DCMP_EQUAL:
        return "a == r";
    case D3DCMP_LESSEQUAL:
        return "a <= r";
    case D3DCMP_GREATER:
        return "a > r";
    case D3DCMP_NOTEQUAL:
        return "a != r";
    case D3DCMP_GREATEREQUAL:
        return "a >= r";
    default:
        return "true";
    }
}
} // namespace

std::string BuildFragmentSource(const ProgramKey& key, bool separable)
{
    std::string s = Version(separable);
    // Declares only the key's stages, which the vertex side always writes, since it writes at
    // least this many.
    CommonVaryings(s, key, "in", key.stageCount, separable);
    s += "uniform vec4 uTFactor;\nuniform float uAlphaRef;\nuniform vec4 uFog;\nuniform vec4 uFogColor;\n";
    for (int stage = 0; stage < key.stageCount; ++stage)
    {
        // A texKind of 0 declares no sampler and the stage reads tex as white.
        if (key.texKind[stage] == 1)
        {
            s += "uniform sampler2D uTex" + Num(stage) + ";\n";
        }
        else if (key.texKind[stage] == 2)
        {
            s += "uniform samplerCube uTex" + Num(stage) + ";\n";
        }
    }
    s += "layout(location = 0) out vec4 fragColor;\n";
    // Rounds to the nearest of 256 levels: 0.25 becomes floor(63.75 + 0.5) / 255 = 64/255.
    s += "vec4 Stored(vec4 c)\n{\n    return floor(c * 255.0 + 0.5) / 255.0;\n}\n";
    s += "void main()\n{\n    vec4 diffuse = vDiffuse;\n    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex;\n";
    // Whether a stage after the first has multiplied its colour.
    bool multiplied = false;
    for (int stage = 0; stage < key.stageCount; ++stage)
    {
        std::string k = Num(stage);
        // Point sprites read the built-in point coordinate in place of any vertex coordinates.
        std::string coord = key.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : "vTex" + k;
        int ttff = key.ttff[stage];
        if (key.texKind[stage] == 1)
        {
            std::string uv = coord + ".xy";
            if ((ttff & 0x80) && !key.pointSprite)
            {
                // The projected flag divides by the last counted component, so a count of 3 gives
                // xy / z.
                int count = ttff & 0xf;
                const char* last = count == 4 ? "w" : count == 3 ? "z" : "y";
                uv = coord + ".xy / " + coord + "." + last;
            }
            s += "    tex = texture(uTex" + k + ", " + uv + ");\n";
        }
        else if (key.texKind[stage] == 2)
        {
            s += "    tex = texture(uTex" + k + ", " + coord + ".xyz);\n";
        }
        else
        {
            s += "    tex = vec4(1.0);\n";
        }
        // A doubling after other stages scales the eight-bit product of eight-bit colours, as a
        // pass blending the frame's colour with its own twice would: scaled, the rounding of a
        // finer value moves by 2. A product after an earlier product of a later stage takes that
        // colour in eight bits too, as a second pass multiplying the frame would.
        std::string color;
        int op = key.colorOp[stage];
        // A product of 0.25 is stored as 64/255 and then doubled to 128/255, the value a second
        // pass would give, not 0.5.
        if (stage > 0 && (op == D3DTOP_MODULATE2X || op == D3DTOP_MODULATE4X))
        {
            color = std::string(op == D3DTOP_MODULATE2X ? "2.0" : "4.0") + " * Stored(" +
                Register(key.colorArg1[stage], true) + " * " + Register(key.colorArg2[stage], true) + ")";
        }
        else if (stage > 0 && op == D3DTOP_MODULATE && multiplied)
        {
            color = Register(key.colorArg1[stage], true) + " * " + Register(key.colorArg2[stage], true);
        }
        else
        {
            color = Operation(op, Register(key.colorArg0[stage]), Register(key.colorArg1[stage]),
                Register(key.colorArg2[stage]));
        }
        // Only stages after the first set this, so a first-stage MODULATE never changes how later
        // products round.
        multiplied = multiplied ||
            (stage > 0 && (op == D3DTOP_MODULATE || op == D3DTOP_MODULATE2X || op == D3DTOP_MODULATE4X));
        std::string alpha;
        if (key.colorOp[stage] == D3DTOP_DOTPRODUCT3)
        {
            // A dot product stage puts its replicated result in alpha too, ignoring the stage's
            // alpha operation.
            alpha = "c.a";
        }
        else if (key.alphaOp[stage] == D3DTOP_DISABLE)
        {
            alpha = "current.a";
        }
        else
        {
            alpha = "(" + Operation(key.alphaOp[stage], Register(key.alphaArg0[stage]),
                Register(key.alphaArg1[stage]), Register(key.alphaArg2[stage])) + ").a";
        }
        std::string dest = key.resultTemp[stage] ? "temp" : "current";
        // c and a are computed before the destination is written, so every argument of this stage,
        // colour and alpha, reads the previous stage's current and temp.
        s += "    {\n        vec4 c = clamp(" + color + ", 0.0, 1.0);\n        float a = clamp(" + alpha +
            ", 0.0, 1.0);\n        " + dest + " = vec4(c.rgb, a);\n    }\n";
    }
    s += "    vec4 color = current;\n";
    if (key.specular)
    {
        // Specular is added once after all stages, clamped, when the key asks for it.
        s += "    color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    if (key.alphaFunc)
    {
        // The test runs in 0 to 255 steps: alpha 0.5 becomes int(128.0) = 128 and is compared
        // against the reference as an integer.
        s += "    {\n        int a = int(color.a * 255.0 + 0.5);\n        int r = int(uAlphaRef);\n"
             "        if (!(" + std::string(CompareGlsl(key.alphaFunc)) + ")) discard;\n    }\n";
    }
    if (key.fogEnable)
    {
        if (key.fogTable)
        {
            // Table fog works from the passed depth per fragment, taking its magnitude so the sign
            // of the depth does not matter.
            s += "    float f = " + FogFactor(key, key.fogTable, "abs(vDepth)") + ";\n";
        }
        else
        {
            s += "    float f = clamp(vFog, 0.0, 1.0);\n";
        }
        // A factor of 1 keeps the colour and 0 gives the full fog colour; alpha is left untouched.
        s += "    color.rgb = mix(uFogColor.rgb, color.rgb, f);\n";
    }
    s += "    fragColor = color;\n}\n";
    return s;
}

} // namespace D3D8GL
