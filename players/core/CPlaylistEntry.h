#ifndef PLAYERS_CPLAYLISTENTRY_H
#define PLAYERS_CPLAYLISTENTRY_H

#include "CRefCounter.h"
#include "CString.h"

// Which back end plays an entry.
enum EEntryType
{
    ENTRY_BASS = 1, // media is a CBassSong
    ENTRY_SID = 2   // media is a CSidSong
};

// One tune of the playlist: its file, the texts the players show and, while it is the tune
// being played, its loaded song. The playlist loads the song when the entry is played and
// releases it when another entry takes its place, so a long list holds one song per back end.
class CPlaylistEntry : public Quendral::Kernal::CRefCounter
{
public:
    // The entry starts without its song (see SetMedia).
    CPlaylistEntry(EEntryType type, const char* path);
    ~CPlaylistEntry() override;

    EEntryType GetType() const { return m_Type; }
    const Quendral::Kernal::CString& GetPath() const { return m_Path; }
    // The loaded CBassSong or CSidSong; null while the entry is not loaded.
    Quendral::Kernal::CRefCounter* GetMedia() const { return m_Media; }
    // Takes over one reference on media (null unloads) and releases the song held before.
    void SetMedia(Quendral::Kernal::CRefCounter* media);

    const Quendral::Kernal::CString& GetInfo() const { return m_Info; }
    const Quendral::Kernal::CString& GetAuthor() const { return m_Author; }
    const Quendral::Kernal::CString& GetTitle() const { return m_Title; }
    const Quendral::Kernal::CString& GetLength() const { return m_Length; }
    void SetInfo(const char* text) { m_Info = text; }
    void SetAuthor(const char* text) { m_Author = text; }
    void SetTitle(const char* text) { m_Title = text; }
    // The text is kept as it stands for the song information. A text that is neither
    // "Unknown" (in any case) nor minutes and seconds (m:ss) is told on standard error, and the
    // entry has no length.
    void SetLength(const char* text);
    // The play length in seconds, or -1 when the entry has none.
    long GetLengthSeconds() const { return m_LengthSeconds; }

    // Reads m:ss (digits, a colon, digits, with blanks around allowed) into seconds; false for
    // any other text, "Unknown" included.
    static bool ParseLength(const char* text, long& seconds);

    // The application's volume step for one entry: a loaded BASS entry sets the BASS output
    // volume (integer part of v x 100), a loaded SID entry its song's volume.
    void SetVolume(float volume);

private:
    EEntryType m_Type;
    Quendral::Kernal::CString m_Path;
    Quendral::Kernal::CRefCounter* m_Media;
    Quendral::Kernal::CString m_Info;
    Quendral::Kernal::CString m_Author;
    Quendral::Kernal::CString m_Title;
    Quendral::Kernal::CString m_Length;
    long m_LengthSeconds;
};

#endif
