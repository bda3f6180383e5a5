// config.xml of the default data.
#pragma once
#include "StrokeFont.h"
#include "Tunes.h"

#include <string>
#include <vector>

namespace AssetArt {

constexpr const char* kSkinDir = "skins/stdskin/";
constexpr const char* kAlbumDir = "albums/skorvel01/";
constexpr int kFontCharSpace = 0;

// The whole text as the file's bytes; false when it cannot be written.
bool WriteTextFile(const std::string& path, const std::string& text);
bool WriteConfig(const std::string& path, const FontStrip& font, const std::vector<TuneInfo>& tunes);

}  // namespace AssetArt
