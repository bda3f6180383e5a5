#include "PlayerReport.h"

#include "CXmlAttribute.h"
#include "CXmlNode.h"
#include "StartupReport.h"

#include <stdio.h>
#include <string.h>
#include <win32_window.h>
#include <windows.h>

using namespace Quendral::Kernal;

namespace
{
// "config.xml: line 12: " or, for a node of no known line, "config.xml: ".
std::string Where(const char* file, const CXmlNode* node)
{
    std::string where = std::string(file) + ": ";
    if (node && node->GetLine() > 0)
        where += "line " + std::to_string(node->GetLine()) + ": ";
    return where;
}
}

std::string FullPath(const char* path)
{
    std::string relative = path ? path : "";
    if (!relative.empty() && relative[0] == '/')
        return relative;
    char folder[4096];
    DWORD length = GetCurrentDirectoryA(sizeof(folder), folder);
    if (length == 0 || length >= sizeof(folder))
        return relative;
    std::string full(folder, length);
    if (full.empty() || full[full.size() - 1] != '/')
        full += '/';
    return full + relative;
}

void ReportMissingStartupPath(const char* path, const char* what, bool disk3d)
{
    fprintf(stderr, "%s: %s; the player ends\n", FullPath(path).c_str(), what);
    fprintf(stderr, "%s",
            disk3d ? "A folder of one's own music holds config.xml, the effects/ folder and "
                     "skins/stdskin/album_cover.jpg (always that path, whatever skindir says): see \"Your own "
                     "tunes\" in README.md, or start the player in assets/ or an installed share/quendral/.\n"
                   : "A folder of one's own music holds config.xml: see \"Your own tunes\" in README.md, or start "
                     "the player in assets/ or an installed share/quendral/.\n");
}

void ReportNoWindow(const char* what)
{
    const char* reason = Win32Window_GetVideoError();
    std::string told = std::string(what) + " cannot be opened";
    if (reason)
        told += std::string(": ") + reason;
    ReportStartupFailure(told.c_str());
}

void ReportNoAudio()
{
    ReportStartupFailure("the audio output cannot be started: no sound device answers (SDL_AUDIODRIVER=dummy plays "
                         "without one, unheard)");
}

void ReportUnknownProperty(const char* file, const CXmlNode* node, const char* name)
{
    fprintf(stderr, "%sno setting is named \"%s\" (width, height, title, albumdir, skindir); the property is ignored\n",
            Where(file, node).c_str(), name ? name : "");
}

void ReportTuneWithoutFile(const char* file, const CXmlNode* node)
{
    static const char* const known[] = {"file", "title", "author", "length", "info"};
    std::string unknown;
    for (int i = 0; node && i < node->GetAttributeCount(); ++i)
    {
        const char* name = node->GetAttribute(static_cast<unsigned>(i))->GetName();
        bool listed = false;
        for (const char* k : known)
            listed = listed || _stricmp(name, k) == 0;
        if (!listed)
            unknown += std::string(unknown.empty() ? "" : ", ") + "\"" + name + "\"";
    }
    std::string told = Where(file, node) + "the tune has no \"file\" attribute";
    if (!unknown.empty())
        told += " (not known: " + unknown + ")";
    fprintf(stderr, "%s; the tune is left out\n", told.c_str());
}
