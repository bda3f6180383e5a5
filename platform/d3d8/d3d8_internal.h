#ifndef D3D8_INTERNAL_H
#define D3D8_INTERNAL_H

// Implementation classes of the Direct3D 8 layer. The device keeps the whole Direct3D state and brings
// the OpenGL state up to date before each draw.
#include <d3d8.h>
#include "d3d8_gl.h"
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace D3D8GL
{

class CDevice;
class CBaseTexture;

// Size and GL upload form of a texture or surface format; bytes 0 for formats the layer does not store.
struct FormatInfo
{
    UINT bytes;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    bool opaque;
    bool depth;
    bool stencil;
};
FormatInfo GetFormatInfo(D3DFORMAT format);
bool IsTextureFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);

// Reference counting shared by every object of the layer.
class CRefCount
{
public:
    ULONG AddRefCount() { return ++m_Count; }
    ULONG ReleaseCount() { return --m_Count; }

protected:
    std::atomic<ULONG> m_Count{1};
};

enum ESurfaceKind
{
    SurfaceImage,       // system memory only
    SurfaceTextureLevel, // a level or cube face of a texture
    SurfaceRenderTarget, // a standalone colour target
    SurfaceDepth,        // a depth-stencil buffer
};

// Frees a surface's system copy of that many bytes.
struct SystemCopyDeleter
{
    size_t bytes = 0;
    void operator()(BYTE* bits) const;
};

class CSurface : public IDirect3DSurface8
{
public:
    CSurface(CDevice* device, ESurfaceKind kind, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);
    virtual ~CSurface();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, CONST void*, DWORD, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override;
    HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect() override;

    // GL side: a colour surface lives in a GL texture (its own or its container's); a depth surface in a
    // renderbuffer. Image surfaces have none.
    void CreateGL();
    void UploadIfDirty();        // system copy newer than GL: upload it
    void UploadBound();          // the same into the bound texture, unpack state set
    void ReadBackIfNewer();      // GL newer than the system copy: read it back
    void MarkRendered() { m_GpuNewer = true; m_SysDirty = false; }
    // The system copy, allocated on first use: cleared, unless the caller writes it whole first.
    BYTE* Bits(bool overwrite = false);
    UINT Pitch() const { return m_Width * m_Info.bytes; }

    CDevice* m_Device;
    ESurfaceKind m_Kind;
    UINT m_Width;
    UINT m_Height;
    D3DFORMAT m_Format;
    DWORD m_Usage;
    D3DPOOL m_Pool;
    FormatInfo m_Info;
    // The system copy (large ones mapped on huge pages).
    std::unique_ptr<BYTE, SystemCopyDeleter> m_Bits;
    bool m_SysDirty = false;
    bool m_GpuNewer = false;
    bool m_Locked = false;
    bool m_LockReadOnly = false;
    bool m_OwnsGL = false;
    GLuint m_Texture = 0;     // colour texture (own or container's)
    GLenum m_Target = 0;      // GL_TEXTURE_2D or a cube face target
    GLint m_Level = 0;
    GLuint m_Renderbuffer = 0;
    CBaseTexture* m_Container = nullptr; // no reference: the container owns the surface

private:
    CRefCount m_Ref;
};

class CBaseTexture
{
public:
    virtual ~CBaseTexture() {}
    virtual IDirect3DBaseTexture8* Interface() = 0;
    virtual ULONG AddRefContainer() = 0;
    virtual ULONG ReleaseContainer() = 0;

    // Uploads dirty levels and returns the GL texture, made first where it is still to be made.
    GLuint Prepare();
    bool IsCube() const { return m_Target == GL_TEXTURE_CUBE_MAP; }
    // Render targets get their GL texture at once; other textures at their first draw, so a
    // texture never drawn asks the driver for nothing.
    void CreateOrDeferGL();
    void CreateGL();
    // Gives the GL texture back to the device for reuse, or deletes it.
    void ReleaseGL();
    // The bytes of every level and face.
    size_t StorageBytes() const;
    // SetLOD of managed textures: the most detailed level drawn; returns the one before.
    DWORD SetLevelLimit(DWORD lod);

