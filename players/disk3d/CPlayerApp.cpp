/*
 * Runs the music player: it reads config.xml into properties, opens the window and its device,
 * starts the playlist's audio, and loads the skin, tunes, album cover and effects. It then loops,
 * drawing frames paced to the display's refresh rate. g_pApp points at the live application so
 * that overlay code can reach the skin and the cover, and g_pPressedControl carries the control
 * pressed at mouse-down to the mouse-up. Create must return 0 before Run. Run calls StartPlaying
 * once, then renders until QUIT or destruction of the main window sets m_Quit. Keys and tune
 * endings are turned into actions handled by ExecuteAction.
 */
#include "CPlayerApp.h"

#include "CFile.h"
#include "CPlaylistEntry.h"
#include "CProperty.h"
#include "CRandomize.h"
#include "CScroller.h"
#include "CSkin.h"
#include "CSkinCtrl.h"
#include "CSkinFont.h"
#include "CSplashWindow.h"
#include "CTexture.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"
#include "PlayerEffects.h"
#include "PlayerOpenFile.h"
#include "PlayerReport.h"
#include "SkinRegion.h"
#include "StartupReport.h"

#include <d3dx8.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

using namespace Quendral::Kernal;

// Set by the constructor; the destructor clears it only while it still points at that instance.
CPlayerApp* g_pApp = nullptr;
// Cleared whenever the skin is released or replaced, so it never refers to a control of an old
// skin.
CSkinCtrl* g_pPressedControl = nullptr;

namespace
{
const char* const DefaultTitle = "Skorvel Plonkivar - a Quendral music disk";
const char* const CoverImage = "skins/stdskin/album_cover.jpg";
const char* const CoverAlphaImage = "skins/stdskin/album_cover_alpha.jpg";
const char* const EffectsFolder = "effects";

// Returns null when either the node or the attribute is absent; callers take that to mean the
// value was not given.
const char* Attribute(CXmlNode* node, const char* name)
{
    CXmlAttribute* attribute = node ? node->GetAttribute(name) : nullptr;
    return attribute ? attribute->GetValue() : nullptr;
}

bool IsElement(CXmlNode* node, const char* name)
{
    // Matches element nodes only, with a case-insensitive tag comparison.
    return node && node->GetType() == CXmlNode::XmlNodeElement && _stricmp(node->GetName(), name) == 0;
}
}

CPlayerApp::CPlayerApp()
    : m_Ready(false), m_Quit(0), m_CurrentIndex(0), m_Skin(nullptr), m_Volume(1.0f), m_EffectsOn(true),
      m_SongInfoOn(true), m_ScrollerOn(true), m_HardwareCursor(false), m_CoverTexture(nullptr), m_Scroller(nullptr),
      m_Loop(false), m_Random(false), m_SplashWidth(0), m_SplashHeight(0), m_SplashBitmap(nullptr),
      m_SplashWindow(nullptr), m_FramePeriod(0.0), m_NextFrame(0.0), m_Paused(false)
{
    // Declares the settings with their defaults. A property element in config.xml replaces a value
    // by its name through ApplyProperty.
    AddProperty("width", 1, "width", "640", CProperty::PropertyTypeInt);
    AddProperty("height", 1, "height", "480", CProperty::PropertyTypeInt);
    AddProperty("title", 1, "title", DefaultTitle, CProperty::PropertyTypeString);
    AddProperty("albumdir", 1, "dir", "albums/skorvel01/", CProperty::PropertyTypeString);
    AddProperty("skindir", 1, "dir", "skins/stdskin/", CProperty::PropertyTypeString);
    g_pApp = this;
}

CPlayerApp::~CPlayerApp()
{
    // Cleared before the skin is released, since the pointer may name one of the skin's controls.
    g_pPressedControl = nullptr;
    if (m_Skin)
        m_Skin->Release();
    m_Skin = nullptr;
    ReleaseSplash();
    if (m_Scroller)
        m_Scroller->Release();
    m_Scroller = nullptr;
    // Turns the device cursor off again if StartPlaying switched to it.
    if (m_HardwareCursor && m_Device)
        m_Device->ShowCursor(FALSE);
    if (m_CoverTexture)
        m_CoverTexture->Release();
    m_CoverTexture = nullptr;
    // The playlist stops both back ends as a member; the render-device base closes the window.
    if (g_pApp == this)
        g_pApp = nullptr;
}

