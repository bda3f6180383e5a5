#include "CPlaylist.h"

#include <windows.h>

#include "CBassPlayer.h"
#include "CBassSong.h"
#include "CSidPlayer.h"
#include "CSidSong.h"

CPlaylist::CPlaylist() : m_BassPlayer(nullptr), m_SidPlayer(nullptr), m_SidInitialised(false)
{
}

CPlaylist::~CPlaylist()
{
    if (m_BassPlayer)
        m_BassPlayer->Stop();
    if (m_SidPlayer && m_SidInitialised)
        m_SidPlayer->Stop();
    for (CPlaylistEntry* entry : m_Entries)
        entry->Release();
    m_Entries.clear();
    if (m_BassPlayer)
        m_BassPlayer->Release();
    if (m_SidPlayer)
        m_SidPlayer->Release();
}

long CPlaylist::Init()
{
    if (m_BassPlayer)
        return 1;
    m_BassPlayer = new CBassPlayer;
    m_SidPlayer = new CSidPlayer;
    if (m_BassPlayer->Init())
        return 1;
    m_SidInitialised = true;
    return m_SidPlayer->Init();
}

int CPlaylist::AddFile(const char* path)
{
    if (!m_BassPlayer || !m_SidPlayer || !path)
        return 1;
    char ext[_MAX_EXT];
    _splitpath(path, nullptr, nullptr, nullptr, ext);
    Quendral::Kernal::CRefCounter* media;
    EEntryType type;
    if (_stricmp(ext, ".sid") == 0)
    {
        media = m_SidPlayer->Load(path);
        type = ENTRY_SID;
    }
    else
    {
        media = m_BassPlayer->Load(path);
        type = ENTRY_BASS;
    }
    if (!media)
        return 1;
    m_Entries.push_back(new CPlaylistEntry(type, media));
    return 0;
}

CPlaylistEntry* CPlaylist::GetEntry(unsigned index) const
{
    return index < m_Entries.size() ? m_Entries[index] : nullptr;
}

void CPlaylist::Play(unsigned index)
{
    CPlaylistEntry* entry = GetEntry(index);
    if (!entry)
        return;
    if (entry->GetType() == ENTRY_BASS)
        m_BassPlayer->Play(static_cast<CBassSong*>(entry->GetMedia()));
    else if (entry->GetType() == ENTRY_SID)
        m_SidPlayer->Play(static_cast<CSidSong*>(entry->GetMedia()));
}

void CPlaylist::Stop(unsigned index)
{
    CPlaylistEntry* entry = GetEntry(index);
    if (!entry)
        return;
    if (entry->GetType() == ENTRY_BASS)
        m_BassPlayer->Stop();
    else if (entry->GetType() == ENTRY_SID)
        m_SidPlayer->Stop();
}

void CPlaylist::TogglePause(unsigned index)
{
    CPlaylistEntry* entry = GetEntry(index);
    if (!entry)
        return;
    if (entry->GetType() == ENTRY_BASS)
        m_BassPlayer->TogglePause();
    else if (entry->GetType() == ENTRY_SID)
        m_SidPlayer->TogglePause();
}
