/*
 * Runs the intro player. Create reads config.xml into the property container and the playlist,
 * opens the GDI window, and sets up the 320 x 200 frame, the scroller colours and the font target;
 * Run then calls Frame until m_Quit is set. Keys from MessageHandler and tune ends from
 * CheckTuneEnd both go through ExecuteAction, which keeps the current index, volume, pause state
 * and song timer in step. A failed start-up is reported and turns into exit code 1 in IntroMain.
 */
#include "CIntroPlayerApp.h"
#include "CFile.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"
#include "StartupReport.h"
#include "IntroScreen.h"
#include "PlayerOpenFile.h"
#include "PlayerReport.h"

#include <bass.h>
#include <stdio.h>

using namespace Quendral::Kernal;

// Set by the constructor; the destructor clears it only while it still points to that object.
CIntroPlayerApp* g_pApp = nullptr;

namespace
{
const char* const kDefaultTitle = "Skorvel Plonkivar - a Quendral music disk";
const char* const kInfoText =
    "Code: the Quendral demo division\n"
    "Music: the Skorvel Plonkivar musicians\n"
    "For more information and a brief user document check the .nfo file.";

// Null for a missing node or attribute; callers treat null as absent.
const char* Attribute(CXmlNode* node, const char* name)
{
    CXmlAttribute* attribute = node ? node->GetAttribute(name) : nullptr;
    return attribute ? attribute->GetValue() : nullptr;
}

bool IsElement(CXmlNode* node, const char* name)
{
    // Only element nodes count, and names compare without case, so an element named Tune matches
    // tune.
    return node && node->GetType() == CXmlNode::XmlNodeElement && _stricmp(node->GetName(), name) == 0;
}
}

CIntroPlayerApp::CIntroPlayerApp()
    : m_Quit(0), m_CurrentIndex(0), m_Volume(1.0f), m_Loop(false), m_Random(false), m_Paused(false)
{
    g_pApp = this;
    // Defaults; a property element of config.xml with the same name replaces them through
    // ApplyProperty.
    AddProperty("width", 1, "width", "640", 2);
    AddProperty("height", 1, "height", "480", 2);
    AddProperty("title", 1, "title", kDefaultTitle, 8);
    AddProperty("albumdir", 1, "dir", "albums/skorvel01/", 8);
    AddProperty("skindir", 1, "dir", "skins/stdskin/", 8);
}

CIntroPlayerApp::~CIntroPlayerApp()
{
    Close();
    if (g_pApp == this)
        g_pApp = nullptr;
}

long CIntroPlayerApp::Create()
{
    CFile* file = new CFile;
    // A nonzero result from Open means config.xml cannot be read, and start-up ends before any
    // window exists.
    if (file->Open("config.xml", true))
    {
        file->Release();
        ReportMissingStartupPath("config.xml", "the file cannot be opened for reading", false);
        return 1;
    }
    CXmlDocument* document = new CXmlDocument(file);
    file->Release();
    // Start-up goes on after this report; LoadSettings and LoadTunes both return early on a
    // document without a root element.
    ReportConfigError("config.xml", document);

    LoadSettings(document);
    // A null window makes CGdiDevice create its own 320 x 200 window.
    if (Open(NULL))
    {
        document->Release();
        ReportNoWindow("the window");
        return 1;
    }
    // Init runs before LoadTunes adds any file; a nonzero result ends start-up.
    if (m_Playlist.Init())
    {
        document->Release();
        ReportNoAudio();
        return 1;
    }
    LoadTunes(document);
    document->Release();
    // An empty list is reported but not fatal: HasCurrent then stays false and the playlist
    // actions do nothing.
    if (m_Playlist.GetCount() == 0)
        ReportNoTunes("config.xml");

    if (m_Frame.Create(320, 200))
    {
        ReportStartupFailure("the frame image cannot be made");
        return 1;
    }
    // Palette indices for the scroller colours, symmetric so the cycle ends where it began.
    static const int kCycle[16] = {8, 8, 9, 9, 9, 1, 1, 1, 1, 1, 1, 9, 9, 9, 8, 8};
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = m_Palette.GetArgb(kCycle[i]);
    SetScrollerColourTable(colours);
    m_Font.SetTarget(&m_Frame);
    ResetScroller();
    return 0;
}

void CIntroPlayerApp::LoadSettings(CXmlDocument* document)
{
    CXmlNode* root = document ? document->GetRootElement() : nullptr;
    if (!root)
        return;
    // Each settings element under the root is read, in document order.
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (IsElement(root->GetChild(i), "settings"))
            LoadSettingsNode(root->GetChild(i));
}

void CIntroPlayerApp::LoadSettingsNode(CXmlNode* node)
{
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (IsElement(node->GetChild(i), "property"))
            ApplyProperty(node->GetChild(i), this);
}

