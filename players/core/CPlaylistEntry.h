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

// One tune of the playlist: its loaded song and the texts the players show.
class CPlaylistEntry : public Quendral::Kernal::CRefCounter
{
public:
    // Takes over one reference on media.
    CPlaylistEntry(EEntryType type, Quendral::Kernal::CRefCounter* media);
    ~CPlaylistEntry() override;

    EEntryType GetType() const { return m_Type; }
    Quendral::Kernal::CRefCounter* GetMedia() const { return m_Media; }

    const Quendral::Kernal::CString& GetInfo() const { return m_Info; }
    const Quendral::Kernal::CString& GetAuthor() const { return m_Author; }
    const Quendral::Kernal::CString& GetTitle() const { return m_Title; }
    const Quendral::Kernal::CString& GetLength() const { return m_Length; }
    void SetInfo(const char* text) { m_Info = text; }
    void SetAuthor(const char* text) { m_Author = text; }
    void SetTitle(const char* text) { m_Title = text; }
    void SetLength(const char* text) { m_Length = text; }

    // The application's volume step for one entry: a BASS entry sets the BASS output volume
    // (integer part of v x 100), a SID entry its song's volume.
    void SetVolume(float volume);

private:
    EEntryType m_Type;
    Quendral::Kernal::CRefCounter* m_Media;
    Quendral::Kernal::CString m_Info;
    Quendral::Kernal::CString m_Author;
    Quendral::Kernal::CString m_Title;
    Quendral::Kernal::CString m_Length;
};

#endif
