// Writers for the image files the player loads (JPEG, TGA) and PNG previews.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace AssetArt {

// components 3 = RGB, 1 = greyscale; rows from the top
bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int components,
               int quality);
// Run-length true-colour TGA (image type 10, 24 bits); grey input is expanded
bool WriteTga(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, int components);
// 8-bit RGB PNG, for looking at the artwork
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height);
// 8-bit RGBA PNG (straight alpha), for icons
bool WritePngRgba(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace AssetArt
