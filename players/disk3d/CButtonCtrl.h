#ifndef PLAYER_CBUTTONCTRL_H
#define PLAYER_CBUTTONCTRL_H

#include "CSkinCtrl.h"

// A skin button: its hover image under the mouse, its check image while checked, and its
// actions on a release over itself.
class CButtonCtrl : public CSkinCtrl
{
public:
    void Load(CHitMap* hitMap, const Quendral::Kernal::CString& skinDir, Quendral::Kernal::CXmlNode* node) override;
    void Draw(CHitMap* hitMap, int mouseX, int mouseY) override;
    bool MouseUp(HWND window, int x, int y) override;
};

#endif
