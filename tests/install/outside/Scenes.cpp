// A program of one's own that draws a LightWave object and a Quake 3 level with the installed
// scene library, as the README shows it; the install test builds it and runs it on an object of
// the installed data. Each must show in the middle of the window.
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

// README: begin
// Both importers give the device's left-handed axes with y up; view and projection are the
// program's to set: a scene without a camera, and a level, draw with the device's transforms.
void SetCamera(IDirect3DDevice8* device, D3DXVECTOR3 eye, D3DXVECTOR3 at, float farPlane)
{
    D3DXMATRIX world, view, projection;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixIdentity(&world);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4.0f, 640.0f / 480.0f, farPlane / 1000.0f, farPlane);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// An object's surface images are looked for under the names it gives, then beside the file.
bool DrawObject(IDirect3DDevice8* device, const char* file)
{
    Sylvarin::CImportLwo* importer = new Sylvarin::CImportLwo;
    Sylvarin::CScene* scene = new Sylvarin::CScene;  // after the device is open
    Sylvarin::CMesh* mesh = NULL;
    if (importer->Import(file) == 0)  // the layer as the file numbers it: the first is 0
        mesh = importer->Convert(0, scene, false, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, false);
    importer->Release();
    if (mesh)
    {
        scene->AddMesh(mesh);
        scene->BuildRootNodes();  // only root nodes are drawn
        mesh->Release();
        // Lighting stays off (there are no lights): surfaces show their colours and images.
        SetCamera(device, D3DXVECTOR3(0.0f, 1.0f, -4.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        scene->Render(0.0f, 0.0f);  // begins and ends its own scene
        device->Present(NULL, NULL, NULL, NULL);
    }
    scene->Release();
    return mesh != NULL;
}

// base is an unpacked baseq3 folder (maps/, scripts/, textures/ of the game's pk3 files, images
// as .jpg or .tga); the level, its shader scripts and the default texture are named within it.
bool DrawLevel(IDirect3DDevice8* device, const char* base, const char* file)
{
    Sylvarin::CQuake3Bsp* level = new Sylvarin::CQuake3Bsp;
    level->SetBaseDir(base);
    bool loaded = level->LoadBsp(file, "scripts/base_wall.shader scripts/base_floor.shader", NULL);
    if (loaded)
    {
        // A point (x, y, z) of the level file (z up) is (-x, z, -y) here: eyes 40 units above a
        // player start at (-64, 128, 24), looking along the file's -y.
        D3DXVECTOR3 eye(64.0f, 64.0f, -128.0f);
        SetCamera(device, eye, eye + D3DXVECTOR3(0.0f, 0.0f, 1.0f), 16384.0f);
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

// What the last frame shows at a client point of the window, as ARGB, read back from the screen;
// 0 when it cannot be read.
DWORD ShownAt(Kernal::CRenderDevice* device, int x, int y)
{
    IDirect3DDevice8* d3d = Kernal::CRenderDevice::GetDirect3DDevice();
    D3DDISPLAYMODE mode;
    POINT point = {x, y};
    ClientToScreen(device->GetWindowHandle(), &point);
    if (FAILED(d3d->GetDisplayMode(&mode)) || point.x < 0 || point.y < 0 || point.x >= (LONG)mode.Width ||
        point.y >= (LONG)mode.Height)
        return 0;
    IDirect3DSurface8* screen = NULL;
    if (FAILED(d3d->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &screen)))
        return 0;
    DWORD shown = 0;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(d3d->GetFrontBuffer(screen)) && SUCCEEDED(screen->LockRect(&locked, NULL, D3DLOCK_READONLY)))
    {
        shown = ((const DWORD*)((const unsigned char*)locked.pBits + point.y * locked.Pitch))[point.x];
        screen->UnlockRect();
    }
    screen->Release();
    return shown & 0xFFFFFF;
}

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
    IDirect3DDevice8* d3d = Kernal::CRenderDevice::GetDirect3DDevice();
    int failed = 0;
    // Object and level are given so that they cover the middle of the window.
    if (!DrawObject(d3d, argv[1]))
    {
        fprintf(stderr, "scenes: %s gives no mesh\n", argv[1]);
        failed = 1;
    }
    else if (ShownAt(device, 320, 240) == 0)
    {
        fprintf(stderr, "scenes: %s is not drawn in the middle of the window\n", argv[1]);
        failed = 1;
    }
    if (argc > 3 && !DrawLevel(d3d, argv[2], argv[3]))
    {
        fprintf(stderr, "scenes: %s/%s does not load\n", argv[2], argv[3]);
        failed = 1;
    }
    else if (argc > 3 && ShownAt(device, 320, 240) == 0)
    {
        fprintf(stderr, "scenes: %s/%s is not drawn in the middle of the window\n", argv[2], argv[3]);
        failed = 1;
    }
    device->Release();
    return failed;
}
