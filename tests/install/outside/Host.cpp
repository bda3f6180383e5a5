// An outside host built against the installed libraries alone. It plays a timeline script
// whose layer holds the Pulse effect of a plug-in, checks what the effect was given, keeps a
// small scene with the scene library, and saves the script.
// Arguments: the plug-in folder, the script to play, the file to save it to (absolute).
#include <CEffect.h>
#include <CEffectRender.h>
#include <CFile.h>
#include <CLayer.h>
#include <CMaterial.h>
#include <CProperty.h>
#include <CScene.h>
#include <CXmlDocument.h>
#include <d3d8.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

using namespace Quendral;
using namespace Quendral::Kernal;

namespace
{
const int Frames = 5;

int Fail(const char* what)
{
    fprintf(stderr, "host: %s\n", what);
    return 1;
}

bool Near(float value, float expected)
{
    return fabsf(value - expected) <= 1e-4f + 1e-4f * fabsf(expected);
}

int Play(CEffectRender* render)
{
    render->StartTimer();
    IDirect3DDevice8* device = render->GetDirect3DDevice();
    for (int frame = 0; frame < Frames; ++frame)
    {
        Sleep(10);
        render->Update();
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        device->BeginScene();
        render->Render();
        device->EndScene();
        device->Present(NULL, NULL, NULL, NULL);
    }

    if (render->GetLayerCount() != 1 || render->GetLayer(0)->GetEffectCount() != 1)
        return Fail("the script's layer and effect were not read");
    CEffect* effect = render->GetLayer(0)->GetEffect(0);
    if (strcmp(effect->GetUID(), "Pulse") != 0)
        return Fail("the effect is not the plug-in's");
    // Layer and effect start at 0, so the effect's local time is the script time.
    float time = render->GetTime();
    if (time <= 0.0f)
        return Fail("the clock did not advance");
    if (effect->Property("frames")->AsInt(0) != Frames)
        return Fail("the effect did not draw every frame");
    if (!Near(effect->Property("level")->AsFloat(0), 2.0f * time))
        return Fail("level does not follow its expression TIME*2");
    if (!Near(effect->Property("color")->AsFloat(0), time / 60.0f))
        return Fail("red does not follow its keys");
    if (!Near(effect->Property("color")->AsFloat(1), 0.5f))
        return Fail("green lost its value from the script");
    return 0;
}

int KeepScene()
{
    Sylvarin::CScene* scene = new Sylvarin::CScene;
    Sylvarin::CMaterial* material = new Sylvarin::CMaterial;
    material->SetName("Gold");
    scene->AddMaterial(material);
    material->Release();
    bool found = scene->FindMaterial("GOLD") == material;
    scene->Release();
    return found ? 0 : Fail("the scene does not find its material");
}
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        fprintf(stderr, "usage: %s plugin-folder script saved-script\n", argv[0]);
        return 2;
    }
    CFile* file = new CFile;
    if (file->Open(argv[2], true) != 0)
    {
        file->Release();
        return Fail("the script cannot be opened");
    }
    CXmlDocument* script = new CXmlDocument(file);
    file->Release();
    if (!script->GetRoot())
    {
        script->Release();
        return Fail("the script cannot be read");
    }

    CEffectRender* render = new CEffectRender;
    render->SetBaseDir(argv[1]);
    long opened = render->Open(script, NULL);
    script->Release();
    int result = opened != 0 ? Fail("the runtime does not open") : Play(render);
    if (result == 0)
        result = KeepScene();
    if (result == 0 && render->Save(argv[3]) != 0)
        result = Fail("the script cannot be saved");
    render->Shutdown();
    render->Release();
    return result;
}
