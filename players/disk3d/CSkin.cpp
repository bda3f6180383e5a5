/*
 * Builds the skin from the skin element's children and keeps the Win32 and Direct3D objects that
 * describe it. Load makes a hit map the size of the window first, because each button or volume
 * control writes its id into that map while loading. After that, Draw paints the window image and
 * then the controls, and the mouse handlers look the cursor up in the hit map to choose a control.
 * Images that fail to load are reported and leave the earlier image or the default in place, so
 * loading never stops partway.
 */
#include "CSkin.h"

#include "CButtonCtrl.h"
#include "CHitMap.h"
#include "StartupReport.h"
#include "CRenderDevice.h"
#include "CSkinFont.h"
#include "CTexture.h"
#include "CVolumeCtrl.h"
#include "CXmlAttribute.h"
#include "CXmlNode.h"
#include "DrawQuad.h"
#include "SkinImagePath.h"
#include "PlayerReport.h"
#include "SkinRegion.h"

#include <d3dx8.h>

using namespace Quendral::Kernal;

namespace
{
// Channel 0 of an attribute, or null when the attribute or its text is missing.
const char* Text(CXmlNode* node, const char* name)
{
    CXmlAttribute* attribute = node->GetAttribute(name);
    return attribute ? attribute->GetValueAsString(0) : nullptr;
}

// The previous texture is released only when a new one has loaded, so a failed load keeps the old
// image.
void Replace(CTexture*& field, CTexture* texture)
{
    if (field)
        field->Release();
    field = texture;
}
}

CSkin::CSkin()
    : m_Window(nullptr), m_Width(0), m_Height(0), m_HitMap(nullptr), m_WindowTexture(nullptr), m_WindowRegion(nullptr),
      m_Font(nullptr), m_RegionBitmap(nullptr), m_PanelTexture(nullptr), m_PanelX(0), m_PanelY(0), m_PanelWidth(0),
      m_PanelHeight(0), m_SongInfoX(0), m_SongInfoY(0), m_ScrollerLeft(0), m_ScrollerTop(0), m_ScrollerRight(0),
      m_ScrollerBottom(0), m_CursorTexture(nullptr), m_ScrollerCharCount(35), m_ScrollerSpeed(30.0f)
{
}

CSkin::~CSkin()
{
    if (m_CursorTexture)
        m_CursorTexture->Release();
    if (m_PanelTexture)
        m_PanelTexture->Release();
    if (m_RegionBitmap)
        DeleteObject(m_RegionBitmap);
    if (m_Font)
        m_Font->Release();
    if (m_WindowTexture)
        m_WindowTexture->Release();
    if (m_HitMap)
        m_HitMap->Release();
    for (CSkinCtrl* control : m_Controls)
        control->Release();
}

void CSkin::GetAlphaFileName(const CString& path, CString& alphaPath) const
{
    alphaPath = AlphaFileName(path);
}

// With no device this returns null without a report; a nonzero result from LoadTexture, or no
// texture, reports the path and returns null. The alpha image's name is derived from the colour
// image's path.
CTexture* CSkin::LoadSkinTexture(const CString& path, unsigned filter) const
{
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    if (!device)
        return nullptr;
    CString alpha;
    GetAlphaFileName(path, alpha);
    CTexture* texture = nullptr;
    if (device->LoadTexture(&texture, path, alpha, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, filter, 1, D3DX_DEFAULT) ||
        !texture)
    {
        ReportSkinImage(path);
        return nullptr;
    }
    return texture;
}

void CSkin::Load(HWND window, int width, int height, const CString& skinDir, CXmlNode* node)
{
    m_Window = window;
    // The hit map is rebuilt at the window's size before any element loads, because control
    // elements write their ids into it; a negative size becomes 0.
    if (m_HitMap)
        m_HitMap->Release();
    m_HitMap = new CHitMap(width > 0 ? static_cast<unsigned>(width) : 0, height > 0 ? static_cast<unsigned>(height) : 0);
    m_Width = width;
    m_Height = height;
    // Without a skin node, only the window, the size and the empty hit map are set.
    if (!node)
        return;
    // Elements load in document order, so a later image or font element replaces an earlier one
    // and controls keep their order for drawing and lookup; children that are not elements are
    // skipped.
    for (int i = 0; i < node->GetChildCount(); ++i)
    {
        CXmlNode* child = node->GetChild(i);
        if (child->GetType() == CXmlNode::XmlNodeElement)
            LoadElement(child, skinDir);
    }
}

