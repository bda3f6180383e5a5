#include "CPlaylistEntry.h"

#include <bass.h>

#include "CSidSong.h"

CPlaylistEntry::CPlaylistEntry(EEntryType type, Quendral::Kernal::CRefCounter* media)
    : m_Type(type), m_Media(media), m_Info("Undefined"), m_Author("Unknown"), m_Title("Untitled"), m_Length("Unknown")
{
}

CPlaylistEntry::~CPlaylistEntry()
{
    if ((m_Type == ENTRY_BASS || m_Type == ENTRY_SID) && m_Media)
        m_Media->Release();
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
