/*
 * Holds every object of a scene in typed lists plus a list of root nodes, evaluates them each
 * frame and draws a frame in a fixed order: sky box, volumetric fog into off-screen targets,
 * stencil-marked reflections, the three scene passes, stencil shadow volumes and finally the fog
 * composite. Each drawing stage brackets its device work with Begin and End, which open a scene,
 * push device states and set camera, depth, lighting and fog from the scene properties. Every
 * stage returns early when no Direct3D device is open. Volumetric fog buffers are shared by all
 * scenes through one reference-counted static pointer.
 */
#include "CScene.h"

#include "CountedList.h"

#include "CAmbientLight.h"
#include "CBone.h"
#include "CCamera.h"
#include "CFog.h"
#include "CFrustum.h"
#include "CHelper.h"
#include "CLandscape.h"
#include "CLight.h"
#include "CMaterial.h"
#include "CMesh.h"
#include "CParticleEmitter.h"
#include "CSkyBox.h"
#include "CPlane.h"
#include "CRenderDevice.h"
#include "CVertexBuffer.h"
#include "CVolumetricBuffers.h"
#include "CVolumetricFog.h"

#include <d3dx8.h>

namespace Quendral
{
namespace Sylvarin
{
// Shared by every scene: the first constructor creates it and each later one adds a reference; the
// destructor that drops the last reference resets it to null, so the next scene creates it again.
CVolumetricBuffers* CScene::m_SharedVolumetricBuffers = nullptr;

using namespace CountedList;

namespace
{
using Kernal::CRenderDevice;

// The current device, or null when none is open.
void SetState(IDirect3DDevice8* device, D3DRENDERSTATETYPE state, DWORD value)
{
    device->SetRenderState(state, value);
}

void SetStage(IDirect3DDevice8* device, DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    device->SetTextureStageState(stage, state, value);
}

bool SameName(const char* a, const char* b)
{
    // Case-insensitive equality; a null name on either side never matches, so a lookup with a null
    // name finds nothing.
    return a && b && _stricmp(a, b) == 0;
}

// The key under which SameName matches: every byte lowered as _stricmp lowers it.
std::string NameKey(const char* name)
{
    // Null becomes the empty key. For example "Stone" and "STONE" both give "stone", the same pair
    // _stricmp calls equal.
    std::string key(name ? name : "");
    for (char& c : key)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return key;
}

template <class T>
CNode* FindIn(const std::vector<T*>& list, const char* name)
{
    // Linear scan; the first item whose name matches wins, so later duplicates are never returned.
    for (T* item : list)
        if (SameName(item->GetName(), name))
            return item;
    return nullptr;
}

template <class T>
void AppendOrphans(std::vector<CNode*>& roots, const std::vector<T*>& list)
{
    // Only nodes with no parent become roots; children are reached through their parent's own
    // recursion.
    for (T* item : list)
        if (!item->GetParent())
            AddTo<CNode>(roots, item);
}

struct ScreenVertex
{
    float x, y, z, rhw;
    DWORD color;
};

struct TexturedScreenVertex
{
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};

// Corners bottom left, top left, bottom right, top right: a strip of two triangles.
const float QuadCorners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

Kernal::CVertexBuffer* CreateQuad(DWORD fvf, float width, float height, DWORD color)
{
    CRenderDevice* renderDevice = CRenderDevice::GetRenderDevice();
    // Without a device no quad is made, and DrawQuad skips a null quad.
    if (!renderDevice || !Kernal::CRenderDevice::GetDirect3DDevice())
        return nullptr;
    Kernal::CVertexBuffer* buffer = nullptr;
    if (renderDevice->CreateStaticVertexBuffer(&buffer, fvf, 4, D3DPOOL_DEFAULT, true, false) != 0 || !buffer)
        return nullptr;
    void* data = buffer->Lock();
    // A failed lock releases the new buffer and the caller sees null.
    if (!data)
    {
        buffer->Release();
        return nullptr;
    }
    const bool textured = (fvf & D3DFVF_TEX1) != 0;
    for (int i = 0; i < 4; ++i)
    {
        // Positions are pixels (z 0, rhw 1); the texture coordinates repeat the corner fractions,
        // so a textured quad stretches the whole texture over its area.
        const float x = QuadCorners[i][0] * width, y = QuadCorners[i][1] * height;
        if (textured)
            static_cast<TexturedScreenVertex*>(data)[i] = {x, y, 0, 1, color, QuadCorners[i][0], QuadCorners[i][1]};
        else
            static_cast<ScreenVertex*>(data)[i] = {x, y, 0, 1, color};
    }
    buffer->Unlock();
    return buffer;
}

void DrawQuad(IDirect3DDevice8* device, Kernal::CVertexBuffer* quad, DWORD fvf)
{
    if (!quad)
        return;
    device->SetVertexShader(fvf);
    quad->Bind(0);
    // Four vertices as a strip make the two triangles that cover the rectangle.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}
}

CScene::CScene()
    : m_AmbientLight(nullptr), m_Fog(nullptr), m_Frustum(nullptr), m_SkyBox(nullptr), m_MaterialsIndexed(true),
      m_DarkeningQuad(nullptr),
      m_BufferQuad(nullptr), m_ScreenQuad(nullptr), m_VolumetricBuffers(nullptr)
{
    // The frustum belongs to the scene; Begin updates it only while culling is on.
    m_Frustum = new CFrustum;
    // A constant 0 selects the first camera until the envelope gives another value.
    m_ActiveCamera.m_Value = 0;
    m_Properties[SceneLighting] = 0;
    // Depth buffering is the only property on by default; lighting, culling, shadows, reflections
    // and volumetric fog start off.
    m_Properties[SceneZBuffer] = 1;
    m_Properties[SceneFrustumCulling] = 0;
    m_Properties[SceneShadows] = 0;
    m_Properties[SceneReflections] = 0;
    m_Properties[SceneVolumetricFog] = 0;

    // The three quads are built once against a 640 by 480 screen; the buffer quad matches the 512
    // by 256 size the fog buffers are created with below.
    m_DarkeningQuad = CreateQuad(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 640, 480, D3DCOLOR_ARGB(0x8C, 0, 0, 0));
    m_BufferQuad = CreateQuad(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 512, 256, 0xFFFFFFFFu);
    m_ScreenQuad = CreateQuad(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 640, 480, 0xFFFFFFFFu);

    // This scene's share of the process-wide buffers; the first scene creates them.
    if (m_SharedVolumetricBuffers)
    {
        m_SharedVolumetricBuffers->AddRef();
    }
    else
    {
        m_SharedVolumetricBuffers = new CVolumetricBuffers;
        m_SharedVolumetricBuffers->Create(512, 256);
    }
    // The scene's own pointer is set through SetVolumetricBuffers like any other single object.
    SetVolumetricBuffers(m_SharedVolumetricBuffers);
}

CScene::~CScene()
{
    // The scene-held pointer is cleared first; then the shared reference taken in the constructor
    // is released, and a result of 0 resets the static pointer.
    SetVolumetricBuffers(nullptr);
    if (m_SharedVolumetricBuffers && m_SharedVolumetricBuffers->Release() == 0)
        m_SharedVolumetricBuffers = nullptr;
    for (Kernal::CVertexBuffer** quad : {&m_DarkeningQuad, &m_BufferQuad, &m_ScreenQuad})
        Store<Kernal::CVertexBuffer>(*quad, nullptr);
    // Each typed list is released in turn, and the root list after them.
    ReleaseAll(m_Materials);
    ReleaseAll(m_Bones);
    ReleaseAll(m_Cameras);
    ReleaseAll(m_Helpers);
    ReleaseAll(m_Landscapes);
    ReleaseAll(m_Lights);
    ReleaseAll(m_Meshes);
    ReleaseAll(m_ParticleEmitters);
    ReleaseAll(m_VolumetricFogs);
    ReleaseAll(m_RootNodes);
    SetAmbientLight(nullptr);
    SetFog(nullptr);
    Store(m_Frustum, static_cast<CFrustum*>(nullptr));
    SetSkyBox(nullptr);
}

// Lists.

void CScene::AddMaterial(CMaterial* material)
{
    // While the index is valid each new material is also indexed; when it is stale, the next
    // FindMaterial rebuild picks the material up.
    AddTo(m_Materials, material);
    if (material && m_MaterialsIndexed)
        m_MaterialIndex.emplace(NameKey(material->GetName()), material);
}

void CScene::RemoveMaterial(unsigned index)
{
    RemoveAt(m_Materials, index);
    // Removal only marks the index stale; the rebuild waits for the next FindMaterial.
    m_MaterialsIndexed = false;
}

CMaterial* CScene::FindMaterial(const char* name) const
{
    // A null name finds nothing and leaves the index as it is.
    if (!name)
        return nullptr;
    // Rebuilds the name index from the list when a removal or a rename has left it stale.
    if (!m_MaterialsIndexed)
    {
        m_MaterialIndex.clear();
        for (CMaterial* material : m_Materials)
            m_MaterialIndex.emplace(NameKey(material->GetName()), material);
        m_MaterialsIndexed = true;
    }
    // The lookup uses the lowered key, then checks the stored material's current name, because a
    // rename after indexing leaves the material under its old key.
    auto found = m_MaterialIndex.find(NameKey(name));
    if (found == m_MaterialIndex.end())
        return nullptr;
    if (SameName(found->second->GetName(), name))
        return found->second;
    // Renamed since it was indexed: the list decides, and the index is rebuilt next time.
    m_MaterialsIndexed = false;
    for (CMaterial* material : m_Materials)
        if (SameName(material->GetName(), name))
            return material;
    return nullptr;
}

void CScene::AddRootNode(CNode* node)
{
    // Roots are where Eval, UpdateTransformationMatrix and every drawing pass start; no check is
    // made whether the node already has a parent.
    AddTo(m_RootNodes, node);
}

void CScene::RemoveRootNode(unsigned index)
{
    RemoveAt(m_RootNodes, index);
}

void CScene::AddBone(CBone* bone)
{
    AddTo(m_Bones, bone);
}

void CScene::RemoveBone(unsigned index)
{
    RemoveAt(m_Bones, index);
}

void CScene::AddCamera(CCamera* camera)
{
    AddTo(m_Cameras, camera);
}

void CScene::RemoveCamera(unsigned index)
{
    RemoveAt(m_Cameras, index);
}

void CScene::AddHelper(CHelper* helper)
{
    AddTo(m_Helpers, helper);
}

void CScene::RemoveHelper(unsigned index)
{
    RemoveAt(m_Helpers, index);
}

void CScene::AddLandscape(CLandscape* landscape)
{
    AddTo(m_Landscapes, landscape);
}

void CScene::RemoveLandscape(unsigned index)
{
    RemoveAt(m_Landscapes, index);
}

void CScene::AddLight(CLight* light)
{
    AddTo(m_Lights, light);
}

void CScene::RemoveLight(unsigned index)
{
    RemoveAt(m_Lights, index);
}

void CScene::AddMesh(CMesh* mesh)
{
    AddTo(m_Meshes, mesh);
}

void CScene::RemoveMesh(unsigned index)
{
    RemoveAt(m_Meshes, index);
}

void CScene::AddParticleEmitter(CParticleEmitter* emitter)
{
    AddTo(m_ParticleEmitters, emitter);
}

void CScene::RemoveParticleEmitter(unsigned index)
{
    RemoveAt(m_ParticleEmitters, index);
}

void CScene::AddVolumetricFog(CVolumetricFog* fog)
{
    AddTo(m_VolumetricFogs, fog);
}

void CScene::RemoveVolumetricFog(unsigned index)
{
    RemoveAt(m_VolumetricFogs, index);
}

CNode* CScene::FindRootNode(const char* name, uint32_t mask) const
{
    // Only roots are searched; the node's kind must be in mask, and names compare without case.
    for (CNode* node : m_RootNodes)
        if ((node->GetNodeType() & mask) && SameName(node->GetName(), name))
            return node;
    return nullptr;
}

CNode* CScene::FindNode(const char* name, uint32_t mask) const
{
    // Kinds are tried in a fixed order and the first match ends the search: with mask NodeTypeMesh
    // | NodeTypeLight and a light and a mesh both named Box, the light is returned.
    CNode* found = nullptr;
    if (!found && (mask & NodeTypeBone))
        found = FindIn(m_Bones, name);
    if (!found && (mask & NodeTypeLight))
        found = FindIn(m_Lights, name);
    if (!found && (mask & NodeTypeCamera))
        found = FindIn(m_Cameras, name);
    if (!found && (mask & NodeTypeMesh))
        found = FindIn(m_Meshes, name);
    if (!found && (mask & NodeTypeHelper))
        found = FindIn(m_Helpers, name);
    if (!found && (mask & NodeTypeParticleEmitter))
        found = FindIn(m_ParticleEmitters, name);
    if (!found && (mask & NodeTypeLandscape))
        found = FindIn(m_Landscapes, name);
    if (!found && (mask & NodeTypeVolumetricFog))
        found = FindIn(m_VolumetricFogs, name);
    return found;
}

void CScene::BuildRootNodes()
{
    // Rebuilt from scratch as every registered node with no parent, grouped by kind in this order.
    ReleaseAll(m_RootNodes);
    AppendOrphans(m_RootNodes, m_Bones);
    AppendOrphans(m_RootNodes, m_Cameras);
    AppendOrphans(m_RootNodes, m_Helpers);
    AppendOrphans(m_RootNodes, m_Landscapes);
    AppendOrphans(m_RootNodes, m_Lights);
    AppendOrphans(m_RootNodes, m_Meshes);
    AppendOrphans(m_RootNodes, m_ParticleEmitters);
    AppendOrphans(m_RootNodes, m_VolumetricFogs);
}

// Single objects.

void CScene::SetAmbientLight(CAmbientLight* ambientLight)
{
    // Single objects are replaced through Store; null clears the slot, as the destructor does.
    Store(m_AmbientLight, ambientLight);
}

void CScene::SetFog(CFog* fog)
{
    Store(m_Fog, fog);
}

void CScene::SetSkyBox(CSkyBox* skyBox)
{
    Store(m_SkyBox, skyBox);
}

void CScene::SetVolumetricBuffers(CVolumetricBuffers* buffers)
{
    Store(m_VolumetricBuffers, buffers);
}

uint32_t CScene::Property(ESceneProperty property)
{
    // operator[] inserts an absent property with 0, so a property never set reads as off.
    return m_Properties[property];
}

void CScene::Property(ESceneProperty property, unsigned value)
{
    m_Properties[property] = value;
}

void CScene::UpdateSceneStatistics()
{
    // Reset, then totalled over the mesh and material lists only; a node reachable only through
    // the graph is not counted.
    m_Statistics = CSceneStatistic();
    for (CMesh* mesh : m_Meshes)
    {
        m_Statistics.m_FaceCount += mesh->GetFaceCount();
        m_Statistics.m_VertexCount += mesh->GetVertexCount();
        if (mesh->UseShadowVolume())
            ++m_Statistics.m_ShadowMeshCount;
    }
    for (CMaterial* material : m_Materials)
    {
        ++m_Statistics.m_MaterialCount;
        Kernal::CSingleEnvelope* reflection = material->Reflection();
        // A material counts as a mirror when its constant reflection is above 0 or an envelope
        // drives it.
        if (reflection->m_Value > 0 || reflection->GetEnvelope())
            ++m_Statistics.m_MirrorMaterialCount;
    }
}

// Frame.

void CScene::Eval(float time, float second)
{
    // Every animated value is evaluated before any matrix is built, so the transforms below use
    // this frame's positions and targets.
    for (size_t i = 0; i < m_Materials.size(); ++i)
        m_Materials[i]->Eval(time, second);
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->Eval(time, second);
    if (m_AmbientLight)
        m_AmbientLight->Eval(time, second);
    if (m_Fog)
        m_Fog->Eval(time, second);
    if (m_SkyBox)
        m_SkyBox->Eval(time, second);
    // Begin reads this envelope's value to pick the camera.
    m_ActiveCamera.Eval(time, second);
    Kernal::CMatrix identity;
    identity.Identity();
    // Roots take the identity as parent, so a root's matrix is its own transform; each node then
    // updates its children against its own matrix.
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->UpdateTransformationMatrix(&identity);
}

void CScene::Begin()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    // Each Begin opens a scene and pushes device states, and must be matched by End, which pops
    // them and closes the scene.
    device->BeginScene();
    CRenderDevice::GetRenderDevice()->PushStates();

