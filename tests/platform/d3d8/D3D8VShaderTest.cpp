// Vertex shaders from vs.1.1 tokens: the four-register transform and diffuse alpha of the fog volumes.
#include "D3D8TestDevice.h"

#include <d3d8_counters.h>

namespace
{
using D3D8VShader = D3D8TestDevice;

// dst and src parameter tokens.
DWORD Dst(DWORD type, DWORD reg, DWORD mask)
{
    // Bit 31 marks a parameter token; the register type goes in at D3DSP_REGTYPE_SHIFT, the write
    // mask in its own bits and the register number in the low bits, so Dst(D3DSPR_TEMP, 0,
    // D3DSP_WRITEMASK_ALL) names r0 with all four components.
    return 0x80000000u | (type << D3DSP_REGTYPE_SHIFT) | mask | reg;
}

// Sources read all four components in order, with no swizzle and no modifier.
DWORD Src(DWORD type, DWORD reg)
{
    return 0x80000000u | (type << D3DSP_REGTYPE_SHIFT) | D3DVS_NOSWIZZLE | reg;
}

// The 44-byte mesh vertex: position, normal, colour, two coordinate pairs.
struct MeshVertex
{
    // Six floats, one DWORD and four floats make 44 bytes, the stride StreamQuad sets; the offsets
    // 0, 12, 24, 28 and 36 match the declaration's registers in order.
    float x, y, z, nx, ny, nz;
    D3DCOLOR color;
    float u0, v0, u1, v1;
};

// Stream 0 feeds v0, v3, v5, v7 and v8 in MeshVertex field order; FogFunction reads only v0, whose
// FLOAT3 is widened with w = 1.
const DWORD FogDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3),
    D3DVSD_REG(5, D3DVSDT_D3DCOLOR), D3DVSD_REG(7, D3DVSDT_FLOAT2), D3DVSD_REG(8, D3DVSDT_FLOAT2), D3DVSD_END()};

// Each oPos component is the dot product of v0 with one of c0 to c3, and only oD0's alpha is
// written, repeating the c3 product, so the alpha equals the clip w. With c3 = (0, 0, 0, 0.5) and
// v0.w = 1, both w and alpha are 0.5.
const DWORD FogFunction[] = {D3DVS_VERSION(1, 1),
    D3DSIO_DP4, Dst(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_0), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 0),
    D3DSIO_DP4, Dst(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_1), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 1),
    D3DSIO_DP4, Dst(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_2), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 2),
    D3DSIO_DP4, Dst(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_3), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 3),
    D3DSIO_DP4, Dst(D3DSPR_ATTROUT, 0, D3DSP_WRITEMASK_3), Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, 3),
    D3DVS_END()};

// The top-left quarter of the target as a strip of mesh vertices on stream 0, drawn in its
// diffuse colour blended by its alpha.
IDirect3DVertexBuffer8* StreamQuad(IDirect3DDevice8* device)
{
    // Clip-space x from -1 to 0 and y from 0 to 1 cover pixels 0 to 15 in both directions under
    // identity constants, so (8, 8) is inside and (24, 8) is outside.
    const MeshVertex quad[4] = {{-1, 1, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 1, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0},
        {-1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 0}};
    IDirect3DVertexBuffer8* vb = nullptr;
    // Returns nullptr if creation fails; otherwise the caller owns the buffer and must Release it.
    if (device->CreateVertexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb) != D3D_OK)
        return nullptr;
    BYTE* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    memcpy(data, quad, sizeof(quad));
    vb->Unlock();
    // The bound stream and the stage and blend states below stay on the device for the caller's
    // later draws.
    device->SetStreamSource(0, vb, sizeof(MeshVertex));
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Source-alpha blending over the black clear yields colour times alpha, so white at alpha 0.5
    // reads about 0x808080.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return vb;
}