int CPlayerApp::SettingInt(const char* name, int fallback)
{
    CProperty* property = Property(name);
    // Only a missing property gives the fallback; otherwise the first value is read as an int.
    return property ? property->AsInt(0) : fallback;
}

CString CPlayerApp::SettingText(const char* name)
{
    CProperty* property = Property(name);
    const char* text = property ? property->AsString(0) : nullptr;
    // Gives an empty string when the property or its text is missing.
    return CString(text ? text : "");
}

long CPlayerApp::Create()
{
    // Seeds the C random generator with the current time, so each run differs.
    srand(static_cast<unsigned>(time(nullptr)));

    CFile* file = new CFile;
    // A nonzero result from Open counts as failure, and the file reference is released before the
    // report.
    if (file->Open("config.xml", true))
    {
        file->Release();
        ReportMissingStartupPath("config.xml", "the file cannot be opened for reading", true);
        return 1;
    }
    // Create drops its own file reference once the document has been built from it.
    CXmlDocument* document = new CXmlDocument(file);
    file->Release();
    // Start-up goes on after this report; a document without a root element just leaves every
    // default in place.
    ReportConfigError("config.xml", document);

    // Settings load before the window size is read, so config.xml can replace the 640 by 480
    // default.
    LoadSettings(document);

    CRenderMode mode;
    int width = SettingInt("width", 640);
    int height = SettingInt("height", 480);
    // A size the window cannot have ends the start-up like any device failure.
    if (width <= 0 || height <= 0)
    {
        document->Release();
        char told[160];
        snprintf(told, sizeof(told), "config.xml: the width and height must be positive numbers, not %d and %d",
                 width, height);
        ReportStartupFailure(told);
        return 1;
    }
    mode.width = static_cast<uint32_t>(width);
    mode.height = static_cast<uint32_t>(height);
    CString title = SettingText("title");
    // A nonzero result from Open is failure. Each early exit releases the document first.
    if (Open(&mode, title, nullptr))
    {
        document->Release();
        ReportNoWindow("the window or its Direct3D device");
        return 1;
    }
    if (m_Playlist.Init())
    {
        document->Release();
        ReportNoAudio();
        return 1;
    }

    // The skin loads after the window is open because CSkin::Load takes m_Window. Tunes load after
    // the playlist's Init has succeeded.
    LoadSkin(document);
    LoadTunes(document);
    document->Release();
    // An empty tune list is reported but does not stop start-up.
    if (m_Playlist.GetCount() == 0)
        ReportNoTunes("config.xml");

    CTexture* cover = nullptr;
    // The cover is loaded with a separate alpha image. A failure code or a null texture both end
    // start-up.
    if (LoadTexture(&cover, CoverImage, CoverAlphaImage, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 1,
                    D3DX_DEFAULT) || !cover)
    {
        ReportMissingStartupPath(CoverImage, "the album cover is missing or is not an image", true);
        return 1;
    }
    m_CoverTexture = cover;

    // The effect files each say which of them failed; a missing folder is told once.
    DWORD effects = GetFileAttributesA(EffectsFolder);
    // The path must exist and be a directory; a plain file of that name fails too.
    if (effects == INVALID_FILE_ATTRIBUTES || !(effects & FILE_ATTRIBUTE_DIRECTORY))
    {
        ReportMissingStartupPath(EffectsFolder, "the effects folder is missing", true);
        return 1;
    }
    if (!InitEffects())
    {
        ReportStartupFailure("a background effect cannot be built");
        return 1;
    }
    // 0 means success and 1 means failure, the convention PlayerMain tests.
    return 0;
}

