/*
 * A recording Direct3D 8 device and the vertex buffers, index buffers and surfaces it hands out,
 * for tests that check which device calls the engine makes. Each recorded call appends a FakeCall
 * to the device's public m_Calls log. Calls(name) filters that log for one method. The buffers
 * keep a raw pointer back to their device so that Lock, Unlock and the final Release land in the
 * same log, in the order they happen. m_FailStateBlocks and m_FailBuffers let a test make state
 * block or buffer creation fail. No reference count in this file frees the device or a surface;
 * only buffers delete themselves.
 */
#ifndef QUENDRAL_TESTS_FAKEDIRECT3DDEVICE_H
#define QUENDRAL_TESTS_FAKEDIRECT3DDEVICE_H

// A Direct3D 8 device that draws nothing and records the calls the engine makes, with buffers
// whose locks are recorded too. Everything not recorded succeeds and does nothing.
#include <d3d8.h>

#include <string>
#include <vector>

// One logged call: the method name and up to three DWORD arguments. Which argument goes in which
// slot is set by each recording method, for example SetRenderState stores 0, state, value while
// SetTextureStageState stores stage, type, value, so tests must read the slots the way the
// recording method filled them.
struct FakeCall
{
    std::string name;
    DWORD a;
    DWORD b;
    DWORD c;
};

class FakeDirect3DDevice;

// Vertex and index buffers over a byte array; each Lock and Unlock is recorded on the device.
template <class Interface>
class FakeBuffer : public Interface
{
public:
    // The byte array is zero-filled and holds length + 1 bytes. The count starts at 1, so the
    // pointer handed out by Create*Buffer already owns one reference and a single Release destroys
    // the buffer.
    FakeBuffer(FakeDirect3DDevice* device, UINT length) : m_Device(device), m_Data(length + 1), m_Count(1) {}
    virtual ~FakeBuffer() {}

    // No interface can be queried, so code that calls QueryInterface on a buffer always gets
    // E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_Count; }
    // Defined below the device so it can call Record on it; it deletes the buffer when the count
    // reaches zero.
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, CONST void*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
    void STDMETHODCALLTYPE PreLoad() override {}
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    // Defined below; it records the call and hands out a pointer into m_Data.
    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;

private:
    // Not reference-counted: the device must outlive every buffer it created, because Lock, Unlock
    // and Release all record on it.
    FakeDirect3DDevice* m_Device;
    // Storage the pointer returned by Lock points into; it stays valid until the buffer is
    // deleted.
    std::vector<BYTE> m_Data;
    ULONG m_Count;
};

// Adds only GetDesc, which is not implemented; the engine cannot read a description back.
class FakeVertexBuffer : public FakeBuffer<IDirect3DVertexBuffer8>
{
public:
    using FakeBuffer::FakeBuffer;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC*) override { return E_NOTIMPL; }
};

// The index buffer counterpart, with the same unimplemented GetDesc.
class FakeIndexBuffer : public FakeBuffer<IDirect3DIndexBuffer8>
{
public:
    using FakeBuffer::FakeBuffer;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC*) override { return E_NOTIMPL; }
};

// A surface that only counts its references.
class FakeSurface : public IDirect3DSurface8
{
public:
    // Starts at one reference, like a newly created COM object.
    FakeSurface() : m_Count(1) {}
    virtual ~FakeSurface() {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_Count; }
    // Never deletes, so the test owns the surface and can read m_Count afterwards to check that
    // AddRef and Release were balanced.
    ULONG STDMETHODCALLTYPE Release() override { return --m_Count; }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, CONST void*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT*, CONST RECT*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRect() override { return E_NOTIMPL; }

    // Public so tests can check how many references the engine still holds.
    ULONG m_Count;
};

class FakeDirect3DDevice : public IDirect3DDevice8
{
public:
    // With m_NextBlock at 100, the first state block token is 101, so 32 CreateStateBlock calls
    // hand out 101 to 132. Both failure switches start off.
    FakeDirect3DDevice() : m_Count(1), m_NextBlock(100), m_FailStateBlocks(false), m_FailBuffers(false) {}
    virtual ~FakeDirect3DDevice() {}

    // Appends in call order; the log is never trimmed, so tests clear m_Calls themselves to start
    // a fresh check.
    void Record(const char* name, DWORD a, DWORD b, DWORD c) { m_Calls.push_back(FakeCall{name, a, b, c}); }
    // The recorded calls of one name, in order.
    std::vector<FakeCall> Calls(const std::string& name) const;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count only lets tests check the engine's AddRef and Release balance.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_Count; }
    // Never deletes the device, even at zero; the test owns it and can inspect the log after the
    // engine has let go.
    ULONG STDMETHODCALLTYPE Release() override { return --m_Count; }

