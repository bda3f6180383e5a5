// Writes the player's default data: config.xml, the .nfo file, the standard skin, the album cover, the
// demo tunes and the images of the background effects.
// Usage: AssetGenerator <assets directory> [preview directory]
#include "ConfigFile.h"
#include "EffectArt.h"
#include "IconArt.h"
#include "ImageFiles.h"
#include "NfoFile.h"
#include "SkinArt.h"
#include "SceneArt.h"
#include "StrokeFont.h"
#include "Tunes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace AssetArt;

namespace {

// Tries mkdir on each prefix that ends at a slash, and on the whole path, ignoring each result so
// that folders which already exist do no harm: "out/skins/" tries "out/" then "out/skins/". Only
// the final stat decides success.
bool MakeDirs(const std::string& path)
{
    std::string part;
    for (size_t i = 0; i < path.size(); ++i) {
        part += path[i];
        if (path[i] == '/' || i + 1 == path.size())
            mkdir(part.c_str(), 0755);
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Colour file plus its "_alpha" twin
bool WritePair(const std::string& dir, const std::string& name, const std::string& ext, const Canvas& c, bool jpeg)
{
    // "window" with ".jpg" gives window.jpg and window_alpha.jpg. The colour file takes RGB and
    // the twin takes the alpha as one grey channel; && skips the twin once the colour file fails.
    std::string colour = dir + name + ext, alpha = dir + name + "_alpha" + ext;
    if (jpeg)
        return WriteJpeg(colour, c.Rgb(), c.Width(), c.Height(), 3, 92) &&
               WriteJpeg(alpha, c.AlphaGrey(), c.Width(), c.Height(), 1, 95);
    return WriteTga(colour, c.Rgb(), c.Width(), c.Height(), 3) &&
           WriteTga(alpha, c.AlphaGrey(), c.Width(), c.Height(), 1);
}

// A busy colourful backdrop standing in for the 3D effects in the previews
Canvas Backdrop(int w, int h)
{
    // Three sines sum to v in about −3..3, and the channels take sines of v offset by 2 and 4
    // radians, so hues shift across the frame.
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = std::sin(x * 0.03f) + std::sin(y * 0.045f + x * 0.01f) + std::sin((x + y) * 0.02f);
            c.At(x, y) = {0.3f + 0.3f * std::sin(v * 2.0f), 0.2f + 0.2f * std::sin(v * 2.0f + 2.0f),
                          0.45f + 0.35f * std::sin(v * 2.0f + 4.0f), 1.0f};
        }
    return c;
}

// Finds each character by a linear search of the strip and copies a 16-row column of its width
// from its left edge. Characters missing from the strip draw nothing and do not move x.
void DrawFontText(Canvas& c, const FontStrip& f, const std::string& text, int x, int y)
{
    for (char ch : text)
        for (size_t i = 0; i < f.code.size(); ++i)
            if (f.code[i] == ch) {
                for (int yy = 0; yy < 16; ++yy)
                    for (int xx = 0; xx < f.width[i]; ++xx)
                        c.Blend(x + xx, y + yy, f.image.At(f.left[i] + xx, yy), 1.0f);
                x += f.width[i] + kFontCharSpace;
            }
}

// Pass 0 shows the info panel and its credits; pass 1 puts the album cover over the panel's place
// instead. Everything else is shared.
void WritePreviews(const std::string& dir, const Canvas& window, const FontStrip& font, const Canvas& panel,
                   const Canvas& cover, const Canvas& volume, const std::vector<ButtonArt>& buttons)
{
    using namespace Layout;
    // the frame as the player composes it: effect, texts, scroller, skin, controls
    for (int pass = 0; pass < 2; ++pass) {
        Canvas c = Backdrop(kWidth, kHeight);
        if (pass == 0)
            Composite(c, panel, kPanel.x0, kPanel.y0);
        DrawFontText(c, font, "Title: Copper Bloom", kSongInfoX, kSongInfoY);
        DrawFontText(c, font, "Author: Quendral Sound Lab", kSongInfoX, kSongInfoY + 15);
        DrawFontText(c, font, "Length: 0:46", kSongInfoX, kSongInfoY + 30);
        DrawFontText(c, font, "Song: 1 / 3", kSongInfoX, kSongInfoY + 45);
        DrawFontText(c, font, "Welcome aboard! A small tracker tune in A minor, made by this project's own generator ...",
                     kScroller.x0, kScroller.y0);
        if (pass == 0) {
            DrawFontText(c, font, "Coding by Someone", kPanel.x0 + 50, kPanel.y0 + 80);
            DrawFontText(c, font, "Music by", kPanel.x0 + 100, kPanel.y0 + 125);
        }
        Composite(c, window, 0, 0);
        const Box& v = kVolume;
        Canvas lower(v.Width(), v.Height());
        // Only rows from 3/10 of the height down are copied, for example rows 30–99 of a 100-row
        // bar.
        for (int y = v.Height() * 3 / 10; y < v.Height(); ++y)
            for (int x = 0; x < v.Width(); ++x)
                lower.At(x, y) = volume.At(x, y);
        Composite(c, lower, v.x0, v.y0);
        const auto& specs = Buttons();
        // Indexes buttons and specs in parallel, which relies on main building buttons in
        // Layout::Buttons() order.
        Composite(c, buttons[1].hoover, specs[1].box.x0, specs[1].box.y0);
        Composite(c, buttons[8].check, specs[8].box.x0, specs[8].box.y0);
        if (pass == 1)
            Composite(c, cover, kPanel.x0, kPanel.y0);
        // cut the region's black corners
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (RoundRectDistance(x + 0.5f, y + 0.5f, 0, 0, kWidth, kHeight, kCorner) > 0)
                    c.At(x, y) = {1, 1, 1, 1};
        // Pixels whose centre lies outside the rounded kWidth × kHeight rectangle of radius
        // kCorner were set to white just above.
        WritePng(dir + (pass == 0 ? "/frame.png" : "/frame_cover.png"), c.Rgb(), kWidth, kHeight);
    }
    // every button state, zoomed twice
    int w = 3 * 100, h = static_cast<int>(buttons.size()) * 48;
    // One 48-pixel row per button, with the hoover, mousedown and check images at x 4, 104 and
    // 204.
    Canvas sheet(w, h, {0.2f, 0.22f, 0.25f, 1});
    for (size_t i = 0; i < buttons.size(); ++i) {
        Composite(sheet, buttons[i].hoover, 4, static_cast<int>(i) * 48 + 4);
        Composite(sheet, buttons[i].mousedown, 104, static_cast<int>(i) * 48 + 4);
        Composite(sheet, buttons[i].check, 204, static_cast<int>(i) * 48 + 4);
    }
    // Nearest-neighbour zoom: x / 2 and y / 2 map each 2×2 block onto one sheet pixel.
    Canvas zoom(w * 2, h * 2);
    for (int y = 0; y < h * 2; ++y)
        for (int x = 0; x < w * 2; ++x)
            zoom.At(x, y) = sheet.At(x / 2, y / 2);
    WritePng(dir + "/buttons.png", zoom.Rgb(), w * 2, h * 2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <assets directory> [preview directory]\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    // A trailing slash lets later paths be built by concatenation: "out" becomes
    // "out/skins/stdskin/".
    if (!root.empty() && root.back() != '/')
        root += '/';
    std::string skin = root + kSkinDir, album = root + kAlbumDir;
    // Only these folders stop the run early, with exit code 1; usage errors exit with 2.
    if (!MakeDirs(skin) || !MakeDirs(album)) {
        std::fprintf(stderr, "cannot create %s\n", root.c_str());
        return 1;
    }
    // ok &= f() always calls f, unlike &&, so a failed file does not skip the rest.
    bool ok = true;
    Canvas window = MakeWindow();
    ok &= WritePair(skin, "window", ".jpg", window, true);
    Canvas region = MakeRegion();
    ok &= WriteTga(skin + "region.tga", region.Rgb(), region.Width(), region.Height(), 3);
    std::vector<ButtonArt> buttons;
    for (const ButtonSpec& b : Layout::Buttons()) {
        buttons.push_back(MakeButton(b));
        ok &= WritePair(skin, b.file + "_hoover", ".tga", buttons.back().hoover, false);
        ok &= WritePair(skin, b.file + "_down", ".tga", buttons.back().mousedown, false);
        if (b.check)
            ok &= WritePair(skin, b.file + "_check", ".tga", buttons.back().check, false);
    }
    Canvas volume = MakeVolumeBar();
    ok &= WritePair(skin, "volume", ".tga", volume, false);
    FontStrip font = BuildFontStrip();
    ok &= WritePair(skin, "font", ".tga", font.image, false);
    Canvas panel = MakeInfoPanel();
    ok &= WritePair(skin, "infopanel", ".tga", panel, false);
    Canvas cursor = MakeCursor();
    ok &= WritePair(skin, "cursor", ".tga", cursor, false);
    Canvas splash = MakeSplash();
    ok &= WriteJpeg(skin + "splash.jpg", splash.Rgb(), splash.Width(), splash.Height(), 3, 90);
    Canvas cover = MakeAlbumCover();
    ok &= WritePair(skin, "album_cover", ".jpg", cover, true);

    std::string grids = root + "effects/gridimage/", wire = root + "effects/wire/";
    // Here && short-circuits: if the grid folder fails, the wire folder is not made.
    ok &= MakeDirs(grids) && MakeDirs(wire);
    const struct {
        std::string path;
        Canvas image;
    } effectImages[] = {{grids + "gridimage.jpg", MakeWarpGridImage()},
                        {grids + "gridimage2.jpg", MakeSwirlGridImage()},
                        {wire + "line.jpg", MakeWireLine()},
                        {wire + "particle.jpg", MakeWireParticle()}};
    for (const auto& e : effectImages)
        ok &= WriteJpeg(e.path, e.image.Rgb(), e.image.Width(), e.image.Height(), 3, 92);

    // The desktop's icons, in the theme folders they are installed to
    for (int size : {48, 128, 256}) {
        // Icons go to icons/hicolor/<size>x<size>/apps/ as RGBA PNGs, at 48, 128 and 256 pixels.
        std::string apps = root + "icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/";
        ok &= MakeDirs(apps);
        Canvas disk = MakeMusicDiskIcon(size), intro = MakeIntroIcon(size);
        ok &= WritePngRgba(apps + "quendral-musicdisk.png", disk.Rgba8(), size, size);
        ok &= WritePngRgba(apps + "quendral-musicdiskintro.png", intro.Rgba8(), size, size);
    }

    // tunes starts empty and passes through WriteTunes before WriteConfig and WriteNfo get it;
    // config.xml lists one tune per entry.
    std::vector<TuneInfo> tunes;
    ok &= WriteTunes(album, tunes);
    ok &= WriteConfig(root + "config.xml", font, tunes);
    ok &= WriteNfo(root + kNfoFile, tunes);
    ok &= WriteSceneEffects(root);

    // Preview results, MakeDirs included, never touch ok or the exit code.
    if (argc > 2) {
        MakeDirs(argv[2]);
        WritePreviews(argv[2], window, font, panel, cover, volume, buttons);
        WritePng(std::string(argv[2]) + "/splash.png", splash.Rgb(), splash.Width(), splash.Height());
        WritePng(std::string(argv[2]) + "/cover.png", cover.Rgb(), cover.Width(), cover.Height());
        // Enlarged four times over mid grey so that the cursor's alpha shows.
        Canvas big(cursor.Width() * 4, cursor.Height() * 4, {0.5f, 0.5f, 0.5f, 1});
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x)
                big.Blend(x, y, cursor.At(x / 4, y / 4), 1.0f);
        WritePng(std::string(argv[2]) + "/cursor.png", big.Rgb(), big.Width(), big.Height());
        for (const auto& e : effectImages) {
            // Keeps the name after the last slash and drops ".jpg": gridimage2.jpg becomes
            // effect_gridimage2.png.
            std::string name = e.path.substr(e.path.find_last_of('/') + 1);
            name = name.substr(0, name.size() - 4);
            WritePng(std::string(argv[2]) + "/effect_" + name + ".png", e.image.Rgb(), e.image.Width(), e.image.Height());
        }
    }
    if (!ok) {
        std::fprintf(stderr, "writing the assets failed\n");
        return 1;
    }
    return 0;
}
