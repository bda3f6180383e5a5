#ifndef PLAYERS_CBASSPLAYER_H
#define PLAYERS_CBASSPLAYER_H

#include "CRefCounter.h"

class CBassSong;

// The back end for streams and tracker modules, on BASS. Main thread only.
class CBassPlayer : public Quendral::Kernal::CRefCounter
{
public:
    CBassPlayer();
    // Stop, then BASS_Free.
    ~CBassPlayer() override;

    // BASS_Init on the default device, then BASS_Start; 0 on success.
    long Init();
    // Reads the whole file; null when it cannot be read or BASS refuses it, with the reason in
    // GetLoadError.
    CBassSong* Load(const char* path);
    const char* GetLoadError() const { return m_LoadError; }
    // Plays the song from its start at output volume 0 (the caller sets the volume).
    void Play(CBassSong* song);
    // Stops the current song and the output.
    void Stop();
    // Pauses or resumes the output while a song is current.
    void TogglePause();
    // True when the current song was started and has stopped by itself at its own end (a
    // module or a stream plays once); false while it plays or is paused, and without one.
    bool HasEnded() const;

    CBassSong* GetCurrentSong() const { return m_CurrentSong; }
    // Process-wide: true while TogglePause holds the output. Main thread only.
    static bool m_Paused;

private:
    CBassSong* m_CurrentSong;
    // Whether BASS took the current song's play call.
    bool m_Started;
    const char* m_LoadError;
};

#endif
