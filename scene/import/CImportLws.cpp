/*
 * Converts a parsed scene file into a CScene. Import reads the file and refuses scenes whose
 * parent chains are too deep; Convert then turns each object into a helper, a fog volume or a
 * mesh, and each light and camera into its node. After that it links targets and parents by node
 * name, builds the root list, adds ambient light and fog, and pushes transformations down from the
 * roots. Object files are read through CImportLwo, first under the name the scene gives and then
 * beside the scene file. Each file and layer is converted once, cached with a reference of its
 * own, and cloned for every later use.
 */
#include "CImportLws.h"

#include <algorithm>
#include <cfloat>
#include <ctype.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "CCamera.h"
#include "CHelper.h"
#include "CMatrix.h"
#include "CScene.h"
#include "LightWaveConvert.h"
#include "lws.h"

#include "CAmbientLight.h"
#include "CBone.h"
#include "CFog.h"
#include "CImportLwo.h"
#include "CLight.h"
#include "CMesh.h"
#include "CParticleEmitter.h"
#include "CVolumetricFog.h"

namespace Quendral
{
namespace Sylvarin
{
namespace
{
// The block the scene reader's callback delivered last.
char* g_LwsBlock = nullptr;

// Passes every file the scene reader opens to LightWaveConvert::LoadFile, along with the shared
// block pointer; Import installs this callback before each read.
bool ImportLwsFileCallback(const char* name, int mode, char** data, int* size)
{
    return LightWaveConvert::LoadFile(name, mode, data, size, &g_LwsBlock);
}

// The scene's nodes by lower-case name as FindNode finds them for every node kind but
// landscapes: bones, lights, cameras, meshes, helpers, particle emitters, then fog volumes,
// the first of a name in each list.
class CNodeNames
{
public:
    // The lists are walked in a fixed order and Add keeps the first node of a name, so a bone
    // hides a light of the same name, a light hides a camera, and so on down to fog volumes.
    explicit CNodeNames(CScene* scene)
    {
        for (unsigned i = 0; i < scene->GetBoneCount(); ++i)
            Add(scene->GetBone(i));
        for (unsigned i = 0; i < scene->GetLightCount(); ++i)
            Add(scene->GetLight(i));
        for (unsigned i = 0; i < scene->GetCameraCount(); ++i)
            Add(scene->GetCamera(i));
        for (unsigned i = 0; i < scene->GetMeshCount(); ++i)
            Add(scene->GetMesh(i));
        for (unsigned i = 0; i < scene->GetHelperCount(); ++i)
            Add(scene->GetHelper(i));
        for (unsigned i = 0; i < scene->GetParticleEmitterCount(); ++i)
            Add(scene->GetParticleEmitter(i));
        for (unsigned i = 0; i < scene->GetVolumetricFogCount(); ++i)
            Add(scene->GetVolumetricFog(i));
    }

    CNode* Find(const char* name) const
    {
        if (!name)
            return nullptr;
        // The query is lowered the same way the stored names were, so "Camera" finds a node named
        // "CAMERA".
        auto found = m_Nodes.find(Key(name));
        return found == m_Nodes.end() ? nullptr : found->second;
    }

private:
    // Every byte lowered as _stricmp lowers it.
    static std::string Key(const char* name)
    {
        std::string key(name);
        for (char& c : key)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return key;
    }
    void Add(CNode* node)
    {
        if (node && node->GetName())
            m_Nodes.emplace(Key(node->GetName()), node);
    }