void CPlayerApp::StartPlaying()
{
    if (m_Scroller)
        m_Scroller->Release();
    // A fresh scroller is made on each call. Without a skin it shows 35 characters at speed 30.
    m_Scroller = new CScroller;
    m_Scroller->SetCharCount(m_Skin ? m_Skin->GetScrollerCharCount() : 35);
    m_Scroller->SetSpeed(m_Skin ? m_Skin->GetScrollerSpeed() : 30.0f);

    // Playback always starts at full volume, and this also stores 1 in m_Volume.
    SetVolume(1.0f);
    if (m_SplashWindow)
    {
        m_SplashWindow->Release();
        m_SplashWindow = nullptr;
    }
    // PLAY starts the current tune before NewScrollerText takes that tune's info.
    ExecuteAction(PLAY);
    NewScrollerText();

    m_MainTimer.Start();
    m_SongTimer.Start();
    // m_Ready lets WM_ERASEBKGND draw frames and WM_SETCURSOR pick a cursor.
    m_Ready = true;
    // Adds the cover overlay at main time 0, just after the main timer starts, for 4 s.
    m_CoverTimeline.Add(0.0f, 4.0f, DrawCoverOverlay);

    CTexture* cursor = m_Skin ? m_Skin->GetCursorTexture() : nullptr;
    IDirect3DTexture8* cursorTexture = cursor ? static_cast<IDirect3DTexture8*>(*cursor) : nullptr;
    IDirect3DSurface8* surface = nullptr;
    // The cursor texture's top surface becomes the device cursor with its hotspot at 0,0, and the
    // Windows cursor is hidden.
    if (cursorTexture && m_Device && SUCCEEDED(cursorTexture->GetSurfaceLevel(0, &surface)) && surface)
    {
        m_Device->SetCursorProperties(0, 0, surface);
        surface->Release();
        m_HardwareCursor = true;
        SetCursor(nullptr);
    }
}

void CPlayerApp::Run()
{
    StartPlaying();
    while (!m_Quit)
    {
        RenderFrame();
        WaitForNextFrame();
    }
}

void CPlayerApp::WaitForNextFrame()
{
    // Frames keep to the display's refresh: the loop sleeps through what the frame left of its
    // period, and not at all after a frame that took the whole period. A fixed pause after each
    // frame would cap the rate below the display's whenever a frame takes more than the period
    // minus that pause.
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Turns the counter into seconds as a double.
    double now = static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
    // The frame period is worked out lazily on the first call, and the schedule starts from that
    // moment.
    if (m_FramePeriod <= 0.0)
    {
        D3DDISPLAYMODE desktop;
        memset(&desktop, 0, sizeof(desktop));
        if (!m_Direct3D || FAILED(m_Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)))
            desktop.RefreshRate = 0;
        // A display that tells no rate, or an implausible one, is taken as 60 Hz.
        unsigned rate = desktop.RefreshRate >= 24 && desktop.RefreshRate <= 500 ? desktop.RefreshRate : 60;
        // For example, a 75 Hz display gives a period of about 0.01333 s.
        m_FramePeriod = 1.0 / rate;
        m_NextFrame = now;
    }
    // Nothing due: the next frame starts at once. Even a zero sleep would cost a wake-up.
    unsigned wait = ScheduleFrame(now, m_FramePeriod, m_NextFrame);
    if (wait)
        Sleep(wait);
}

unsigned CPlayerApp::ScheduleFrame(double now, double period, double& next)
{
    // Behind by more than a period (a slow frame, a dialog): start the schedule again from now
    // rather than rushing frames to catch up.
    next += period;
    // Example with period 0.01667: with next at 1.000 and now at 1.005, next becomes 1.01667 and
    // the wait is 0.01167 s, or 12 ms. If now is 1.05 instead, it is 0.0333 past next, so next
    // resets to 1.05 and the wait is 0.
    if (now - next > period)
        next = now;
    double wait = next - now;
    // Rounded to whole milliseconds; a wait of 0.4 ms gives 0, so no sleep.
    return wait > 0.0 ? static_cast<unsigned>(wait * 1000.0 + 0.5) : 0;
}

void CPlayerApp::GetSongInfoTexts(CString texts[4])
{
    CPlaylistEntry* entry = m_Playlist.GetEntry(m_CurrentIndex);
    texts[0] = CString("Title: ") + (entry ? entry->GetTitle() : CString());
    texts[1] = CString("Author: ") + (entry ? entry->GetAuthor() : CString());
    texts[2] = CString("Length: ") + (entry ? entry->GetLength() : CString());
    // The song number is shown 1-based; for example, index 2 of 5 tunes gives "Song: 3 / 5".
    texts[3].Format("Song: %d / %d", static_cast<int>(m_CurrentIndex) + 1, static_cast<int>(m_Playlist.GetCount()));
}

