// The three LightWave scenes of the player's scene effects, with their objects and images:
// effects/rotball (a spinning beach ball with three moons), effects/reflection (a gold ring over
// a glossy floor that shows its mirror image) and effects/blobb (glowing blobs on loops).
#pragma once
#include <string>

namespace AssetArt {

// Writes the effects/ tree under root (which ends with a slash).
bool WriteSceneEffects(const std::string& root);

}  // namespace AssetArt
