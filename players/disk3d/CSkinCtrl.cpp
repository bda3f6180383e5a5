/*
 * Holds what all skin controls share: an id, a position, a size, images and a checked flag. A
 * control's loader reads its position with ReadPosition, loads images with LoadImage and calls
 * MarkHitMap, which writes the id into the skin's hit map under the image's visible pixels so the
 * skin can route the mouse by shape. The default mouse handlers only flip the checked flag on
 * release.
 */
#include "CSkinCtrl.h"

#include "CHitMap.h"
#include "StartupReport.h"
#include "CRenderDevice.h"
#include "CTexture.h"
#include "CXmlAttribute.h"
#include "CXmlNode.h"
#include "SkinImagePath.h"

#include <d3dx8.h>

using namespace Quendral::Kernal;

// Ids start at 1 and only grow, so no control has id 0, which FindControl treats as no control.
int CSkinCtrl::m_NextId = 1;

CSkinCtrl::CSkinCtrl()
    : m_Id(m_NextId++), m_Image(nullptr), m_MouseDownImage(nullptr), m_X(0.0f), m_Y(0.0f), m_Width(0), m_Height(0),
      m_Checked(false), m_CheckImage(nullptr)
{
}

CSkinCtrl::~CSkinCtrl()
{
    if (m_CheckImage)
        m_CheckImage->Release();
    if (m_Image)
        m_Image->Release();
    if (m_MouseDownImage)
        m_MouseDownImage->Release();
}

void CSkinCtrl::MouseDown(HWND window, int x, int y)
{
}

bool CSkinCtrl::MouseUp(HWND window, int x, int y)
{
    m_Checked = !m_Checked;
    return m_Checked;
}

void CSkinCtrl::MouseMove(HWND window, int x, int y)
{
}

CTexture* CSkinCtrl::GetTexture(int state) const
{
    if (state == 1)
        return m_Image;
    if (state == 2)
        return m_MouseDownImage ? m_MouseDownImage : m_Image;
    return nullptr;
}

void CSkinCtrl::GetAlphaFileName(const CString& path, CString& alphaPath) const
{
    alphaPath = AlphaFileName(path);
}

CTexture* CSkinCtrl::LoadImage(const CString& path) const
{
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (!device)
        return nullptr;
    CString alpha;
    GetAlphaFileName(path, alpha);
    CTexture* texture = nullptr;
    if (device->LoadTexture(&texture, path, alpha, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 1, D3DX_DEFAULT) ||
        !texture)
    {
        ReportSkinImage(path);
        return nullptr;
    }
    return texture;
}

void CSkinCtrl::MarkHitMap(CHitMap* hitMap, const CString& path)
{
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (!device)
        return;
    CString alpha;
    GetAlphaFileName(path, alpha);
    IDirect3DSurface8* surface = nullptr;
    // Size and hit-map ids are set only when the load succeeded; a surface returned by a failed
    // load is still released.
    long failed = device->LoadTextureToSurface(&surface, path, alpha);
    if (!surface)
        return;
    D3DSURFACE_DESC desc = {};
    D3DLOCKED_RECT locked = {};
    if (!failed && SUCCEEDED(surface->GetDesc(&desc)))
    {
        m_Width = desc.Width;
        m_Height = desc.Height;
        if (hitMap && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            // ReadPosition has to run first, because the image is marked at its truncated
            // position: a control at (10.5, 4) marks from pixel (10, 4).
            int left = static_cast<int>(m_X);
            int top = static_cast<int>(m_Y);
            for (unsigned r = 0; r < m_Height; ++r)
            {
                // Rows step by the locked pitch in bytes, which can be more than the width times
                // four; each pixel is read as 32 bits with alpha in the top byte.
                const DWORD* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                                  static_cast<size_t>(r) * locked.Pitch);
                // An alpha of 26 out of 255 (0.102) marks the pixel and 25 (0.098) does not; where
                // controls overlap, a later control's id overwrites an earlier one's.
                for (unsigned c = 0; c < m_Width; ++c)
                    if ((row[c] >> 24) / 255.0f > 0.1f)
                        hitMap->SetId(left + static_cast<int>(c), top + static_cast<int>(r), m_Id);
            }
            surface->UnlockRect();
        }
    }
    surface->Release();
}

void CSkinCtrl::ReadPosition(CXmlNode* node)
{
    // A control without "pos" stays at (0, 0).
    if (CXmlAttribute* pos = node->GetAttribute("pos"))
    {
        m_X = pos->GetValueAsFloat(0);
        m_Y = pos->GetValueAsFloat(1);
    }
}
