// The images of the player's background effects.
#pragma once
#include "Raster.h"

namespace AssetArt {

// Seamless tiles: the grids repeat them four times across and down
Canvas MakeWarpGridImage();   // effects/gridimage/gridimage.jpg
Canvas MakeSwirlGridImage();  // effects/gridimage/gridimage2.jpg
// Drawn additively, so black is clear
Canvas MakeWireLine();        // effects/wire/line.jpg: a glowing stroke along u, across v
Canvas MakeWireParticle();    // effects/wire/particle.jpg: a round glow

}  // namespace AssetArt
