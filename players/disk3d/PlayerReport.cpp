/*
 * Composes the start-up and configuration messages. Failures go through ReportStartupFailure with
 * an optional hint, and config.xml problems go to stderr, prefixed with the file and, when known,
 * the line. The hint points to the README and .nfo beside the program. FindDocuments finds them by
 * trying the installed and then the checkout layout through BesideProgram.
 */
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

// The node's attributes that are none of the known names (compared without regard to case),
// quoted and joined by commas in document order; empty when there are none.
std::string UnknownAttributes(const CXmlNode* node, const char* const* known, size_t count)
{
    std::string unknown;
    // Document order is kept: attributes name, valu and Extra checked against name and value give
    // "valu", "Extra", each name in double quotes.
    for (int i = 0; node && i < node->GetAttributeCount(); ++i)
    {
        const char* name = node->GetAttribute(static_cast<unsigned>(i))->GetName();
        bool listed = false;
        for (size_t k = 0; k < count; ++k)
            listed = listed || _stricmp(name, known[k]) == 0;
        if (!listed)
            unknown += std::string(unknown.empty() ? "" : ", ") + "\"" + name + "\"";
    }
    return unknown;
}

// A path relative to the program's folder as a full path without "..", when it names a file;
// else empty. The program's path has no links or dots of its own, so ".." is taken away by name.
std::string BesideProgram(const char* relative)
{
    char program[4096];
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof(program));
    // A length equal to the buffer size means the path was cut off, so that case and a failure
    // both give an empty result.
    if (length == 0 || length >= sizeof(program))
        return std::string();
    std::string path(program, length);
    // Drops the program's own name, then each "../" drops one more folder. For
    // /opt/q/libexec/quendral/MusicDisk, "../../share/doc/quendral/README.md" becomes
    // /opt/q/share/doc/quendral/README.md.
    path = path.substr(0, path.rfind('/'));
    std::string rest = relative;
    while (rest.compare(0, 3, "../") == 0)
    {
        path = path.substr(0, path.rfind('/'));
        rest = rest.substr(3);
    }
    path += "/" + rest;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // Directories and missing paths both count as not found.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? path : std::string();
}

// The README and the .nfo of the installed tree (libexec/quendral/ beside share/) or the checkout
// (build/<build>/bin/ beside assets/) that the program belongs to; empty texts when neither
// holds both.
void FindDocuments(std::string& readme, std::string& nfo)
{
    static const char* const places[][2] = {
        {"../../share/doc/quendral/README.md", "../../share/quendral/musicdisk.nfo"},
        {"../../../README.md", "../../../assets/musicdisk.nfo"},
    };
    for (const auto& place : places)
    {
        readme = BesideProgram(place[0]);
        nfo = BesideProgram(place[1]);
        // Both files must come from the same place. A place holding only one of them is passed
        // over, and when no place has both, the texts are cleared even if one was found.
        if (!readme.empty() && !nfo.empty())
            return;
    }
    readme.clear();
    nfo.clear();
}
}

std::string FullPath(const char* path)
{
    std::string relative = path ? path : "";
    // Paths starting with "/" are returned as they are; a null path counts as empty and yields the
    // current folder with a trailing "/".
    if (!relative.empty() && relative[0] == '/')
        return relative;
    char folder[4096];
    DWORD length = GetCurrentDirectoryA(sizeof(folder), folder);
    // When the current folder cannot be read in full, the relative text is returned unchanged.
    if (length == 0 || length >= sizeof(folder))
        return relative;
    std::string full(folder, length);
    if (full.empty() || full[full.size() - 1] != '/')
        full += '/';
    return full + relative;
}

std::string StartupHint(bool disk3d)
{
    std::string readme, nfo;
    FindDocuments(readme, nfo);
    // disk3d selects the longer list of needed files and the launcher name. Each document is named
    // by its found path or, when missing, by a description of where an installed tree keeps it.
    std::string hint = disk3d ? "A folder of one's own music holds config.xml, the effects/ folder and "
                                "skins/stdskin/album_cover.jpg (always that path, whatever skindir says)"
                              : "A folder of one's own music holds config.xml";
    hint += ": see \"Your own tunes\" in " +
            (readme.empty() ? std::string("README.md (share/doc/quendral/ of an installed tree)") : readme) +
            " and " + (nfo.empty() ? std::string("musicdisk.nfo (share/quendral/ of an installed tree)") : nfo) +
            ". The installed launcher plays a folder it is given (" + (disk3d ? "MusicDisk" : "MusicDiskIntro") +
            " ~/mymusic), or the bundled disk of share/quendral/.\n";
    return hint;
}

