// Vertex shader declarations and vs.1.1 token streams translated to GLSL.
#include "d3d8_internal.h"

#include <cstring>

namespace D3D8GL
{

namespace
{
// Reads vertex shader declaration tokens and vs.1.0 or vs.1.1 instruction tokens into a
// VertexShaderProgram. ParseVertexDeclaration turns stream and data tokens into element
// descriptions with byte offsets, collects inline constants, and keeps the token copy up to the
// end marker. TranslateVertexShader walks instructions with a Translator, which turns each source
// and destination token into GLSL expressions and masked writes, records which input registers are
// read, and clears its ok flag on anything out of range or unsupported. The finished GLSL still
// holds @VARYINGS@ and @TEXCOORDS@ marks, which BuildVertexSource replaces from a ProgramKey
// before compiling.
UINT ElementSize(DWORD type)
{
    switch (type)
    {
    case D3DVSDT_FLOAT1:
        return 4;
    case D3DVSDT_FLOAT2:
        return 8;
    case D3DVSDT_FLOAT3:
        return 12;
    case D3DVSDT_FLOAT4:
        return 16;
    case D3DVSDT_D3DCOLOR:
    case D3DVSDT_UBYTE4:
    case D3DVSDT_SHORT2:
        return 4;
    case D3DVSDT_SHORT4:
        return 8;
    default:
        return 0;
    }
}

// Caps every token walk, so a stream without an end marker fails rather than being read without
// limit.
const size_t MaxTokens = 1 << 16;

// Builds one instruction at a time into body; a failure sets ok instead of returning, so callers
// check it after each instruction.
struct Translator
{
    std::string body;
    // Marks the input registers read, so only those get an attribute declaration at their own
    // location.
    bool inputs[16] = {};
    bool ok = true;