bool CPlayerApp::HasTuneEnded()
{
    // A paused tune stays paused, however long it has played. Its length decides, or without
    // one the song's own end.
    return !m_Paused && m_Playlist.HasEnded(m_CurrentIndex, m_SongTimer.GetTime());
}

void CPlayerApp::RenderFrame()
{
    // Without a device no frame is drawn, and the end-of-tune check is skipped too.
    if (!m_Device)
        return;
    float now = static_cast<float>(m_MainTimer.GetTime());
    float delta = static_cast<float>(m_MainTimer.GetDelta());

    // Draw order is: clear, effects, song info, credits, scroller, skin, then the cover on top.
    // Present follows, then timers, then the end-of-tune check.
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (m_EffectsOn)
        RenderEffects(now, delta);

    CSkinFont* font = m_Skin ? m_Skin->GetFont() : nullptr;
    if (m_SongInfoOn && font && m_Playlist.GetEntry(m_CurrentIndex))
    {
        CString texts[4];
        GetSongInfoTexts(texts);
        int x = 0, y = 0;
        m_Skin->GetSongInfoPos(x, y);
        // Four lines are drawn 15 pixels apart, starting at the skin's song-info position.
        for (int i = 0; i < 4; ++i)
            font->DrawString(texts[i], static_cast<float>(x), static_cast<float>(y + 15 * i), 0xFFFFFFFF);
    }
    m_CreditsTimeline.Update(now, delta);

    int mouseX = 0, mouseY = 0;
    // Takes the mouse in client coordinates so the skin can draw hover states.
    MousePosition(m_Window, mouseX, mouseY);
    if (m_ScrollerOn && m_Scroller)
        m_Scroller->Render(now, delta);
    if (m_Skin)
        m_Skin->Draw(mouseX, mouseY);
    m_CoverTimeline.Update(now, delta);
    m_Device->Present(nullptr, nullptr, nullptr, nullptr);

    UpdateMsg();
    m_MainTimer.Update();
    m_SongTimer.Update();

    // With loop on, the same index is stopped and played again. Otherwise the next tune is chosen
    // at random or in order, and NEXT wraps to the first tune after the last.
    if (HasTuneEnded())
    {
        if (m_Loop)
        {
            ExecuteAction(STOP);
            ExecuteAction(PLAY);
        }
        else if (m_Random)
            ExecuteAction(RANDOMPLAY);
        else
            ExecuteAction(NEXT);
    }
}

void CPlayerApp::MousePosition(HWND window, int& x, int& y)
{
    POINT point = {0, 0};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    x = point.x;
    y = point.y;
}

long CPlayerApp::MessageHandler(HWND window, unsigned message, unsigned wParam, long lParam)
{
    int x = 0, y = 0;
    switch (message)
    {
    case WM_ERASEBKGND:
        // Draws a frame in place of the background erase and returns 1, which tells Windows the
        // background was handled.
        if (m_Ready)
            RenderFrame();
        return 1;
    case WM_SETCURSOR:
        if (!m_Ready)
            return 0;
        // With the device cursor active, the Windows cursor stays hidden and the device cursor is
        // shown; otherwise the arrow is set.
        if (m_HardwareCursor)
        {
            SetCursor(nullptr);
            if (m_Device)
                m_Device->ShowCursor(TRUE);
            return 1;
        }
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    case WM_KEYDOWN:
    {
        EAction action = ActionFromKey(wParam);
        if (action != ACTION_NONE)
            ExecuteAction(action);
        return 0;
    }
    case WM_MOUSEMOVE:
        MousePosition(window, x, y);
        if (m_Skin)
            m_Skin->OnMouseMove(window, x, y);
        return 0;
    case WM_LBUTTONDOWN:
        MousePosition(window, x, y);
        if (m_Skin)
            g_pPressedControl = m_Skin->OnMouseDown(window, x, y);
        return 0;
    case WM_LBUTTONUP:
        MousePosition(window, x, y);
        if (m_Skin)
            m_Skin->OnMouseUp(window, g_pPressedControl, x, y);
        // Cleared after every release, whether or not a skin was there.
        g_pPressedControl = nullptr;
        return 0;
    case WM_CLOSE:
        // Closing the window from outside ends the program like QUIT; the window goes with
        // the application.
        ExecuteAction(QUIT);
        return 1;
    case WM_DESTROY:
        // Only destruction of the main window ends the loop; any other window passed to this
        // handler does not.
        if (window == m_Window)
            m_Quit = 1;
        return 0;
    default:
        return 0;
    }
}

