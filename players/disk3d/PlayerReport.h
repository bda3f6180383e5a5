#ifndef PLAYER_PLAYERREPORT_H
#define PLAYER_PLAYERREPORT_H

#include <string>

namespace Quendral
{
namespace Kernal
{
class CXmlNode;
}
}

// What both players tell on standard error about their start-up and their config.xml, beside
// StartupReport's messages.

// The path with the working directory in front of a relative one: where the player looked.
std::string FullPath(const char* path);
// What a folder of one's own music holds and where the documents about it are: the README and
// musicdisk.nfo of the installed tree or the checkout the program belongs to, by full path when
// they are found beside it. Whole lines.
std::string StartupHint(bool disk3d);
// A file or folder the start-up needs is missing: where it was looked for and what it is; then
// the hint above. The player ends with exit code 1 after it.
void ReportMissingStartupPath(const char* path, const char* what, bool disk3d);
// What could not be opened (the window, or the window and its device), with the window
// layer's reason when it gave one.
void ReportNoWindow(const char* what);
// The audio output could not be started.
void ReportNoAudio();
// A "property" element of config.xml whose name is no setting of the player.
void ReportUnknownProperty(const char* file, const Quendral::Kernal::CXmlNode* node, const char* name);
// A "property" element without its "name" or "value" (it is left out), or with attributes no
// property knows, named.
void ReportPropertyAttributes(const char* file, const Quendral::Kernal::CXmlNode* node);
// A "tune" element without its "file" attribute (it is left out), or with attributes no tune
// knows, named in either case.
void ReportTuneAttributes(const char* file, const Quendral::Kernal::CXmlNode* node);
// After a tune did not open (its "file" text given): when the "albumdir" text names a folder but
// lacks its closing "/", that the folder's name was joined to the file names without one.
void ReportAlbumDirWithoutSeparator(const char* file, const char* albumDir, const char* tune);
// The window's size ("width", "height") differs from the skin's window image: what the player
// does with it and the size that fits the skin.
void ReportSkinSize(int width, int height, int skinWidth, int skinHeight);

#endif
