/*
 * A skin control that shows the application's volume as the lit lower part of its image and sets
 * the volume from the pointer's height while the button is held.
 */
#include "CVolumeCtrl.h"

#include "CPlayerApp.h"
#include "CXmlAttribute.h"
#include "CXmlNode.h"
#include "DrawQuad.h"

using namespace Quendral::Kernal;

CVolumeCtrl::CVolumeCtrl() : m_Dragging(false)
{
}

void CVolumeCtrl::Load(CHitMap* hitMap, const CString& skinDir, CXmlNode* node)
{
    if (!node)
        return;
    ReadPosition(node);
    CXmlAttribute* image = node->GetAttribute("image");
    const char* name = image ? image->GetValueAsString(0) : nullptr;
    if (!name)
        return;
    CString path = skinDir + CString(name);
    m_Image = LoadImage(path);
    MarkHitMap(hitMap, path);
}

void CVolumeCtrl::Draw(CHitMap* hitMap, int mouseX, int mouseY)
{
    if (!m_Image || !g_pApp)
        return;
    float v = g_pApp->GetVolume();
    // The quad covers the bottom v of the bar with the matching bottom of the image: at v = 0.25
    // and a height of 100 it starts 75 pixels down, at texture row 0.75.
    DrawQuad(m_Image, m_X, m_Y + (1.0f - v) * m_Height, m_X + m_Width, m_Y + m_Height, 0.0f, 1.0f - v, 1.0f, 1.0f,
             BLEND_ALPHA, 0xFFFFFFFF);
}

void CVolumeCtrl::MouseDown(HWND window, int x, int y)
{
    m_Dragging = true;
    int top = static_cast<int>(m_Y);
    int bottom = static_cast<int>(m_Y + m_Height);
    // A bar without height has no scale.
    if (bottom <= top || !g_pApp)
        return;
    // The top row gives 1, the bottom row 0 and halfway down 0.5.
    g_pApp->SetVolume(1.0f - static_cast<float>(y - top) / static_cast<float>(bottom - top));
}

bool CVolumeCtrl::MouseUp(HWND window, int x, int y)
{
    m_Dragging = false;
    return CSkinCtrl::MouseUp(window, x, y);
}

void CVolumeCtrl::MouseMove(HWND window, int x, int y)
{
    if (m_Dragging)
        MouseDown(window, x, y);
}
