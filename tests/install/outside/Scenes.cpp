// The README's whole scene program, which the install test builds from the installed tree and
// runs on an object of the installed data and a level of its own.
// README: begin
// Shows a LightWave object, then a Quake 3 level, each for five seconds in a window of its own
// (Esc or closing the window moves on sooner), drawn with the scene library:
//   Scenes <object.lwo> [<base folder> <maps/level.bsp>]
// It ends with 1, saying why, when something does not load or the window stays empty.
#include <CFile.h>
#include <CImportLwo.h>
#include <CMesh.h>
#include <CQuake3Bsp.h>
#include <CRenderDevice.h>
#include <CRenderMode.h>
#include <CScene.h>
#include <CVector.h>
#include <d3d8.h>
#include <d3dx8.h>
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

using namespace Quendral;

namespace
{
const DWORD ShowMilliseconds = 5000;
const float FieldOfView = D3DX_PI / 4.0f;

// The device with a 640 x 480 window of its own; notes Esc and the window's close.
class CViewer : public Kernal::CRenderDevice
{
public:
    bool m_Done = false;

    long MessageHandler(HWND window, unsigned message, unsigned wParam, long lParam) override
    {
        if (message == WM_CLOSE || (message == WM_KEYDOWN && wParam == VK_ESCAPE))
        {
            m_Done = true;
            return 1;
        }
        return Kernal::CRenderDevice::MessageHandler(window, message, wParam, lParam);
    }
};

// Both importers give the device's left-handed axes with y up; view and projection are the
// program's to set: a scene without a camera, and a level, draw with the device's transforms.
void SetCamera(IDirect3DDevice8* device, D3DXVECTOR3 eye, D3DXVECTOR3 at, float nearPlane, float farPlane)
{
    D3DXMATRIX world, view, projection;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixIdentity(&world);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, FieldOfView, 640.0f / 480.0f, nearPlane, farPlane);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// Whether the window shows anything but the cleared black at nine points around its middle.
// The front buffer is the whole screen, the window's last frame at its place on it.
bool Shown(CViewer* viewer)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    D3DDISPLAYMODE mode;
    POINT origin = {0, 0};
    ClientToScreen(viewer->GetWindowHandle(), &origin);
    IDirect3DSurface8* screen = NULL;
    if (FAILED(device->GetDisplayMode(&mode)) ||
        FAILED(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &screen)))
        return false;
    bool shown = false;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->GetFrontBuffer(screen)) && SUCCEEDED(screen->LockRect(&locked, NULL, D3DLOCK_READONLY)))
    {
        for (int i = 0; i < 9; ++i)
        {
            LONG x = origin.x + 160 + 160 * (i % 3), y = origin.y + 120 + 120 * (i / 3);
            if (x >= 0 && y >= 0 && x < (LONG)mode.Width && y < (LONG)mode.Height)
                shown = shown || (((const DWORD*)((const unsigned char*)locked.pBits + y * locked.Pitch))[x] & 0xFFFFFF);
        }
        screen->UnlockRect();
    }
    screen->Release();
    return shown;
}

// The present loop: draws and presents a frame, then leaves the core to others until the next
// (the engine has no frame pacing of its own). True when the first frame showed something.
template <class Draw>
bool Show(CViewer* viewer, Draw draw)
{
    IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
    viewer->m_Done = false;
    bool shown = false;
    DWORD start = GetTickCount();
    for (int frame = 0; !viewer->m_Done && GetTickCount() - start < ShowMilliseconds; ++frame)
    {
        viewer->UpdateMsg();
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        draw(GetTickCount() - start);
        device->Present(NULL, NULL, NULL, NULL);
        if (frame == 0)
            shown = Shown(viewer);
        Sleep(10);
    }
    return shown;
}

// The object's first layer, seen from in front of its bounding sphere so that it fills most
// of the window whatever its size. Its surface images are looked for under the names it gives,
// then beside the file.
bool ShowObject(CViewer* viewer, const char* file)
{
    Sylvarin::CImportLwo* importer = new Sylvarin::CImportLwo;
    Sylvarin::CScene* scene = new Sylvarin::CScene; // after the device is open
    Sylvarin::CMesh* mesh = NULL;
    if (importer->Import(file) == 0)
        // Layers are numbered as the file numbers them: from 0 (LightWave's Modeler) or from 1.
        for (unsigned layer = 0; !mesh && layer < 2; ++layer)
            mesh = importer->Convert(layer, scene, false, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, false);
    if (!mesh)
        fprintf(stderr, "Scenes: %s gives no mesh: %s\n", file, importer->GetFailure());
    importer->Release();
    bool shown = false;
    if (mesh)
    {
        scene->AddMesh(mesh);
        scene->BuildRootNodes(); // only root nodes are drawn
        mesh->UpdateBoundingSphere();
        Kernal::CVector centre;
        mesh->GetBoundingCenter(&centre);
        float radius = mesh->GetBoundingRadius();
        mesh->Release();
        // Far enough back along -z for the sphere to touch the top and bottom of the view.
        float distance = radius / sinf(FieldOfView / 2.0f);
        D3DXVECTOR3 at(centre.x, centre.y, centre.z);
        SetCamera(Kernal::CRenderDevice::GetDirect3DDevice(), at - D3DXVECTOR3(0.0f, 0.0f, distance), at,
                  distance / 100.0f, distance + radius);
        // Lighting stays off (there are no lights): surfaces show their colours and images.
        shown = Show(viewer, [scene](DWORD milliseconds) {
            scene->Render(milliseconds / 1000.0f, 0.0f); // begins and ends its own scene
        });
        if (!shown)
            fprintf(stderr, "Scenes: %s shows nothing in the window\n", file);
    }
    scene->Release();
    return shown;
}

