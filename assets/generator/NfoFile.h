// The .nfo file of the default data: the short user document the intro's credits box points to.
#pragma once
#include "Tunes.h"

#include <string>
#include <vector>

namespace AssetArt {

constexpr const char* kNfoFile = "musicdisk.nfo";

bool WriteNfo(const std::string& path, const std::vector<TuneInfo>& tunes);

}  // namespace AssetArt
