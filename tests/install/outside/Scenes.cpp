// A program of one's own that draws a LightWave object and a Quake 3 level with the installed
// scene library, as the README shows it; the install test builds it.
// Arguments: a LightWave object file, and optionally a level's base folder and its level file.
#include <CImportLwo.h>
#include <CMesh.h>
#include <CQuake3Bsp.h>
#include <CRenderDevice.h>
#include <CRenderMode.h>
#include <CScene.h>
#include <CVector.h>
#include <d3d8.h>
#include <d3dx8.h>

#include <stdio.h>

using namespace Quendral;

// Both importers turn what they read to the device's left-handed axes with y up; the view and
// the projection are the program's own to set.
void SetCamera(IDirect3DDevice8* device, const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float farPlane)
{
    D3DXMATRIX world, view, projection;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4.0f, 640.0f / 480.0f, farPlane / 1000.0f, farPlane);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// README: a LightWave object
bool DrawObject(const char* file)
{
    // Images the object's surfaces name are looked for under their own paths, then beside the
    // object file.
    Sylvarin::CImportLwo* importer = new Sylvarin::CImportLwo;
    Sylvarin::CScene* scene = new Sylvarin::CScene;   // needs the open device
    Sylvarin::CMesh* mesh = nullptr;
    if (importer->Import(file) == 0)
        // The layer's number as the file gives it: LightWave's first layer is 0.
        mesh = importer->Convert(0, scene, false, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, false);
    importer->Release();
    if (mesh)
    {
        scene->AddMesh(mesh);
        scene->BuildRootNodes();                      // only root nodes are drawn
        mesh->Release();
        IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
        // A scene without a camera draws with the device's transforms; without lights leave
        // the scene's lighting off (the default), so surfaces show their colours and images.
        SetCamera(device, D3DXVECTOR3(0.0f, 1.0f, -4.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        scene->Render(0.0f, 0.0f);                    // brackets its own BeginScene and EndScene
        device->Present(NULL, NULL, NULL, NULL);
    }
    scene->Release();
    return mesh != nullptr;
}
// README: end

// README: a Quake 3 level
bool DrawLevel(const char* base, const char* file)
{
    // base is an unpacked baseq3 folder: maps/, scripts/ and textures/ as in the game's pk3
    // files (images as .jpg or .tga); the level, shader scripts and default texture are named
    // relative to it.
    Sylvarin::CQuake3Bsp* level = new Sylvarin::CQuake3Bsp;
    level->SetBaseDir(base);
    bool loaded = level->LoadBsp(file, "scripts/base_wall.shader scripts/base_floor.shader", NULL);
    if (loaded)
    {
        IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
        // The level is kept on the device's axes: a point (x, y, z) of the level file (z up)
        // is (-x, z, -y) here. A player start at (-64, 128, 24), eyes 40 units higher:
        D3DXVECTOR3 eye(64.0f, 64.0f, -128.0f), at(64.0f, 64.0f, 0.0f);
        SetCamera(device, eye, at, 16384.0f);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        level->UpdateFrustum();
        level->RenderLevel(Kernal::CVector(eye.x, eye.y, eye.z), 0.0f, 0.0f);
        device->EndScene();
        device->Present(NULL, NULL, NULL, NULL);
    }
    level->Release();
    return loaded;
}
// README: end

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <object.lwo> [<base folder> <maps/level.bsp>]\n", argv[0]);
        return 2;
    }
    Kernal::CRenderDevice* device = new Kernal::CRenderDevice;
    Kernal::CRenderMode mode;   // 640 x 480 in a window of its own
    if (device->Open(&mode, "Scenes", NULL) != 0)
    {
        fprintf(stderr, "scenes: no device\n");
        device->Release();
        return 1;
    }
    int failed = 0;
    if (!DrawObject(argv[1]))
    {
        fprintf(stderr, "scenes: %s gives no mesh\n", argv[1]);
        failed = 1;
    }
    if (argc > 3 && !DrawLevel(argv[2], argv[3]))
    {
        fprintf(stderr, "scenes: %s/%s does not load\n", argv[2], argv[3]);
        failed = 1;
    }
    device->Release();
    return failed;
}