    CDevice* m_Device = nullptr;
    GLuint m_Texture = 0;
    bool m_GLPending = false;
    GLenum m_Target = GL_TEXTURE_2D;
    UINT m_Width = 0;
    UINT m_Height = 0;
    UINT m_Levels = 0;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
    DWORD m_Usage = 0;
    D3DPOOL m_Pool = D3DPOOL_DEFAULT;
    DWORD m_LOD = 0;
    std::vector<CSurface*> m_Surfaces; // level-major; a cube keeps six faces per level
};

// Maps a base texture interface back to its implementation.
CBaseTexture* ToImpl(IDirect3DBaseTexture8* texture);

template <class Interface>
class CResource : public Interface
{
public:
    virtual ~CResource() {}
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** ppDevice) override;
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, CONST void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD priority) override
    {
        DWORD old = m_Priority;
        m_Priority = priority;
        return old;
    }
    DWORD STDMETHODCALLTYPE GetPriority() override { return m_Priority; }
    void STDMETHODCALLTYPE PreLoad() override {}

protected:
    CDevice* m_ResourceDevice = nullptr;
    DWORD m_Priority = 0;
    CRefCount m_Ref;
};

class CTexture : public CResource<IDirect3DTexture8>, public CBaseTexture
{
public:
    CTexture(CDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~CTexture() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD STDMETHODCALLTYPE SetLOD(DWORD LODNew) override;
    DWORD STDMETHODCALLTYPE GetLOD() override { return m_LOD; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return m_Levels; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
    HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) override;
    HRESULT STDMETHODCALLTYPE AddDirtyRect(CONST RECT* pDirtyRect) override { return D3D_OK; }

    IDirect3DBaseTexture8* Interface() override { return this; }
    ULONG AddRefContainer() override { return AddRef(); }
    ULONG ReleaseContainer() override { return Release(); }
};

class CCubeTexture : public CResource<IDirect3DCubeTexture8>, public CBaseTexture
{
public:
    CCubeTexture(CDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~CCubeTexture() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    DWORD STDMETHODCALLTYPE SetLOD(DWORD LODNew) override;
    DWORD STDMETHODCALLTYPE GetLOD() override { return m_LOD; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return m_Levels; }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
        IDirect3DSurface8** ppCubeMapSurface) override;
    HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
        CONST RECT* pRect, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    HRESULT STDMETHODCALLTYPE AddDirtyRect(D3DCUBEMAP_FACES, CONST RECT*) override { return D3D_OK; }

