// The standard skin's artwork, drawn from the layout table.
#pragma once
#include "Raster.h"
#include "SkinLayout.h"

namespace AssetArt {

struct ButtonArt {
    Canvas hoover{1, 1}, mousedown{1, 1}, check{1, 1};
};

Canvas MakeWindow();
Canvas MakeRegion();          // white where the window is, black where it is cut away
ButtonArt MakeButton(const ButtonSpec& spec);
Canvas MakeVolumeBar();
Canvas MakeInfoPanel();
Canvas MakeCursor();
Canvas MakeSplash();
Canvas MakeAlbumCover();

}  // namespace AssetArt
