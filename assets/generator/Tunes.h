// The three demo tunes: a PSID tune, a ProTracker module and an Ogg Vorbis stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace AssetArt {

struct TuneInfo {
    std::string file, title, author, length, info;
};

std::vector<uint8_t> BuildSidTune();
std::vector<uint8_t> BuildModule();
// Renders the stream's music as interleaved stereo float samples at 44100 Hz
std::vector<float> RenderStreamMusic();

double ModuleSeconds();
double SidSeconds();

// Writes all three into dir and fills their config entries
bool WriteTunes(const std::string& dir, std::vector<TuneInfo>& tunes);

}  // namespace AssetArt
