#ifndef PLAYERS_CPLAYLIST_H
#define PLAYERS_CPLAYLIST_H

#include <vector>

#include "CPlaylistEntry.h"

class CBassPlayer;
class CSidPlayer;

// The tunes of a player and the two back ends that play them. Main thread only.
class CPlaylist
{
public:
    CPlaylist();
    // Stops both back ends (SID only when its Init ran), releases every entry, then the back ends.
    virtual ~CPlaylist();

    // Creates both back ends; 1 when BASS cannot start (the SID back end is then not initialised).
    long Init();
    // Loads the file by its extension (".sid" to the SID back end, everything else to BASS) and
    // appends an entry; 1, with nothing added, when it cannot be loaded.
    int AddFile(const char* path);
    unsigned GetCount() const { return static_cast<unsigned>(m_Entries.size()); }
    // Null when index is not below GetCount.
    CPlaylistEntry* GetEntry(unsigned index) const;
    // Each acts on the back end of entry index; an index out of range does nothing.
    void Play(unsigned index);
    void Stop(unsigned index);
    void TogglePause(unsigned index);

    CBassPlayer* GetBassPlayer() const { return m_BassPlayer; }
    CSidPlayer* GetSidPlayer() const { return m_SidPlayer; }

private:
    CPlaylist(const CPlaylist&);
    CPlaylist& operator=(const CPlaylist&);

    CBassPlayer* m_BassPlayer;
    CSidPlayer* m_SidPlayer;
    std::vector<CPlaylistEntry*> m_Entries;
    bool m_SidInitialised;
};

#endif