// The value of a key in one entity's text ("key" "value" pairs), or empty.
std::string EntityValue(const std::string& entity, const char* key)
{
    std::string quoted = std::string("\"") + key + "\"";
    size_t at = entity.find(quoted);
    size_t open = at == std::string::npos ? at : entity.find('"', at + quoted.size());
    size_t close = open == std::string::npos ? open : entity.find('"', open + 1);
    return close == std::string::npos ? std::string() : entity.substr(open + 1, close - open - 1);
}

// The library keeps no entities, so the level's own text is read for a place to look from: the
// first player start of the entity lump (the first entry of the file's lump directory), with
// the angle it faces about the file's z axis. Death-match starts are preferred, then any
// entity whose class names a player or a spawn point.
bool FindPlayerStart(const char* base, const char* file, D3DXVECTOR3& origin, float& angle)
{
    std::string path = std::string(base) + "/" + file;
    Kernal::CFile* level = new Kernal::CFile;
    std::string entities;
    unsigned char header[16];
    if (level->Open(path.c_str(), true) == 0 && level->Read(header, 16) == 16 && memcmp(header, "IBSP", 4) == 0)
    {
        unsigned offset = header[8] | header[9] << 8 | header[10] << 16 | (unsigned)header[11] << 24;
        unsigned length = header[12] | header[13] << 8 | header[14] << 16 | (unsigned)header[15] << 24;
        if (length <= level->GetSize() && level->SetPosition(offset, Kernal::CStream::StreamOriginBegin) == offset)
        {
            entities.resize(length);
            entities.resize(level->Read(&entities[0], length));
        }
    }
    level->Release();
    int best = 0;
    for (size_t open = entities.find('{'); open != std::string::npos; open = entities.find('{', open + 1))
    {
        std::string entity = entities.substr(open, entities.find('}', open) - open);
        std::string kind = EntityValue(entity, "classname");
        int rank = kind == "info_player_deathmatch"                                        ? 2
                   : kind.find("player") != std::string::npos || kind.find("spawn") != std::string::npos ? 1
                                                                                            : 0;
        float x, y, z;
        if (rank > best && sscanf(EntityValue(entity, "origin").c_str(), "%f %f %f", &x, &y, &z) == 3)
        {
            best = rank;
            // A point (x, y, z) of the level file (z up) is (-x, z, -y) here.
            origin = D3DXVECTOR3(-x, z, -y);
            angle = (float)atof(EntityValue(entity, "angle").c_str());
        }
    }
    return best > 0;
}

// base is an unpacked baseq3 folder (maps/, scripts/, textures/ of the game's pk3 files, images
// as .jpg or .tga); the level and its shader scripts are named within it.
bool ShowLevel(CViewer* viewer, const char* base, const char* file)
{
    D3DXVECTOR3 start;
    float angle = 0.0f;
    if (!FindPlayerStart(base, file, start, angle))
    {
        fprintf(stderr, "Scenes: %s/%s has no player start to look from\n", base, file);
        return false;
    }
    // Every shader script of the base folder, as a space-separated list.
    std::string scripts;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(base) + "/scripts/*.shader").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
        scripts += std::string(scripts.empty() ? "" : " ") + "scripts/" + found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    Sylvarin::CQuake3Bsp* level = new Sylvarin::CQuake3Bsp;
    level->SetBaseDir(base);
    bool shown = false;
    if (!level->LoadBsp(file, scripts.c_str(), NULL))
        fprintf(stderr, "Scenes: %s/%s does not load as a Quake 3 level\n", base, file);
    else
    {
        // Eyes 40 units above the start, facing its angle: the file's (cos, sin, 0) direction.
        D3DXVECTOR3 eye = start + D3DXVECTOR3(0.0f, 40.0f, 0.0f);
        float radians = angle * D3DX_PI / 180.0f;
        SetCamera(Kernal::CRenderDevice::GetDirect3DDevice(), eye,
                  eye + D3DXVECTOR3(-cosf(radians), 0.0f, -sinf(radians)), 4.0f, 16384.0f);
        IDirect3DDevice8* device = Kernal::CRenderDevice::GetDirect3DDevice();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        shown = Show(viewer, [level, device, eye](DWORD milliseconds) {
            device->BeginScene();
            level->UpdateFrustum();
            level->RenderLevel(Kernal::CVector(eye.x, eye.y, eye.z), milliseconds / 1000.0f, 0.0f);
            device->EndScene();
        });
        if (!shown)
            fprintf(stderr, "Scenes: %s/%s shows nothing in the window\n", base, file);
    }
    level->Release();
    return shown;
}
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
    {
        fprintf(stderr, "usage: %s <object.lwo> [<base folder> <maps/level.bsp>]\n", argv[0]);
        return 2;
    }
    CViewer* viewer = new CViewer;
    Kernal::CRenderMode mode; // 640 x 480 in a window of its own
    if (viewer->Open(&mode, "Scenes", NULL) != 0)
    {
        fprintf(stderr, "Scenes: the window or its Direct3D device cannot be opened (it needs a display)\n");
        viewer->Release();
        return 1;
    }
    int failed = ShowObject(viewer, argv[1]) ? 0 : 1;
    if (argc == 4 && !ShowLevel(viewer, argv[2], argv[3]))
        failed = 1;
    viewer->Release();
    return failed;
}
// README: end
