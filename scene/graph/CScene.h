#ifndef SYLVARIN_CSCENE_H
#define SYLVARIN_CSCENE_H

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CNode.h"
#include "CRefCounter.h"
#include "CSceneStatistic.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Kernal
{
class CVertexBuffer;
}

namespace Sylvarin
{
class CAmbientLight;
class CBone;
class CCamera;
class CFog;
class CFrustum;
class CHelper;
class CLandscape;
class CLight;
class CMaterial;
class CMesh;
class CParticleEmitter;
class CSkyBox;
class CVolumetricBuffers;
class CVolumetricFog;

// Switches of the optional frame steps; any non-zero value means on.
enum ESceneProperty : uint32_t
{
    SceneLighting = 0,
    SceneZBuffer = 1,
    SceneFrustumCulling = 2,
    SceneShadows = 3,
    SceneReflections = 4,
    SceneVolumetricFog = 5
};

// A scene: materials, one look-up list per node kind, the root nodes every evaluation and pass
// starts from, ambient light, fog, sky box and the frame that draws them. Every list entry and
// every single object holds one reference. Being listed does not make a node drawn: only the
// roots and what hangs below them are, so builders call BuildRootNodes after adding nodes.
// Construction needs the current render device to be open.
class SYLVARIN_API CScene : public Kernal::CRefCounter, public CAnimated
{
public:
    CScene();
    ~CScene() override;

    // One frame: Eval, Begin, sky box, fog volumes, reflections, the node passes, shadows,
    // fog composite, End.
    virtual void Render(float time, float second);
    // The opaque, blended and unlit passes over the roots, culled when culling is on.
    virtual void RenderScene(float time, float second);
    virtual void RenderReflections();
    virtual void RenderShadows();

    // Materials, roots, ambient light, fog, sky box, camera selector; then world matrices.
    void Eval(float time, float second) override;
    // Makes every listed node without a parent a root.
    void BuildRootNodes();
    // BeginScene, push states, camera, frustum, depth, lights and fog.
    void Begin();
    // Switches the lights off, pops the states, EndScene.
    void End();

    // Lists: Get does no bounds test; Add ignores null and takes a reference; Remove closes
    // the gap and drops the entry's reference.
    unsigned GetMaterialCount() const { return (unsigned)m_Materials.size(); }
    CMaterial* GetMaterial(unsigned index) const { return m_Materials[index]; }
    void AddMaterial(CMaterial* material);
    void RemoveMaterial(unsigned index);
    // Names compare ignoring case; the first match wins. Found through an index of the names
    // the materials had when they were added: one renamed in the list is never found by its
    // old name, and by its new one after the next RemoveMaterial.
    CMaterial* FindMaterial(const char* name) const;

    unsigned GetRootNodeCount() const { return (unsigned)m_RootNodes.size(); }
    CNode* GetRootNode(unsigned index) const { return m_RootNodes[index]; }
    void AddRootNode(CNode* node);
    void RemoveRootNode(unsigned index);
    // The first root of that name whose type has a bit in mask.
    CNode* FindRootNode(const char* name, uint32_t mask) const;
    // Searches bones, lights, cameras, meshes, helpers, particle emitters, landscapes, then
    // volumetric fogs, each only when its type bit is in mask.
    CNode* FindNode(const char* name, uint32_t mask) const;

    unsigned GetBoneCount() const { return (unsigned)m_Bones.size(); }
    CBone* GetBone(unsigned index) const { return m_Bones[index]; }
    void AddBone(CBone* bone);
    void RemoveBone(unsigned index);

    unsigned GetCameraCount() const { return (unsigned)m_Cameras.size(); }
    CCamera* GetCamera(unsigned index) const { return m_Cameras[index]; }
    void AddCamera(CCamera* camera);
    void RemoveCamera(unsigned index);

    unsigned GetHelperCount() const { return (unsigned)m_Helpers.size(); }
    CHelper* GetHelper(unsigned index) const { return m_Helpers[index]; }
    void AddHelper(CHelper* helper);
    void RemoveHelper(unsigned index);

    unsigned GetLandscapeCount() const { return (unsigned)m_Landscapes.size(); }
    CLandscape* GetLandscape(unsigned index) const { return m_Landscapes[index]; }
    void AddLandscape(CLandscape* landscape);
    void RemoveLandscape(unsigned index);

