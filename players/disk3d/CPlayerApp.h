#ifndef PLAYER_CPLAYERAPP_H
#define PLAYER_CPLAYERAPP_H

#include "COverlayTimeline.h"
#include "CPlaylist.h"
#include "CPropertyContainer.h"
#include "CRenderDevice.h"
#include "CString.h"
#include "CTimer.h"
#include "PlayerActions.h"

#include <windows.h>

namespace Quendral
{
namespace Kernal
{
class CTexture;
class CXmlDocument;
class CXmlNode;
}
}
class CScroller;
class CSkin;
class CSkinCtrl;
class CSplashWindow;

// The 3D player: the skinned window on the render device, the playlist, the skin, the scroller,
// the overlays and the background effects, configured by config.xml in the working directory.
class CPlayerApp : public Quendral::Kernal::CRenderDevice, public Quendral::Kernal::CPropertyContainer
{
public:
    CPlayerApp();
    ~CPlayerApp() override;

    // Start-up from config.xml; 0 on success, 1 when the program must end with exit code 1.
    long Create();
    // Starts playing, then draws frames until an action asks to quit.
    void Run();
    // The start of Run without its loop: scroller, volume, splash closed, first tune, timers,
    // cover overlay and cursor.
    void StartPlaying();
    void RenderFrame();
    // The main loop's pause after each frame: sleeps until the display's next refresh is due.
    void WaitForNextFrame();
    // One step of the main loop's schedule at now (seconds): moves next, when the next frame is
    // due, on by period (or to now when more than a period behind) and returns the milliseconds
    // to sleep until then, 0 when the frame used its whole period.
    static unsigned ScheduleFrame(double now, double period, double& next);
    long MessageHandler(HWND window, unsigned message, unsigned wParam, long lParam) override;
    void RestartSongTimer();

    void ExecuteAction(EAction action);
    void SetVolume(float volume);

    void LoadSettings(Quendral::Kernal::CXmlDocument* document);
    void LoadSettingsNode(Quendral::Kernal::CXmlNode* node);
    void ApplyProperty(Quendral::Kernal::CXmlNode* node, Quendral::Kernal::CPropertyContainer* container);
    void LoadTunes(Quendral::Kernal::CXmlDocument* document);
    void AddTune(Quendral::Kernal::CXmlNode* node);
    void LoadSkin(Quendral::Kernal::CXmlDocument* document);

    // Whether the current tune has played its length: false for "Unknown" and for a length
    // that does not read as minutes:seconds.
    bool HasTuneEnded();

    CPlaylist& GetPlaylist() { return m_Playlist; }
    CSkin* GetSkin() const { return m_Skin; }
    CScroller* GetScroller() const { return m_Scroller; }
    CSplashWindow* GetSplashWindow() const { return m_SplashWindow; }
    Quendral::Kernal::CTexture* GetCoverTexture() const { return m_CoverTexture; }
    COverlayTimeline& GetCreditsTimeline() { return m_CreditsTimeline; }
    COverlayTimeline& GetCoverTimeline() { return m_CoverTimeline; }
    Quendral::Kernal::CTimer& GetMainTimer() { return m_MainTimer; }
    Quendral::Kernal::CTimer& GetSongTimer() { return m_SongTimer; }
    const Quendral::Kernal::CString& GetScrollerText() const { return m_ScrollerText; }
    unsigned GetCurrentIndex() const { return m_CurrentIndex; }
    void SetCurrentIndex(unsigned index) { m_CurrentIndex = index; }
    float GetVolume() const { return m_Volume; }
    bool IsReady() const { return m_Ready; }
    bool IsQuitting() const { return m_Quit != 0; }
    bool GetEffectsOn() const { return m_EffectsOn; }
    bool GetSongInfoOn() const { return m_SongInfoOn; }
    bool GetScrollerOn() const { return m_ScrollerOn; }
    bool GetLoop() const { return m_Loop; }
    bool GetRandom() const { return m_Random; }
    // Between a PAUSE and the next PAUSE or PLAY.
    bool IsPaused() const { return m_Paused; }
    bool HasHardwareCursor() const { return m_HardwareCursor; }
    // The three song-information lines and the song counter as the frame draws them.
    void GetSongInfoTexts(Quendral::Kernal::CString texts[4]);

private:
    void NewScrollerText();
    void ShowSplash(const Quendral::Kernal::CString& path);
    void ReleaseSplash();
    void MousePosition(HWND window, int& x, int& y);
    int SettingInt(const char* name, int fallback);
    // Tells on standard error when the folder of a directory setting does not exist.
    void CheckFolder(const char* setting, const char* what);
    Quendral::Kernal::CString SettingText(const char* name);

    bool m_Ready;
    CPlaylist m_Playlist;
    Quendral::Kernal::CTimer m_MainTimer;
    int m_Quit;
    unsigned m_CurrentIndex;
    CSkin* m_Skin;
    float m_Volume;
    bool m_EffectsOn;
    bool m_SongInfoOn;
    bool m_ScrollerOn;
    COverlayTimeline m_CreditsTimeline;
    COverlayTimeline m_CoverTimeline;
    Quendral::Kernal::CString m_ScrollerText;
    bool m_HardwareCursor;
    Quendral::Kernal::CTexture* m_CoverTexture;
    CScroller* m_Scroller;
    bool m_Loop;
    bool m_Random;
    Quendral::Kernal::CTimer m_SongTimer;
    int m_SplashWidth;
    int m_SplashHeight;
    HBITMAP m_SplashBitmap;
    CSplashWindow* m_SplashWindow;
    // The main loop's pacing: the display's refresh period and when the next frame is due, in
    // seconds of the performance counter.
    double m_FramePeriod;
    double m_NextFrame;
    bool m_Paused;
};

// The one application object of the program.
extern CPlayerApp* g_pApp;
// The control that got the last left-button press, until the release.
extern CSkinCtrl* g_pPressedControl;

// Creates, starts and runs the application; the program's exit code.
int PlayerMain();

#endif