void CIntroPlayerApp::ApplyProperty(CXmlNode* node, CLitePropertyContainer* container)
{
    const char* name = Attribute(node, "name");
    const char* value = Attribute(node, "value");
    ReportPropertyAttributes("config.xml", node);
    // A property element without its name or value is ignored.
    if (!name || !value)
        return;
    // A name the container does not know is reported and skipped.
    if (CLiteProperty* property = container->Property(name))
        property->Set(value);
    else
        ReportUnknownProperty("config.xml", node, name);
}

void CIntroPlayerApp::LoadTunes(CXmlDocument* document)
{
    CXmlNode* root = document ? document->GetRootElement() : nullptr;
    if (!root)
        return;
    // The first tune that did not open, for the hint on a folder without its separator.
    const char* failed = nullptr;
    for (int i = 0; i < root->GetChildCount(); ++i)
        if (IsElement(root->GetChild(i), "tune"))
        {
            unsigned count = m_Playlist.GetCount();
            AddTune(root->GetChild(i));
            // A tune that did not open leaves the count unchanged; that is how its failure is seen
            // here, since AddTune returns nothing.
            if (!failed && m_Playlist.GetCount() == count)
                failed = Attribute(root->GetChild(i), "file");
        }
    CLiteProperty* albumDir = Property("albumdir");
    // The hint is given once, for the first failure, and only when the albumdir property exists.
    if (failed && albumDir)
        ReportAlbumDirWithoutSeparator("config.xml", albumDir->AsString(0), failed);
}

void CIntroPlayerApp::AddTune(CXmlNode* node)
{
    const char* file = Attribute(node, "file");
    ReportTuneAttributes("config.xml", node);
    if (!file)
        return;
    CLiteProperty* albumDir = Property("albumdir");
    // The file name is appended as it stands: albumdir albums/x and file a.mod give albums/xa.mod,
    // the case the separator hint is about.
    CString path = albumDir && albumDir->AsString(0) ? albumDir->AsString(0) : "";
    path += CString(file);
    const char* reason = nullptr;
    // Nonzero means the file was not added; reason then says why.
    if (m_Playlist.AddFile(path, &reason))
    {
        ReportTuneNotOpened(path, reason);
        return;
    }
    // A successful AddFile appends, so the new entry is the last one.
    CPlaylistEntry* entry = m_Playlist.GetEntry(m_Playlist.GetCount() - 1);
    // Missing texts keep the entry's defaults.
    if (const char* author = Attribute(node, "author"))
        entry->SetAuthor(author);
    if (const char* info = Attribute(node, "info"))
        entry->SetInfo(info);
    if (const char* length = Attribute(node, "length"))
        entry->SetLength(length);
    if (const char* title = Attribute(node, "title"))
        entry->SetTitle(title);
}

bool CIntroPlayerApp::HasCurrent() const
{
    // Any index at or past the count, including every index of an empty list, has no current tune.
    return m_CurrentIndex < const_cast<CPlaylist&>(m_Playlist).GetCount();
}

void CIntroPlayerApp::SetVolume(float volume)
{
    for (unsigned i = 0; i < m_Playlist.GetCount(); ++i)
        m_Playlist.GetEntry(i)->SetVolume(volume);
    m_Volume = volume;
}

void CIntroPlayerApp::RestartSongTimer()
{
    m_SongTimer.Start();
    m_Paused = false;
}

void CIntroPlayerApp::StartScrollerText()
{
    m_ScrollerText = HasCurrent() ? m_Playlist.GetEntry(m_CurrentIndex)->GetInfo() : CString();
    SetScrollerText(m_ScrollerText);
    ResetScroller();
}