    // Without a camera the device keeps the transforms it has.
    if (!m_Cameras.empty())
    {
        const float selected = m_ActiveCamera.m_Value;
        size_t index = 0;
        // The envelope value is truncated to an index, and a value out of range falls back to the
        // first camera: with three cameras, 1.7 selects camera 1, while -1 or 3 select camera 0.
        if (selected >= 0 && selected < (float)m_Cameras.size())
            index = (size_t)selected;
        m_Cameras[index]->Enable();
    }
    // Updated only while culling is on; RenderScene tests the roots against it.
    if (Property(SceneFrustumCulling) && m_Frustum)
        m_Frustum->Update();

    if (Property(SceneZBuffer))
    {
        SetState(device, D3DRS_ZENABLE, 1);
        SetState(device, D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        SetState(device, D3DRS_ZWRITEENABLE, 1);
    }
    else
    {
        SetState(device, D3DRS_ZENABLE, 0);
        SetState(device, D3DRS_ZFUNC, D3DCMP_ALWAYS);
        SetState(device, D3DRS_ZWRITEENABLE, 0);
    }

    if (Property(SceneLighting))
    {
        SetState(device, D3DRS_LIGHTING, 1);
        // Without an ambient light object the ambient colour is black.
        if (m_AmbientLight)
            m_AmbientLight->Enable();
        else
            SetState(device, D3DRS_AMBIENT, 0);
        // Lights take device slots in list order; End disables the same slots by index.
        for (size_t i = 0; i < m_Lights.size(); ++i)
            m_Lights[i]->Enable((unsigned)i);
    }
    else
    {
        SetState(device, D3DRS_LIGHTING, 0);
        SetState(device, D3DRS_AMBIENT, 0);
    }

    // The fog object enables itself; with none, fixed-function fog is off.
    if (m_Fog)
        m_Fog->Enable();
    else
        SetState(device, D3DRS_FOGENABLE, 0);
}

void CScene::End()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    // Turns off slot i for every listed light, matching the slots Begin enabled.
    for (size_t i = 0; i < m_Lights.size(); ++i)
        device->LightEnable((DWORD)i, FALSE);
    CRenderDevice::GetRenderDevice()->PopStates();
    device->EndScene();
}

void CScene::Render(float time, float second)
{
    // The scene is evaluated for this time before anything is drawn, even when no device is open.
    static_cast<CAnimated*>(this)->Eval(time, second);
    // Nodes draw through the current device: without one there is no frame.
    if (!Kernal::CRenderDevice::GetDirect3DDevice())
        return;
    // The stages run in order: the sky box first as background, fog volumes into off-screen
    // targets, mirror reflections, the scene over them, shadows over the drawn scene, and the fog
    // composite last over everything.
    Begin();
    if (m_SkyBox)
        m_SkyBox->Render(0, time, second);
    // Fog needs both the property and the buffers; the same flag decides the composite, so both
    // fog stages run or neither does.
    const bool volumetricFog = Property(SceneVolumetricFog) && m_VolumetricBuffers;
    if (volumetricFog)
        RenderVolumetricFog(time, second);
    RenderReflections();
    RenderScene(time, second);
    RenderShadows();
    if (volumetricFog)
        RenderVolumetricFogComposite();
    End();
}

void CScene::RenderScene(float time, float second)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    Begin();
    // Culling tests only each root's sphere; a culled root takes all its children with it.
    const bool culling = Property(SceneFrustumCulling) != 0;
    for (unsigned pass = ScenePassOpaque; pass <= ScenePassUnlit; ++pass)
    {
        // The unlit pass draws without lighting, fog or depth writes, after the opaque and blended
        // passes have filled the depth buffer.
        if (pass == ScenePassUnlit)
        {
            SetState(device, D3DRS_LIGHTING, 0);
            SetState(device, D3DRS_FOGENABLE, 0);
            SetState(device, D3DRS_ZWRITEENABLE, 0);
        }
        for (size_t i = 0; i < m_RootNodes.size(); ++i)
        {
            CNode* root = m_RootNodes[i];
            if (culling && m_Frustum)
            {
                Kernal::CVector center;
                root->GetBoundingCenter(&center);
                // The centre carries the root's world translation only; its rotation and scale are
                // not applied.
                if (!m_Frustum->SphereInFrustum(&center, root->GetBoundingRadius()))
                    continue;
            }
            root->Render(pass, time, second);
        }
    }
    End();
}

void CScene::RenderReflections()
{
    if (!Property(SceneReflections))
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;

    // Mark the mirror surfaces in the stencil.
    Begin();
    // Lighting and fog are off while the roots run their mask operation for passes 0 and 1.
    SetState(device, D3DRS_LIGHTING, 0);
    SetState(device, D3DRS_FOGENABLE, 0);
    for (unsigned pass = 0; pass <= 1; ++pass)
        for (size_t i = 0; i < m_RootNodes.size(); ++i)
            m_RootNodes[i]->RenderReflectionMask(pass);
    End();

    // The scene mirrored in y = 0 where the mark is, clipped to what lies above the plane.
    Begin();
    Kernal::CMatrix view;
    // The camera's view is saved so it can be put back after the mirrored passes.
    device->GetTransform(D3DTS_VIEW, reinterpret_cast<D3DMATRIX*>(&view));
    SetState(device, D3DRS_STENCILENABLE, 1);
    SetState(device, D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    SetState(device, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    SetState(device, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    // Only pixels whose stencil equals 1, the mark, take the reflection, and KEEP leaves the mark
    // as it is.
    SetState(device, D3DRS_STENCILREF, 1);
    SetState(device, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Kernal::CVector origin(0, 0, 0), up(0, 1, 0);
    Kernal::CPlane plane;
    plane.FromPointNormal(&origin, &up);
    Kernal::CMatrix reflect;
    reflect.Reflect(&plane);
    // The reflection about y = 0 is combined with the saved view, so the world is mirrored before
    // it is viewed.
    Kernal::CMatrix mirroredView = reflect * view;
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&mirroredView));
    device->SetClipPlane(0, plane);
    SetState(device, D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    for (unsigned pass = 0; pass <= 1; ++pass)
        for (size_t i = 0; i < m_RootNodes.size(); ++i)
            m_RootNodes[i]->RenderReflection(pass);
    // The unlit pass of the mirrored scene runs with the same states RenderScene uses for it.
    SetState(device, D3DRS_LIGHTING, 0);
    SetState(device, D3DRS_FOGENABLE, 0);
    SetState(device, D3DRS_ZWRITEENABLE, 0);
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->RenderReflection(ScenePassUnlit);
    // The view and the clip plane are put back before End, so later stages see the real camera.
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&view));
    SetState(device, D3DRS_CLIPPLANEENABLE, 0);
    End();

    // The mirror surfaces over their reflection.
    Begin();
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->RenderReflectionMaterials(0);
    // Pass 1 of the mirror materials leaves the depth buffer unwritten.
    SetState(device, D3DRS_ZWRITEENABLE, 0);
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->RenderReflectionMaterials(1);
    End();
}

void CScene::RenderShadows()
{
    if (!Property(SceneShadows))
        return;
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    if (!device)
        return;
    // The reflections left their mirror marks in the stencil.
    if (Property(SceneReflections))
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    // States are pushed here without Begin; Render already has a scene open around this stage.
    CRenderDevice::GetRenderDevice()->PushStates();
    SetState(device, D3DRS_LIGHTING, 0);

    // The fallback light position when the scene has no light; otherwise the first light's
    // evaluated position casts every shadow.
    Kernal::CVector light(5, 40, 5);
    if (!m_Lights.empty())
        light = m_Lights[0]->Position()->m_Value;
    // All meshes draw their front shadow faces first, and only then does any mesh draw its back
    // faces, in a second loop.
    for (CMesh* mesh : m_Meshes)
    {
        mesh->BuildShadowVolume(&light);
        mesh->RenderShadowFront();
    }
    for (CMesh* mesh : m_Meshes)
        mesh->RenderShadowBack();

    // Darken every pixel whose stencil count is 1 or more.
    SetState(device, D3DRS_ZENABLE, 0);
    SetState(device, D3DRS_STENCILENABLE, 1);
    SetState(device, D3DRS_FOGENABLE, 0);
    SetState(device, D3DRS_ALPHABLENDENABLE, 1);
    SetState(device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetState(device, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    SetStage(device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStage(device, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SetStage(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    SetStage(device, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetStage(device, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetStage(device, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetState(device, D3DRS_STENCILREF, 1);
    SetState(device, D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    SetState(device, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The darkening quad is black with alpha 0x8C, so covered pixels keep about 45 percent of
    // their colour.
    DrawQuad(device, m_DarkeningQuad, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Depth comes back on and stencil, fog and blending go off before the pushed states are
    // popped.
    SetState(device, D3DRS_ZENABLE, 1);
    SetState(device, D3DRS_STENCILENABLE, 0);
    SetState(device, D3DRS_FOGENABLE, 0);
    SetState(device, D3DRS_ALPHABLENDENABLE, 0);

    CRenderDevice::GetRenderDevice()->PopStates();
}

void CScene::RenderVolumetricFog(float time, float second)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    CVolumetricBuffers* buffers = m_VolumetricBuffers;
    if (!device || !buffers)
        return;
    // Begin applies the scene states, which are then overridden for flat, untextured drawing.
    Begin();
    SetState(device, D3DRS_LIGHTING, 0);
    SetState(device, D3DRS_FOGENABLE, 0);
    SetState(device, D3DRS_CULLMODE, D3DCULL_CW);
    SetState(device, D3DRS_ZWRITEENABLE, 1);
    SetState(device, D3DRS_ZENABLE, 1);
    SetState(device, D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetState(device, D3DRS_ALPHABLENDENABLE, 0);
    SetState(device, D3DRS_ALPHATESTENABLE, 0);
    SetState(device, D3DRS_STENCILENABLE, 1);
    SetState(device, D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    SetState(device, D3DRS_STENCILREF, 1);
    SetState(device, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    SetState(device, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    SetState(device, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    // Colour comes from the vertex diffuse alone, with no texture and with alpha and the second
    // stage off, so the volumes draw flat.
    SetStage(device, 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    SetStage(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    SetStage(device, 0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    SetStage(device, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Cull mode and depth writes are set a second time, and these later values hold: the mark pass
    // runs with counter-clockwise culling and depth writes off, and the stencil takes 1 wherever a
    // volume passes the depth test.
    SetState(device, D3DRS_CULLMODE, D3DCULL_CCW);
    SetState(device, D3DRS_ZWRITEENABLE, 0);

    // Mark the fog volumes in the back target's stencil, then draw the scene and the volumes'
    // back faces where the mark is.
    buffers->Begin(1);
    buffers->Clear();
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->DrawFogVolume(ScenePassFogVolumeMark, time, second);
    // For the back target, depth writes come on, culling turns clockwise, and the stencil lets
    // drawing through only where the mark equals 1, leaving the mark unchanged.
    SetState(device, D3DRS_ZWRITEENABLE, 1);
    SetState(device, D3DRS_CULLMODE, D3DCULL_CW);
    SetState(device, D3DRS_STENCILENABLE, 1);
    SetState(device, D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    SetState(device, D3DRS_STENCILREF, 1);
    SetState(device, D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    SetState(device, D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    SetState(device, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // Passes 0 and 1 draw the scene, then pass 255 draws the volumes, all limited to the marked
    // pixels.
    for (unsigned pass : {0u, 1u, (unsigned)ScenePassFogVolumeColor})
        for (size_t i = 0; i < m_RootNodes.size(); ++i)
            m_RootNodes[i]->DrawFogVolume(pass, time, second);
    buffers->End();

    // The volumes' front faces into the front target.
    SetState(device, D3DRS_CULLMODE, D3DCULL_CCW);
    // Target 0 is cleared and receives only pass 255, with counter-clockwise culling.
    buffers->Begin(0);
    buffers->Clear();
    for (size_t i = 0; i < m_RootNodes.size(); ++i)
        m_RootNodes[i]->DrawFogVolume(ScenePassFogVolumeColor, time, second);
    buffers->End();
    End();
    // The stencil is switched off after End, so the change holds in the states left after the pop.
    SetState(device, D3DRS_STENCILENABLE, 0);
}

void CScene::RenderVolumetricFogComposite()
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    CVolumetricBuffers* buffers = m_VolumetricBuffers;
    if (!device || !buffers)
        return;
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // Alpha blending over the current target, with depth and stencil off.
    auto blendStates = [device]() {
        SetState(device, D3DRS_ZENABLE, 0);
        SetState(device, D3DRS_STENCILENABLE, 0);
        SetState(device, D3DRS_FOGENABLE, 0);
        SetState(device, D3DRS_ALPHABLENDENABLE, 1);
        SetState(device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetState(device, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetState(device, D3DRS_BLENDOP, D3DBLENDOP_ADD);
        SetState(device, D3DRS_STENCILENABLE, 0);
    };
    // Both colour and alpha come straight from the texture; the diffuse vertex colour is ignored.
    auto textureStates = [device](IDirect3DTexture8* texture) {
        device->SetTexture(0, texture);
        device->SetTexture(1, nullptr);
        SetStage(device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        SetStage(device, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        SetStage(device, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        SetStage(device, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetStage(device, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        SetStage(device, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        SetState(device, D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    };
    auto closingStates = [device]() {
        SetState(device, D3DRS_ZENABLE, 1);
        SetState(device, D3DRS_STENCILENABLE, 0);
        SetState(device, D3DRS_FOGENABLE, 0);
        SetState(device, D3DRS_ALPHABLENDENABLE, 0);
    };

    // The back target blended into the front one, then the front one over the frame.
    buffers->Begin(0);
    blendStates();
    textureStates(buffers->GetBackTexture());
    // The buffer quad matches the 512 by 256 size the buffers were created with.
    DrawQuad(device, m_BufferQuad, fvf);
    closingStates();
    buffers->End();

    // Back on the frame after End, the front target is stretched over the 640 by 480 screen quad.
    blendStates();
    textureStates(buffers->GetFrontTexture());
    DrawQuad(device, m_ScreenQuad, fvf);
    closingStates();
}
}
}
