// Where everything sits on the standard skin; the artwork and config.xml read the same table.
#pragma once
#include <string>
#include <vector>

namespace AssetArt {

struct Box {
    int x0, y0, x1, y1;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

enum class Icon { Play, Pause, Stop, Prev, Next, Eject, Info, Minimize, Close, Shuffle, Repeat };
enum class ButtonShape { Round, Pill, Small };

struct ButtonSpec {
    std::string action;  // action names of the config
    std::string file;    // base name of the images
    Icon icon;
    ButtonShape shape;
    Box box;
    bool check;          // toggles get a lit image for their checked state
    std::string label;
};

namespace Layout {
constexpr int kWidth = 640, kHeight = 480, kCorner = 30;
constexpr Box kDisplay{20, 46, 580, 322};
constexpr Box kVolume{594, 60, 618, 300};
constexpr Box kSongInfo{20, 332, 334, 414};
constexpr int kSongInfoX = 32, kSongInfoY = 339;
constexpr Box kScrollerWell{20, 424, 620, 462};
constexpr Box kScroller{30, 435, 610, 451};
constexpr int kScrollerChars = 120;
constexpr float kScrollerSpeed = 45.0f;
constexpr Box kPanel{140, 74, 460, 274};
constexpr int kCursorSize = 32;
constexpr int kSplashW = 400, kSplashH = 240;
const std::vector<ButtonSpec>& Buttons();
}  // namespace Layout

}  // namespace AssetArt
