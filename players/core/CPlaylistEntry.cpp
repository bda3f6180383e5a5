/*
 * Holds one playlist tune: its file, display texts, parsed length and a reference to its loaded
 * song. SetMedia swaps in the song the playlist loads and releases the old one, SetLength keeps
 * the text and fills the seconds through ParseLength, and SetVolume forwards to the back end its
 * type names.
 */
#include "CPlaylistEntry.h"

#include <bass.h>
#include <ctype.h>
#include <windows.h>

#include "CSidSong.h"
#include "StartupReport.h"

namespace
{
// Largest number read for minutes or seconds, far below any overflow of their sum.
const long kMostValue = 100000000L;

// Reads one run of digits at text; false when there is none or it is too large.
bool Digits(const char*& text, long& value)
{
    const char* start = text;
    value = 0;
    while (isdigit(static_cast<unsigned char>(*text)))
    {
        value = value * 10 + (*text - '0');
        // Checked after every digit, so the value never passes 10 x 100000000 + 9 before this
        // check stops it.
        if (value > kMostValue)
            return false;
        ++text;
    }
    return text != start;
}
}

CPlaylistEntry::CPlaylistEntry(EEntryType type, const char* path)
    : m_Type(type), m_Path(path ? path : ""), m_Media(nullptr), m_Info("Undefined"), m_Author("Unknown"),
      m_Title("Untitled"), m_Length("Unknown"), m_LengthSeconds(-1)
{
}

CPlaylistEntry::~CPlaylistEntry()
{
    SetMedia(nullptr);
}

void CPlaylistEntry::SetMedia(Quendral::Kernal::CRefCounter* media)
{
    Quendral::Kernal::CRefCounter* old = m_Media;
    // The entry points at the new song before the old one is released, so nothing run by that
    // release finds the old song here.
    m_Media = media;
    if (old && (m_Type == ENTRY_BASS || m_Type == ENTRY_SID))
        old->Release();
}

bool CPlaylistEntry::ParseLength(const char* text, long& seconds)
{
    if (!text)
        return false;
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    long minutes = 0, rest = 0;
    if (!Digits(text, minutes) || *text++ != ':' || !Digits(text, rest))
        return false;
    while (isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text)
        return false;
    // Seconds are not held below 60: " 2:05 " gives 125, and "1:75" gives 135.
    seconds = minutes * 60 + rest;
    return true;
}

void CPlaylistEntry::SetLength(const char* text)
{
    m_Length = text ? text : "";
    // Reset first, so a text that does not parse keeps no length from an earlier call.
    m_LengthSeconds = -1;
    long seconds = 0;
    if (ParseLength(m_Length, seconds))
        m_LengthSeconds = seconds;
    else if (_stricmp(m_Length, "Unknown") != 0)
        ReportBadLength(m_Path, m_Length, m_Type == ENTRY_BASS);
}

void CPlaylistEntry::SetVolume(float volume)
{
    if (!m_Media)
        return;
    if (m_Type == ENTRY_BASS)
        BASS_SetVolume(static_cast<DWORD>(volume * 100.0f));
    else if (m_Type == ENTRY_SID)
        static_cast<CSidSong*>(m_Media)->SetVolume(volume);
}