    // indexOffset reaches the following registers of a matrix source, one per row.
    std::string Source(DWORD token, int indexOffset = 0)
    {
        DWORD type = (token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
        int index = (int)(token & D3DSP_REGNUM_MASK) + indexOffset;
        std::string reg;
        switch (type)
        {
        case D3DSPR_TEMP:
            if (index >= 12)
            {
                // The GLSL array r has 12 entries, so a higher temp index fails the shader.
                ok = false;
            }
            reg = "r[" + std::to_string(index) + "]";
            break;
        case D3DSPR_INPUT:
            if (index >= 16)
            {
                ok = false;
                // Resetting to 0 keeps the inputs array in bounds after failure.
                index = 0;
            }
            inputs[index] = true;
            reg = "v" + std::to_string(index);
            break;
        case D3DSPR_CONST:
            if (token & D3DVS_ADDRMODE_RELATIVE)
            {
                // Relative addressing adds a0.x and clamps to the constant array, so an
                // out-of-range address reads the first or last constant rather than failing.
                reg = "c[clamp(" + std::to_string(index) + " + a0.x, 0, " + std::to_string(MaxVertexConstants - 1) +
                    ")]";
            }
            else
            {
                if (index >= MaxVertexConstants)
                {
                    ok = false;
                }
                reg = "c[" + std::to_string(index) + "]";
            }
            break;
        case D3DSPR_ADDR:
            reg = "vec4(a0)";
            break;
        default:
            ok = false;
            reg = "vec4(0.0)";
            break;
        }
        static const char comps[] = "xyzw";
        std::string swizzle = ".";
        // Two bits per output component select a source component; selectors 3, 3, 3, 3 give
        // .wwww.
        for (int i = 0; i < 4; ++i)
        {
            swizzle += comps[(token >> (D3DVS_SWIZZLE_SHIFT + i * 2)) & 3];
        }
        std::string expr = reg + swizzle;
        if ((token & D3DSP_SRCMOD_MASK) == D3DSPSM_NEG)
        {
            expr = "(-" + expr + ")";
        }
        else if ((token & D3DSP_SRCMOD_MASK) != D3DSPSM_NONE)
        {
            // Only negation is translated; any other source modifier fails the shader.
            ok = false;
        }
        return expr;
    }

    void Write(DWORD token, const std::string& value)
    {
        DWORD type = (token & D3DSP_REGTYPE_MASK) >> D3DSP_REGTYPE_SHIFT;
        int index = (int)(token & D3DSP_REGNUM_MASK);
        std::string reg;
        bool address = false;
        switch (type)
        {
        case D3DSPR_TEMP:
            if (index >= 12)
            {
                ok = false;
            }
            reg = "r[" + std::to_string(index) + "]";
            break;
        case D3DSPR_ADDR:
            address = true;
            reg = "a0";
            break;
        case D3DSPR_RASTOUT:
            // Output index 0 is the position and 1 the fog, and any other index writes point size.
            reg = index == D3DSRO_POSITION ? "oPos" : index == D3DSRO_FOG ? "oFog" : "oPts";
            if (index > 2)
            {
                ok = false;
            }
            break;
        case D3DSPR_ATTROUT:
            if (index > 1)
            {
                ok = false;
            }
            // The masks keep the GLSL index in bounds even when the index has already failed.
            reg = "oD[" + std::to_string(index & 1) + "]";
            break;
        case D3DSPR_TEXCRDOUT:
            if (index > 7)
            {
                ok = false;
            }
            reg = "oT[" + std::to_string(index & 7) + "]";
            break;
        default:
            ok = false;
            return;
        }
        std::string v = value;
        if (token & D3DSPDM_SATURATE)
        {
            v = "clamp(" + v + ", 0.0, 1.0)";
        }
        // The whole value goes to t before any component is written, so an instruction that reads
        // its own destination, such as add r0, r0, r1, never sees a half-written register.
        body += "    t = " + v + ";\n";
        static const char comps[] = "xyzw";
        for (int i = 0; i < 4; ++i)
        {
            if (token & (D3DSP_WRITEMASK_0 << i))
            {
                if (address)
                {
                    // The address register rounds to the nearest integer: 2.5 becomes floor(3.0) =
                    // 3 and -1.5 becomes -1.
                    body += "    a0." + std::string(1, comps[i]) + " = int(floor(t." + comps[i] + " + 0.5));\n";
                }
                else
                {
                    body += "    " + reg + "." + comps[i] + " = t." + comps[i] + ";\n";
                }
            }
        }
    }
};
} // namespace

bool ParseVertexDeclaration(const DWORD* tokens, VertexShaderProgram& out)
{
    int stream = 0;
    UINT offset = 0;
    size_t i = 0;
    for (; i < MaxTokens; ++i)
    {
        DWORD token = tokens[i];
        if (token == D3DVSD_END())
        {
            break;
        }
        DWORD type = (token & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
        switch (type)
        {
        case D3DVSD_TOKEN_NOP:
            break;
        case D3DVSD_TOKEN_STREAM:
            if (token & D3DVSD_STREAMTESSMASK)
            {
                return false;
            }
            // A new stream restarts offsets at zero, since each element's offset is within its own
            // stream.
            stream = (int)(token & D3DVSD_STREAMNUMBERMASK);
            offset = 0;
            break;
        case D3DVSD_TOKEN_STREAMDATA:
            if (token & D3DVSD_DATALOADTYPEMASK)
            {
                // The skip count is in DWORDs, so a skip of 2 moves the offset by 8 bytes.
                offset += ((token & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT) * 4;
            }
            else
            {
                DWORD dataType = (token & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT;
                int reg = (int)(token & D3DVSD_VERTEXREGMASK);
                UINT size = ElementSize(dataType);
                if (size == 0 || reg >= 16)
                {
                    return false;
                }
                // A FLOAT3 element followed by a D3DCOLOR one on the same stream gets offsets 0
                // and 12.
                out.elements.push_back({reg, stream, offset, dataType});
                offset += size;
            }
            break;
        case D3DVSD_TOKEN_CONSTMEM:
        {
            // Each constant takes the next four tokens, copied bit for bit as floats, and is bound
            // at address plus its index.
            int count = (int)((token & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT);
            int address = (int)(token & D3DVSD_CONSTADDRESSMASK);
            for (int c = 0; c < count; ++c)
            {
                std::vector<float> value(4);
                for (int k = 0; k < 4; ++k)
                {
                    memcpy(&value[k], &tokens[i + 1 + c * 4 + k], 4);
                }
                out.constants.push_back({address + c, value});
            }
            // Moves past the constant data so the loop's own increment lands on the next
            // declaration token.
            i += (size_t)count * 4;
            break;
        }
        case D3DVSD_TOKEN_EXT:
            // Extension tokens are skipped along with their data count.
            i += (token & D3DVSD_EXTCOUNTMASK) >> D3DVSD_EXTCOUNTSHIFT;
            break;
        default:
            return false;
        }
    }
    // Reaching the cap means no end marker was found, and the declaration is rejected.
    if (i >= MaxTokens)
    {
        return false;
    }
    // The stored copy includes the end marker.
    out.declaration.assign(tokens, tokens + i + 1);
    return true;
}

bool TranslateVertexShader(const DWORD* tokens, VertexShaderProgram& out)
{
    // Only versions 1.0 and 1.1 are accepted; the instruction stream starts after this token.
    if (tokens[0] != D3DVS_VERSION(1, 1) && tokens[0] != D3DVS_VERSION(1, 0))
    {
        return false;
    }
    Translator tr;
    size_t i = 1;
    bool ended = false;
    while (i < MaxTokens && !ended && tr.ok)
    {
        DWORD token = tokens[i++];
        DWORD op = token & D3DSI_OPCODE_MASK;
        if (op == D3DSIO_END)
        {
            ended = true;
            break;
        }
        if (op == D3DSIO_COMMENT)
        {
            // Comment tokens carry their length and are skipped whole.
            i += (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
            continue;
        }
        if (op == D3DSIO_NOP)
        {
            continue;
        }
        // Any opcode outside this arity table fails the whole shader.
        int sources;
        switch (op)
        {
        case D3DSIO_MOV: case D3DSIO_RCP: case D3DSIO_RSQ: case D3DSIO_EXP: case D3DSIO_LOG: case D3DSIO_LIT:
        case D3DSIO_FRC: case D3DSIO_EXPP: case D3DSIO_LOGP:
            sources = 1;
            break;
        case D3DSIO_ADD: case D3DSIO_SUB: case D3DSIO_MUL: case D3DSIO_DP3: case D3DSIO_DP4: case D3DSIO_MIN:
        case D3DSIO_MAX: case D3DSIO_SLT: case D3DSIO_SGE: case D3DSIO_DST: case D3DSIO_M4x4: case D3DSIO_M4x3:
        case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2:
            sources = 2;
            break;
        case D3DSIO_MAD:
            sources = 3;
            break;
        default:
            return false;
        }
        // An instruction is its opcode token, one destination token, then its sources in order.
        DWORD dst = tokens[i++];
        DWORD src[3] = {};
        for (int k = 0; k < sources; ++k)
        {
            src[k] = tokens[i++];
        }
        std::string s0 = tr.Source(src[0]);
        std::string s1 = sources > 1 ? tr.Source(src[1]) : "";
        std::string s2 = sources > 2 ? tr.Source(src[2]) : "";
        std::string v;
        // Matrix ops take the rows from consecutive registers at the second source: m4x4 with c4
        // gives dot(s0, c4) through dot(s0, c7); m3x2 uses xyz and fills the last two components
        // with 0.
        auto rows = [&](int count, bool three) {
            std::string parts;
            for (int r = 0; r < 4; ++r)
            {
                if (r > 0)
                {
                    parts += ", ";
                }
                if (r < count)
                {
                    std::string row = tr.Source(src[1], r);
                    parts += three ? "dot(" + s0 + ".xyz, " + row + ".xyz)" : "dot(" + s0 + ", " + row + ")";
                }
                else
                {
                    parts += "0.0";
                }
            }
            return "vec4(" + parts + ")";
        };
        switch (op)
        {
        case D3DSIO_MOV: v = s0; break;
        case D3DSIO_ADD: v = s0 + " + " + s1; break;
        case D3DSIO_SUB: v = s0 + " - " + s1; break;
        case D3DSIO_MUL: v = s0 + " * " + s1; break;
        case D3DSIO_MAD: v = s0 + " * " + s1 + " + " + s2; break;
        // A zero w gives a large finite value, 3.4e38, instead of infinity.
        case D3DSIO_RCP: v = "vec4(" + s0 + ".w == 0.0 ? 3.4e38 : 1.0 / " + s0 + ".w)"; break;
        case D3DSIO_RSQ:
            v = "vec4(" + s0 + ".w == 0.0 ? 3.4e38 : inversesqrt(abs(" + s0 + ".w)))";
            break;
        case D3DSIO_DP3: v = "vec4(dot(" + s0 + ".xyz, " + s1 + ".xyz))"; break;
        case D3DSIO_DP4: v = "vec4(dot(" + s0 + ", " + s1 + "))"; break;
        case D3DSIO_MIN: v = "min(" + s0 + ", " + s1 + ")"; break;
        case D3DSIO_MAX: v = "max(" + s0 + ", " + s1 + ")"; break;
        case D3DSIO_SLT: v = "vec4(lessThan(" + s0 + ", " + s1 + "))"; break;
        case D3DSIO_SGE: v = "vec4(greaterThanEqual(" + s0 + ", " + s1 + "))"; break;
        case D3DSIO_EXP: v = "vec4(exp2(" + s0 + ".w))"; break;
        case D3DSIO_LOG: v = "vec4(" + s0 + ".w == 0.0 ? -3.4e38 : log2(abs(" + s0 + ".w)))"; break;
        case D3DSIO_EXPP:
            v = "vec4(exp2(floor(" + s0 + ".w)), fract(" + s0 + ".w), exp2(" + s0 + ".w), 1.0)";
            break;
        case D3DSIO_LOGP: v = "vec4(" + s0 + ".w == 0.0 ? -3.4e38 : log2(abs(" + s0 + ".w)))"; break;
        case D3DSIO_FRC: v = "fract(" + s0 + ")"; break;
        case D3DSIO_LIT:
            // y is max(x, 0); z is y raised to w clamped to ±128 only when both x and y are
            // positive, else 0; x and w are 1.
            v = "vec4(1.0, max(" + s0 + ".x, 0.0), (" + s0 + ".x > 0.0 && " + s0 + ".y > 0.0) ? pow(" + s0 +
                ".y, clamp(" + s0 + ".w, -128.0, 128.0)) : 0.0, 1.0)";
            break;
        // Returns (1, s0.y * s1.y, s0.z, s1.w).
        case D3DSIO_DST: v = "vec4(1.0, " + s0 + ".y * " + s1 + ".y, " + s0 + ".z, " + s1 + ".w)"; break;
        case D3DSIO_M4x4: v = rows(4, false); break;
        case D3DSIO_M4x3: v = rows(3, false); break;
        case D3DSIO_M3x4: v = rows(4, true); break;
        case D3DSIO_M3x3: v = rows(3, true); break;
        case D3DSIO_M3x2: v = rows(2, true); break;
        }
        tr.Write(dst, v);
    }
    // The walk also stops on failure or at the cap, and both reject the shader.
    if (!ended || !tr.ok)
    {
        return false;
    }
    // i has already passed the end token, so the stored function includes it.
    out.function.assign(tokens, tokens + i);
    std::string s;
    for (int reg = 0; reg < 16; ++reg)
    {
        if (tr.inputs[reg])
        {
            // Inputs keep their register number as location, so declaration elements bound to
            // register n feed location n.
            s += "layout(location = " + std::to_string(reg) + ") in vec4 v" + std::to_string(reg) + ";\n";
        }
    }
    s += "uniform vec4 c[" + std::to_string(MaxVertexConstants) + "];\n";
    // Replaced by BuildVertexSource with the key's varyings before compiling.
    s += "@VARYINGS@";
    // Unwritten outputs keep these values: white diffuse, black specular, texture coordinates (0,
    // 0, 0, 1), and fog and point size 1.
    s += "void main()\n{\n    vec4 r[12];\n    for (int i = 0; i < 12; ++i) r[i] = vec4(0.0);\n"
         "    ivec4 a0 = ivec4(0);\n    vec4 t;\n    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "    vec4 oD[2];\n    oD[0] = vec4(1.0);\n    oD[1] = vec4(0.0);\n    vec4 oT[8];\n"
         "    for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n"
         "    vec4 oFog = vec4(1.0);\n    vec4 oPts = vec4(1.0);\n";
    s += tr.body;
    // The epilogue negates y to match the fixed-function path, clamps colours and fog to 0..1, and
    // takes depth from oPos.w; @TEXCOORDS@ becomes the per-stage oT copies.
    s += "    gl_Position = vec4(oPos.x, -oPos.y, oPos.z, oPos.w);\n"
         "    vDiffuse = clamp(oD[0], 0.0, 1.0);\n    vSpecular = clamp(oD[1], 0.0, 1.0);\n"
         "@TEXCOORDS@"
         "    vFog = clamp(oFog.x, 0.0, 1.0);\n    vDepth = oPos.w;\n    gl_PointSize = oPts.x;\n}\n";
    out.glsl = s;
    return true;
}

} // namespace D3D8GL