void CIntroPlayerApp::ExecuteAction(EAction action)
{
    // Taken before any case runs; OPENFILE reads GetCount again because it adds a file.
    unsigned count = m_Playlist.GetCount();
    switch (action)
    {
    case PLAY:
    {
        const char* reason = nullptr;
        // A failed Play is reported only when it gave a reason; the volume is then set again on
        // every entry.
        if (HasCurrent() && !m_Playlist.Play(m_CurrentIndex, &reason) && reason)
            ReportTuneNotPlayed(m_Playlist.GetEntry(m_CurrentIndex)->GetPath(), reason);
        if (g_pApp)
            g_pApp->SetVolume(m_Volume);
        // This clears m_Paused and starts the song timer again, so a tune played again is timed
        // from zero.
        RestartSongTimer();
        break;
    }
    case STOP:
        if (HasCurrent())
            m_Playlist.Stop(m_CurrentIndex);
        break;
    case PAUSE:
        if (HasCurrent())
            m_Playlist.TogglePause(m_CurrentIndex);
        // The song timer stands still with the music, so the time spent paused does not count
        // towards the tune's length.
        m_SongTimer.TogglePause();
        m_Paused = !m_Paused;
        break;
    case NEXT:
    case PREV:
    case RANDOMPLAY:
        // The current tune is stopped before the index moves.
        ExecuteAction(STOP);
        // Example with count 3: NEXT from 2 wraps to 0; PREV from 0 goes to 2, as does PREV from
        // any index past the end.
        if (count == 0)
            m_CurrentIndex = 0;
        else if (action == NEXT)
            m_CurrentIndex = m_CurrentIndex + 1 >= count ? 0 : m_CurrentIndex + 1;
        else if (action == PREV)
            m_CurrentIndex = m_CurrentIndex == 0 || m_CurrentIndex > count ? count - 1 : m_CurrentIndex - 1;
        else
            m_CurrentIndex = 0;
        ExecuteAction(PLAY);
        StartScrollerText();
        break;
    case INFO:
        MessageBoxA(GetWindow(), kInfoText, "Skorvel Plonkivar", MB_ICONINFORMATION);
        break;
    case QUIT:
        m_Quit = 1;
        break;
    case MINIMIZE:
        ShowWindow(GetWindow(), SW_SHOWMINIMIZED);
        break;
    case OPENFILE:
    {
        CString path;
        // The frame timer stands still while the modal dialog is open, so the animation does not
        // jump by the time spent in it.
        m_FrameTimer.TogglePause();
        if (PlayerOpenFileDialog(GetWindow(), path))
        {
            ExecuteAction(STOP);
            if (m_Playlist.AddFile(path) == 0)
            {
                // A file opened by hand gets this fixed scroller text, since it has no info
                // attribute.
                m_Playlist.GetEntry(m_Playlist.GetCount() - 1)->SetInfo("Skorvel Plonkivar - ");
                // The new entry takes the current volume like the others.
                SetVolume(m_Volume);
                m_CurrentIndex = m_Playlist.GetCount() - 1;
                ExecuteAction(PLAY);
                StartScrollerText();
            }
        }
        m_FrameTimer.TogglePause();
        break;
    }
    case VOLUMEUP:
        // Steps of 0.02, kept within 0 to 1: from full volume about 50 presses of VOLUMEDOWN reach
        // silence.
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

long CIntroPlayerApp::MessageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN)
    {
        // The key code in wParam maps to an action; keys without one give ACTION_NONE and are
        // ignored.
        EAction action = ActionFromKey(static_cast<unsigned>(wParam));
        if (action != ACTION_NONE)
            ExecuteAction(action);
    }
    else if (message == WM_DESTROY && window == GetWindow())
    {
        // The window was closed from outside: the program ends with it.
        m_Quit = 1;
    }
    // Always 0, so every message, handled here or not, also goes on to DefWindowProcA.
    return 0;
}

void CIntroPlayerApp::RenderFrame()
{
    // An empty title when there is no current tune.
    const char* title = HasCurrent() ? static_cast<const char*>(m_Playlist.GetEntry(m_CurrentIndex)->GetTitle()) : "";
    ComposeIntroFrame(&m_Frame, &m_RasterBar, &m_Font, title, static_cast<float>(m_FrameTimer.GetTime()),
                      static_cast<float>(m_FrameTimer.GetDelta()));
}

void CIntroPlayerApp::CheckTuneEnd()
{
    // A paused tune stays paused, however long it has played.
    if (!HasCurrent() || m_Paused)
        return;
    // Its length decides, or without one the song's own end.
    if (m_Playlist.HasEnded(m_CurrentIndex, m_SongTimer.GetTime()))
    {
        // Loop replays the same index from its start; otherwise random play or the next tune
        // follows.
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

void CIntroPlayerApp::Frame()
{
    RenderFrame();
    Present(&m_Frame);
    // Key presses are handled here, through MessageHandler and ExecuteAction, after drawing and
    // before the tune-end check.
    UpdateMsg();
    // The timers update after the sleep, so their delta includes it.
    Sleep(2);
    m_FrameTimer.Update();
    m_SongTimer.Update();
    // Checked after the song timer's update, so it sees this step's time.
    CheckTuneEnd();
}

void CIntroPlayerApp::StartPlaying()
{
    // Every entry starts at full volume before the first tune plays.
    SetVolume(1.0f);
    ExecuteAction(PLAY);
    StartScrollerText();
    m_FrameTimer.Start();
    m_SongTimer.Start();
}

void CIntroPlayerApp::Run()
{
    StartPlaying();
    // m_Quit is set by QUIT or by WM_DESTROY of the window.
    while (!m_Quit)
        Frame();
}

int IntroMain()
{
    // A start-up that fails ends the program with exit code 1, as the 3D player does, so a
    // launcher or script sees it.
    CIntroPlayerApp* app = new CIntroPlayerApp;
    long failed = app->Create();
    if (!failed)
        app->Run();
    // Release, not delete: the app is reference counted through its CGdiDevice base.
    app->Release();
    return failed ? 1 : 0;
}
