// The players' icons for the desktop's menus, square at any size.
#pragma once
#include "Raster.h"

namespace AssetArt {

// The 3D player: a glossy disc on a gunmetal tile
Canvas MakeMusicDiskIcon(int size);
// The intro player: a retro screen with raster bars
Canvas MakeIntroIcon(int size);

}  // namespace AssetArt