void CPlayerApp::RestartSongTimer()
{
    m_SongTimer.Start();
    m_Paused = false;
}

void CPlayerApp::SetVolume(float volume)
{
    // The volume goes to every entry, so a tune played later is already at the current level.
    for (unsigned i = 0; i < m_Playlist.GetCount(); ++i)
        m_Playlist.GetEntry(i)->SetVolume(volume);
    m_Volume = volume;
}

void CPlayerApp::NewScrollerText()
{
    CPlaylistEntry* entry = m_Playlist.GetEntry(m_CurrentIndex);
    // Without tunes the scroller keeps what it shows.
    if (!entry || !m_Scroller)
        return;
    m_ScrollerText = entry->GetInfo();
    m_Scroller->SetText(m_ScrollerText);
    m_Scroller->Reset();
}

void CPlayerApp::ExecuteAction(EAction action)
{
    // The count is taken once, before any action can add a tune.
    unsigned count = m_Playlist.GetCount();
    switch (action)
    {
    case PLAY:
    {
        const char* reason = nullptr;
        // The failure is reported only when a reason is given. The volume and the song timer are
        // reset either way.
        if (!m_Playlist.Play(m_CurrentIndex, &reason) && reason)
            ReportTuneNotPlayed(m_Playlist.GetEntry(m_CurrentIndex)->GetPath(), reason);
        SetVolume(m_Volume);
        RestartSongTimer();
        break;
    }
    case STOP:
        m_Playlist.Stop(m_CurrentIndex);
        break;
    case PAUSE:
        m_Playlist.TogglePause(m_CurrentIndex);
        // The song timer stands still with the music, so the time spent paused does not count
        // towards the tune's length.
        m_SongTimer.TogglePause();
        // HasTuneEnded reads this flag, so a paused tune is never treated as finished.
        m_Paused = !m_Paused;
        break;
    case NEXT:
    case PREV:
    case RANDOMPLAY:
    {
        // An empty tune list has nothing to move to.
        if (count == 0)
            break;
        unsigned index = m_CurrentIndex;
        if (action == NEXT)
            index = index + 1 >= count ? 0 : index + 1;
        else if (action == PREV)
            index = index == 0 || index > count ? count - 1 : index - 1;
        else
        {
            int r = static_cast<int>(CRandomize::Rnd(0.0f, static_cast<float>(count)));
            // The random float is truncated, and any result outside 0 to count - 1 becomes 0; for
            // example, 3.7 with 5 tunes gives 3.
            index = r < 0 || static_cast<unsigned>(r) >= count ? 0 : static_cast<unsigned>(r);
        }
        // Stops the old index before changing it, then plays the new one.
        ExecuteAction(STOP);
        m_CurrentIndex = index;
        ExecuteAction(PLAY);
        NewScrollerText();
        break;
    }
    case INFO:
    {
        // Only one credits overlay runs at a time; INFO while it shows adds nothing.
        for (unsigned i = 0; i < m_CreditsTimeline.GetCount(); ++i)
            if (m_CreditsTimeline.GetItem(i)->callback == DrawCreditsOverlay)
                return;
        // Starts at the current main time and lasts 6 s, covering the credits alpha's fade in and
        // fade out.
        m_CreditsTimeline.Add(static_cast<float>(m_MainTimer.GetTime()), 6.0f, DrawCreditsOverlay);
        break;
    }
    case QUIT:
        m_Quit = 1;
        break;
    case MINIMIZE:
        ShowWindow(m_Window, SW_SHOWMINIMIZED);
        break;
    case OPENFILE:
    {
        // The main timer is paused while the modal dialog is open and resumed afterwards, whether
        // or not a file was chosen.
        m_MainTimer.TogglePause();
        CString path;
        if (PlayerOpenFileDialog(m_Window, path))
        {
            ExecuteAction(STOP);
            // AddFile returns 0 on success. The new entry is last, so it becomes current, takes
            // the volume and plays.
            if (m_Playlist.AddFile(path) == 0)
            {
                m_Playlist.GetEntry(m_Playlist.GetCount() - 1)->SetInfo("Skorvel Plonkivar - ");
                SetVolume(m_Volume);
                m_CurrentIndex = m_Playlist.GetCount() - 1;
                ExecuteAction(PLAY);
                NewScrollerText();
            }
        }
        m_MainTimer.TogglePause();
        break;
    }
    case VOLUMEUP:
        // A step of 0.02 takes 50 presses to go from 0 to 1, clamped at 1 here and at 0 below.
        m_Volume += 0.02f;
        if (m_Volume >= 1.0f)
            m_Volume = 1.0f;
        SetVolume(m_Volume);
        break;
    case VOLUMEDOWN:
        m_Volume -= 0.02f;
        if (m_Volume < 0.0f)
            m_Volume = 0.0f;
        SetVolume(m_Volume);
        break;
    case TOGGLESONGINFO:
        m_SongInfoOn = !m_SongInfoOn;
        break;
    case TOGGLESCROLLER:
        m_ScrollerOn = !m_ScrollerOn;
        break;
    case TOGGLEEFFECTS:
        m_EffectsOn = !m_EffectsOn;
        break;
    case TOGGLELOOP:
        m_Loop = !m_Loop;
        break;
    case TOGGLERANDOMPLAY:
        m_Random = !m_Random;
        break;
    default:
        break;
    }
}

