#ifndef QUENDRAL_TESTS_PLAYERFIXTURES_H
#define QUENDRAL_TESTS_PLAYERFIXTURES_H

// A small player tree in a temporary folder: config.xml, a skin with every element, the album
// cover and three tones, all generated here; and helpers that drive a running player.
#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

class CPlayerApp;

namespace PlayerFixtures
{
// Skin size and layout of the standard test skin.
const int Width = 160;
const int Height = 120;
const int NextX = 10, NextY = 100, NextW = 20, NextH = 10;
const int VolumeX = 140, VolumeY = 40, VolumeW = 10, VolumeH = 40;
const int PanelX = 30, PanelY = 20, PanelW = 100, PanelH = 60;
const int SongInfoX = 12, SongInfoY = 30;
const int ScrollLeft = 8, ScrollTop = 84, ScrollRight = 152, ScrollBottom = 100;
const int CornerCut = 8;    // black squares cut from the top corners by the region image
const int GlyphWidth = 8;   // every printable glyph; the space is 4
const int GlyphStride = 10; // left edges of the glyphs in the font image

// Pixels as ARGB words, rows from the top; 32 bits keep the alpha bytes, 24 bits drop them.
bool WriteTga(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels, bool alpha);
std::vector<uint32_t> Fill(int width, int height, uint32_t argb);
// The three scene-effect files as empty scenes under dir: the player needs them to start.
void WriteEmptyEffectScenes(const std::string& dir);

class CPlayerTree
{
public:
    CPlayerTree();
    // Goes back to the folder the test started in.
    ~CPlayerTree();

    const std::string& Dir() const { return m_Dir; }
    std::string Path(const std::string& relative) const { return m_Dir + "/" + relative; }
    // The standard configuration with the skin element's children and the tunes replaceable.
    static std::string Config(const std::string& settings, const std::string& skin, const std::string& tunes);
    static std::string StandardSkin();
    static std::string StandardTunes();
    void WriteConfig(const std::string& text) const;
    void WriteStandardConfig() const;
    // Makes the tree the working directory.
    void Enter();

private:
    std::string m_Dir;
    std::string m_Previous;
};

// Client point to screen point of the window.
POINT ToScreen(HWND window, int x, int y);
// Moves the pointer to the client point. The first pointer move of a test process takes a lock
// that it holds to its end: the tests share one X server and its pointer.
void MovePointer(HWND window, int x, int y);
// A key press and release through SDL, as the keyboard delivers them.
void PushKey(HWND window, int scancode, int sym);
// Moves the pointer to the client point, then presses or releases the left button there.
void PushButton(HWND window, int x, int y, bool down);
// A left click at the client point: the release comes from another thread after a while, so a
// press that starts the window's move loop also ends it. With a move, the pointer goes on by
// (dx, dy) while the button is held.
// When given, the pointer moves only once the window has entered its move loop.
void Click(CPlayerApp* app, HWND window, int x, int y, int dx = 0, int dy = 0, bool awaitMoveLoop = false);
// Draws frames for about the given time.
void RunFrames(CPlayerApp* app, int frames);
}

#endif

namespace Quendral
{
namespace Kernal
{
class CXmlDocument;
}
}

namespace PlayerFixtures
{
// The text parsed as a document; the caller releases it.
Quendral::Kernal::CXmlDocument* ParseXml(const std::string& text);
// The render target's pixel at a client point, as ARGB.
uint32_t TargetPixel(int x, int y);
// Number of SDL windows with that title.
int WindowsTitled(const char* title);
}

namespace PlayerFixtures
{
// A player on a test tree: Start writes the configuration, creates the application and, when
// start-up succeeded, starts playing.
class CPlayerSession
{
public:
    CPlayerSession();
    ~CPlayerSession();
    // Create's result.
    long Start(const std::string& config, bool play = true);
    CPlayerApp* App() const { return m_App; }
    HWND Window() const;
    CPlayerTree& Tree() { return m_Tree; }

private:
    CPlayerTree m_Tree;
    CPlayerApp* m_App;
};
}
