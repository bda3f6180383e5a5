/*
 * Holds the single button table for the standard skin. It has eleven entries, each giving a config
 * action, an image base name, an icon, a shape, a box in window pixels and a label, all read
 * through Layout::Buttons().
 */
#include "SkinLayout.h"

namespace AssetArt {

const std::vector<ButtonSpec>& Layout::Buttons()
{
    // Built once on first call and returned by reference, so every caller shares one vector. Round
    // buttons are 40 by 40 (e.g. x 346..386), pills are 24 tall, small buttons are 24 square, and
    // only TOGGLELOOP sets check.
    static const std::vector<ButtonSpec> buttons = {
        {"PREV", "prev", Icon::Prev, ButtonShape::Round, {346, 336, 386, 376}, false, ""},
        {"PLAY", "play", Icon::Play, ButtonShape::Round, {392, 336, 432, 376}, false, ""},
        {"PAUSE", "pause", Icon::Pause, ButtonShape::Round, {438, 336, 478, 376}, false, ""},
        {"STOP", "stop", Icon::Stop, ButtonShape::Round, {484, 336, 524, 376}, false, ""},
        {"NEXT", "next", Icon::Next, ButtonShape::Round, {530, 336, 570, 376}, false, ""},
        {"OPENFILE", "eject", Icon::Eject, ButtonShape::Round, {576, 336, 616, 376}, false, ""},
        {"INFO", "info", Icon::Info, ButtonShape::Pill, {346, 386, 424, 410}, false, "Info"},
        {"RANDOMPLAY", "random", Icon::Shuffle, ButtonShape::Pill, {430, 386, 522, 410}, false, "Random"},
        {"TOGGLELOOP", "loop", Icon::Repeat, ButtonShape::Pill, {528, 386, 616, 410}, true, "Loop"},
        {"MINIMIZE", "minimize", Icon::Minimize, ButtonShape::Small, {564, 12, 588, 36}, false, ""},
        {"QUIT", "quit", Icon::Close, ButtonShape::Small, {594, 12, 618, 36}, false, ""},
    };
    return buttons;
}

}  // namespace AssetArt
