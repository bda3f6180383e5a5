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

bool WriteConfig(const std::string& path, const FontStrip& font, const std::vector<TuneInfo>& tunes);

}  // namespace AssetArt
