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
// terminal; the player goes on as it would without the message.

// When the document did not parse: the file, the parser's line and its reason.
void ReportConfigError(const char* file, const Quendral::Kernal::CXmlDocument* document);
// A tune file of the configuration that could not be opened.
void ReportTuneNotOpened(const char* path);
// A configuration that gave no playable tune at all.
void ReportNoTunes(const char* file);
// What ended the start-up: the player ends with exit code 1 after it.
void ReportStartupFailure(const char* what);

#endif