void CPlayerApp::LoadSettings(CXmlDocument* document)
{
    CXmlNode* root = document ? document->GetRootElement() : nullptr;
    if (!root)
        return;
    // Every settings element at the root is applied, in document order.
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (IsElement(root->GetChild(i), "settings"))
            LoadSettingsNode(root->GetChild(i));
}

void CPlayerApp::LoadSettingsNode(CXmlNode* node)
{
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (IsElement(node->GetChild(i), "property"))
            ApplyProperty(node->GetChild(i), this);
}

void CPlayerApp::ApplyProperty(CXmlNode* node, CPropertyContainer* container)
{
    const char* name = Attribute(node, "name");
    const char* value = Attribute(node, "value");
    // The node goes to the report before the check, whatever attributes it has.
    ReportPropertyAttributes("config.xml", node);
    // A property without its name or value is left out.
    if (!name || !value || !container)
        return;
    if (CProperty* property = container->Property(name))
        property->Set(value);
    else
        ReportUnknownProperty("config.xml", node, name);
}

void CPlayerApp::LoadTunes(CXmlDocument* document)
{
    CXmlNode* root = document ? document->GetRootElement() : nullptr;
    if (!root)
        return;
    // The album folder is checked once, and only if at least one tune element exists.
    bool checked = false;
    // The first tune that did not open, for the hint on a folder without its separator.
    const char* failed = nullptr;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (IsElement(root->GetChild(i), "tune"))
        {
            if (!checked)
                CheckFolder("albumdir", "album");
            checked = true;
            unsigned count = m_Playlist.GetCount();
            AddTune(root->GetChild(i));
            // A tune that added no entry counts as failed, and the first such file name is kept
            // for the hint.
            if (!failed && m_Playlist.GetCount() == count)
                failed = Attribute(root->GetChild(i), "file");
        }
    if (failed)
        ReportAlbumDirWithoutSeparator("config.xml", SettingText("albumdir"), failed);
}

void CPlayerApp::CheckFolder(const char* setting, const char* what)
{
    // The folder is the setting's text up to its last '/'; no text is the working directory.
    CString text = SettingText(setting);
    std::string folder(static_cast<const char*>(text));
    size_t slash = folder.find_last_of('/');
    // For example, "albums/a/" has its last slash at 8 and gives "albums/a". "/x" has its slash at
    // 0 and keeps "/". Text with no slash gives an empty folder, which is not checked.
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash ? slash : 1);
    if (folder.empty())
        return;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        ReportMissingFolder("config.xml", what, setting, text);
}