    // A light's index here is its Direct3D light index.
    unsigned GetLightCount() const { return (unsigned)m_Lights.size(); }
    CLight* GetLight(unsigned index) const { return m_Lights[index]; }
    void AddLight(CLight* light);
    void RemoveLight(unsigned index);

    // Every mesh of the scene, child meshes included.
    unsigned GetMeshCount() const { return (unsigned)m_Meshes.size(); }
    CMesh* GetMesh(unsigned index) const { return m_Meshes[index]; }
    void AddMesh(CMesh* mesh);
    void RemoveMesh(unsigned index);

    unsigned GetParticleEmitterCount() const { return (unsigned)m_ParticleEmitters.size(); }
    CParticleEmitter* GetParticleEmitter(unsigned index) const { return m_ParticleEmitters[index]; }
    void AddParticleEmitter(CParticleEmitter* emitter);
    void RemoveParticleEmitter(unsigned index);

    unsigned GetVolumetricFogCount() const { return (unsigned)m_VolumetricFogs.size(); }
    CVolumetricFog* GetVolumetricFog(unsigned index) const { return m_VolumetricFogs[index]; }
    void AddVolumetricFog(CVolumetricFog* fog);
    void RemoveVolumetricFog(unsigned index);

    // Setters take a reference on the new object and drop the old one; null clears.
    CAmbientLight* GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(CAmbientLight* ambientLight);
    CFog* GetFog() const { return m_Fog; }
    void SetFog(CFog* fog);
    CSkyBox* GetSkyBox() const { return m_SkyBox; }
    void SetSkyBox(CSkyBox* skyBox);
    CVolumetricBuffers* GetVolumetricBuffers() const { return m_VolumetricBuffers; }
    void SetVolumetricBuffers(CVolumetricBuffers* buffers);
    CFrustum* GetFrustum() const { return m_Frustum; }

    // Index into the camera list, fraction dropped; out of range selects the first camera.
    Kernal::CSingleEnvelope* ActiveCamera() { return &m_ActiveCamera; }

    // An absent key is inserted with 0.
    uint32_t Property(ESceneProperty property);
    void Property(ESceneProperty property, unsigned value);

    void UpdateSceneStatistics();
    const CSceneStatistic* GetSceneStatistics() const { return &m_Statistics; }

    // Borrowed; null when the device could not create them.
    Kernal::CVertexBuffer* GetDarkeningQuad() const { return m_DarkeningQuad; }
    Kernal::CVertexBuffer* GetBufferQuad() const { return m_BufferQuad; }
    Kernal::CVertexBuffer* GetScreenQuad() const { return m_ScreenQuad; }

protected:
    // Steps of the volumetric fog, run by Render when the property is on and buffers exist.
    void RenderVolumetricFog(float time, float second);
    void RenderVolumetricFogComposite();

private:
    CScene(const CScene&);
    CScene& operator=(const CScene&);

    CAmbientLight* m_AmbientLight;
    CFog* m_Fog;
    CFrustum* m_Frustum;
    CSkyBox* m_SkyBox;
    Kernal::CSingleEnvelope m_ActiveCamera;
    std::vector<CMaterial*> m_Materials;
    // The first material of each name, by its lower-case name; rebuilt when m_MaterialsIndexed
    // is false.
    mutable std::unordered_map<std::string, CMaterial*> m_MaterialIndex;
    mutable bool m_MaterialsIndexed;
    std::vector<CNode*> m_RootNodes;
    std::vector<CBone*> m_Bones;
    std::vector<CCamera*> m_Cameras;
    std::vector<CHelper*> m_Helpers;
    std::vector<CLandscape*> m_Landscapes;
    std::vector<CLight*> m_Lights;
    std::vector<CMesh*> m_Meshes;
    std::vector<CParticleEmitter*> m_ParticleEmitters;
    std::vector<CVolumetricFog*> m_VolumetricFogs;
    std::map<ESceneProperty, uint32_t> m_Properties;
    Kernal::CVertexBuffer* m_DarkeningQuad;
    Kernal::CVertexBuffer* m_BufferQuad;
    Kernal::CVertexBuffer* m_ScreenQuad;
    CSceneStatistic m_Statistics;
    CVolumetricBuffers* m_VolumetricBuffers;

    // The process-wide buffers every scene shares; the last scene to let go forgets them.
    static CVolumetricBuffers* m_SharedVolumetricBuffers;
};
}
}

#endif
