#ifndef PLAYER_STARTUPREPORT_H
#define PLAYER_STARTUPREPORT_H

namespace Quendral
{
namespace Kernal
{
class CXmlDocument;
}
}

// What went wrong at start-up, told on standard error for a user who started the player from a
// terminal; the player goes on as it would without the message. Only what ends the start-up is
// also shown on the screen.

// When the document did not parse: the file, the parser's line and its reason.
void ReportConfigError(const char* file, const Quendral::Kernal::CXmlDocument* document);
// A tune file of the configuration that could not be opened, with the playlist's reason when
// there is one.
void ReportTuneNotOpened(const char* path, const char* reason);
// A tune that did not play when its turn came (deleted, replaced or garbled since it was
// added), with the playlist's reason: the player moves on as at the tune's end.
void ReportTuneNotPlayed(const char* path, const char* reason);
// A tune's length text that is not m:ss: the tune is played as one without a length, to its own
// end when its back end has one (endsByItself), else until another tune is chosen.
void ReportBadLength(const char* path, const char* text, bool endsByItself);
// A configuration that gave no playable tune at all.
void ReportNoTunes(const char* file);
// A folder setting of the configuration ("skindir", "albumdir") that names no folder: what the
// folder holds, the setting and its text.
void ReportMissingFolder(const char* file, const char* what, const char* setting, const char* folder);
// A skin image that could not be loaded: the player goes on without it.
void ReportSkinImage(const char* path);
// What ended the start-up, with the hint that follows it (whole lines, or null): told on standard
// error and, when a display is there, in a message box, so that a start from the desktop is not
// silent. The player ends with exit code 1 after it.
void ReportStartupFailure(const char* what, const char* hint = nullptr);

#endif