void CSkin::LoadElement(CXmlNode* child, const CString& skinDir)
{
    const char* name = child->GetName();
    CRenderDevice* device = CRenderDevice::GetRenderDevice();
    // Element names compare without regard to case; unknown names are ignored.
    if (_stricmp(name, "window") == 0)
    {
        if (const char* image = Text(child, "image"))
            if (CTexture* texture = LoadSkinTexture(skinDir + CString(image), D3DX_FILTER_TRIANGLE))
            {
                Replace(m_WindowTexture, texture);
                // The skin is laid out in the window image's pixels: a window of another size
                // stretches the image alone.
                D3DSURFACE_DESC desc = {};
                // A size mismatch is only reported, and loading goes on with the image stretched
                // over the window.
                IDirect3DTexture8* d3d = *texture;
                if (d3d && SUCCEEDED(d3d->GetLevelDesc(0, &desc)) &&
                    (static_cast<int>(desc.Width) != m_Width || static_cast<int>(desc.Height) != m_Height))
                    ReportSkinSize(m_Width, m_Height, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
            }
    }
    else if (_stricmp(name, "region") == 0)
    {
        const char* image = Text(child, "image");
        IDirect3DSurface8* surface = nullptr;
        // The region image is read into a surface with no alpha image; a failed load is reported
        // and leaves the window's shape as it was.
        if (image && device && device->LoadTextureToSurface(&surface, skinDir + CString(image), nullptr) == 0)
            SetWindowRegion(m_Window, surface);
        else if (image && device)
            ReportSkinImage(skinDir + CString(image));
        if (surface)
            surface->Release();
    }
    else if (_stricmp(name, "buttonctrl") == 0 || _stricmp(name, "volumectrl") == 0)
    {
        // Both kinds of control write their ids into the skin's hit map during Load and are
        // released by the skin's destructor.
        CSkinCtrl* control = _stricmp(name, "buttonctrl") == 0 ? static_cast<CSkinCtrl*>(new CButtonCtrl)
                                                                : static_cast<CSkinCtrl*>(new CVolumeCtrl);
        control->Load(m_HitMap, skinDir, child);
        m_Controls.push_back(control);
    }
    else if (_stricmp(name, "font") == 0)
    {
        if (m_Font)
            m_Font->Release();
        // A second font element replaces the first one.
        m_Font = new CSkinFont;
        m_Font->Load(skinDir, child);
    }
    else if (_stricmp(name, "infopanel") == 0)
    {
        if (const char* image = Text(child, "image"))
        {
            CString path = skinDir + CString(image);
            if (CTexture* texture = LoadSkinTexture(path, D3DX_FILTER_TRIANGLE))
                Replace(m_PanelTexture, texture);
            CString alpha;
            GetAlphaFileName(path, alpha);
            IDirect3DSurface8* surface = nullptr;
            D3DSURFACE_DESC desc = {};
            // The panel's size comes from a surface loaded from the same files, not from the
            // texture; it stays 0 by 0 when that load fails.
            if (device && device->LoadTextureToSurface(&surface, path, alpha) == 0 && surface &&
                SUCCEEDED(surface->GetDesc(&desc)))
            {
                m_PanelWidth = static_cast<int>(desc.Width);
                m_PanelHeight = static_cast<int>(desc.Height);
            }
            if (surface)
                surface->Release();
        }
        if (CXmlAttribute* pos = child->GetAttribute("pos"))
        {
            // Positions are read as floats and truncated, so 10.7 becomes 10.
            m_PanelX = static_cast<int>(pos->GetValueAsFloat(0));
            m_PanelY = static_cast<int>(pos->GetValueAsFloat(1));
        }
    }
    else if (_stricmp(name, "songinfo") == 0)
    {
        if (CXmlAttribute* pos = child->GetAttribute("pos"))
        {
            m_SongInfoX = static_cast<int>(pos->GetValueAsFloat(0));
            m_SongInfoY = static_cast<int>(pos->GetValueAsFloat(1));
        }
    }
    else if (_stricmp(name, "scroller") == 0)
    {
        // Without rect, the rectangle stays 0,0,0,0, and CScroller::Render then sees an empty
        // rectangle and draws no characters.
        if (CXmlAttribute* rect = child->GetAttribute("rect"))
        {
            m_ScrollerLeft = rect->GetValueAsInt(0);
            m_ScrollerTop = rect->GetValueAsInt(1);
            m_ScrollerRight = rect->GetValueAsInt(2);
            m_ScrollerBottom = rect->GetValueAsInt(3);
        }
        // numchars is not checked here; without these attributes the defaults stay 35 characters
        // and speed 30.
        if (CXmlAttribute* count = child->GetAttribute("numchars"))
            m_ScrollerCharCount = count->GetValueAsInt(0);
        if (CXmlAttribute* speed = child->GetAttribute("speed"))
            m_ScrollerSpeed = speed->GetValueAsFloat(0);
    }
    else if (_stricmp(name, "cursor") == 0)
    {
        // A cursor element without its image keeps the Windows arrow.
        if (const char* image = Text(child, "image"))
            if (CTexture* texture = LoadSkinTexture(skinDir + CString(image), D3DX_DEFAULT))
                Replace(m_CursorTexture, texture);
    }
}

void CSkin::SetWindowRegion(HWND window, IDirect3DSurface8* surface)
{
    if (!window || !surface)
        return;
    // A failed bitmap returns before anything changes, so the previous bitmap and shape stay.
    HBITMAP bitmap = CreateBitmapFromSurface(surface, nullptr, nullptr);
    if (!bitmap)
        return;
    if (m_RegionBitmap)
        DeleteObject(m_RegionBitmap);
    m_RegionBitmap = bitmap;
    // The new bitmap is already stored at this point, so when no region results, only the window's
    // shape stays as it was.
    HRGN region = CreateRegionFromBitmap(bitmap, 0, 0, 0);
    if (!region)
        return;
    // The window owns the region from here on.
    m_WindowRegion = region;
    SetWindowRgn(window, region, TRUE);
}

CSkinCtrl* CSkin::FindControl(int id) const
{
    if (id == 0)
        return nullptr;
    // This is a linear search in load order, so the first control with a matching id wins.
    for (CSkinCtrl* control : m_Controls)
        if (control->GetId() == id)
            return control;
    return nullptr;
}

void CSkin::Draw(int mouseX, int mouseY)
{
    if (!m_WindowTexture)
        return;
    // The window image is stretched to the window size and drawn first, then the controls in load
    // order, so later ones cover earlier ones; without a window image nothing at all is drawn.
    DrawTexture(m_WindowTexture, 0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height), BLEND_ALPHA);
    for (CSkinCtrl* control : m_Controls)
        control->Draw(m_HitMap, mouseX, mouseY);
}