TEST_F(D3D8VShader, FogShaderTransformsByConstantRowsAndWritesDiffuseAlpha)
{
    DWORD handle = 0;
    ASSERT_EQ(m_Device->CreateVertexShader(FogDeclaration, FogFunction, &handle, 0), D3D_OK);
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle & 1, 0u); // never an FVF code
    IDirect3DVertexBuffer8* vb = StreamQuad(m_Device);
    ASSERT_NE(vb, nullptr);
    m_Device->SetVertexShader(handle);
    struct Case
    {
        float scale, shiftX;
        int x, y;
        DWORD expected;
    } cases[] = {
        {1.f, 0.f, 8, 8, 0xffffffff},    // top-left quarter, alpha 1
        {1.f, 0.f, 24, 8, 0xff000000},
        {1.f, 1.f, 24, 8, 0xffffffff},   // the first register's w moves x by one
        {0.5f, 0.f, 8, 8, 0xff808080},   // every register halved: same place, alpha one half
    };
    for (const Case& c : cases)
    {
        // These are rows c0 to c3 of a scaled identity, with shiftX * scale in c0.w, so x moves by
        // shiftX after the divide by w. With scale 1 and shift 1 the quad's x runs from 0 to 1 and
        // covers (24, 8). With scale 0.5 every output halves, so x / w is unchanged and only the
        // alpha drops to 0.5.
        float constants[16] = {c.scale, 0, 0, c.shiftX * c.scale, 0, c.scale, 0, 0, 0, 0, c.scale, 0, 0, 0, 0,
            c.scale};
        ASSERT_EQ(m_Device->SetVertexShaderConstant(0, constants, 4), D3D_OK);
        // Colour and depth are cleared for each case, so one case's pixels cannot pass the next.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        ASSERT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        EXPECT_TRUE(ColorNear(Pixel(c.x, c.y), c.expected)) << "scale " << c.scale << " shift " << c.shiftX;
    }
    // The last case left c3.w at 0.5, so reading it back checks that the constants were stored.
    float back[16];
    m_Device->GetVertexShaderConstant(0, back, 4);
    EXPECT_EQ(back[15], 0.5f);
    DWORD size = 0;
    // A null buffer asks only for the size in bytes: seven tokens, 28 bytes.
    ASSERT_EQ(m_Device->GetVertexShaderDeclaration(handle, nullptr, &size), D3D_OK);
    EXPECT_EQ(size, sizeof(FogDeclaration));
    // The stream is unbound and an FVF code made current, so the handle is not in use when it is
    // deleted.
    m_Device->SetStreamSource(0, nullptr, 0);
    m_Device->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ(m_Device->DeleteVertexShader(handle), D3D_OK);
    EXPECT_EQ(m_Device->SetVertexShader(handle), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(D3D8VShader, MalformedOrUnsupportedStreamsAreRefused)
{
    const DWORD pixelVersion[] = {D3DPS_VERSION(1, 1), D3DVS_END()};
    // D3DSIO_TEX is a pixel-shader instruction, and temporary register 40 lies beyond the twelve a
    // vs.1.1 shader has.
    const DWORD unknownOpcode[] = {D3DVS_VERSION(1, 1), D3DSIO_TEX, Dst(D3DSPR_TEMP, 0, D3DSP_WRITEMASK_ALL),
        D3DVS_END()};
    const DWORD badRegister[] = {D3DVS_VERSION(1, 1), D3DSIO_MOV, Dst(D3DSPR_TEMP, 40, D3DSP_WRITEMASK_ALL),
        Src(D3DSPR_INPUT, 0), D3DVS_END()};
    const DWORD* functions[] = {pixelVersion, unknownOpcode, badRegister};
    for (const DWORD* function : functions)
    {
        // The handle is reset on each pass; only the return code is checked.
        DWORD handle = 0;
        EXPECT_EQ(m_Device->CreateVertexShader(FogDeclaration, function, &handle, 0), D3DERR_INVALIDCALL);
    }
    // A declaration carrying a tessellator token is refused even with a valid function.
    const DWORD tessellator[] = {D3DVSD_STREAM_TESS(), D3DVSD_END()};
    DWORD handle = 0;
    EXPECT_EQ(m_Device->CreateVertexShader(tessellator, FogFunction, &handle, 0), D3DERR_INVALIDCALL);
}
// Two shaders of the same tokens draw through one program: deleting either leaves the other
// drawing.
TEST_F(D3D8VShader, DeletingAShaderKeepsTheProgramAnotherOneShares)
{
    DWORD first = 0, second = 0;
    ASSERT_EQ(m_Device->CreateVertexShader(FogDeclaration, FogFunction, &first, 0), D3D_OK);
    ASSERT_EQ(m_Device->CreateVertexShader(FogDeclaration, FogFunction, &second, 0), D3D_OK);
    IDirect3DVertexBuffer8* vb = StreamQuad(m_Device);
    ASSERT_NE(vb, nullptr);
    const float constants[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(m_Device->SetVertexShaderConstant(0, constants, 4), D3D_OK);
    // Each draw clears first, so the pixel read comes only from the given shader.
    auto draw = [&](DWORD handle) {
        m_Device->SetVertexShader(handle);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        EXPECT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        return Pixel(8, 8);
    };
    EXPECT_TRUE(ColorNear(draw(first), 0xffffffff));
    EXPECT_TRUE(ColorNear(draw(second), 0xffffffff));
    m_Device->SetVertexShader(D3DFVF_XYZ);
    // first is deleted while an FVF code is current, and second must still draw afterwards.
    EXPECT_EQ(m_Device->DeleteVertexShader(first), D3D_OK);
    EXPECT_TRUE(ColorNear(draw(second), 0xffffffff));
    DWORD third = 0;
    // third is created while second still exists, so deleting second afterwards must keep what
    // third draws through.
    ASSERT_EQ(m_Device->CreateVertexShader(FogDeclaration, FogFunction, &third, 0), D3D_OK);
    m_Device->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ(m_Device->DeleteVertexShader(second), D3D_OK);
    EXPECT_TRUE(ColorNear(draw(third), 0xffffffff));
    m_Device->SetStreamSource(0, nullptr, 0);
    m_Device->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ(m_Device->DeleteVertexShader(third), D3D_OK);
    vb->Release();
}

// A shader's draw and a draw of fixed-function vertices with the same texture stages share one
// fragment program: deleting the shader leaves it to the other draw.
TEST_F(D3D8VShader, DeletingAShaderKeepsTheFragmentProgramAFixedFunctionDrawShares)
{
    DWORD handle = 0;
    ASSERT_EQ(m_Device->CreateVertexShader(FogDeclaration, FogFunction, &handle, 0), D3D_OK);
    IDirect3DVertexBuffer8* vb = StreamQuad(m_Device);
    ASSERT_NE(vb, nullptr);
    const float constants[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(m_Device->SetVertexShaderConstant(0, constants, 4), D3D_OK);
    m_Device->SetVertexShader(handle);
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
    EXPECT_EQ(m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), 0xffffffff));
    // Counts the glCompileShader calls one full-target rectangle makes; the count is compared only
    // when the library counts GL calls, while the colour is checked on every call.
    auto rect = [&](unsigned long long expectedCompiles) {
        unsigned long long compiles = D3D8GL_GLCalls("glCompileShader");
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
        FullRect(0xff4080c0);
        EXPECT_TRUE(ColorNear(Pixel(8, 8), 0xff4080c0));
        if (D3D8GL_CountsGLCalls())
        {
            EXPECT_EQ(D3D8GL_GLCalls("glCompileShader") - compiles, expectedCompiles);
        }
    };
    rect(1); // the vertex code alone
    // The stream still references vb, so it is unbound before the shader is deleted.
    m_Device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(m_Device->DeleteVertexShader(handle), D3D_OK);
    // After deletion the rectangle compiles nothing, so the programs it uses outlived the shader.
    rect(0);
    // A new pair with the kept fragment program compiles its vertex code alone.
    struct Vertex
    {
        float x, y, z;
        D3DCOLOR diffuse;
    } quad[4] = {{-1.f, 1.f, 0.5f, 0xff4080c0}, {1.f, 1.f, 0.5f, 0xff4080c0}, {-1.f, -1.f, 0.5f, 0xff4080c0},
        {1.f, -1.f, 0.5f, 0xff4080c0}};
    unsigned long long compiles = D3D8GL_GLCalls("glCompileShader");
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.f, 0);
    // The -1 to 1 untransformed positions fill the target under the device's default identity
    // transforms, so (8, 8) takes the vertex colour.
    m_Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
    EXPECT_TRUE(ColorNear(Pixel(8, 8), 0xff4080c0));
    if (D3D8GL_CountsGLCalls())
    {
        EXPECT_EQ(D3D8GL_GLCalls("glCompileShader") - compiles, 1u);
    }
    vb->Release();
}
} // namespace
