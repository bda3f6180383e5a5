#ifndef PLAYER_CSKIN_H
#define PLAYER_CSKIN_H

#include "CRefCounter.h"
#include "CString.h"

#include <windows.h>
#include <d3d8.h>

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CTexture;
class CXmlNode;
}
}
class CHitMap;
class CSkinCtrl;
class CSkinFont;

// The player's face: the window image, the window's shape, the controls with their hit map,
// the font, the information panel, the song-information position, the scroller rectangle and
// the cursor image. Routes the mouse to the controls; a press on no control drags the window.
class CSkin : public Quendral::Kernal::CRefCounter
{
public:
    CSkin();
    ~CSkin() override;

    void Load(HWND window, int width, int height, const Quendral::Kernal::CString& skinDir,
              Quendral::Kernal::CXmlNode* node);
    void GetAlphaFileName(const Quendral::Kernal::CString& path, Quendral::Kernal::CString& alphaPath) const;
    void SetWindowRegion(HWND window, IDirect3DSurface8* surface);
    // The first control with that id; id 0 finds none.
    CSkinCtrl* FindControl(int id) const;
    void Draw(int mouseX, int mouseY);
    // The control that got the press, or null when the press dragged the window.
    CSkinCtrl* OnMouseDown(HWND window, int x, int y);
    void OnMouseUp(HWND window, CSkinCtrl* pressed, int x, int y);
    void OnMouseMove(HWND window, int x, int y);

    CHitMap* GetHitMap() const { return m_HitMap; }
    CSkinFont* GetFont() const { return m_Font; }
    Quendral::Kernal::CTexture* GetWindowTexture() const { return m_WindowTexture; }
    Quendral::Kernal::CTexture* GetInfoPanelTexture() const { return m_PanelTexture; }
    Quendral::Kernal::CTexture* GetCursorTexture() const { return m_CursorTexture; }
    HRGN GetWindowRegion() const { return m_WindowRegion; }
    int GetInfoPanelX() const { return m_PanelX; }
    int GetInfoPanelY() const { return m_PanelY; }
    int GetInfoPanelWidth() const { return m_PanelWidth; }
    int GetInfoPanelHeight() const { return m_PanelHeight; }
    void GetSongInfoPos(int& x, int& y) const;
    void GetScrollerRect(int& left, int& top, int& right, int& bottom) const;
    int GetScrollerCharCount() const { return m_ScrollerCharCount; }
    float GetScrollerSpeed() const { return m_ScrollerSpeed; }
    unsigned GetControlCount() const { return static_cast<unsigned>(m_Controls.size()); }
    CSkinCtrl* GetControl(unsigned i) const { return m_Controls[i]; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    CSkin(const CSkin&);
    CSkin& operator=(const CSkin&);

    Quendral::Kernal::CTexture* LoadSkinTexture(const Quendral::Kernal::CString& path, unsigned filter) const;
    void LoadElement(Quendral::Kernal::CXmlNode* child, const Quendral::Kernal::CString& skinDir);

    HWND m_Window;
    int m_Width;
    int m_Height;
    CHitMap* m_HitMap;
    std::vector<CSkinCtrl*> m_Controls;
    Quendral::Kernal::CTexture* m_WindowTexture;
    HRGN m_WindowRegion;
    CSkinFont* m_Font;
    HBITMAP m_RegionBitmap;
    Quendral::Kernal::CTexture* m_PanelTexture;
    int m_PanelX;
    int m_PanelY;
    int m_PanelWidth;
    int m_PanelHeight;
    int m_SongInfoX;
    int m_SongInfoY;
    int m_ScrollerLeft;
    int m_ScrollerTop;
    int m_ScrollerRight;
    int m_ScrollerBottom;
    Quendral::Kernal::CTexture* m_CursorTexture;
    int m_ScrollerCharCount;
    float m_ScrollerSpeed;
};

#endif