    // Every method without a Record call returns success or nothing and leaves its output
    // arguments untouched, so callers that read them get whatever they held before.
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return D3D_OK; }
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 0; }
    HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD Bytes) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return D3D_OK; }
    void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override {}
    BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) override { return 0; }
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST _RGNDATA* pDirtyRegion) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override { return D3D_OK; }
    void STDMETHODCALLTYPE SetGammaRamp(DWORD Flags, CONST D3DGAMMARAMP* pRamp) override {}
    void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) override {}
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return D3D_OK; }
    // Records before checking m_FailBuffers, so a failed attempt is still logged with its length,
    // usage and FVF. On failure the out pointer is left unset; on success the caller owns the
    // buffer's single reference.
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override { Record("CreateVertexBuffer", Length, Usage, FVF); if (m_FailBuffers) return D3DERR_INVALIDCALL; *ppVertexBuffer = new FakeVertexBuffer(this, Length); return D3D_OK; }
    // Same as CreateVertexBuffer, with the index format in the third slot.
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override { Record("CreateIndexBuffer", Length, Usage, Format); if (m_FailBuffers) return D3DERR_INVALIDCALL; *ppIndexBuffer = new FakeIndexBuffer(this, Length); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) override { return D3D_OK; }
    // Only whether each surface pointer was null is logged (1 or 0), not which surface, so a test
    // can tell a reset from a set but cannot tell two surfaces apart.
    HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { Record("SetRenderTarget", pRenderTarget != nullptr ? 1 : 0, pNewZStencil != nullptr ? 1 : 0, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE BeginScene() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE EndScene() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return D3D_OK; }
    // Only the transform state is logged; the matrix contents are not checked.
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { Record("SetTransform", State, 0, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetViewport(CONST D3DVIEWPORT8* pViewport) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL8* pMaterial) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* pMaterial) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, CONST D3DLIGHT8* pLight) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, CONST float* pPlane) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override { return D3D_OK; }
    // The first slot is always 0, the state is in the second and the value in the third.
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override { Record("SetRenderState", 0, State, Value); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* pToken) override { return D3D_OK; }
    // Apply, Capture and Delete log the token, so tests can match them against the tokens
    // CreateStateBlock handed out.
    HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) override { Record("ApplyStateBlock", Token, 0, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) override { Record("CaptureStateBlock", Token, 0, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) override { Record("DeleteStateBlock", Token, 0, 0); return D3D_OK; }
    // The token is incremented, written and logged even when m_FailStateBlocks makes the call
    // fail, so a failed creation still consumes a number and leaves a token in the log.
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { *pToken = ++m_NextBlock; Record("CreateStateBlock", Type, *pToken, 0); return m_FailStateBlocks ? D3DERR_INVALIDCALL : D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetClipStatus(CONST D3DCLIPSTATUS8* pClipStatus) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return D3D_OK; }
    // Logs the stage and whether a texture was bound (1) or the stage was cleared (0).
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { Record("SetTexture", Stage, pTexture != nullptr ? 1 : 0, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return D3D_OK; }
    // Logs stage, state type and value in that order.
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { Record("SetTextureStageState", Stage, Type, Value); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, CONST tagPALETTEENTRY* pEntries) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, tagPALETTEENTRY* pEntries) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex, UINT PrimitiveCount) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return D3D_OK; }
    // Always returns handle 7 and reads the first DWORD of both the declaration and the function,
    // so both pointers must be non-null here.
    HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { *pHandle = 7; Record("CreateVertexShader", pDeclaration[0], pFunction[0], Usage); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) override { return D3D_OK; }
    // Logs the handle, so tests can check that the 7 handed out is deleted.
    HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override { Record("DeleteVertexShader", Handle, 0, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3D_OK; }
    // Logs the stream number, whether a buffer was bound and the stride.
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override { Record("SetStreamSource", StreamNumber, pStreamData != nullptr ? 1 : 0, Stride); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return D3D_OK; }
    // Logs whether an index buffer was bound and the base vertex index.
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override { Record("SetIndices", pIndexData != nullptr ? 1 : 0, BaseVertexIndex, 0); return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD* pFunction, DWORD* pHandle) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override { return D3D_OK; }

    // Public so tests and helpers can read or clear it directly.
    std::vector<FakeCall> m_Calls;
    ULONG m_Count;
    // The last token handed out; each CreateStateBlock increments it first.
    DWORD m_NextBlock;
    // When true, CreateStateBlock returns D3DERR_INVALIDCALL after still filling in a token.
    bool m_FailStateBlocks;
    // When true, both buffer creation methods fail without allocating.
    bool m_FailBuffers;
};

template <class Interface>
ULONG FakeBuffer<Interface>::Release()
{
    // Decrement first and keep the result, because after delete this the member can no longer be
    // read.
    ULONG count = --m_Count;
    if (count == 0)
    {
        // Logged just before deletion, so tests can count destroyed buffers of either kind.
        m_Device->Record("ReleaseBuffer", 0, 0, 0);
        delete this;
    }
    return count;
}

template <class Interface>
HRESULT FakeBuffer<Interface>::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    // Logged before the range check, so out-of-range locks still appear in the log.
    m_Device->Record("Lock", offset, size, flags);
    // A size of zero is taken literally, so it returns a pointer at offset. Example: on a buffer
    // created with length 10, m_Data holds 11 bytes, so offset 8 with size 4 gives 12 > 11 and
    // fails without setting *data.
    if (offset + size > m_Data.size())
        return D3DERR_INVALIDCALL;
    *data = m_Data.data() + offset;
    return D3D_OK;
}

template <class Interface>
HRESULT FakeBuffer<Interface>::Unlock()
{
    // Only logged; the buffer keeps no locked state, so unbalanced Lock and Unlock calls show up
    // only in the log.
    m_Device->Record("Unlock", 0, 0, 0);
    return D3D_OK;
}

// Returns copies in log order; an unknown name gives an empty vector.
inline std::vector<FakeCall> FakeDirect3DDevice::Calls(const std::string& name) const
{
    std::vector<FakeCall> calls;
    for (const FakeCall& call : m_Calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

#endif