    IDirect3DBaseTexture8* Interface() override { return this; }
    ULONG AddRefContainer() override { return AddRef(); }
    ULONG ReleaseContainer() override { return Release(); }
};

// Vertex and index buffers keep their bytes in memory; the GL buffer is refreshed from the changed range on use.
class CBufferData
{
public:
    HRESULT LockData(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT UnlockData();
    // Creates or refreshes the GL buffer; binds it to target when asked or when it had to upload.
    GLuint Prepare(GLenum target, bool bind = true);
    void ReleaseGL();

    std::vector<BYTE> m_Data;
    GLuint m_Buffer = 0;
    UINT m_DirtyBegin = 0;
    UINT m_DirtyEnd = 0;
    int m_LockCount = 0;
    bool m_LockWrites = false;
    UINT m_LockBegin = 0;
    UINT m_LockEnd = 0;
};

class CVertexBuffer : public CResource<IDirect3DVertexBuffer8>, public CBufferData
{
public:
    CVertexBuffer(CDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    ~CVertexBuffer() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    DWORD m_Usage;
    DWORD m_FVF;
    D3DPOOL m_Pool;
};

class CIndexBuffer : public CResource<IDirect3DIndexBuffer8>, public CBufferData
{
public:
    CIndexBuffer(CDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~CIndexBuffer() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    DWORD m_Usage;
    D3DFORMAT m_Format;
    D3DPOOL m_Pool;
};

constexpr int MaxStages = 8;
constexpr int MaxLights = 8;
constexpr int MaxClipPlanes = 6;
constexpr int MaxStreams = 16;
constexpr int MaxVertexConstants = 96;
constexpr int MaxWorldMatrices = 4;

struct LightSlot
{
    D3DLIGHT8 light;
    BOOL enabled;
};

// Transform slots: view, projection, eight texture matrices, four world matrices.
enum ETransformSlot
{
    SlotView = 0,
    SlotProjection = 1,
    SlotTexture0 = 2,
    SlotWorld0 = SlotTexture0 + MaxStages,
    SlotCount = SlotWorld0 + MaxWorldMatrices
};
int TransformSlot(D3DTRANSFORMSTATETYPE state);

// The Direct3D state the device keeps; state blocks hold the same record.
struct DeviceState
{
    DWORD renderStates[256] = {};
    DWORD stageStates[MaxStages][32] = {};
    D3DMATRIX transforms[SlotCount] = {};
    D3DMATERIAL8 material = {};
    std::map<DWORD, LightSlot> lights;
    D3DVIEWPORT8 viewport = {};
    float clipPlanes[MaxClipPlanes][4] = {};
    IDirect3DBaseTexture8* textures[MaxStages] = {};
    IDirect3DVertexBuffer8* streams[MaxStreams] = {};
    UINT strides[MaxStreams] = {};
    IDirect3DIndexBuffer8* indices = nullptr;
    UINT baseVertex = 0;
    DWORD vertexShader = 0;
    DWORD pixelShader = 0;
    float vsConstants[MaxVertexConstants][4] = {};
};

// Which parts of a DeviceState a state block records.
struct StateMask
{
    bool renderStates[256] = {};
    bool stageStates[MaxStages][32] = {};
    bool transforms[SlotCount] = {};
    bool material = false;
    std::map<DWORD, bool> lights; // index -> light recorded (enable is recorded with it)
    bool viewport = false;
    bool clipPlanes[MaxClipPlanes] = {};
    bool textures[MaxStages] = {};
    bool streams[MaxStreams] = {};
    bool indices = false;
    bool vertexShader = false;
    bool pixelShader = false;
    bool vsConstants[MaxVertexConstants] = {};
};

struct StateBlock
{
    StateMask mask;
    DeviceState state;
};

// One element read by a vertex program: attribute location, stream, byte offset and declaration type.
struct VertexElement
{
    int location;
    int stream;
    UINT offset;
    DWORD type;
};

struct VertexShaderProgram
{
    std::vector<DWORD> declaration;
    std::vector<DWORD> function;
    std::vector<VertexElement> elements;
    std::string glsl;  // vertex stage source; empty for a declaration-only (fixed-function) shader
    std::vector<std::pair<int, std::vector<float>>> constants; // constants set by the declaration
};

// Parses a declaration token stream into elements; false on a malformed stream.
bool ParseVertexDeclaration(const DWORD* tokens, VertexShaderProgram& out);
// Translates a vs.1.1 token stream into GLSL; false on unsupported or malformed input.
bool TranslateVertexShader(const DWORD* tokens, VertexShaderProgram& out);

// Everything a generated program depends on; programs are cached by its bytes.
struct ProgramKey
{
    uint32_t fvf;              // 0 when a vertex shader runs
    uint32_t vertexShader;     // handle of the vertex program, 0 for fixed function
    uint8_t lighting;
    uint8_t lightTypes[MaxLights]; // 0 = off
    uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;
    uint8_t specular;
    uint8_t localViewer;
    uint8_t normalize;
    uint8_t fogEnable, fogTable, fogVertex, rangeFog;
    uint8_t flat;
    uint8_t clipMask;
    uint8_t pointSprite, pointScale;
    uint8_t alphaFunc;         // 0 = no alpha test
    uint8_t tcIndex[MaxStages];
    uint8_t tcGen[MaxStages];
    uint8_t ttff[MaxStages];
    uint8_t stageCount;
    uint8_t colorOp[MaxStages], colorArg0[MaxStages], colorArg1[MaxStages], colorArg2[MaxStages];
    uint8_t alphaOp[MaxStages], alphaArg0[MaxStages], alphaArg1[MaxStages], alphaArg2[MaxStages];
    uint8_t resultTemp[MaxStages];
    uint8_t texKind[MaxStages]; // 0 none, 1 2D, 2 cube
};

// A GL program with the uniforms the generated code may declare (-1 where it does not) and the
// serials of the state it last received: a separable program of one stage, or both stages linked
// where the driver has no separable programs.
struct GLProgram
{
    GLuint program = 0;
    uint64_t uniformSerial = ~0ull;
    uint64_t worldSerial = ~0ull;
    bool normalKnown = false; // the normal matrix was made from normalFrom, an affine upper 3x3
    float normalFrom[9] = {};
    GLint uWorldView = -1, uProj = -1, uNormal = -1, uRhw = -1;
    GLint uTexMatrix = -1, uTFactor = -1, uAlphaRef = -1, uFog = -1, uFogColor = -1;
    GLint uMatDiffuse = -1, uMatAmbient = -1, uMatSpecular = -1, uMatEmissive = -1, uMatPower = -1;
    GLint uAmbient = -1, uLightDiffuse = -1, uLightSpecular = -1, uLightAmbient = -1, uLightPos = -1;
    GLint uLightDir = -1, uLightAtten = -1, uLightSpot = -1, uClipPlanes = -1, uPoint = -1, uConst = -1;
    GLint uTexSource = -1;
    // The values the program holds for the uniforms most uploads repeat, so that an upload skips
    // those it would send unchanged: one bit of sent per value known.
    enum
    {
        SentWorldView = 1,
        SentProj = 2,
        SentRhw = 4,
        SentTexMatrix = 8,
        SentTexSource = 16,
        SentTFactor = 32,
        SentAlphaRef = 64,
        SentFog = 128,
        SentFogColor = 256,
        SentMaterial = 512,
        SentAmbient = 1024,
        SentClipPlanes = 2048,
        SentPoint = 4096
    };
    unsigned sent = 0;
    float worldView[16], proj[16], rhw[4], texMatrix[MaxStages * 16], tFactor[4], alphaRef, fog[4], fogColor[4];
    float material[20], ambient[4], clipPlanes[MaxClipPlanes * 4], point[8];
    GLint texSource[MaxStages];
    // Whether count values at v differ from those the program holds in held, taking them as held.
    template <typename T> bool Changed(unsigned bit, T* held, const T* v, size_t count)
    {
        if ((sent & bit) && memcmp(held, v, count * sizeof(T)) == 0)
        {
            return false;
        }
        memcpy(held, v, count * sizeof(T));
        sent |= bit;
        return true;
    }
};

// What a draw binds: a vertex and a fragment program, each made once per source and shared by
// every pipeline that uses it; one linked program in both where there are no separable programs.
struct GLPipeline
{
    GLuint pipeline = 0;
    std::shared_ptr<GLProgram> vertex, fragment;
};

// Sources for separable programs declare where their values meet.
std::string BuildVertexSource(const ProgramKey& key, const VertexShaderProgram* shader, bool separable);
// Transformed vertices: the coordinate source of a stage (uTexSource), whether its transform
// applies (else uTexMatrix holds an identity), and the stages the vertex code writes, at least
// SharedTexStages so that keys of fewer stages share it.
const int SharedTexStages = 4;
int TexCoordSource(const ProgramKey& key, int stage);
bool TexCoordTransformed(const ProgramKey& key, int stage);
int TexCoordsWritten(const ProgramKey& key);
std::string BuildFragmentSource(const ProgramKey& key, bool separable);

class CDirect3D;

class CDevice : public IDirect3DDevice8
{
public:
    CDevice(CDirect3D* d3d, SDL_Window* window, HWND hwnd, DWORD behavior, D3DDEVTYPE type);
    virtual ~CDevice();
    HRESULT Init(D3DPRESENT_PARAMETERS* params);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return D3D_OK; }
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 256u << 20; }
    HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override;
    void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override;
    BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
        CONST _RGNDATA* pDirtyRegion) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type,
        IDirect3DSurface8** ppBackBuffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
    void STDMETHODCALLTYPE SetGammaRamp(DWORD Flags, CONST D3DGAMMARAMP* pRamp) override;
    void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) override;
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
        D3DPOOL Pool, IDirect3DTexture8** ppTexture) override;
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
        IDirect3DVolumeTexture8** ppVolumeTexture) override;
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
        D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
        IDirect3DVertexBuffer8** ppVertexBuffer) override;
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
        IDirect3DIndexBuffer8** ppIndexBuffer) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
        D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
        D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override;
    HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format,
        IDirect3DSurface8** ppSurface) override;
    HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects,
        IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture,
        IDirect3DBaseTexture8* pDestinationTexture) override;
    HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
        DWORD Stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(CONST D3DVIEWPORT8* pViewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL8* pMaterial) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* pMaterial) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, CONST D3DLIGHT8* pLight) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, CONST float* pPlane) override;
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* pToken) override;
    HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) override;
    HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) override;
    HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) override;
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(CONST D3DCLIPSTATUS8* pClipStatus) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override;
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD, void*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT, CONST tagPALETTEENTRY*) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT, tagPALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* p) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices,
        UINT StartIndex, UINT PrimitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
        CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
        UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat,
        CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle,
        DWORD Usage) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD Handle) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) override;
    HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD Register, CONST void* pConstantData,
        DWORD ConstantCount) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData,
        UINT* pStride) override;
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override;
    HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) override;
    HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD, CONST void*, DWORD) override { return D3D_OK; }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD, void*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT, CONST float*, CONST D3DRECTPATCH_INFO*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT, CONST float*, CONST D3DTRIPATCH_INFO*) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }

    // Makes the device's GL context current; false when it cannot be (no context, or no window
    // to make it current on), and then no context is current, so no GL call meant for this
    // device reaches another's.
    bool MakeCurrent();
    // Whether the device's context is the current one.
    bool ContextIsCurrent() const;
    // The device's window while it exists, else a hidden stand-in for making the context current;
    // null when the stand-in cannot be created.
    SDL_Window* DrawableWindow();
    // Binds the framebuffer of the current render target and depth surface.
    void BindTarget();
    // Reads a colour surface's GL texture into memory rows (top row first).
    void ReadSurface(CSurface* surface, BYTE* out);
    void OnResourceGone(CBaseTexture* texture);
    void ForgetSurface(CSurface* surface);
    void OnBufferGone(CBufferData* buffer);
    // GL objects of live resources, dropped when the device goes while they still live.
    void TrackTexture(CBaseTexture* texture) { m_LiveTextures.insert(texture); }
    // A texture's level limit changed: the stages it is set on send their samplers again.
    void LevelLimitChanged(const CBaseTexture& texture);
    void TrackSurface(CSurface* surface) { m_LiveSurfaces.insert(surface); }
    void TrackBuffer(CBufferData* buffer) { m_LiveBuffers.insert(buffer); }
    // False once the device is gone: its resources then keep only their memory copies.
    bool HasContext() const { return m_Context != nullptr; }
    // GL textures of released textures, kept for the next texture of the same target, format,
    // size and levels, up to D3D8GL_KeptTextureLimit bytes (the oldest go first), so that a
    // release and reload asks the driver for no new storage. The context is current for these.
    bool KeepTexture(const CBaseTexture& texture);
    GLuint TakeKeptTexture(const CBaseTexture& texture);
    void TrimKeptTextures();
    size_t KeptTextureBytes() const { return m_KeptTextureBytes; }
    // Resources count as children: the device lives on until the last of them is gone.
    void AddChild() { ++m_Children; }
    void ReleaseChild();

    enum EDirty : uint32_t
    {
        DirtyRaster = 1,     // blend, depth, stencil, cull, masks
        DirtyProgram = 2,    // the program key may have changed
        DirtyUniforms = 4,   // uniform values changed
        DirtyTarget = 8,
        DirtyViewport = 16,
        DirtySamplers = 32,
        DirtyTextures = 64,
        DirtyAttributes = 128, // vertex array state and texture bindings are not known
        DirtyGLState = 256,    // the raster state, sampler parameters and index binding GL holds are not known
        DirtyAll = 0xffffffff
    };

