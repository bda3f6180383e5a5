#ifndef PLAYER_CSKINCTRL_H
#define PLAYER_CSKINCTRL_H

#include "CRefCounter.h"
#include "CString.h"
#include "PlayerActions.h"

#include <windows.h>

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

// A control of the skin. Its image's pixels that are not nearly transparent carry its id in the
// skin's hit map, so the mouse finds it by the shape of its image.
class CSkinCtrl : public Quendral::Kernal::CRefCounter
{
public:
    CSkinCtrl();
    ~CSkinCtrl() override;

    virtual void Load(CHitMap* hitMap, const Quendral::Kernal::CString& skinDir, Quendral::Kernal::CXmlNode* node) = 0;
    virtual void Draw(CHitMap* hitMap, int mouseX, int mouseY) = 0;
    virtual void MouseDown(HWND window, int x, int y);
    // Flips checked and returns the new state.
    virtual bool MouseUp(HWND window, int x, int y);
    virtual void MouseMove(HWND window, int x, int y);

    int GetId() const { return m_Id; }
    bool IsChecked() const { return m_Checked; }
    // 1: the image; 2: the mouse-down image, or the image without one; null otherwise.
    Quendral::Kernal::CTexture* GetTexture(int state) const;
    Quendral::Kernal::CTexture* GetCheckTexture() const { return m_CheckImage; }
    float GetX() const { return m_X; }
    float GetY() const { return m_Y; }
    unsigned GetWidth() const { return m_Width; }
    unsigned GetHeight() const { return m_Height; }
    const std::vector<EAction>& GetActions() const { return m_Actions; }
    void GetAlphaFileName(const Quendral::Kernal::CString& path, Quendral::Kernal::CString& alphaPath) const;

protected:
    // The image and its alpha image as a texture; null when it does not load.
    Quendral::Kernal::CTexture* LoadImage(const Quendral::Kernal::CString& path) const;
    // Size from the image; writes the id where the alpha is above 0.1.
    void MarkHitMap(CHitMap* hitMap, const Quendral::Kernal::CString& path);
    void ReadPosition(Quendral::Kernal::CXmlNode* node);

    int m_Id;
    Quendral::Kernal::CTexture* m_Image;
    Quendral::Kernal::CTexture* m_MouseDownImage;
    float m_X;
    float m_Y;
    unsigned m_Width;
    unsigned m_Height;
    std::vector<EAction> m_Actions;
    bool m_Checked;
    Quendral::Kernal::CTexture* m_CheckImage;

private:
    static int m_NextId;
};

#endif
