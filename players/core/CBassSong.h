#ifndef PLAYERS_CBASSSONG_H
#define PLAYERS_CBASSSONG_H

#include <windows.h>

#include "CRefCounter.h"

enum EBassSongType
{
    SONG_STREAM = 1, // mp3, ogg, wav: a BASS stream reading the song's file buffer
    SONG_MODULE = 2  // every other file: a BASS tracker module
};

// One loaded non-SID tune. A stream keeps the whole file, which BASS reads while it plays.
class CBassSong : public Quendral::Kernal::CRefCounter
{
public:
    CBassSong();
    // Stops the channel and gives it back to BASS; a stream's buffer goes with it.
    ~CBassSong() override;

    EBassSongType m_Type;
    DWORD m_Handle;
    unsigned char* m_Buffer;
};

#endif
