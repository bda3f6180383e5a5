/*
 * Loads a skin button from its XML node, draws it by the mouse position and runs its actions on a
 * release. The hit map ties these together: Load passes the hover image's path to MarkHitMap, and
 * Draw and MouseUp compare the id found at the mouse with this control's.
 */
#include "CButtonCtrl.h"

#include "CHitMap.h"
#include "CPlayerApp.h"
#include "CSkin.h"
#include "CXmlAttribute.h"
#include "CXmlNode.h"
#include "DrawQuad.h"

using namespace Quendral::Kernal;

void CButtonCtrl::Load(CHitMap* hitMap, const CString& skinDir, CXmlNode* node)
{
    if (!node)
        return;
    if (CXmlAttribute* action = node->GetAttribute("action"))
    {
        unsigned count = action->GetChannelCount();
        // An action attribute with no values still yields one action, the one for an empty name.
        if (count == 0)
            m_Actions.push_back(ActionFromName(""));
        for (unsigned i = 0; i < count; ++i)
        {
            const char* name = action->GetValueAsString(i);
            m_Actions.push_back(ActionFromName(name ? name : ""));
        }
    }
    ReadPosition(node);

    CXmlAttribute* hoover = node->GetAttribute("hoover");
    const char* hooverName = hoover ? hoover->GetValueAsString(0) : nullptr;
    // Without a hover image the load ends here: no hit-map mark, and the mousedown, check and
    // default attributes are not read.
    if (!hooverName)
        return;
    CString path = skinDir + CString(hooverName);
    m_Image = LoadImage(path);
    MarkHitMap(hitMap, path);

    struct
    {
        const char* attribute;
        CTexture** texture;
    } extras[] = {{"mousedown", &m_MouseDownImage}, {"check", &m_CheckImage}};
    for (auto& extra : extras)
    {
        CXmlAttribute* attribute = node->GetAttribute(extra.attribute);
        const char* name = attribute ? attribute->GetValueAsString(0) : nullptr;
        if (name)
            *extra.texture = LoadImage(skinDir + CString(name));
    }
    // A default of zero leaves m_Checked as it was; nothing here clears it.
    if (CXmlAttribute* checked = node->GetAttribute("default"))
        if (checked->GetValueAsInt(0) != 0)
            m_Checked = true;
}

void CButtonCtrl::Draw(CHitMap* hitMap, int mouseX, int mouseY)
{
    CTexture* texture = nullptr;
    // The hover image wins over the check image; with neither, nothing is drawn.
    if (hitMap && hitMap->GetId(mouseX, mouseY) == m_Id)
        texture = m_Image;
    else if (m_Checked && m_CheckImage)
        texture = m_CheckImage;
    if (texture)
        DrawTexture(texture, m_X, m_Y, m_X + m_Width, m_Y + m_Height, BLEND_ALPHA);
}

bool CButtonCtrl::MouseUp(HWND window, int x, int y)
{
    CSkin* skin = g_pApp ? g_pApp->GetSkin() : nullptr;
    CHitMap* hitMap = skin ? skin->GetHitMap() : nullptr;
    if (!hitMap || skin->FindControl(hitMap->GetId(x, y)) != this)
        return m_Checked;
    // An action may replace the skin (none does today); hold this control while they run.
    AddRef();
    // Runs a copy, so the loop does not depend on m_Actions staying as it is while the actions
    // run.
    std::vector<EAction> actions = m_Actions;
    for (EAction action : actions)
        g_pApp->ExecuteAction(action);
    bool checked = CSkinCtrl::MouseUp(window, x, y);
    Release();
    return checked;
}
