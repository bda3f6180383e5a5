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
// A file or folder the start-up needs is missing: where it was looked for and what it is; then
// what a folder of one's own music holds. The player ends with exit code 1 after it.
void ReportMissingStartupPath(const char* path, const char* what, bool disk3d);
// What could not be opened (the window, or the window and its device), with the window
// layer's reason when it gave one.
void ReportNoWindow(const char* what);
// The audio output could not be started.
void ReportNoAudio();
// A "property" element of config.xml whose name is no setting of the player.
void ReportUnknownProperty(const char* file, const Quendral::Kernal::CXmlNode* node, const char* name);
// A "tune" element of config.xml without its "file" attribute, with the attributes it has
// that no tune knows.
void ReportTuneWithoutFile(const char* file, const Quendral::Kernal::CXmlNode* node);

#endif
