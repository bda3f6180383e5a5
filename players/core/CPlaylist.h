#ifndef PLAYERS_CPLAYLIST_H
#define PLAYERS_CPLAYLIST_H

#include <vector>

#include "CPlaylistEntry.h"

class CBassPlayer;
class CSidPlayer;

// The tunes of a player and the two back ends that play them. Main thread only.
//
// Adding a file opens and checks it, then lets its song go: an entry holds its loaded song
// only while it is the tune being played. Play loads it again, and gives up the song of an
// entry it replaces, so however long the list, at most one song per back end is held.
class CPlaylist
{
public:
    CPlaylist();
    // Stops both back ends (SID only when its Init ran), releases every entry, then the back ends.
    virtual ~CPlaylist();

    // Creates both back ends; 1 when BASS cannot start (the SID back end is then not initialised).
    long Init();
    // Loads the file by its extension (".sid" to the SID back end, everything else to BASS) to
    // check it and appends an entry without its song; 1, with nothing added, when it cannot be
    // loaded, with the back end's reason in reason when it is not null.
    int AddFile(const char* path, const char** reason = nullptr);
    unsigned GetCount() const { return static_cast<unsigned>(m_Entries.size()); }
    // Null when index is not below GetCount.
    CPlaylistEntry* GetEntry(unsigned index) const;
    // Loads entry index's song when it is not loaded, after releasing the songs of the other
    // entries (each stopped first when its back end plays it), except one that the other back
    // end still plays; an entry of the same file hands its song over rather than have it read
    // again. False when the index is out of range or the file no longer loads.
    bool Load(unsigned index);
    // Each acts on the back end of entry index; an index out of range does nothing. Play loads
    // the entry first (Load); when that fails nothing plays, Play returns false and the entry
    // has ended (HasEnded) until it plays again. reason, when not null, receives the back end's
    // reason for the first failure of an entry in a row, and null for any other call, so that
    // a tune tried again and again is told once.
    bool Play(unsigned index, const char** reason = nullptr);
    void Stop(unsigned index);
    void TogglePause(unsigned index);
    // The end of entry index after playedSeconds of play: at once when its last Play failed;
    // with a length, when the whole seconds played reach it; without one, when its back end
    // says the song stopped at its own end (a module or stream; a SID tune has no end of its
    // own and plays on).
    bool HasEnded(unsigned index, double playedSeconds) const;
    // Entries that hold their song now.
    unsigned GetLoadedCount() const { return static_cast<unsigned>(m_Loaded.size()); }

    CBassPlayer* GetBassPlayer() const { return m_BassPlayer; }
    CSidPlayer* GetSidPlayer() const { return m_SidPlayer; }

private:
    CPlaylist(const CPlaylist&);
    CPlaylist& operator=(const CPlaylist&);

    // Load, with the back end's reason when the file no longer loads.
    bool Load(unsigned index, const char*& reason);
    // Loads the file on the back end of type; null when it does not load, with the reason.
    Quendral::Kernal::CRefCounter* LoadMedia(EEntryType type, const char* path, const char*& reason);
    // Whether the entry's song is the one its back end plays now.
    bool IsPlaying(const CPlaylistEntry* entry) const;
    // Stops the entry's back end when it plays the entry's song, then releases the song.
    void Unload(CPlaylistEntry* entry);

    CBassPlayer* m_BassPlayer;
    CSidPlayer* m_SidPlayer;
    std::vector<CPlaylistEntry*> m_Entries;
    // The entries that hold their song (at most one per back end).
    std::vector<CPlaylistEntry*> m_Loaded;
    bool m_SidInitialised;
    // The entries whose last Play failed.
    std::vector<const CPlaylistEntry*> m_Failed;
};

#endif
