/*
 * Builds the text of the disk's .nfo user document in a string stream and writes it to path with
 * WriteTextFile, returning that call's bool result unchanged. Fixed prose surrounds two kinds of
 * inserted values. One is a line per entry of tunes, in the order given. The other is the
 * kAlbumDir and kSkinDir settings, quoted where the text explains how to keep added tunes and make
 * a folder of one's own.
 */
#include "NfoFile.h"

#include "ConfigFile.h"

#include <sstream>

namespace AssetArt {

// An empty tunes leaves the tune section with only its heading; the rest of the text does not
// depend on it.
bool WriteNfo(const std::string& path, const std::vector<TuneInfo>& tunes)
{
    // Plain ASCII, at most 78 columns, so any viewer shows it as it stands.
    std::ostringstream x;
    // The 78-column limit holds for the fixed text; lines carrying inserted values are as long as
    // those values make them.
    x << "\n"
         "                    S K O R V E L   P L O N K I V A R\n"
         "                   a Quendral music disk, album skorvel01\n"
         "\n"
         "\n"
         "  THE PLAYERS\n"
         "  -----------\n"
         "  MusicDisk       the tunes in a skinned window with 3D effects behind it\n"
         "  MusicDiskIntro  the same tunes on a 320 x 200 retro intro screen\n"
         "\n"
         "  Both read config.xml from the folder they are started in (this one), and\n"
         "  need a display and a sound output. Without a sound device,\n"
         "  SDL_AUDIODRIVER=dummy plays unheard; without a display, xvfb-run gives\n"
         "  one nobody sees. A player that cannot start says why and ends with\n"
         "  exit code 1.\n"
         "\n"
         "\n"
         "  KEYS\n"
         "  ----\n"
         "  X          play the current tune from its start\n"
         "  C          pause or resume\n"
         "  N / B      next / previous tune\n"
         "  R          a random tune (the intro: back to the first tune)\n"
         "  Up / Down  volume up / down\n"
         "  L          add a music file to the playlist and play it\n"
         "  F1         credits\n"
         "  I / S / E  song information, scroller, background effect on or off\n"
         "             (3D player only)\n"
         "  Esc        quit\n"
         "\n"
         "  The 3D player's buttons do the same; drag the volume bar, and press\n"
         "  anywhere else to move the window.\n"
         "\n"
         "\n"
         "  THE TUNES\n"
         "  ---------\n";
    // Fields are printed as they stand with no padding, so length "3:25", title "My Song" and
    // author "Me" give "  3:25  My Song by Me", and lengths of different widths do not line up.
    for (const TuneInfo& t : tunes)
        x << "  " << t.length << "  " << t.title << " by " << t.author << "\n";
    // The directory settings are spliced in mid-sentence, so their text becomes part of the
    // surrounding lines.
    x << "\n"
         "\n"
         "  ADDING TUNES\n"
         "  ------------\n"
         "  L adds one tune while the player runs; it is not kept. To keep a tune,\n"
         "  add a line for it under the root element of config.xml:\n"
         "\n"
         "    <tune file=\"my_song.xm\" title=\"My Song\" author=\"Me\"\n"
         "          length=\"3:25\" info=\"Scroller text while it plays\"/>\n"
         "\n"
         "  file is relative to the albumdir setting (" << kAlbumDir << ").\n"
         "  length is minutes:seconds (m:ss): the next tune starts when it has\n"
         "  passed. The texts must be plain ASCII. SID tunes, mp3, ogg and wav\n"
         "  streams and tracker modules (mod, xm, it, s3m and more) play.\n"
         "\n"
         "  A folder of your own tunes holds config.xml, the effects/ folder and\n"
         "  " << kSkinDir << "album_cover.jpg, which the 3D player always reads from\n"
         "  that path: copy them from this folder. The installed launchers play\n"
         "  the folder they are given, or the one they are started in when it\n"
         "  holds a config.xml, else this one:\n"
         "\n"
         "    MusicDisk ~/mymusic\n"
         "\n"
         "  README.md tells the rest, under \"Your own tunes\": at the top of the\n"
         "  sources, and in share/doc/quendral/ of an installed tree.\n"
         "\n";
    // The text is assembled fully in memory first, so path is touched only by this one call.
    return WriteTextFile(path, x.str());
}

}  // namespace AssetArt