    std::unordered_map<std::string, CNode*> m_Nodes;
};

// How long the longest chain of parents of the scene's objects, lights and cameras is, each
// item counted; a cycle, which no walk enters, ends a chain.
int DeepestChain(LWLIB_SCENE* scene)
{
    // Item names are the parsed scene's own, so a parent is known by its name's address.
    std::unordered_map<const char*, const char*> parents;
    // A self-parented item is recorded as a root, so its walk stops at once instead of circling on
    // itself.
    auto add = [&](const char* name, uint32_t parent) {
        if (!name)
            return;
        const char* parentName = parent ? lws_get_parent_name(scene, parent) : nullptr;
        parents[name] = parentName != name ? parentName : nullptr;
    };
    for (LWLIB_OBJECT* object = scene->objects; object; object = object->next)
        add(object->node_name, object->parent);
    for (LWLIB_LIGHT* light = scene->lights; light; light = light->next)
        add(light->node_name, light->parent);
    for (LWLIB_CAMERA* camera = scene->cameras; camera; camera = camera->next)
        add(camera->node_name, camera->parent);
    // 0 marks a name on the walk in progress.
    std::unordered_map<const char*, int> depths;
    std::vector<const char*> path;
    int deepest = 0;
    // Each walk climbs parents until it reaches a name that already has a depth or the chain ends,
    // then numbers the path from the top down. For A under B under root C, the walk from A pushes
    // A, B and C, ends at null, and sets C to 1, B to 2 and A to 3; a later walk from B stops at
    // once with depth 2.
    for (const auto& item : parents)
    {
        path.clear();
        const char* at = item.first;
        while (at && !depths.count(at))
        {
            path.push_back(at);
            depths[at] = 0;
            auto parent = parents.find(at);
            at = parent == parents.end() ? nullptr : parent->second;
        }
        // Stopping on a name still marked 0 means the walk has closed a cycle, so counting
        // restarts from 0 there; stopping on a finished name continues from its depth.
        int depth = at ? depths[at] : 0;
        for (auto name = path.rbegin(); name != path.rend(); ++name)
            depths[*name] = ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// Items are resolved by name in the built scene, so an item whose node was never built (an object
// whose file could not be read) is skipped, and an unknown target or parent leaves only that one
// link unset.
void Link(const CNodeNames& names, LWLIB_SCENE* parsed, const char* name, uint32_t target, uint32_t parent)
{
    CNode* own = names.Find(name);
    if (!own)
        return;
    if (target)
    {
        CNode* node = names.Find(lws_get_target_name(parsed, target));
        if (node)
            own->SetTarget(node);
    }
    if (parent)
    {
        CNode* node = names.Find(lws_get_parent_name(parsed, parent));
        // A node never becomes its own parent.
        if (node && node != own)
            node->AddChild(own);
    }
}
}

CImportLws::CImportLws()
    : m_Scene(nullptr), m_ParsedScene(nullptr), m_TextureFilter(0), m_MipLevels(0), m_MipFilter(0),
      m_Uncompressed(false)
{
}

CImportLws::~CImportLws()
{
    Close();
}

long CImportLws::Import(const char* path)
{
    // Close runs first, so a failed Import leaves no parsed scene, an empty m_Path and an empty
    // mesh cache.
    Close();
    lws_set_file_callback(ImportLwsFileCallback);
    m_ErrorText.Clear();
    // A read failure returns 1 with an empty error text; only the depth refusal below sets one.
    if (!path || !lws_read_scene(path, &m_ParsedScene))
    {
        m_ParsedScene = nullptr;
        return 1;
    }
    // The depth check runs before m_Path is set, so a refused scene leaves no path for LookUpMesh
    // to search beside.
    if (DeepestChain(m_ParsedScene) > MaxDepth)
    {
        lws_free_scene(m_ParsedScene);
        m_ParsedScene = nullptr;
        m_ErrorText.Format("its items are parented deeper than %d levels", MaxDepth);
        return 1;
    }
    m_Path = path;
    return 0;
}

void CImportLws::Close()
{
    // The scene is only forgotten here, never released: by now Convert has either handed it to the
    // caller or released it.
    m_Scene = nullptr;
    if (m_ParsedScene)
        lws_free_scene(m_ParsedScene);
    m_ParsedScene = nullptr;
    m_Path.Clear();
    ReleaseCache();
}

void CImportLws::ReleaseCache()
{
    // Each entry holds the extra reference LookUpMesh added when it cached the mesh; that
    // reference is dropped here.
    for (CMesh* mesh : m_MeshCache)
        mesh->Release();
    m_MeshCache.clear();
}

long CImportLws::Convert(CScene** scene, unsigned int filter, unsigned int mipLevels, unsigned int mipFilter,
                         bool uncompressed)
{
    // Without a parsed scene nothing is built, *scene is left as it was, and the result is still
    // 0.
    if (!m_ParsedScene)
        return 0;
    m_Scene = new CScene;
    m_TextureFilter = filter;
    m_MipLevels = mipLevels;
    m_MipFilter = mipFilter;
    m_Uncompressed = uncompressed;

    // An object becomes a helper when it is a null object, otherwise a fog volume when its edge
    // nominal distance is non-zero, otherwise a mesh. An object that fails to convert is left out
    // of the scene.
    for (LWLIB_OBJECT* object = m_ParsedScene->objects; object; object = object->next)
    {
        if (object->null_object)
        {
            CHelper* helper = ConvertNullObject(object);
            if (helper)
            {
                m_Scene->AddHelper(helper);
                helper->Release();
            }
        }
        else if (object->edge_nominal_distance != 0)
        {
            CVolumetricFog* fog = ConvertVolumetricFog(object);
            if (fog)
            {
                m_Scene->AddVolumetricFog(fog);
                fog->Release();
            }
        }
        else
        {
            CMesh* mesh = ConvertMesh(object);
            if (mesh)
            {
                m_Scene->AddMesh(mesh);
                mesh->Release();
                // The 2 bit of the object's shadow options switches on the mesh's shadow volume.
                mesh->UseShadowVolume((object->shadow_options & 2) != 0);
            }
        }
    }
    for (LWLIB_LIGHT* light = m_ParsedScene->lights; light; light = light->next)
    {
        CLight* node = ConvertLight(light);
        if (node)
        {
            m_Scene->AddLight(node);
            node->Release();
        }
    }
    for (LWLIB_CAMERA* camera = m_ParsedScene->cameras; camera; camera = camera->next)
    {
        CCamera* node = ConvertCamera(camera);
        if (node)
        {
            m_Scene->AddCamera(node);
            node->Release();
        }
    }

    // Linking waits until every node exists, because an item's parent or target may come later in
    // the lists or be of another kind; the name table is built once and serves all three passes.
    const CNodeNames names(m_Scene);
    for (LWLIB_OBJECT* object = m_ParsedScene->objects; object; object = object->next)
        Link(names, m_ParsedScene, object->node_name, object->target, object->parent);
    for (LWLIB_LIGHT* light = m_ParsedScene->lights; light; light = light->next)
        Link(names, m_ParsedScene, light->node_name, light->target, light->parent);
    for (LWLIB_CAMERA* camera = m_ParsedScene->cameras; camera; camera = camera->next)
        Link(names, m_ParsedScene, camera->node_name, camera->target, camera->parent);
    m_Scene->BuildRootNodes();

    CAmbientLight* ambient = new CAmbientLight;
    // Channel 0's envelope decides for all three channels. When it is set, each channel gets the
    // envelope converted from its own entry, and a channel whose envelope fails to convert is
    // skipped; otherwise the three plain values make the colour, with alpha 1.
    if (m_ParsedScene->ambient_color[0].envelope)
    {
        for (int i = 0; i < 3; ++i)
        {
            Kernal::CEnvelope* envelope = ConvertEnvelope(m_ParsedScene->ambient_color[i].envelope);
            if (envelope)
            {
                ambient->Color()->SetEnvelope(i, envelope);
                envelope->Release();
            }
        }
    }
    else
        ambient->Color()->m_Value = Kernal::CColor(m_ParsedScene->ambient_color[0].value,
                                                   m_ParsedScene->ambient_color[1].value,
                                                   m_ParsedScene->ambient_color[2].value, 1);
    LightWaveConvert::ApplyParam(ambient->Intensity(), &m_ParsedScene->ambient_intensity);
    m_Scene->SetAmbientLight(ambient);
    ambient->Release();

    // Fog is added only for a non-zero fog type; its colour is taken as a plain value, and its
    // distances go through ApplyParam.
    if (m_ParsedScene->fog_type != 0)
    {
        CFog* fog = new CFog;
        fog->Color()->m_Value =
            Kernal::CColor(m_ParsedScene->fog_color[0], m_ParsedScene->fog_color[1], m_ParsedScene->fog_color[2], 1);
        LightWaveConvert::ApplyParam(fog->NearDistance(), &m_ParsedScene->fog_min_distance);
        LightWaveConvert::ApplyParam(fog->FarDistance(), &m_ParsedScene->fog_max_distance);
        m_Scene->SetFog(fog);
        fog->Release();
    }

    // Roots are updated against the identity only after BuildRootNodes, which builds the root list
    // this loop walks.
    Kernal::CMatrix identity;
    identity.Identity();
    for (unsigned i = 0; i < m_Scene->GetRootNodeCount(); ++i)
        m_Scene->GetRootNode(i)->UpdateTransformationMatrix(&identity);

    // With a null out parameter the new scene is released at once, and m_Scene keeps pointing at
    // it until Close.
    if (scene)
        *scene = m_Scene;
    else
        m_Scene->Release();
    return 0;
}

CHelper* CImportLws::ConvertNullObject(LWLIB_OBJECT* object)
{
    return LightWaveConvert::ConvertNullObject(object);
}

CCamera* CImportLws::ConvertCamera(LWLIB_CAMERA* camera)
{
    return LightWaveConvert::ConvertCamera(camera);
}

Kernal::CEnvelope* CImportLws::ConvertEnvelope(LWLIB_ENVELOPE* envelope)
{
    return LightWaveConvert::ConvertEnvelope(envelope);
}

CMesh* CImportLws::LookUpMesh(LWLIB_OBJECT* object)
{
    if (!object->name)
        return nullptr;
    // The key names the object file and its layer, for example "quendral.box.lwo.2" for layer 2 of
    // box.lwo; it is compared without regard to case against each cached mesh's file name.
    Kernal::CString key;
    key.Format("quendral.%s.%d", object->name, object->layer);
    for (CMesh* cached : m_MeshCache)
    {
        if (lwlib_stricmp(cached->GetFileName(), key) != 0)
            continue;
        CMesh* clone = nullptr;
        // If the clone fails, the search ends and the file is converted again, which adds a second
        // cache entry under the same key.
        if (cached->Clone(&clone, 0x252, 0x1000) == 0 && clone)
        {
            clone->SetFileName(key);
            return clone;
        }
        break;
    }

    CImportLwo* importer = new CImportLwo;
    // Import returns non-zero on failure. The name is tried as the scene gives it, then with a
    // fresh importer beside the scene file; an empty path from BesideFile also counts as failure.
    if (importer->Import(object->name))
    {
        importer->Release();
        importer = new CImportLwo;
        Kernal::CString beside = LightWaveConvert::BesideFile(m_Path, object->name);
        if (!*(const char*)beside || importer->Import(beside))
        {
            importer->Release();
            return nullptr;
        }
    }
    // A layer number of 0 names no layer.
    CMesh* mesh = nullptr;
    // Scene layer 1 asks the importer for its layer 0, scene layer 2 for layer 1, and so on.
    if (object->layer > 0)
        mesh = importer->Convert((unsigned)(object->layer - 1), m_Scene, false, m_TextureFilter, m_MipLevels,
                                 m_MipFilter, m_Uncompressed);
    importer->Release();
    if (!mesh)
        return nullptr;
    // The first conversion is both cached and returned: AddRef gives the cache its own reference
    // alongside the caller's.
    mesh->SetFileName(key);
    mesh->AddRef();
    m_MeshCache.push_back(mesh);
    return mesh;
}

CMesh* CImportLws::ConvertMesh(LWLIB_OBJECT* object)
{
    CMesh* mesh = LookUpMesh(object);
    if (!mesh)
        return nullptr;
    // A missing node name becomes an empty one. CNodeNames still records the empty name, but Link
    // never finds it, because Link is passed the original null name.
    mesh->SetName(object->node_name ? object->node_name : "");
    if (object->unaffected_by_fog)
        mesh->Property(NodeNoFog, 1);
    if (object->unseen_by_camera)
        mesh->Property(NodeHidden, 1);
    LightWaveConvert::ApplyMotion(mesh, &object->motion, object->motion.nchannels);
    return mesh;
}

CVolumetricFog* CImportLws::ConvertVolumetricFog(LWLIB_OBJECT* object)
{
    CMesh* mesh = LookUpMesh(object);
    if (!mesh)
        return nullptr;
    mesh->SetName(object->node_name ? object->node_name : "");
    if (object->unaffected_by_fog)
        mesh->Property(NodeNoFog, 1);
    if (object->unseen_by_camera)
        mesh->Property(NodeHidden, 1);
    // The fog volume is built from the mesh and takes its name. The mesh reference from LookUpMesh
    // is dropped after Create, and motion is applied to the fog node, not to the mesh.
    CVolumetricFog* fog = new CVolumetricFog;
    fog->Create(mesh);
    fog->SetName(mesh->GetName());
    mesh->Release();
    LightWaveConvert::ApplyMotion(fog, &object->motion, object->motion.nchannels);
    return fog;
}

CLight* CImportLws::ConvertLight(LWLIB_LIGHT* light)
{
    CLight* node = new CLight;
    node->SetName(light->node_name ? light->node_name : "");
    LightWaveConvert::ApplyMotion(node, &light->motion, light->motion.nchannels);
    // Type 1 makes a point light, type 2 a spot light, and any other value a directional light.
    node->SetLightType(light->type == 1 ? CLight::LightPoint : light->type == 2 ? CLight::LightSpot
                                                                                 : CLight::LightDirectional);
    for (int i = 0; i < 3; ++i)
        LightWaveConvert::ApplyParam(node->Diffuse(), i, &light->color[i]);
    LightWaveConvert::ApplyParam(node->DiffuseIntensity(), &light->intensity);
    node->Ambient()->m_Value = Kernal::CColor(0, 0, 0, 1);
    node->Specular()->m_Value = Kernal::CColor(1, 1, 1, 1);
    LightWaveConvert::ApplyParam(node->InnerConeAngle(), &light->cone_angle);
    LightWaveConvert::ApplyParam(node->OuterConeAngle(), &light->edge_angle);
    // Without falloff the light reaches everywhere: its range is set to the largest float instead
    // of the scene's range parameter.
    if (light->falloff != 0)
        LightWaveConvert::ApplyParam(node->Range(), &light->range);
    else
        node->Range()->m_Value = FLT_MAX;
    return node;
}
}
}
