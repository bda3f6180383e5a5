/*
 * Keeps the list of playable files and drives two back ends, CSidPlayer for .sid files and
 * CBassPlayer for the rest. AddFile only checks that a file loads and stores its path, and it
 * refuses files until Init has created the players. Load attaches a song to an entry on demand and
 * records the entry in m_Loaded, while Play, Stop, TogglePause and HasEnded send the command to
 * the back end of the entry's type. m_Failed holds entries whose last Play could not load, so
 * their error is reported once and HasEnded treats them as finished.
 */
#include "CPlaylist.h"

#include <windows.h>

#include <algorithm>
#include <string.h>
#include <string>

#include "CBassPlayer.h"
#include "CBassSong.h"
#include "CSidPlayer.h"
#include "CSidSong.h"

namespace
{
// Only the .sid extension, in any letter case, selects the SID back end.
bool IsSidPath(const char* path)
{
    char ext[_MAX_EXT];
    _splitpath(path, nullptr, nullptr, nullptr, ext);
    return _stricmp(ext, ".sid") == 0;
}
}

CPlaylist::CPlaylist() : m_BassPlayer(nullptr), m_SidPlayer(nullptr), m_SidInitialised(false)
{
}

// The players are stopped before the entries are released and are released last; m_SidInitialised
// keeps Stop from reaching a SID player whose Init never ran.
CPlaylist::~CPlaylist()
{
    if (m_BassPlayer)
        m_BassPlayer->Stop();
    if (m_SidPlayer && m_SidInitialised)
        m_SidPlayer->Stop();
    m_Loaded.clear();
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
    // A failed BASS init returns before m_SidInitialised is set, leaving both players created, so
    // a second Init call also returns 1.
    if (m_BassPlayer->Init())
        return 1;
    m_SidInitialised = true;
    return m_SidPlayer->Init();
}

Quendral::Kernal::CRefCounter* CPlaylist::LoadMedia(EEntryType type, const char* path, const char*& reason)
{
    Quendral::Kernal::CRefCounter* media;
    if (type == ENTRY_SID)
    {
        media = m_SidPlayer->Load(path);
        reason = m_SidPlayer->GetLoadError();
    }
    else
    {
        media = m_BassPlayer->Load(path);
        reason = m_BassPlayer->GetLoadError();
    }
    return media;
}

int CPlaylist::AddFile(const char* path, const char** reason)
{
    if (reason)
        *reason = nullptr;
    if (!m_BassPlayer || !m_SidPlayer || !path)
        return 1;
    EEntryType type = IsSidPath(path) ? ENTRY_SID : ENTRY_BASS;
    const char* why = nullptr;
    Quendral::Kernal::CRefCounter* media = LoadMedia(type, path, why);
    if (!media)
    {
        if (reason)
            *reason = why;
        return 1;
    }
    // Checked: the song is loaded again when the entry is played.
    media->Release();
    m_Entries.push_back(new CPlaylistEntry(type, path));
    return 0;
}

CPlaylistEntry* CPlaylist::GetEntry(unsigned index) const
{
    return index < m_Entries.size() ? m_Entries[index] : nullptr;
}

// Pointer identity decides: the entry's song must be the very object its back end reports as
// current; the entry itself must not be null.
bool CPlaylist::IsPlaying(const CPlaylistEntry* entry) const
{
    if (!entry->GetMedia())
        return false;
    if (entry->GetType() == ENTRY_BASS)
        return m_BassPlayer && m_BassPlayer->GetCurrentSong() == entry->GetMedia();
    if (entry->GetType() == ENTRY_SID)
        return CSidPlayer::GetCurrentSong() == entry->GetMedia();
    return false;
}

void CPlaylist::Unload(CPlaylistEntry* entry)
{
    if (IsPlaying(entry))
    {
        if (entry->GetType() == ENTRY_BASS)
            m_BassPlayer->Stop();
        else
            m_SidPlayer->Stop();
    }
    entry->SetMedia(nullptr);
    m_Loaded.erase(std::remove(m_Loaded.begin(), m_Loaded.end(), entry), m_Loaded.end());
}

bool CPlaylist::Load(unsigned index)
{
    const char* reason = nullptr;
    return Load(index, reason);
}

bool CPlaylist::Load(unsigned index, const char*& reason)
{
    reason = nullptr;
    CPlaylistEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    // The song this entry replaces goes; one the other back end still plays stays until it
    // is replaced in turn. An entry of the same file hands its song over instead.
    Quendral::Kernal::CRefCounter* media = nullptr;
    // Iterates a copy because Unload erases from m_Loaded. With A (BASS, playing) and B (SID,
    // playing) loaded, loading BASS entry C unloads A and leaves B playing.
    std::vector<CPlaylistEntry*> loaded = m_Loaded;
    for (CPlaylistEntry* other : loaded)
        if (other != entry && (other->GetType() == entry->GetType() || !IsPlaying(other)))
        {
            // The reference is taken before Unload clears the other entry's media and becomes this
            // entry's song below, so the same file is not read twice.
            if (!entry->GetMedia() && !media && other->GetType() == entry->GetType() &&
                strcmp(other->GetPath(), entry->GetPath()) == 0)
            {
                media = other->GetMedia();
                media->AddRef();
            }
            Unload(other);
        }
    // An entry that already has its song is done once the others are unloaded.
    if (entry->GetMedia())
        return true;
    if (!media)
        media = LoadMedia(entry->GetType(), entry->GetPath(), reason);
    if (!media)
        return false;
    entry->SetMedia(media);
    m_Loaded.push_back(entry);
    return true;
}

bool CPlaylist::Play(unsigned index, const char** reason)
{
    if (reason)
        *reason = nullptr;
    CPlaylistEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    // Looked up before Load, which never changes m_Failed, so the iterator is still valid for the
    // erase below.
    auto failed = std::find(m_Failed.begin(), m_Failed.end(), entry);
    const char* why = nullptr;
    if (!Load(index, why))
    {
        // Told the first time only; the entry counts as ended until it plays again.
        if (failed == m_Failed.end())
        {
            m_Failed.push_back(entry);
            if (reason)
                *reason = why ? why : "the file cannot be read";
        }
        return false;
    }
    if (failed != m_Failed.end())
        m_Failed.erase(failed);
    if (entry->GetType() == ENTRY_BASS)
        m_BassPlayer->Play(static_cast<CBassSong*>(entry->GetMedia()));
    else if (entry->GetType() == ENTRY_SID)
        m_SidPlayer->Play(static_cast<CSidSong*>(entry->GetMedia()));
    return true;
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

bool CPlaylist::HasEnded(unsigned index, double playedSeconds) const
{
    CPlaylistEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    if (std::find(m_Failed.begin(), m_Failed.end(), entry) != m_Failed.end())
        return true;
    // A negative length means none is known. With a length of 180, playedSeconds 179.9 truncates
    // to 179 and has not ended, while 180.0 has.
    long length = entry->GetLengthSeconds();
    if (length >= 0)
        return static_cast<long long>(playedSeconds) >= length;
    // Without a length the song's own end decides; SID tunes have none.
    return entry->GetType() == ENTRY_BASS && IsPlaying(entry) && m_BassPlayer->HasEnded();
}