void ReportMissingStartupPath(const char* path, const char* what, bool disk3d)
{
    // The message reads as the full path, a colon and what is missing, with the hint passed
    // alongside.
    std::string told = FullPath(path) + ": " + what;
    ReportStartupFailure(told.c_str(), StartupHint(disk3d).c_str());
}

void ReportNoWindow(const char* what)
{
    const char* reason = Win32Window_GetVideoError();
    std::string told = std::string(what) + " cannot be opened";
    // The video layer's error text is added only when it gives one.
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

void ReportPropertyAttributes(const char* file, const CXmlNode* node)
{
    static const char* const known[] = {"name", "value"};
    std::string unknown = UnknownAttributes(node, known, sizeof(known) / sizeof(known[0]));
    // Checked in order: a null node or a missing name reports "name", otherwise a missing value
    // reports "value", and the unknown names ride along in parentheses. With both present, unknown
    // attributes bring only a warning and the property stays.
    const char* missing = !node || !node->GetAttribute("name") ? "name" : !node->GetAttribute("value") ? "value" : nullptr;
    if (missing)
    {
        std::string told = Where(file, node) + "the property has no \"" + missing + "\" attribute";
        if (!unknown.empty())
            told += " (not known: " + unknown + ")";
        fprintf(stderr, "%s; the property is left out\n", told.c_str());
    }
    else if (!unknown.empty())
        fprintf(stderr, "%sthe property has attributes no property knows: %s (it knows name and value); they are ignored\n",
                Where(file, node).c_str(), unknown.c_str());
}

void ReportTuneAttributes(const char* file, const CXmlNode* node)
{
    static const char* const known[] = {"file", "title", "author", "length", "info"};
    std::string unknown = UnknownAttributes(node, known, sizeof(known) / sizeof(known[0]));
    // The tune is dropped only for a missing file attribute; nothing here requires title, author,
    // length or info.
    if (!node || !node->GetAttribute("file"))
    {
        std::string told = Where(file, node) + "the tune has no \"file\" attribute";
        if (!unknown.empty())
            told += " (not known: " + unknown + ")";
        fprintf(stderr, "%s; the tune is left out\n", told.c_str());
    }
    else if (!unknown.empty())
        fprintf(stderr,
                "%sthe tune has attributes no tune knows: %s (it knows file, title, author, length and info); they "
                "are ignored\n",
                Where(file, node).c_str(), unknown.c_str());
}

void ReportAlbumDirWithoutSeparator(const char* file, const char* albumDir, const char* tune)
{
    std::string folder = albumDir ? albumDir : "";
    // Warns only for a non-empty albumdir that lacks a trailing "/" and names an existing folder:
    // albumdir "tunes" and tune "a.xm" were looked for as "tunesa.xm".
    if (folder.empty() || folder[folder.size() - 1] == '/')
        return;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    fprintf(stderr,
            "%s: the albumdir \"%s\" is a folder but lacks its closing \"/\": the text goes directly in front of "
            "each file name, so \"%s\" was looked for as \"%s%s\"; write \"%s/\"\n",
            file, folder.c_str(), tune ? tune : "", folder.c_str(), tune ? tune : "", folder.c_str());
}

void ReportSkinSize(int width, int height, int skinWidth, int skinHeight)
{
    // Does no comparison of its own; it prints for any sizes given.
    fprintf(stderr,
            "config.xml: the window is %d x %d (width, height) but the skin's window image is %d x %d: the image is "
            "stretched to the window, while the buttons, the volume bar, the texts and the window's shape keep the "
            "skin's pixels; set width and height to %d and %d for this skin\n",
            width, height, skinWidth, skinHeight, skinWidth, skinHeight);
}
