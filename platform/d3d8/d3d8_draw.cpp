// Drawing: bringing GL up to date with the kept state, vertex input, programs and uniforms.
#include "d3d8_internal.h"

#include <cmath>
#include <cstring>

namespace D3D8GL
{

namespace
{
// CreateVertexShader always sets this bit in its handles, so a vertexShader value with bit 0 set
// is a shader handle and one without is an FVF code.
const DWORD ShaderHandleBit = 1; // FVF codes never have bit 0 set

// Render states such as fog start, LOD bias and point size hold float bit patterns in a DWORD.
// These are reinterpreted, not converted.
float AsFloat(DWORD bits)
{
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// Splits a D3DCOLOR into GL's RGBA order, each channel in 0..1. For example, 0x80FF0000 gives (1,
// 0, 0, about 0.502).
void ColorToFloats(DWORD argb, float* out)
{
    out[0] = ((argb >> 16) & 0xff) / 255.f;
    out[1] = ((argb >> 8) & 0xff) / 255.f;
    out[2] = (argb & 0xff) / 255.f;
    out[3] = ((argb >> 24) & 0xff) / 255.f;
}

// D3DCMP_ALWAYS and any unknown value both map to GL_ALWAYS.
GLenum CompareFunc(DWORD func)
{
    switch (func)
    {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Factors with no case here, including the BOTH* pair, map to GL_ONE. PrepareRaster rewrites that
// pair before calling.
GLenum BlendFactor(DWORD blend)
{
    switch (blend)
    {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The factor that gives the same result when destination alpha is 1.
DWORD OpaqueTargetFactor(DWORD blend)
{
    switch (blend)
    {
    case D3DBLEND_DESTALPHA: return D3DBLEND_ONE;
    case D3DBLEND_INVDESTALPHA: return D3DBLEND_ZERO;
    // min(source alpha, 1 - destination alpha)
    case D3DBLEND_SRCALPHASAT: return D3DBLEND_ZERO;
    default: return blend;
    }
}

// ADD and any unknown op give GL_FUNC_ADD.
GLenum BlendEquation(DWORD op)
{
    switch (op)
    {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Direct3D's saturating INCRSAT and DECRSAT clamp like GL_INCR and GL_DECR. Its wrapping INCR and
// DECR map to the _WRAP ops, and KEEP or unknown values give GL_KEEP.
GLenum StencilOp(DWORD op)
{
    switch (op)
    {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// WRAP and unknown modes give GL_REPEAT.
GLenum AddressMode(DWORD mode)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Triangle lists and any unknown type give GL_TRIANGLES. The draw entry points check
// ValidPrimitive first.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Gives the number of vertices or indices a primitive count consumes. For example, 10 triangles
// take 30 as a list but 12 as a strip or fan, and 5 lines take 10 as a list or 6 as a strip.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

bool ValidPrimitive(D3DPRIMITIVETYPE type)
{
    // Relies on the D3DPT values being contiguous from point list to triangle fan.
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

// Computes the row-vector product a*b, so Multiply(world, view) applies world first and then view,
// in Direct3D's order.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

// General 4x4 inverse; the identity when the matrix is singular.
D3DMATRIX Inverse(const D3DMATRIX& in)
{
    // Uses Gauss-Jordan elimination on the augmented matrix [M | I] in double precision. When
    // every column is reduced, the right half holds the inverse.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            a[i][j] = in.m[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c)
    {
        // Partial pivoting swaps in the row with the largest magnitude in this column, which
        // limits rounding error.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
        {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
            {
                pivot = r;
            }
        }
        // A pivot this small is taken to mean the matrix is singular.
        if (std::fabs(a[pivot][c]) < 1e-20)
        {
            D3DMATRIX identity = {};
            identity._11 = identity._22 = identity._33 = identity._44 = 1.f;
            return identity;
        }
        for (int k = 0; k < 8; ++k)
        {
            double t = a[c][k];
            a[c][k] = a[pivot][k];
            a[pivot][k] = t;
        }
        // Scaling the pivot row makes the pivot 1, so subtracting multiples of it clears this
        // column in every other row.
        double d = a[c][c];
        for (int k = 0; k < 8; ++k)
        {
            a[c][k] /= d;
        }
        for (int r = 0; r < 4; ++r)
        {
            if (r != c)
            {
                double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    D3DMATRIX out;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            out.m[i][j] = (float)a[i][j + 4];
        }
    }
    return out;
}

// The normal matrix, the inverse transpose of the world-view matrix, as GL's column-major 3x3. An affine
// matrix needs only the inverse of its upper 3x3; others and near-singular ones take the general inverse.
void NormalMatrix(const D3DMATRIX& m, float* n)
{
    // The matrix counts as affine when its fourth column is exactly (0, 0, 0, 1).
    if (m._14 == 0.f && m._24 == 0.f && m._34 == 0.f && m._44 == 1.f)
    {
        double a = m._11, b = m._12, c = m._13;
        double d = m._21, e = m._22, f = m._23;
        double g = m._31, h = m._32, i = m._33;
        // cof holds the cofactors of the upper 3x3 in row order, and det is expanded along the
        // first row. For a uniform scale of 2, the diagonal cofactors are 4 and det is 8, so the
        // diagonal written to n is 0.5.
        double cof[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g, b * g - a * h,
            b * f - c * e, c * d - a * f, a * e - b * d};
        double det = a * cof[0] + b * cof[1] + c * cof[2];
        // A near-zero determinant falls through to the general inverse, which itself returns the
        // identity for a singular matrix.
        if (std::fabs(det) > 1e-12)
        {
            for (int k = 0; k < 9; ++k)
            {
                n[k] = (float)(cof[k] / det);
            }
            return;
        }
    }
    D3DMATRIX inv = Inverse(m);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Takes the transposed upper 3x3 of the inverse.
            n[i * 3 + j] = inv.m[j][i];
        }
    }
}

int TexCoordSize(DWORD fvf, int set)
{
    // Each set's size code occupies two bits starting at bit 16, so set 1 uses bits 18 and 19. The
    // TEXTUREFORMAT2 code and any other value give 2 components.
    switch ((fvf >> (set * 2 + 16)) & 3)
    {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
    }
}

// Elements of a flexible vertex format, on stream 0.
void FvfElements(DWORD fvf, std::vector<VertexElement>& out)
{
    // Offsets follow Direct3D's fixed vertex layout: position, blend weights, normal, point size,
    // diffuse, specular, then texture sets. The attribute slots used are 0 for position, 1 for
    // normal, 2 for diffuse, 3 for specular, 4 for point size and 8 plus n for texture set n.
    UINT offset = 0;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW)
    {
        out.push_back({0, 0, offset, D3DVSDT_FLOAT4});
        offset += 16;
    }
    else if (position != 0)
    {
        out.push_back({0, 0, offset, D3DVSDT_FLOAT3});
        offset += 12;
        if (position >= D3DFVF_XYZB1)
        {
            // Blend weights take up space but get no attribute. XYZB1 to XYZB5 are two apart in
            // the position mask, so (position - XYZB1) / 2 + 1 gives 1 to 5 floats; XYZB3, for
            // example, skips 3 floats, which is 12 bytes.
            offset += 4 * ((position - D3DFVF_XYZB1) / 2 + 1);
        }
    }
    if (fvf & D3DFVF_NORMAL)
    {
        out.push_back({1, 0, offset, D3DVSDT_FLOAT3});
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
    {
        out.push_back({4, 0, offset, D3DVSDT_FLOAT1});
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE)
    {
        out.push_back({2, 0, offset, D3DVSDT_D3DCOLOR});
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        out.push_back({3, 0, offset, D3DVSDT_D3DCOLOR});
        offset += 4;
    }
    int count = (int)((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // At most eight sets are read, whatever the count field holds.
    for (int set = 0; set < count && set < 8; ++set)
    {
        int size = TexCoordSize(fvf, set);
        // FLOAT1 to FLOAT4 are consecutive type codes, so a size of 3 gives FLOAT3.
        out.push_back({8 + set, 0, offset, (DWORD)(D3DVSDT_FLOAT1 + size - 1)});
        offset += 4 * size;
    }
}

void AttribPointer(GLuint location, DWORD type, GLsizei stride, const void* pointer)
{
    switch (type)
    {
    case D3DVSDT_FLOAT1:
    case D3DVSDT_FLOAT2:
    case D3DVSDT_FLOAT3:
    case D3DVSDT_FLOAT4:
        // The component count comes from the type code: FLOAT1 gives 1 and FLOAT4 gives 4.
        glVertexAttribPointer(location, (GLint)(type - D3DVSDT_FLOAT1 + 1), GL_FLOAT, GL_FALSE, stride, pointer);
        break;
    case D3DVSDT_D3DCOLOR:
        // D3DCOLOR bytes lie in memory as B, G, R, A. GL_BGRA as the size reorders them to RGBA
        // and normalizes each to 0..1.
        glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
        break;
    case D3DVSDT_UBYTE4:
        // UBYTE4 and SHORT2 reach the shader as unnormalized integer values converted to float.
        // Any other type is read as four shorts.
        glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, pointer);
        break;
    case D3DVSDT_SHORT2:
        glVertexAttribPointer(location, 2, GL_SHORT, GL_FALSE, stride, pointer);
        break;
    default:
        glVertexAttribPointer(location, 4, GL_SHORT, GL_FALSE, stride, pointer);
        break;
    }
}

// Returns 0 when compilation fails, after deleting the shader object. No log is kept.
GLuint Compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Vertex shaders

HRESULT STDMETHODCALLTYPE CDevice::CreateVertexShader(CONST DWORD* pDeclaration, CONST DWORD* pFunction,
    DWORD* pHandle, DWORD)
{
    // The usage flags are ignored.
    if (!pDeclaration || !pHandle)
    {
        return D3DERR_INVALIDCALL;
    }
    // The unique_ptr owns the new shader until it is stored, so any parse or translation failure
    // frees it.
    std::unique_ptr<VertexShaderProgram> shader(new VertexShaderProgram());
    if (!ParseVertexDeclaration(pDeclaration, *shader))
    {
        return D3DERR_INVALIDCALL;
    }
    // A declaration without a function is accepted. Such a shader has no GLSL, and PrepareProgram
    // then refuses to draw with it.
    if (pFunction && !TranslateVertexShader(pFunction, *shader))
    {
        return D3DERR_INVALIDCALL;
    }
    // Handles are the counter shifted left with bit 0 set; a counter of 2 gives handle 5. The
    // counter only grows, so a deleted handle is never handed out again.
    DWORD handle = (m_NextShader++ << 1) | ShaderHandleBit;
    m_VertexShaders[handle] = std::move(shader);
    *pHandle = handle;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetVertexShader(DWORD Handle)
{
    // An odd value must name a live shader. An even value is taken as an FVF code without any
    // check.
    if ((Handle & ShaderHandleBit) && m_VertexShaders.find(Handle) == m_VertexShaders.end())
    {
        return D3DERR_INVALIDCALL;
    }
    // While a state block is recording, only the block's copy and its mask change; device state
    // and GL stay as they are.
    if (m_Recording)
    {
        m_Recording->state.vertexShader = Handle;
        m_Recording->mask.vertexShader = true;
        return D3D_OK;
    }
    // Setting the handle already in use does nothing, so the declaration's constants are not
    // loaded again.
    if (m_State.vertexShader != Handle)
    {
        m_State.vertexShader = Handle;
        // The program, the clip-plane enables in the rasterizer and the viewport depth range all
        // depend on whether the shader is programmable or RHW. Bumping the serial makes every
        // program re-upload its uniforms.
        m_Dirty |= DirtyProgram | DirtyRaster | DirtyViewport;
        ++m_UniformSerial;
        // Constants given in the declaration are loaded when the shader is set.
        auto found = m_VertexShaders.find(Handle);
        if (found != m_VertexShaders.end())
        {
            for (auto& constant : found->second->constants)
            {
                // Declaration constants at registers past the limit are dropped.
                if (constant.first < MaxVertexConstants)
                {
                    memcpy(m_State.vsConstants[constant.first], constant.second.data(), sizeof(float) * 4);
                }
            }
        }
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetVertexShader(DWORD* pHandle)
{
    if (!pHandle)
    {
        return D3DERR_INVALIDCALL;
    }
    *pHandle = m_State.vertexShader;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::DeleteVertexShader(DWORD Handle)
{
    // Removes every cached program key built for this handle, then frees the pipelines and
    // programs that no remaining key holds.
    auto found = m_VertexShaders.find(Handle);
    if (found == m_VertexShaders.end())
    {
        return D3DERR_INVALIDCALL;
    }
    // GL objects may be deleted below, so the device's context has to be current.
    MakeCurrent();
    std::string prefix;
    for (auto it = m_Programs.begin(); it != m_Programs.end();)
    {
        ProgramKey key;
        // The map keys are the raw bytes of a ProgramKey, so copying them back recovers the key's
        // fields.
        memcpy(&key, it->first.data(), sizeof(key));
        if (key.vertexShader == Handle)
        {
            if (m_CurrentProgram == it->second.get())
            {
                m_CurrentProgram = nullptr;
            }
            it = m_Programs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    DeleteUnusedPrograms();
    m_VertexShaders.erase(found);
    if (m_State.vertexShader == Handle)
    {
        // If the deleted shader was active, the device is left on handle 0, an FVF code with no
        // elements.
        m_State.vertexShader = 0;
    }
    m_Dirty |= DirtyProgram;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::SetVertexShaderConstant(DWORD Register, CONST void* pConstantData,
    DWORD ConstantCount)
{
    // Register is checked first so the subtraction can't wrap. Register R allows at most
    // MaxVertexConstants - R constants, and a count of 0 at R equal to the limit passes and copies
    // nothing.
    if (!pConstantData || Register > (DWORD)MaxVertexConstants || ConstantCount > (DWORD)MaxVertexConstants - Register)
    {
        return D3DERR_INVALIDCALL;
    }
    if (m_Recording)
    {
        // Each constant is four floats.
        memcpy(m_Recording->state.vsConstants[Register], pConstantData, sizeof(float) * 4 * ConstantCount);
        for (DWORD i = 0; i < ConstantCount; ++i)
        {
            m_Recording->mask.vsConstants[Register + i] = true;
        }
        return D3D_OK;
    }
    memcpy(m_State.vsConstants[Register], pConstantData, sizeof(float) * 4 * ConstantCount);
    // The new serial tells Prepare that every program must re-upload its uniforms before the next
    // draw.
    ++m_UniformSerial;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount)
{
    if (!pConstantData || Register > (DWORD)MaxVertexConstants || ConstantCount > (DWORD)MaxVertexConstants - Register)
    {
        return D3DERR_INVALIDCALL;
    }
    // Reads device state, not a recording block's copy.
    memcpy(pConstantData, m_State.vsConstants[Register], sizeof(float) * 4 * ConstantCount);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData)
{
    auto found = m_VertexShaders.find(Handle);
    if (found == m_VertexShaders.end() || !pSizeOfData)
    {
        return D3DERR_INVALIDCALL;
    }
    // The size is in bytes, at four bytes per stored token.
    DWORD size = (DWORD)(found->second->declaration.size() * 4);
    // With a null pData, only the size is reported. A buffer that is too small gets the needed
    // size and D3DERR_MOREDATA, with nothing copied.
    if (pData)
    {
        if (*pSizeOfData < size)
        {
            *pSizeOfData = size;
            return D3DERR_MOREDATA;
        }
        memcpy(pData, found->second->declaration.data(), size);
    }
    *pSizeOfData = size;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData)
{
    auto found = m_VertexShaders.find(Handle);
    if (found == m_VertexShaders.end() || !pSizeOfData)
    {
        return D3DERR_INVALIDCALL;
    }
    // Follows the same size-query and MOREDATA rules as GetVertexShaderDeclaration, applied to the
    // stored function tokens.
    DWORD size = (DWORD)(found->second->function.size() * 4);
    if (pData)
    {
        if (*pSizeOfData < size)
        {
            *pSizeOfData = size;
            return D3DERR_MOREDATA;
        }
        memcpy(pData, found->second->function.data(), size);
    }
    *pSizeOfData = size;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------------------
// GL state

void CDevice::ForgetGLState()
{
    for (int64_t& value : m_Raster)
    {
        // Every value cached here is non-negative, so -1 makes the next comparison differ and
        // forces each GL call to be made again.
        value = -1;
    }
    for (auto& stage : m_SamplerValues)
    {
        for (int64_t& value : stage)
        {
            value = -1;
        }
    }
    // Marks every stage's sampler for PrepareSamplers.
    m_SamplerStages = (1u << MaxStages) - 1;
    // This value makes the next indexed draw's comparison fail, so it binds its element buffer.
    m_BoundIndices = ~0u;
}

bool CDevice::RasterChanged(int slot, int64_t value)
{
    // Records the value and returns true only when it differs from what GL was last given for this
    // slot.
    if (m_Raster[slot] == value)
    {
        return false;
    }
    m_Raster[slot] = value;
    return true;
}

void CDevice::SetCapability(int slot, GLenum capability, bool on)
{
    if (RasterChanged(slot, on ? 1 : 0))
    {
        if (on)
        {
            glEnable(capability);
        }
        else
        {
            glDisable(capability);
        }
    }
}

void CDevice::PrepareRaster()
{
    const DWORD* rs = m_State.renderStates;
    // Depth testing needs both a bound depth buffer and ZENABLE. Without a depth buffer, depth
    // writes are off too.
    bool depth = m_DepthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    SetCapability(RasterDepthTest, GL_DEPTH_TEST, depth);
    // The depth function is only compared while testing is on. A change made with testing off
    // reaches GL once testing returns.
    if (depth && RasterChanged(RasterDepthFunc, CompareFunc(rs[D3DRS_ZFUNC])))
    {
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    }
    bool depthWrites = depth && rs[D3DRS_ZWRITEENABLE];
    if (RasterChanged(RasterDepthMask, depthWrites ? 1 : 0))
    {
        glDepthMask(depthWrites ? GL_TRUE : GL_FALSE);
    }
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    SetCapability(RasterBlend, GL_BLEND, blend);
    if (blend)
    {
        DWORD src = rs[D3DRS_SRCBLEND];
        DWORD dst = rs[D3DRS_DESTBLEND];
        // BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from SRCBLEND alone, ignoring
        // DESTBLEND.
        if (src == D3DBLEND_BOTHSRCALPHA)
        {
            src = D3DBLEND_SRCALPHA;
            dst = D3DBLEND_INVSRCALPHA;
        }
        else if (src == D3DBLEND_BOTHINVSRCALPHA)
        {
            src = D3DBLEND_INVSRCALPHA;
            dst = D3DBLEND_SRCALPHA;
        }
        // A target without alpha bits reads destination alpha as 1, as Direct3D defines it,
        // whatever alpha its GL storage holds.
        if (m_RenderTarget->m_Info.opaque)
        {
            src = OpaqueTargetFactor(src);
            dst = OpaqueTargetFactor(dst);
        }
        GLenum source = BlendFactor(src);
        GLenum destination = BlendFactor(dst);
        // Packs both factors into one cache value, with the source in the high 32 bits.
        if (RasterChanged(RasterBlendFunc, ((int64_t)source << 32) | destination))
        {
            glBlendFunc(source, destination);
        }
        GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]);
        if (RasterChanged(RasterBlendEquation, equation))
        {
            glBlendEquation(equation);
        }
    }
    DWORD cull = rs[D3DRS_CULLMODE];
    // Direct3D names the winding to discard. CW gives GL_FRONT, CCW gives GL_BACK, and any other
    // mode disables culling.
    SetCapability(RasterCull, GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW)
    {
        GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
        if (RasterChanged(RasterCullFace, face))
        {
            glCullFace(face);
        }
    }
    DWORD fill = rs[D3DRS_FILLMODE];
    GLenum polygonMode = fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (RasterChanged(RasterPolygonMode, polygonMode))
    {
        glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    }
    // Stencil testing needs the render state and a depth buffer whose format has stencil bits.
    bool stencil = rs[D3DRS_STENCILENABLE] && m_DepthStencil && m_DepthStencil->m_Info.stencil;
    SetCapability(RasterStencil, GL_STENCIL_TEST, stencil);
    if (stencil)
    {
        GLenum func = CompareFunc(rs[D3DRS_STENCILFUNC]);
        // Only 8 bits of reference are used. The cache value packs the function above bit 40, the
        // reference in bits 32 to 39 and the mask in the low 32 bits.
        DWORD ref = rs[D3DRS_STENCILREF] & 0xff;
        DWORD mask = rs[D3DRS_STENCILMASK];
        if (RasterChanged(RasterStencilFunc, ((int64_t)func << 40) | ((int64_t)ref << 32) | mask))
        {
            glStencilFunc(func, (GLint)ref, mask);
        }
        GLenum fail = StencilOp(rs[D3DRS_STENCILFAIL]);
        GLenum zfail = StencilOp(rs[D3DRS_STENCILZFAIL]);
        GLenum pass = StencilOp(rs[D3DRS_STENCILPASS]);
        if (RasterChanged(RasterStencilOp, ((int64_t)fail << 32) | ((int64_t)zfail << 16) | pass))
        {
            glStencilOp(fail, zfail, pass);
        }
        if (RasterChanged(RasterStencilWriteMask, rs[D3DRS_STENCILWRITEMASK]))
        {
            glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        }
    }
    // Only the four channel bits of COLORWRITEENABLE are used.
    DWORD mask = rs[D3DRS_COLORWRITEENABLE] & 0xf;
    if (RasterChanged(RasterColorMask, mask))
    {
        glColorMask(mask & D3DCOLORWRITEENABLE_RED ? GL_TRUE : GL_FALSE,
            mask & D3DCOLORWRITEENABLE_GREEN ? GL_TRUE : GL_FALSE, mask & D3DCOLORWRITEENABLE_BLUE ? GL_TRUE : GL_FALSE,
            mask & D3DCOLORWRITEENABLE_ALPHA ? GL_TRUE : GL_FALSE);
    }
    // ZBIAS becomes a units-only polygon offset pulled toward the viewer; ZBIAS 2 gives
    // glPolygonOffset(0, -2). Fill, line and point offset are switched together.
    bool offset = rs[D3DRS_ZBIAS] != 0;
    SetCapability(RasterOffsetFill, GL_POLYGON_OFFSET_FILL, offset);
    SetCapability(RasterOffsetLine, GL_POLYGON_OFFSET_LINE, offset);
    SetCapability(RasterOffsetPoint, GL_POLYGON_OFFSET_POINT, offset);
    if (offset && RasterChanged(RasterOffset, rs[D3DRS_ZBIAS]))
    {
        glPolygonOffset(0.f, -(float)rs[D3DRS_ZBIAS]);
    }
    // User clip planes are enabled only for fixed-function draws with untransformed positions.
    // Programmable and RHW draws leave every clip distance off.
    bool programmable = (m_State.vertexShader & ShaderHandleBit) != 0;
    bool rhw = !programmable && (m_State.vertexShader & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    for (int i = 0; i < MaxClipPlanes; ++i)
    {
        bool on = !rhw && !programmable && (rs[D3DRS_CLIPPLANEENABLE] & (1u << i));
        SetCapability(RasterClip0 + i, GL_CLIP_DISTANCE0 + i, on);
    }
}

bool CDevice::SamplerChanged(int stage, int slot, int64_t value)
{
    // Per-stage counterpart of RasterChanged, with one cache row per texture stage.
    if (m_SamplerValues[stage][slot] == value)
    {
        return false;
    }
    m_SamplerValues[stage][slot] = value;
    return true;
}

void CDevice::PrepareSamplers()
{
    for (int stage = 0; stage < MaxStages; ++stage)
    {
        // Only stages marked in m_SamplerStages are refreshed, and the mask is cleared once all
        // stages are done.
        if (!(m_SamplerStages & (1u << stage)))
        {
            continue;
        }
        const DWORD* ts = m_State.stageStates[stage];
        GLuint sampler = m_Samplers[stage];
        const GLenum wraps[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
        const DWORD addresses[3] = {ts[D3DTSS_ADDRESSU], ts[D3DTSS_ADDRESSV], ts[D3DTSS_ADDRESSW]};
        for (int i = 0; i < 3; ++i)
        {
            GLenum mode = AddressMode(addresses[i]);
            if (SamplerChanged(stage, SamplerWrapS + i, mode))
            {
                glSamplerParameteri(sampler, wraps[i], mode);
            }
        }
        // Any filter at or above LINEAR, anisotropic included, counts as linear.
        bool magLinear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
        bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
        DWORD mip = ts[D3DTSS_MIPFILTER];
        GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        // MIPFILTER NONE leaves a non-mipmap minification filter, so only the base level is
        // sampled.
        if (mip == D3DTEXF_POINT)
        {
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        }
        else if (mip >= D3DTEXF_LINEAR)
        {
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        GLenum magFilter = magLinear ? GL_LINEAR : GL_NEAREST;
        if (SamplerChanged(stage, SamplerMagFilter, magFilter))
        {
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magFilter);
        }
        if (SamplerChanged(stage, SamplerMinFilter, minFilter))
        {
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        }
        // The border cache holds the raw D3DCOLOR, and the GL call gets it as floats.
        if (SamplerChanged(stage, SamplerBorder, ts[D3DTSS_BORDERCOLOR]))
        {
            float border[4];
            ColorToFloats(ts[D3DTSS_BORDERCOLOR], border);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        }
        if (SamplerChanged(stage, SamplerLodBias, ts[D3DTSS_MIPMAPLODBIAS]))
        {
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(ts[D3DTSS_MIPMAPLODBIAS]));
        }
        DWORD lod = ts[D3DTSS_MAXMIPLEVEL];
        CBaseTexture* texture = ToImpl(m_State.textures[stage]);
        // The minimum LOD is the larger of MAXMIPLEVEL and the texture's own LOD; 1 and 3 give 3.
        if (texture && texture->m_LOD > lod)
        {
            lod = texture->m_LOD;
        }
        if (SamplerChanged(stage, SamplerMinLod, lod))
        {
            glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, (float)lod);
        }
    }
    m_SamplerStages = 0;
}

void CDevice::PrepareTextures()
{
    // Each stage with a texture is prepared, then bound to its unit only when the name differs
    // from the cached one. Stages without a texture keep whatever was bound.
    for (int stage = 0; stage < MaxStages; ++stage)
    {
        CBaseTexture* texture = ToImpl(m_State.textures[stage]);
        if (texture)
        {
            // Uploads go through another unit, so they come before the binding.
            GLuint name = texture->Prepare();
            if (m_BoundTextures[stage] != name)
            {
                glActiveTexture(GL_TEXTURE0 + stage);
                glBindTexture(texture->m_Target, name);
                m_BoundTextures[stage] = name;
            }
        }
    }
}

bool CDevice::PrepareProgram()
{
    // Builds a key from every state the generated GLSL depends on, returning early when it matches
    // the last key. Otherwise it finds or builds the key's pipeline and makes it current. It
    // returns false for a shader without GLSL or when compiling or linking fails.
    ProgramKey key;
    // Zeroing makes padding and unused stages compare equal under memcmp and give the same map
    // string.
    memset(&key, 0, sizeof(key));
    const DWORD* rs = m_State.renderStates;
    DWORD handle = m_State.vertexShader;
    const VertexShaderProgram* shader = nullptr;
    if (handle & ShaderHandleBit)
    {
        auto found = m_VertexShaders.find(handle);
        if (found == m_VertexShaders.end())
        {
            return false;
        }
        if (!found->second->glsl.empty())
        {
            shader = found->second.get();
            key.vertexShader = handle;
        }
        else
        {
            // A declaration-only shader has no GLSL and can't draw.
            return false;
        }
    }
    else
    {
        key.fvf = handle;
    }
    // RHW vertices skip transform and lighting, so the lighting, normal, clip, point and
    // vertex-fog fields stay zero.
    bool rhw = !shader && (handle & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    m_RhwDraw = rhw;
    if (!shader && !rhw)
    {
        key.lighting = rs[D3DRS_LIGHTING] ? 1 : 0;
        if (key.lighting)
        {
            int slot = 0;
            for (auto& light : m_State.lights)
            {
                // Enabled lights fill slots in the order of m_State.lights, up to MaxLights, and
                // only their types enter the key. UploadUniforms fills light slots in the same
                // order.
                if (light.second.enabled && slot < MaxLights)
                {
                    key.lightTypes[slot++] = (uint8_t)light.second.light.Type;
                }
            }
            bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
            // Without COLORVERTEX, every material source is 0, so the material colours are used.
            key.diffuseSource = colorVertex ? (uint8_t)rs[D3DRS_DIFFUSEMATERIALSOURCE] : 0;
            key.ambientSource = colorVertex ? (uint8_t)rs[D3DRS_AMBIENTMATERIALSOURCE] : 0;
            key.specularSource = colorVertex ? (uint8_t)rs[D3DRS_SPECULARMATERIALSOURCE] : 0;
            key.emissiveSource = colorVertex ? (uint8_t)rs[D3DRS_EMISSIVEMATERIALSOURCE] : 0;
            key.localViewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
        }
        key.normalize = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
        // Takes six bits of enabled clip planes.
        key.clipMask = (uint8_t)(rs[D3DRS_CLIPPLANEENABLE] & 0x3f);
        key.pointScale = rs[D3DRS_POINTSCALEENABLE] ? 1 : 0;
        key.rangeFog = rs[D3DRS_RANGEFOGENABLE] ? 1 : 0;
        key.fogVertex = (uint8_t)(rs[D3DRS_FOGVERTEXMODE] & 3);
        key.localViewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
    }
    key.specular = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    key.fogEnable = rs[D3DRS_FOGENABLE] ? 1 : 0;
    key.fogTable = key.fogEnable ? (uint8_t)(rs[D3DRS_FOGTABLEMODE] & 3) : 0;
    // With fog off, vertex fog mode and range fog are zeroed, so keys that differ only there
    // match.
    if (!key.fogEnable)
    {
        key.fogVertex = 0;
        key.rangeFog = 0;
    }
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;
    // Point sprites count only while points are drawn, which Prepare records in m_DrawingPoints.
    key.pointSprite = rs[D3DRS_POINTSPRITEENABLE] && m_DrawingPoints ? 1 : 0;
    // An ALWAYS test leaves alphaFunc at 0, sharing the key of no test.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    {
        key.alphaFunc = (uint8_t)rs[D3DRS_ALPHAFUNC];
    }
    int stages = 0;
    // Stages are read up to the first one whose COLOROP is DISABLE. Stages after it stay zero in
    // the key.
    while (stages < MaxStages && m_State.stageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE)
    {
        const DWORD* ts = m_State.stageStates[stages];
        // The low three bits of TEXCOORDINDEX pick the coordinate set, and bits 16 and 17 hold the
        // generation mode.
        key.tcIndex[stages] = (uint8_t)(ts[D3DTSS_TEXCOORDINDEX] & 7);
        key.tcGen[stages] = (uint8_t)((ts[D3DTSS_TEXCOORDINDEX] >> 16) & 3);
        DWORD ttff = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        // Keeps the coordinate count in the low three bits and the projected flag as 0x80.
        key.ttff[stages] = (uint8_t)((ttff & 7) | ((ttff & D3DTTFF_PROJECTED) ? 0x80 : 0));
        key.colorOp[stages] = (uint8_t)ts[D3DTSS_COLOROP];
        key.colorArg0[stages] = (uint8_t)ts[D3DTSS_COLORARG0];
        key.colorArg1[stages] = (uint8_t)ts[D3DTSS_COLORARG1];
        key.colorArg2[stages] = (uint8_t)ts[D3DTSS_COLORARG2];
        key.alphaOp[stages] = (uint8_t)ts[D3DTSS_ALPHAOP];
        key.alphaArg0[stages] = (uint8_t)ts[D3DTSS_ALPHAARG0];
        key.alphaArg1[stages] = (uint8_t)ts[D3DTSS_ALPHAARG1];
        key.alphaArg2[stages] = (uint8_t)ts[D3DTSS_ALPHAARG2];
        key.resultTemp[stages] = ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? 1 : 0;
        CBaseTexture* texture = ToImpl(m_State.textures[stages]);
        // The texture kind is 0 for no texture, 1 for a non-cube texture and 2 for a cube.
        key.texKind[stages] = texture ? (texture->IsCube() ? 2 : 1) : 0;
        ++stages;
    }
    key.stageCount = (uint8_t)stages;
    // The early return needs a current program. After a failed build m_CurrentProgram is null, so
    // the lookup runs again.
    if (m_CurrentProgram && memcmp(&key, &m_Key, sizeof(key)) == 0)
    {
        return true;
    }

    // The key's raw bytes serve as the map's string key.
    std::string name(reinterpret_cast<const char*>(&key), sizeof(key));
    auto found = m_Programs.find(name);
    if (found == m_Programs.end())
    {
        // Keys that differ only in states the generated code ignores share one pipeline.
        std::string vertexSource = BuildVertexSource(key, shader, m_Separable);
        std::string fragmentSource = BuildFragmentSource(key, m_Separable);
        // Joins the vertex and fragment code with a NUL byte, the separator LinkedProgram splits
        // on.
        std::string code = vertexSource + '\0' + fragmentSource;
        auto same = m_ProgramsByCode.find(code);
        if (same == m_ProgramsByCode.end())
        {
            std::shared_ptr<GLPipeline> entry = std::make_shared<GLPipeline>();
            if (m_Separable)
            {
                // Each stage is compiled alone and shared through m_StagePrograms by every
                // pipeline with the same source. The fragment stage is only built if the vertex
                // stage succeeded.
                entry->vertex = StageProgram(GL_VERTEX_SHADER, vertexSource);
                entry->fragment = entry->vertex ? StageProgram(GL_FRAGMENT_SHADER, fragmentSource) : nullptr;
                if (entry->fragment)
                {
                    glGenProgramPipelines(1, &entry->pipeline);
                    glUseProgramStages(entry->pipeline, GL_VERTEX_SHADER_BIT, entry->vertex->program);
                    glUseProgramStages(entry->pipeline, GL_FRAGMENT_SHADER_BIT, entry->fragment->program);
                }
            }
            else
            {
                // A single linked program serves as both stages.
                entry->vertex = entry->fragment = LinkedProgram(code);
            }
            if (!entry->fragment)
            {
                // Dropping the entry leaves any stage program it held with one reference, so
                // DeleteUnusedPrograms frees it.
                entry.reset();
                DeleteUnusedPrograms();
                return false;
            }
            // m_ProgramsByCode and every m_Programs key using this code share one pointer.
            // DeleteUnusedPrograms relies on that reference count.
            same = m_ProgramsByCode.emplace(std::move(code), std::move(entry)).first;
            if (!m_Separable)
            {
                // Making the program made it current.
                m_CurrentProgram = same->second.get();
            }
        }
        found = m_Programs.emplace(name, same->second).first;
    }
    m_Key = key;
    // A new key can change a stage's coordinate source or transform even when the program is
    // shared, so Prepare sends the texture setup again.
    m_TexSetupChanged = true;
    // Binds only when the pipeline differs from the current one.
    if (m_CurrentProgram != found->second.get())
    {
        m_CurrentProgram = found->second.get();
        if (m_Separable)
        {
            glBindProgramPipeline(m_CurrentProgram->pipeline);
        }
        else
        {
            glUseProgram(m_CurrentProgram->vertex->program);
        }
    }
    return true;
}

namespace
{
// The uniforms the generated code may declare, found in a linked program.
void FindUniforms(GLProgram& p, GLuint program)
{
    // Names the code doesn't declare, or that the linker dropped, give -1, and the upload
    // functions skip those.
    p.program = program;
    p.uWorldView = glGetUniformLocation(program, "uWorldView");
    p.uProj = glGetUniformLocation(program, "uProj");
    p.uNormal = glGetUniformLocation(program, "uNormal");
    p.uRhw = glGetUniformLocation(program, "uRhw");
    p.uTexMatrix = glGetUniformLocation(program, "uTexMatrix");
    p.uTFactor = glGetUniformLocation(program, "uTFactor");
    p.uAlphaRef = glGetUniformLocation(program, "uAlphaRef");
    p.uFog = glGetUniformLocation(program, "uFog");
    p.uFogColor = glGetUniformLocation(program, "uFogColor");
    // uMat holds five vec4s: diffuse, ambient, specular and emissive colour, then the power.
    p.uMatDiffuse = glGetUniformLocation(program, "uMat");
    p.uAmbient = glGetUniformLocation(program, "uAmbient");
    p.uLightDiffuse = glGetUniformLocation(program, "uLightDiffuse");
    p.uLightSpecular = glGetUniformLocation(program, "uLightSpecular");
    p.uLightAmbient = glGetUniformLocation(program, "uLightAmbient");
    p.uLightPos = glGetUniformLocation(program, "uLightPos");
    p.uLightDir = glGetUniformLocation(program, "uLightDir");
    p.uLightAtten = glGetUniformLocation(program, "uLightAtten");
    p.uLightSpot = glGetUniformLocation(program, "uLightSpot");
    p.uClipPlanes = glGetUniformLocation(program, "uClipPlanes");
    p.uPoint = glGetUniformLocation(program, "uPoint");
    p.uConst = glGetUniformLocation(program, "c");
    p.uTexSource = glGetUniformLocation(program, "uTexSource");
}

bool Linked(GLuint program)
{
    // Deletes the program on a failed link, so callers only test the result.
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        glDeleteProgram(program);
    }
    return linked != 0;
}

// Uniforms go to the program named, or to the current program when it is 0.
void Uniform1i(GLuint program, GLint location, GLint v)
{
    // Target 0 is the non-separable case, where the program is already current.
    program ? glProgramUniform1i(program, location, v) : glUniform1i(location, v);
}

void Uniform1f(GLuint program, GLint location, GLfloat v)
{
    program ? glProgramUniform1f(program, location, v) : glUniform1f(location, v);
}

void Uniform4fv(GLuint program, GLint location, GLsizei count, const GLfloat* v)
{
    program ? glProgramUniform4fv(program, location, count, v) : glUniform4fv(location, count, v);
}

void Uniform1iv(GLuint program, GLint location, GLsizei count, const GLint* v)
{
    program ? glProgramUniform1iv(program, location, count, v) : glUniform1iv(location, count, v);
}

void UniformMatrix3fv(GLuint program, GLint location, const GLfloat* v)
{
    program ? glProgramUniformMatrix3fv(program, location, 1, GL_FALSE, v)
            : glUniformMatrix3fv(location, 1, GL_FALSE, v);
}

void UniformMatrix4fv(GLuint program, GLint location, GLsizei count, const GLfloat* v)
{
    program ? glProgramUniformMatrix4fv(program, location, count, GL_FALSE, v)
            : glUniformMatrix4fv(location, count, GL_FALSE, v);
}

void SetSamplerUnits(GLuint target, GLuint program)
{
    // Points sampler uniform uTexN at unit N, the unit PrepareTextures binds stage N's texture to.
    for (int stage = 0; stage < MaxStages; ++stage)
    {
        GLint location = glGetUniformLocation(program, ("uTex" + std::to_string(stage)).c_str());
        if (location >= 0)
        {
            Uniform1i(target, location, stage);
        }
    }
}
} // namespace

std::shared_ptr<GLProgram> CDevice::StageProgram(GLenum type, const std::string& source)
{
    // The cache key is a stage letter plus the source, so identical vertex or fragment code is
    // compiled only once.
    std::string name = (type == GL_VERTEX_SHADER ? 'V' : 'F') + source;
    auto found = m_StagePrograms.find(name);
    if (found != m_StagePrograms.end())
    {
        return found->second;
    }
    GLuint shader = Compile(type, source);
    if (!shader)
    {
        return nullptr;
    }
    GLuint program = glCreateProgram();
    // The separable flag must be set before linking for glUseProgramStages to accept the program.
    glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    glAttachShader(program, shader);
    glLinkProgram(program);
    // The shader object is detached and deleted once linked; the program keeps its code.
    glDetachShader(program, shader);
    glDeleteShader(shader);
    if (!Linked(program))
    {
        return nullptr;
    }
    std::shared_ptr<GLProgram> entry = std::make_shared<GLProgram>();
    FindUniforms(*entry, program);
    // Passing the program itself as the target uses glProgramUniform, so nothing has to be made
    // current.
    SetSamplerUnits(program, program);
    m_StagePrograms.emplace(std::move(name), entry);
    return entry;
}

std::shared_ptr<GLProgram> CDevice::LinkedProgram(const std::string& code)
{
    // Expects the NUL separator that PrepareProgram puts between the two sources.
    size_t split = code.find('\0');
    GLuint vs = Compile(GL_VERTEX_SHADER, code.substr(0, split));
    GLuint fs = Compile(GL_FRAGMENT_SHADER, code.substr(split + 1));
    if (!vs || !fs)
    {
        // glDeleteShader ignores 0, so the stage that compiled and the one that failed are both
        // passed.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!Linked(program))
    {
        return nullptr;
    }
    std::shared_ptr<GLProgram> entry = std::make_shared<GLProgram>();
    FindUniforms(*entry, program);
    // glUniform1i needs the program current. PrepareProgram records that it stays current.
    glUseProgram(program);
    SetSamplerUnits(0, program);
    // The "L" prefix keeps linked programs apart from the 'V' and 'F' entries, while
    // DeleteUnusedPrograms frees them the same way.
    m_StagePrograms.emplace("L" + code, entry);
    return entry;
}

// A pipeline goes with the last key that uses it, and a program with the last pipeline.
void CDevice::DeleteUnusedPrograms()
{
    for (auto it = m_ProgramsByCode.begin(); it != m_ProgramsByCode.end();)
    {
        // A count of 1 means only this map holds the entry, so no key uses it. Pipelines go first,
        // which leaves the stage programs they held with one reference for the second loop.
        if (it->second.use_count() == 1)
        {
            if (m_CurrentProgram == it->second.get())
            {
                m_CurrentProgram = nullptr;
            }
            if (it->second->pipeline)
            {
                // Only separable pipelines have a pipeline object; their programs are freed in the
                // loop below.
                glDeleteProgramPipelines(1, &it->second->pipeline);
            }
            it = m_ProgramsByCode.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (auto it = m_StagePrograms.begin(); it != m_StagePrograms.end();)
    {
        if (it->second.use_count() == 1)
        {
            glDeleteProgram(it->second->program);
            it = m_StagePrograms.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void CDevice::UploadWorld(GLProgram& p)
{
    // The serial is recorded first, so a program without these uniforms also counts as current.
    p.worldSerial = m_WorldSerial;
    if (p.uWorldView < 0 && p.uNormal < 0)
    {
        return;
    }
    GLuint target = m_Separable ? p.program : 0;
    // Row-vector order applies world first, then view.
    D3DMATRIX worldView = Multiply(m_State.transforms[SlotWorld0], m_State.transforms[SlotView]);
    if (p.uWorldView >= 0 && p.Changed(GLProgram::SentWorldView, p.worldView, &worldView._11, 16))
    {
        UniformMatrix4fv(target, p.uWorldView, 1, &worldView._11);
    }
    // The normal matrix follows the upper 3x3 alone, which a moving object often keeps.
    float upper[9] = {worldView._11, worldView._12, worldView._13, worldView._21, worldView._22, worldView._23,
        worldView._31, worldView._32, worldView._33};
    bool affine = worldView._14 == 0.f && worldView._24 == 0.f && worldView._34 == 0.f && worldView._44 == 1.f;
    // A cached normal matrix is reused only while the matrix stays affine and its upper 3x3
    // matches exactly. A non-affine matrix always recomputes, since the general inverse depends on
    // all 16 entries.
    if (p.uNormal >= 0 && (!affine || !p.normalKnown || memcmp(upper, p.normalFrom, sizeof(upper)) != 0))
    {
        float n[9];
        NormalMatrix(worldView, n);
        UniformMatrix3fv(target, p.uNormal, n);
        memcpy(p.normalFrom, upper, sizeof(upper));
        p.normalKnown = affine;
    }
}

// Each stage's coordinate source and transform, for the current key: stages without a transform
// get an identity, which leaves their coordinates exact.
void CDevice::UploadTexSetup(GLProgram& p)
{
    GLuint target = m_Separable ? p.program : 0;
    GLint sources[MaxStages];
    D3DMATRIX matrices[MaxStages];
    for (int stage = 0; stage < MaxStages; ++stage)
    {
        // The coordinate source and whether a transform applies both come from m_Key, the key just
        // made current.
        bool transformed = TexCoordTransformed(m_Key, stage);
        sources[stage] = TexCoordSource(m_Key, stage);
        if (transformed)
        {
            matrices[stage] = m_State.transforms[SlotTexture0 + stage];
        }
        else
        {
            matrices[stage] = D3DMATRIX{};
            matrices[stage]._11 = matrices[stage]._22 = matrices[stage]._33 = matrices[stage]._44 = 1.f;
        }
    }
    // The whole array of MaxStages matrices goes in one call, only when Changed reports a
    // difference from the program's stored copy.
    if (p.uTexMatrix >= 0 && p.Changed(GLProgram::SentTexMatrix, p.texMatrix, &matrices[0]._11, MaxStages * 16))
    {
        UniformMatrix4fv(target, p.uTexMatrix, MaxStages, &matrices[0]._11);
    }
    if (p.uTexSource >= 0 && p.Changed(GLProgram::SentTexSource, p.texSource, sources, MaxStages))
    {
        Uniform1iv(target, p.uTexSource, MaxStages, sources);
    }
}

void CDevice::UploadUniforms(GLProgram& p)
{
    // Sends each uniform the program declares when it differs from the stored copy. It then
    // records the serial, so Prepare skips this program until device state moves again.
    GLuint target = m_Separable ? p.program : 0;
    const DWORD* rs = m_State.renderStates;
    const D3DMATRIX& view = m_State.transforms[SlotView];
    UploadWorld(p);
    const float* proj = &m_State.transforms[SlotProjection]._11;
    if (p.uProj >= 0 && p.Changed(GLProgram::SentProj, p.proj, proj, 16))
    {
        UniformMatrix4fv(target, p.uProj, 1, proj);
    }
    if (p.uRhw >= 0)
    {
        const D3DVIEWPORT8& vp = m_State.viewport;
        // Stores the viewport origin and 2 over its size, which the generated code uses to map
        // screen pixels to the -1..1 range. A 640-wide viewport gives 0.003125.
        float rhw[4] = {(float)vp.X, (float)vp.Y, 2.f / (float)vp.Width, 2.f / (float)vp.Height};
        if (p.Changed(GLProgram::SentRhw, p.rhw, rhw, 4))
        {
            Uniform4fv(target, p.uRhw, 1, rhw);
        }
    }
    UploadTexSetup(p);
    float color[4];
    if (p.uTFactor >= 0)
    {
        ColorToFloats(rs[D3DRS_TEXTUREFACTOR], color);
        if (p.Changed(GLProgram::SentTFactor, p.tFactor, color, 4))
        {
            Uniform4fv(target, p.uTFactor, 1, color);
        }
    }
    if (p.uAlphaRef >= 0)
    {
        // The reference is in 0..255 units, not normalized.
        float ref = (float)(rs[D3DRS_ALPHAREF] & 0xff);
        if (p.Changed(GLProgram::SentAlphaRef, &p.alphaRef, &ref, 1))
        {
            Uniform1f(target, p.uAlphaRef, ref);
        }
    }
    if (p.uFog >= 0)
    {
        // Fog start, end and density are float bit patterns held in render states.
        float fog[4] = {AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]), AsFloat(rs[D3DRS_FOGDENSITY]), 0.f};
        if (p.Changed(GLProgram::SentFog, p.fog, fog, 4))
        {
            Uniform4fv(target, p.uFog, 1, fog);
        }
    }
    if (p.uFogColor >= 0)
    {
        ColorToFloats(rs[D3DRS_FOGCOLOR], color);
        if (p.Changed(GLProgram::SentFogColor, p.fogColor, color, 4))
        {
            Uniform4fv(target, p.uFogColor, 1, color);
        }
    }
    if (p.uMatDiffuse >= 0)
    {
        const D3DMATERIAL8& m = m_State.material;
        float mat[20] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Ambient.r, m.Ambient.g, m.Ambient.b,
            m.Ambient.a, m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a, m.Emissive.r, m.Emissive.g,
            m.Emissive.b, m.Emissive.a, m.Power, 0.f, 0.f, 0.f};
        if (p.Changed(GLProgram::SentMaterial, p.material, mat, 20))
        {
            Uniform4fv(target, p.uMatDiffuse, 5, mat);
        }
    }
    if (p.uAmbient >= 0)
    {
        ColorToFloats(rs[D3DRS_AMBIENT], color);
        if (p.Changed(GLProgram::SentAmbient, p.ambient, color, 4))
        {
            Uniform4fv(target, p.uAmbient, 1, color);
        }
    }
    // The light arrays go whole at every full upload, with no Changed test. Slots past the last
    // enabled light are zero.
    if (p.uLightDiffuse >= 0 || p.uLightPos >= 0 || p.uLightDir >= 0)
    {
        float diffuse[32] = {}, specular[32] = {}, ambient[32] = {}, pos[32] = {}, dir[32] = {}, atten[32] = {},
              spot[32] = {};
        int slot = 0;
        for (auto& entry : m_State.lights)
        {
            if (!entry.second.enabled || slot >= MaxLights)
            {
                continue;
            }
            const D3DLIGHT8& l = entry.second.light;
            float* d = diffuse + slot * 4;
            d[0] = l.Diffuse.r, d[1] = l.Diffuse.g, d[2] = l.Diffuse.b, d[3] = l.Diffuse.a;
            float* s = specular + slot * 4;
            s[0] = l.Specular.r, s[1] = l.Specular.g, s[2] = l.Specular.b, s[3] = l.Specular.a;
            float* a = ambient + slot * 4;
            a[0] = l.Ambient.r, a[1] = l.Ambient.g, a[2] = l.Ambient.b, a[3] = l.Ambient.a;
            float* p4 = pos + slot * 4;
            const D3DVECTOR& lp = l.Position;
            for (int j = 0; j < 3; ++j)
            {
                // Positions move to camera space with the view's translation. Directions below use
                // only its 3x3 and are then normalized.
                p4[j] = lp.x * view.m[0][j] + lp.y * view.m[1][j] + lp.z * view.m[2][j] + view.m[3][j];
            }
            // A range of FLT_MAX or more means no limit.
            p4[3] = l.Range > 0.f ? l.Range : 3.4e38f;
            float* d4 = dir + slot * 4;
            const D3DVECTOR& ld = l.Direction;
            for (int j = 0; j < 3; ++j)
            {
                d4[j] = ld.x * view.m[0][j] + ld.y * view.m[1][j] + ld.z * view.m[2][j];
            }
            float length = std::sqrt(d4[0] * d4[0] + d4[1] * d4[1] + d4[2] * d4[2]);
            if (length > 0.f)
            {
                d4[0] /= length, d4[1] /= length, d4[2] /= length;
            }
            float* at = atten + slot * 4;
            at[0] = l.Attenuation0, at[1] = l.Attenuation1, at[2] = l.Attenuation2;
            float* sp = spot + slot * 4;
            // Theta and Phi are full cone angles, so the cosines of their halves are sent. A Phi
            // of pi/2 gives cos(pi/4), about 0.707.
            sp[0] = std::cos(l.Theta * 0.5f), sp[1] = std::cos(l.Phi * 0.5f), sp[2] = l.Falloff;
            ++slot;
        }
        Uniform4fv(target, p.uLightDiffuse, MaxLights, diffuse);
        Uniform4fv(target, p.uLightSpecular, MaxLights, specular);
        Uniform4fv(target, p.uLightAmbient, MaxLights, ambient);
        Uniform4fv(target, p.uLightPos, MaxLights, pos);
        Uniform4fv(target, p.uLightDir, MaxLights, dir);
        Uniform4fv(target, p.uLightAtten, MaxLights, atten);
        Uniform4fv(target, p.uLightSpot, MaxLights, spot);
    }
    if (p.uClipPlanes >= 0)
    {
        // World-space planes moved into camera space: dot(world, P) = dot(eye, inverse(view) * P).
        D3DMATRIX inv = Inverse(view);
        float planes[MaxClipPlanes * 4];
        for (int i = 0; i < MaxClipPlanes; ++i)
        {
            const float* P = m_State.clipPlanes[i];
            for (int r = 0; r < 4; ++r)
            {
                // Each component r of the plane is row r of the inverse dotted with the
                // world-space plane.
                planes[i * 4 + r] = inv.m[r][0] * P[0] + inv.m[r][1] * P[1] + inv.m[r][2] * P[2] + inv.m[r][3] * P[3];
            }
        }
        if (p.Changed(GLProgram::SentClipPlanes, p.clipPlanes, planes, MaxClipPlanes * 4))
        {
            Uniform4fv(target, p.uClipPlanes, MaxClipPlanes, planes);
        }
    }
    if (p.uPoint >= 0)
    {
        // The first vec4 holds size, minimum, maximum and viewport height; the second holds the
        // scale factors A, B and C.
        float point[8] = {AsFloat(rs[D3DRS_POINTSIZE]), AsFloat(rs[D3DRS_POINTSIZE_MIN]),
            AsFloat(rs[D3DRS_POINTSIZE_MAX]), (float)m_State.viewport.Height, AsFloat(rs[D3DRS_POINTSCALE_A]),
            AsFloat(rs[D3DRS_POINTSCALE_B]), AsFloat(rs[D3DRS_POINTSCALE_C]), 0.f};
        if (p.Changed(GLProgram::SentPoint, p.point, point, 8))
        {
            Uniform4fv(target, p.uPoint, 2, point);
        }
    }
    if (p.uConst >= 0)
    {
        // All vertex shader constants go at every full upload, with no Changed test.
        Uniform4fv(target, p.uConst, MaxVertexConstants, &m_State.vsConstants[0][0]);
    }
    p.uniformSerial = m_UniformSerial;
}

bool CDevice::SetupAttributes(GLint baseVertex, const BYTE* upData, UINT upStride)
{
    // Works out the attribute bindings this draw needs and compares them with those last applied.
    // Pointers are issued again only when something differs, and then only locations whose enable
    // state changed are toggled.
    const std::vector<VertexElement>* elements = &m_FvfElements;
    DWORD handle = m_State.vertexShader;
    if (handle & ShaderHandleBit)
    {
        // PrepareProgram has already failed the draw for an unknown handle, so the lookup finds a
        // shader.
        elements = &m_VertexShaders[handle]->elements;
    }
    else if (!m_FvfElementsKnown || m_FvfElementsFor != handle)
    {
        m_FvfElements.clear();
        FvfElements(handle, m_FvfElements);
        m_FvfElementsFor = handle;
        m_FvfElementsKnown = true;
    }
    // The bindings this draw needs; buffers are brought up to date on the way.
    AttribBinding wanted[16];
    int count = 0;
    uint32_t enabled = 0;
    for (const VertexElement& e : *elements)
    {
        // Locations outside 0..15 are skipped, and so is anything after 16 bindings.
        if (e.location < 0 || e.location >= 16 || count == 16)
        {
            continue;
        }
        AttribBinding& b = wanted[count];
        if (upData)
        {
            // A user-pointer draw carries stream 0 alone, in m_UpBuffer. Elements from other
            // streams get no binding.
            if (e.stream != 0)
            {
                continue;
            }
            b.buffer = m_UpBuffer;
            b.stride = (GLsizei)upStride;
            // The upload starts at the first vertex, so the offset is just the element's offset.
            b.offset = e.offset;
        }
        else
        {
            CVertexBuffer* vb = static_cast<CVertexBuffer*>(m_State.streams[e.stream]);
            if (!vb)
            {
                // A missing stream fails the whole draw.
                return false;
            }
            b.buffer = vb->Prepare(GL_ARRAY_BUFFER, false);
            b.stride = (GLsizei)m_State.strides[e.stream];
            // Folds baseVertex into the offset: base 10, stride 32 and element offset 12 give 332.
            b.offset = (uintptr_t)baseVertex * (uintptr_t)b.stride + e.offset;
        }
        b.location = (GLuint)e.location;
        b.type = e.type;
        enabled |= 1u << e.location;
        ++count;
    }
    // The same bindings in the same order skip every pointer call.
    bool same = m_AttribsKnown && count == m_AttribCount;
    for (int i = 0; same && i < count; ++i)
    {
        const AttribBinding& a = wanted[i];
        const AttribBinding& b = m_Attribs[i];
        same = a.location == b.location && a.buffer == b.buffer && a.type == b.type && a.stride == b.stride &&
            a.offset == b.offset;
    }
    if (!same)
    {
        // This starting value makes the first binding always call glBindBuffer.
        GLuint boundBuffer = ~0u;
        for (int i = 0; i < count; ++i)
        {
            const AttribBinding& b = wanted[i];
            if (boundBuffer != b.buffer)
            {
                glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
                boundBuffer = b.buffer;
            }
            AttribPointer(b.location, b.type, b.stride, reinterpret_cast<const void*>(b.offset));
            m_Attribs[i] = b;
        }
        m_AttribCount = count;
    }
    // When the enabled set isn't known, every one of the 16 locations is set explicitly.
    uint32_t changed = m_AttribsKnown ? enabled ^ m_EnabledAttribs : 0xffffu;
    for (int location = 0; location < 16; ++location)
    {
        if (!(changed & (1u << location)))
        {
            continue;
        }
        if (enabled & (1u << location))
        {
            glEnableVertexAttribArray((GLuint)location);
        }
        else
        {
            glDisableVertexAttribArray((GLuint)location);
        }
    }
    m_EnabledAttribs = enabled;
    m_AttribsKnown = true;
    return true;
}

// Only the points flag is used. GL is brought in line with m_State in this order: sprites, reset
// GL state, target, program, viewport, raster, samplers, textures, then uniforms. m_Dirty is
// cleared only on success, so a failed draw retries the same work next time.
bool CDevice::Prepare(bool points, const BYTE*, UINT, UINT, UINT)
{
    MakeCurrent();
    bool sprites = points && m_State.renderStates[D3DRS_POINTSPRITEENABLE];
    if (m_DrawingPoints != points || m_SpritesOn != sprites)
    {
        m_DrawingPoints = points;
        // Sprite coordinates only while sprites are drawn: the state slows every other draw.
        if (sprites != m_SpritesOn)
        {
            if (sprites)
            {
                glEnable(GL_POINT_SPRITE);
            }
            else
            {
                glDisable(GL_POINT_SPRITE);
            }
            m_SpritesOn = sprites;
        }
        // The program key's pointSprite field depends on m_DrawingPoints, so the key has to be
        // rebuilt.
        m_Dirty |= DirtyProgram;
    }
    if (m_Dirty & DirtyGLState)
    {
        ForgetGLState();
        for (int stage = 0; stage < MaxStages; ++stage)
        {
            // Each unit gets its sampler object back after GL state was forgotten.
            glBindSampler((GLuint)stage, m_Samplers[stage]);
        }
        m_Dirty |= DirtyRaster | DirtySamplers;
    }
    if (m_Dirty & DirtyTarget)
    {
        BindTarget();
        // Blending and depth follow the target's format and depth buffer.
        m_Dirty |= DirtyViewport | DirtyRaster;
    }
    if (m_Dirty & DirtyProgram)
    {
        // The program comes before the viewport because PrepareProgram sets m_RhwDraw, which picks
        // the depth range.
        if (!PrepareProgram())
        {
            m_CurrentProgram = nullptr;
            return false;
        }
    }
    if (!m_CurrentProgram)
    {
        return false;
    }
    if (m_Dirty & DirtyViewport)
    {
        const D3DVIEWPORT8& vp = m_State.viewport;
        glViewport((GLint)vp.X, (GLint)vp.Y, (GLsizei)vp.Width, (GLsizei)vp.Height);
        if (m_RhwDraw)
        {
            // RHW vertices already carry their final depth, so the viewport's Z range is not
            // applied.
            glDepthRange(0.0, 1.0);
        }
        else
        {
            glDepthRange(vp.MinZ, vp.MaxZ);
        }
    }
    if (m_Dirty & DirtyRaster)
    {
        PrepareRaster();
    }
    if (m_Dirty & DirtySamplers)
    {
        PrepareSamplers();
    }
    if (m_Dirty & DirtyAttributes)
    {
        // Forgets the attribute and texture binding caches, so SetupAttributes and PrepareTextures
        // issue everything again.
        m_AttribsKnown = false;
        memset(m_BoundTextures, 0, sizeof(m_BoundTextures));
    }
    PrepareTextures();
    // Without separable programs both pointers name the same program, so the second pass finds it
    // already current.
    for (GLProgram* program : {m_CurrentProgram->vertex.get(), m_CurrentProgram->fragment.get()})
    {
        if (program->uniformSerial != m_UniformSerial)
        {
            UploadUniforms(*program);
            // A full upload already includes the world matrices and texture setup.
            continue;
        }
        if (program->worldSerial != m_WorldSerial)
        {
            UploadWorld(*program);
        }
        if (m_TexSetupChanged && (program->uTexSource >= 0 || program->uTexMatrix >= 0))
        {
            // Keys whose stages read other sources share the vertex program; the upload sends
            // only what differs from what the program holds.
            UploadTexSetup(*program);
        }
    }
    m_TexSetupChanged = false;
    m_Dirty = 0;
    return true;
}

void CDevice::AfterDraw()
{
    m_RenderTarget->MarkRendered();
}

HRESULT CDevice::DrawArrays(D3DPRIMITIVETYPE type, UINT start, UINT count, const BYTE* upData, UINT upStride)
{
    // start indexes vertices in the bound streams, or in the upload for user-pointer draws.
    if (!Prepare(type == D3DPT_POINTLIST, upData, upStride, start, count))
    {
        return D3DERR_INVALIDCALL;
    }
    if (!SetupAttributes(0, upData, upStride))
    {
        return D3DERR_INVALIDCALL;
    }
    glDrawArrays(PrimitiveMode(type), (GLint)start, (GLsizei)count);
    AfterDraw();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    if (!ValidPrimitive(PrimitiveType))
    {
        return D3DERR_INVALIDCALL;
    }
    // Zero primitives succeed without touching GL.
    if (PrimitiveCount == 0)
    {
        return D3D_OK;
    }
    return DrawArrays(PrimitiveType, StartVertex, VertexCount(PrimitiveType, PrimitiveCount), nullptr, 0);
}

HRESULT STDMETHODCALLTYPE CDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
    CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    if (!ValidPrimitive(PrimitiveType) || !pVertexStreamZeroData || VertexStreamZeroStride == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    if (PrimitiveCount == 0)
    {
        return D3D_OK;
    }
    UINT count = VertexCount(PrimitiveType, PrimitiveCount);
    MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, m_UpBuffer);
    // Copies count times stride bytes from the caller's pointer as this draw's stream 0.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * VertexStreamZeroStride, pVertexStreamZeroData, GL_STREAM_DRAW);
    HRESULT hr = DrawArrays(PrimitiveType, 0, count, static_cast<const BYTE*>(pVertexStreamZeroData),
        VertexStreamZeroStride);
    // Like Direct3D, a user-pointer draw leaves stream 0 unset.
    SetStreamSource(0, nullptr, 0);
    return hr;
}

HRESULT STDMETHODCALLTYPE CDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT, UINT, UINT StartIndex,
    UINT PrimitiveCount)
{
    CIndexBuffer* ib = static_cast<CIndexBuffer*>(m_State.indices);
    if (!ValidPrimitive(PrimitiveType) || !ib)
    {
        return D3DERR_INVALIDCALL;
    }
    if (PrimitiveCount == 0)
    {
        return D3D_OK;
    }
    UINT count = VertexCount(PrimitiveType, PrimitiveCount);
    UINT indexSize = ib->m_Format == D3DFMT_INDEX32 ? 4 : 2;
    // The end of the range in 64 bits, so that neither the count nor the sum wraps into the buffer.
    uint64_t primitives = PrimitiveCount;
    // Repeats VertexCount in 64 bits. For example, 0x60000000 triangles wrap a 32-bit count but
    // not this one.
    uint64_t wanted = PrimitiveType == D3DPT_TRIANGLELIST ? 3 * primitives
                      : PrimitiveType == D3DPT_LINELIST   ? 2 * primitives
                      : PrimitiveType == D3DPT_LINESTRIP  ? primitives + 1
                      : PrimitiveType == D3DPT_POINTLIST  ? primitives
                                                          : primitives + 2;
    // The range is checked against the index buffer's CPU copy.
    if (((uint64_t)StartIndex + wanted) * indexSize > ib->m_Data.size())
    {
        return D3DERR_INVALIDCALL;
    }
    // The min-index and vertex-count arguments are ignored. Attributes start at vertex 0, and
    // glDrawElementsBaseVertex adds m_State.baseVertex.
    if (!Prepare(PrimitiveType == D3DPT_POINTLIST, nullptr, 0, 0, 0) || !SetupAttributes(0, nullptr, 0))
    {
        return D3DERR_INVALIDCALL;
    }
    // An upload binds the buffer on its way.
    GLuint indices = ib->Prepare(GL_ELEMENT_ARRAY_BUFFER, false);
    if (m_BoundIndices != indices)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        m_BoundIndices = indices;
    }
    glDrawElementsBaseVertex(PrimitiveMode(PrimitiveType), (GLsizei)count,
        indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, reinterpret_cast<void*>((uintptr_t)StartIndex * indexSize),
        (GLint)m_State.baseVertex);
    AfterDraw();
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
    UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat,
    CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    if (!ValidPrimitive(PrimitiveType) || !pIndexData || !pVertexStreamZeroData || VertexStreamZeroStride == 0 ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32))
    {
        return D3DERR_INVALIDCALL;
    }
    if (PrimitiveCount == 0)
    {
        return D3D_OK;
    }
    UINT count = VertexCount(PrimitiveType, PrimitiveCount);
    UINT indexSize = IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, m_UpBuffer);
    // Uploads vertices 0 up to MinVertexIndex plus NumVertexIndices, so the indices address the
    // caller's data from its start.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(MinVertexIndex + NumVertexIndices) * VertexStreamZeroStride,
        pVertexStreamZeroData, GL_STREAM_DRAW);
    if (!Prepare(PrimitiveType == D3DPT_POINTLIST, nullptr, 0, 0, 0) ||
        !SetupAttributes(0, static_cast<const BYTE*>(pVertexStreamZeroData), VertexStreamZeroStride))
    {
        return D3DERR_INVALIDCALL;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_UpIndexBuffer);
    // Records the upload buffer as bound, so the next DrawIndexedPrimitive binds its own index
    // buffer.
    m_BoundIndices = m_UpIndexBuffer;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)count * indexSize, pIndexData, GL_STREAM_DRAW);
    glDrawElements(PrimitiveMode(PrimitiveType), (GLsizei)count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        nullptr);
    AfterDraw();
    // Both stream 0 and the indices are cleared afterwards, matching Direct3D's user-pointer
    // draws.
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
    return D3D_OK;
}

} // namespace D3D8GL
