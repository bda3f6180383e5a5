/*
 * Writes each start-up problem as one line on standard error: the file, what went wrong and what
 * the player does next. Only ReportStartupFailure also reaches the screen, through a message box
 * unless the window layer already failed.
 */
#include "StartupReport.h"

#include "CXmlDocument.h"

#include <stdio.h>
#include <win32_window.h>
#include <windows.h>

#include <string>

void ReportConfigError(const char* file, const Quendral::Kernal::CXmlDocument* document)
{
    // A document with a root element parsed, so only a failed or empty parse is told; a null
    // document says nothing.
    if (!document || document->GetRootElement())
        return;
    const char* consequence = "the player starts without its settings, skin and tunes";
    // A root node without a root element gets the no-element message rather than a parser reason.
    if (document->GetRoot())
    {
        fprintf(stderr, "%s: no element holds the settings; %s\n", file, consequence);
        return;
    }
    // The parser knows no line for a text without any element.
    if (document->GetErrorLine() > 0)
        fprintf(stderr, "%s: line %d: %s; %s\n", file, document->GetErrorLine(), document->GetErrorText(),
                consequence);
    else
        fprintf(stderr, "%s: %s; %s\n", file, document->GetErrorText(), consequence);
}

void ReportMissingFolder(const char* file, const char* what, const char* setting, const char* folder)
{
    fprintf(stderr, "%s: the %s folder \"%s\" (%s) does not exist\n", file, what, folder ? folder : "", setting);
}

void ReportSkinImage(const char* path)
{
    fprintf(stderr, "%s: the skin image is missing or cannot be decoded\n", path ? path : "");
}

void ReportTuneNotOpened(const char* path, const char* reason)
{
    if (reason)
        fprintf(stderr, "%s: the tune could not be opened: %s\n", path ? path : "", reason);
    else
        fprintf(stderr, "%s: the tune could not be opened\n", path ? path : "");
}

void ReportTuneNotPlayed(const char* path, const char* reason)
{
    fprintf(stderr, "%s: the tune cannot be played: %s; the player moves on\n", path ? path : "",
            reason ? reason : "the file cannot be read");
}

void ReportBadLength(const char* path, const char* text, bool endsByItself)
{
    // endsByItself picks the ending: an entry of the BASS back end passes true, a SID entry false.
    fprintf(stderr, "%s: the length \"%s\" is not minutes and seconds (m:ss); the tune plays %s\n", path ? path : "",
            text ? text : "", endsByItself ? "to its own end" : "until another tune is chosen");
}

void ReportNoTunes(const char* file)
{
    fprintf(stderr, "%s: no tune could be opened; the playlist is empty\n", file);
}

void ReportStartupFailure(const char* what, const char* hint)
{
    // The hint follows the line break, so "x" with hint "y\n" gives "x; the player ends\ny\n".
    std::string told = std::string(what ? what : "") + "; the player ends\n" + (hint ? hint : "");
    fputs(told.c_str(), stderr);
    // A display that already failed to start shows no box; MessageBoxA fails at once where no
    // display answers.
    if (Win32Window_GetVideoError())
        return;
    char program[4096];
    // GetModuleFileNameA returns the full buffer size when it cuts the name, so a cut or empty
    // name falls back to the fixed caption.
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof(program));
    std::string caption = length > 0 && length < sizeof(program) ? program : "MusicDisk";
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, keeping the whole name.
    caption = caption.substr(caption.rfind('/') + 1);
    MessageBoxA(nullptr, told.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}
