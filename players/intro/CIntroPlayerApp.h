#ifndef INTRO_CINTROPLAYERAPP_H
#define INTRO_CINTROPLAYERAPP_H

#include "CBitmapFont.h"
#include "CGdiDevice.h"
#include "CImage.h"
#include "CLiteProperty.h"
#include "CPalette.h"
#include "CPlaylist.h"
#include "CRasterBar.h"
#include "CString.h"
#include "CTimer.h"
#include "PlayerActions.h"

namespace Quendral
{
namespace Kernal
{
class CXmlDocument;
class CXmlNode;
}
}

// The intro-screen player: the GDI window with the software intro screen, keys only.
class CIntroPlayerApp : public CGdiDevice, public CLitePropertyContainer
{
public:
    CIntroPlayerApp();
    ~CIntroPlayerApp() override;

    // Start-up from config.xml in the working directory; 0 on success.
    long Create();
    void Run();
    // The start of Run: the first tune plays, the timers start.
    void StartPlaying();
    // One step of the main loop after start of play: frame, present, messages, timers, tune end.
    void Frame();
    void ExecuteAction(EAction action);
    long MessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void RenderFrame();
    void SetVolume(float volume);
    void RestartSongTimer();

    void LoadSettings(Quendral::Kernal::CXmlDocument* document);
    void LoadSettingsNode(Quendral::Kernal::CXmlNode* node);
    void ApplyProperty(Quendral::Kernal::CXmlNode* node, CLitePropertyContainer* container);
    void LoadTunes(Quendral::Kernal::CXmlDocument* document);
    void AddTune(Quendral::Kernal::CXmlNode* node);
    // The intro has no skin: the element is ignored.
    void LoadSkin(Quendral::Kernal::CXmlDocument* document) {}

    CPlaylist& GetPlaylist() { return m_Playlist; }
    CImage* GetFrame() { return &m_Frame; }
    unsigned GetCurrentIndex() const { return m_CurrentIndex; }
    float GetVolume() const { return m_Volume; }
    bool IsQuitting() const { return m_Quit != 0; }
    bool GetLoop() const { return m_Loop; }
    bool GetRandom() const { return m_Random; }
    // Between a PAUSE and the next PAUSE or PLAY.
    bool IsPaused() const { return m_Paused; }
    Quendral::Kernal::CTimer& GetSongTimer() { return m_SongTimer; }
    Quendral::Kernal::CTimer& GetFrameTimer() { return m_FrameTimer; }

private:
    void StartScrollerText();
    // True when the tune list has an entry at the current index.
    bool HasCurrent() const;
    void CheckTuneEnd();

    CPlaylist m_Playlist;
    Quendral::Kernal::CTimer m_FrameTimer;
    int m_Quit;
    unsigned m_CurrentIndex;
    float m_Volume;
    bool m_Loop;
    bool m_Random;
    Quendral::Kernal::CTimer m_SongTimer;
    CImage m_Frame;
    CRasterBar m_RasterBar;
    CPalette m_Palette;
    CBitmapFont m_Font;
    Quendral::Kernal::CString m_ScrollerText;
    bool m_Paused;
};

// The one application object of the program, set by its constructor.
extern CIntroPlayerApp* g_pApp;

// The program's entry: runs the player and returns its exit code, 1 when the start-up failed.
int IntroMain();

#endif
