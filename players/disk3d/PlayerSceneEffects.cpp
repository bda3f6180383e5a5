/*
 * Keeps the three imported effect scenes in file-level pointers, builds each once through
 * LoadScene and draws one frame of each on request. LoadScene drops any scene already held,
 * imports the file, reports on standard error why it failed under its full path, and converts the
 * import into a scene. ReleaseScene first takes apart every root's node hierarchy with Detach,
 * then gives up the scene's reference. A render call does nothing while its scene is null, so an
 * effect whose init failed stays blank.
 */
#include "PlayerSceneEffects.h"

#include <d3d8.h>
#include <d3dx8.h>
#include <math.h>

#include "CColor.h"
#include "CImportLws.h"
#include "CPlayerApp.h"
#include "CProperty.h"
#include "CRenderDevice.h"
#include "CScene.h"
#include "DrawQuad.h"
#include "PlayerReport.h"

#include <stdio.h>

#include <vector>

using namespace Quendral::Kernal;
using namespace Quendral::Sylvarin;

namespace
{
// Process-wide, main thread only: each holds the import's reference until the process ends.
CScene* m_RotballScene = nullptr;
CScene* m_ReflectionScene = nullptr;
CScene* m_BlobbScene = nullptr;

// Parent and child hold each other, so the hierarchy comes apart before the scene goes. One
// node may hold thousands of children, so entries leave from the back; the walk keeps its own
// list of nodes still to undo, each with a reference, in place of recursing per level.
void Detach(CNode* root)
{
    std::vector<CNode*> pending(1, root);
    // The walk owns one reference on every node in pending, the root's taken here, and gives it
    // back once that node's children are off.
    root->AddRef();
    while (!pending.empty())
    {
        CNode* node = pending.back();
        pending.pop_back();
        node->SetTarget(nullptr);
        while (unsigned count = node->GetChildCount())
        {
            // The reference is taken before RemoveChild so the child outlives losing its parent;
            // it becomes the walk's reference while the child waits in pending.
            CNode* child = node->GetChild(count - 1);
            child->AddRef();
            node->RemoveChild(count - 1);
            pending.push_back(child);
        }
        node->Release();
    }
}

void ReleaseScene(CScene** scene)
{
    if (!*scene)
        return;
    for (unsigned i = 0; i < (*scene)->GetRootNodeCount(); ++i)
        Detach((*scene)->GetRootNode(i));
    (*scene)->Release();
    *scene = nullptr;
}

bool LoadScene(const char* path, CScene** scene)
{
    ReleaseScene(scene);
    CImportLws* importer = new CImportLws;
    // A nonzero Import result is the failure case; a non-empty error text means the file was read
    // but refused.
    if (importer->Import(path))
    {
        if (*importer->GetErrorText())
            fprintf(stderr, "%s: the effect scene is refused: %s\n", FullPath(path).c_str(), importer->GetErrorText());
        else
            fprintf(stderr, "%s: the effect scene is missing or cannot be read\n", FullPath(path).c_str());
        importer->Release();
        return false;
    }
    // Whether building worked is known only from *scene afterwards; the importer is released on
    // both paths.
    importer->Convert(scene, D3DX_DEFAULT, 7, D3DX_DEFAULT, false);
    importer->Release();
    if (!*scene)
        fprintf(stderr, "%s: the effect scene cannot be built\n", FullPath(path).c_str());
    return *scene != nullptr;
}

int IntSetting(const char* name, int fallback)
{
    CProperty* property = g_pApp ? g_pApp->Property(name) : nullptr;
    // The fallback covers a missing application or a missing property; a property that exists is
    // read with AsInt(0).
    return property ? property->AsInt(0) : fallback;
}
}

bool InitRotballEffect()
{
    return LoadScene("effects/rotball/rotball.lws", &m_RotballScene);
}

bool InitReflectionEffect()
{
    if (!LoadScene("effects/reflection/reflection.lws", &m_ReflectionScene))
        return false;
    m_ReflectionScene->Property(SceneLighting, 1);
    return true;
}

bool InitBlobbEffect()
{
    return LoadScene("effects/blobb/blobb.lws", &m_BlobbScene);
}

void ExitSceneEffects()
{
    ReleaseScene(&m_RotballScene);
    ReleaseScene(&m_ReflectionScene);
    ReleaseScene(&m_BlobbScene);
}

void RenderRotballEffect(float time, float delta)
{
    // Each scene runs at its own rate of the main time: rotball 1.5 times, reflection 2 times,
    // blobb 0.9 times.
    if (m_RotballScene)
        m_RotballScene->Render(time * 1.5f, delta);
}

void RenderReflectionEffect(float time, float delta, float effectTime)
{
    if (!m_ReflectionScene)
        return;
    int width = IntSetting("width", 640);
    int height = IntSetting("height", 480);
    m_ReflectionScene->Render(time * 2.0f, delta);
    if (effectTime >= 3.0f)
    {
        // From 3 seconds of effect time on, a white quad covers the window and fades once per
        // second: at 3.25 alpha is 0.75, falling towards 0 before 4.0 and jumping back to 1.
        float alpha = 1.0f - fmodf(effectTime, 1.0f);
        // The colour's top byte, its alpha in Direct3D's ARGB order, is kept and put over white
        // 0xFFFFFF.
        DWORD byte = (DWORD)CColor(1, 1, 1, alpha) >> 24;
        DrawQuad(nullptr, 0, 0, (float)width, (float)height, 0, 0, 1, 1, BLEND_ALPHA_VERTEX,
                 byte << 24 | 0xFFFFFF);
    }
}

void RenderBlobbEffect(float time, float delta)
{
    if (!m_BlobbScene)
        return;
    IDirect3DDevice8* device = CRenderDevice::GetDirect3DDevice();
    // Target, depth and stencil are cleared to black, 1.0 and 0 before the blobb scene draws;
    // without a device the scene draws over what is there.
    if (device)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    m_BlobbScene->Render(time * 0.9f, delta);
}