void CPlayerApp::AddTune(CXmlNode* node)
{
    const char* file = Attribute(node, "file");
    // A tune without its file is left out; other missing texts keep the entry's defaults.
    ReportTuneAttributes("config.xml", node);
    if (!file)
        return;
    // The file name is appended to albumdir as plain text, so "albums/x" with "t.mod" gives
    // "albums/xt.mod".
    CString path = SettingText("albumdir") + CString(file);
    const char* reason = nullptr;
    if (m_Playlist.AddFile(path, &reason))
    {
        ReportTuneNotOpened(path, reason);
        return;
    }
    // The new entry is the last one. Each attribute that is present replaces that entry's default
    // text.
    CPlaylistEntry* entry = m_Playlist.GetEntry(m_Playlist.GetCount() - 1);
    if (const char* author = Attribute(node, "author"))
        entry->SetAuthor(author);
    if (const char* info = Attribute(node, "info"))
        entry->SetInfo(info);
    if (const char* length = Attribute(node, "length"))
        entry->SetLength(length);
    if (const char* title = Attribute(node, "title"))
        entry->SetTitle(title);
}

void CPlayerApp::ReleaseSplash()
{
    // Each pointer is nulled and the size zeroed, so a repeated call does nothing.
    if (m_SplashWindow)
        m_SplashWindow->Release();
    m_SplashWindow = nullptr;
    if (m_SplashBitmap)
        DeleteObject(m_SplashBitmap);
    m_SplashBitmap = nullptr;
    m_SplashWidth = m_SplashHeight = 0;
}

void CPlayerApp::ShowSplash(const CString& path)
{
    // A later splash image replaces the earlier splash window.
    ReleaseSplash();
    CTexture* texture = nullptr;
    // The texture is loaded only to test the image and is released below. On failure the image is
    // reported and no splash window is made.
    if (LoadTexture(&texture, path, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, 1, D3DX_DEFAULT) || !texture)
    {
        ReportSkinImage(path);
        return;
    }
    IDirect3DSurface8* surface = nullptr;
    // If the surface or bitmap cannot be made, the bitmap stays null at 0 by 0, yet the window is
    // still created below.
    if (LoadTextureToSurface(&surface, path, nullptr) == 0 && surface)
        m_SplashBitmap = CreateBitmapFromSurface(surface, &m_SplashWidth, &m_SplashHeight);
    if (surface)
        surface->Release();
    texture->Release();

    m_SplashWindow = new CSplashWindow;
    // The splash window is shown only when its Create returns true.
    if (m_SplashWindow->Create(m_SplashBitmap, m_SplashWidth, m_SplashHeight))
        m_SplashWindow->Show();
}

void CPlayerApp::LoadSkin(CXmlDocument* document)
{
    CXmlNode* root = document ? document->GetRootElement() : nullptr;
    if (!root)
        return;
    bool checked = false;
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        CXmlNode* node = root->GetChild(i);
        if (!IsElement(node, "skin"))
            continue;
        if (!checked)
            CheckFolder("skindir", "skin");
        checked = true;
        // The skin is laid out for the window size and folder from the settings.
        int width = SettingInt("width", 640);
        int height = SettingInt("height", 480);
        CString skinDir = SettingText("skindir");
        CXmlAttribute* splash = node->GetAttribute("splashimage");
        const char* splashName = splash ? splash->GetValueAsString(0) : nullptr;
        if (splashName)
            ShowSplash(skinDir + CString(splashName));

        // A later skin element replaces the earlier skin.
        g_pPressedControl = nullptr;
        if (m_Skin)
            m_Skin->Release();
        m_Skin = new CSkin;
        m_Skin->Load(m_Window, width, height, skinDir, node);
    }
}

int PlayerMain()
{
    // A failed Create releases the application and returns 1; otherwise Run loops until quit, and
    // the application is released afterwards.
    CPlayerApp* app = new CPlayerApp;
    if (app->Create())
    {
        app->Release();
        return 1;
    }
    app->Run();
    app->Release();
    return 0;
}
