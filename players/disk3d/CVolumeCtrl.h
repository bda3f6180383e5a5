#ifndef PLAYER_CVOLUMECTRL_H
#define PLAYER_CVOLUMECTRL_H

#include "CSkinCtrl.h"

// The vertical volume bar: its top row is full volume; press and drag set the volume.
class CVolumeCtrl : public CSkinCtrl
{
public:
    CVolumeCtrl();

    void Load(CHitMap* hitMap, const Quendral::Kernal::CString& skinDir, Quendral::Kernal::CXmlNode* node) override;
    void Draw(CHitMap* hitMap, int mouseX, int mouseY) override;
    void MouseDown(HWND window, int x, int y) override;
    bool MouseUp(HWND window, int x, int y) override;
    void MouseMove(HWND window, int x, int y) override;

    bool IsDragging() const { return m_Dragging; }

private:
    bool m_Dragging;
};

#endif