private:
    friend class CSurface;
    void SetDefaults();
    void Teardown();
    void ReleaseGL();
    void CreateBackBuffers(UINT width, UINT height, BOOL autoDepth, D3DFORMAT depthFormat);
    void ReleaseBackBuffers();
    void DirtyState(uint32_t bits) { m_Dirty |= bits; }
    void RecordOrSet();
    bool Prepare(bool drawRhwOrAny, const BYTE* upData, UINT upStride, UINT firstVertexForUp, UINT vertexCountForUp);
    bool PrepareProgram();
    void PrepareRaster();
    void PrepareSamplers();
    void ForgetGLState();
    // Records a raster value about to be sent; false when GL holds it already.
    bool RasterChanged(int slot, int64_t value);
    void SetCapability(int slot, GLenum capability, bool on);
    bool SamplerChanged(int stage, int slot, int64_t value);
    void PrepareTextures();
    std::shared_ptr<GLProgram> StageProgram(GLenum type, const std::string& source);
    std::shared_ptr<GLProgram> LinkedProgram(const std::string& code);
    void DeleteUnusedPrograms();
    void UploadUniforms(GLProgram& program);
    void UploadWorld(GLProgram& program);
    void UploadTexSetup(GLProgram& program);
    bool SetupAttributes(GLint baseVertex, const BYTE* upData, UINT upStride);
    void ApplyStateTo(StateBlock& block, bool apply);
    void SetTextureRef(IDirect3DBaseTexture8*& slot, IDirect3DBaseTexture8* texture);
    GLuint FramebufferFor(CSurface* color, CSurface* depth);
    void AfterDraw();
    HRESULT DrawArrays(D3DPRIMITIVETYPE type, UINT start, UINT count, const BYTE* upData, UINT upStride);

    CRefCount m_Ref;
    std::atomic<ULONG> m_Children{0};
    bool m_TornDown = false;
    CDirect3D* m_D3D;
    SDL_Window* m_Window;
    Uint32 m_WindowId = 0;
    SDL_Window* m_SpareWindow = nullptr;
    HWND m_Hwnd;
    DWORD m_Behavior;
    D3DDEVTYPE m_DevType;
    D3DPRESENT_PARAMETERS m_Params;
    SDL_GLContext m_Context = nullptr;

    DeviceState m_State;
    StateBlock* m_Recording = nullptr;
    std::map<DWORD, std::unique_ptr<StateBlock>> m_StateBlocks;
    DWORD m_NextStateBlock = 1;

    CSurface* m_BackBuffer = nullptr;
    CSurface* m_AutoDepth = nullptr;
    CSurface* m_RenderTarget = nullptr;
    CSurface* m_DepthStencil = nullptr;
    GLuint m_FrontTexture = 0;
    GLuint m_FrontFbo = 0;
    UINT m_FrontWidth = 0;
    UINT m_FrontHeight = 0;
    std::map<std::pair<GLuint, uint64_t>, GLuint> m_Framebuffers;

    std::map<DWORD, std::unique_ptr<VertexShaderProgram>> m_VertexShaders;
    DWORD m_NextShader = 1;
    // Pipelines by key; keys whose generated sources are the same share the one pipeline made
    // from them (m_ProgramsByCode holds each pipeline once), and pipelines share the program of
    // each source (m_StagePrograms holds each program once, by stage and source).
    std::unordered_map<std::string, std::shared_ptr<GLPipeline>> m_Programs;
    std::unordered_map<std::string, std::shared_ptr<GLPipeline>> m_ProgramsByCode;
    std::unordered_map<std::string, std::shared_ptr<GLProgram>> m_StagePrograms;
    GLPipeline* m_CurrentProgram = nullptr;
    bool m_Separable = false; // vertex and fragment programs are made apart and joined in pipelines
    bool m_TexSetupChanged = true; // the key changed since the vertex program's texture uniforms were checked
    ProgramKey m_Key;
    GLuint m_Vao = 0;
    GLuint m_UpBuffer = 0;
    GLuint m_UpIndexBuffer = 0;
    GLuint m_Samplers[MaxStages] = {};
    // What GL holds of the raster state and the sampler parameters, one value per GL call (-1 when
    // not known), so that a draw sends only what changed; and the stages whose sampler states
    // changed since their parameters were last sent.
    enum ERasterSlot
    {
        RasterDepthTest, RasterDepthFunc, RasterDepthMask, RasterBlend, RasterBlendFunc, RasterBlendEquation,
        RasterCull, RasterCullFace, RasterPolygonMode, RasterStencil, RasterStencilFunc, RasterStencilOp,
        RasterStencilWriteMask, RasterColorMask, RasterOffsetFill, RasterOffsetLine, RasterOffsetPoint,
        RasterOffset, RasterClip0, RasterSlotCount = RasterClip0 + MaxClipPlanes
    };
    enum ESamplerSlot
    {
        SamplerWrapS, SamplerWrapT, SamplerWrapR, SamplerMagFilter, SamplerMinFilter, SamplerBorder, SamplerLodBias,
        SamplerMinLod, SamplerSlotCount
    };
    int64_t m_Raster[RasterSlotCount];
    int64_t m_SamplerValues[MaxStages][SamplerSlotCount];
    uint32_t m_SamplerStages = 0xff;
    GLuint m_BoundIndices = 0; // the index buffer bound to the vertex array, when DirtyGLState is clear
    uint32_t m_Dirty = DirtyAll;
    uint64_t m_UniformSerial = 1;
    uint64_t m_WorldSerial = 1; // the world matrix alone, set per object

    // What the vertex array and the texture units hold, to skip repeating it per draw.
    struct AttribBinding
    {
        GLuint location;
        GLuint buffer;
        DWORD type;
        GLsizei stride;
        uintptr_t offset;
    };
    bool m_AttribsKnown = false;
    int m_AttribCount = 0;
    AttribBinding m_Attribs[16];
    uint32_t m_EnabledAttribs = 0;
    DWORD m_FvfElementsFor = 0;
    bool m_FvfElementsKnown = false;
    std::vector<VertexElement> m_FvfElements;
    GLuint m_BoundTextures[MaxStages] = {};

    struct KeptTexture
    {
        GLuint name;
        GLenum target;
        D3DFORMAT format;
        UINT width;
        UINT height;
        UINT levels;
        size_t bytes;
    };
    std::vector<KeptTexture> m_KeptTextures; // oldest first
    size_t m_KeptTextureBytes = 0;
    // Forgets the kept textures without GL: they go with the context.
    void ForgetKeptTextures();

    std::unordered_set<CBaseTexture*> m_LiveTextures;
    std::unordered_set<CSurface*> m_LiveSurfaces;
    std::unordered_set<CBufferData*> m_LiveBuffers;
    int m_SceneDepth = 0;
    bool m_RhwDraw = false;
    bool m_DrawingPoints = false;
    bool m_SpritesOn = false;
    D3DCLIPSTATUS8 m_ClipStatus = {};
    D3DGAMMARAMP m_Gamma;

    SDL_Cursor* m_Cursor = nullptr;
    bool m_CursorShown = false;
};

class CDirect3D : public IDirect3D8
{
public:
    virtual ~CDirect3D() {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
    UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override;
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
        D3DFORMAT BackBufferFormat, BOOL Windowed) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
        DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
        BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) override;
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
        D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) override { return nullptr; }
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
        D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice8** ppReturnedDeviceInterface) override;

private:
    CRefCount m_Ref;
};

void FillCaps(D3DCAPS8* caps);
// The SDL window behind a window handle.
SDL_Window* WindowFromHandle(HWND hwnd);

} // namespace D3D8GL

#endif