CSkinCtrl* CSkin::OnMouseDown(HWND window, int x, int y)
{
    // The hit map gives the id under the press; 0, or an id that belongs to no control, falls
    // through to the window drag.
    CSkinCtrl* control = m_HitMap ? FindControl(m_HitMap->GetId(x, y)) : nullptr;
    if (control)
    {
        control->MouseDown(window, x, y);
        return control;
    }
    // Telling Windows that the button went down on the caption starts its own window drag, so the
    // skinned window can be moved by dragging any part of it that has no control.
    SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return nullptr;
}

void CSkin::OnMouseUp(HWND window, CSkinCtrl* pressed, int x, int y)
{
    // The release goes to the control that got the press even when the cursor has left it.
    if (pressed)
        pressed->MouseUp(window, x, y);
}

void CSkin::OnMouseMove(HWND window, int x, int y)
{
    // Moves go only to the control under the cursor.
    CSkinCtrl* control = m_HitMap ? FindControl(m_HitMap->GetId(x, y)) : nullptr;
    if (control)
        control->MouseMove(window, x, y);
}

void CSkin::GetSongInfoPos(int& x, int& y) const
{
    x = m_SongInfoX;
    y = m_SongInfoY;
}

void CSkin::GetScrollerRect(int& left, int& top, int& right, int& bottom) const
{
    left = m_ScrollerLeft;
    top = m_ScrollerTop;
    right = m_ScrollerRight;
    bottom = m_ScrollerBottom;
}
