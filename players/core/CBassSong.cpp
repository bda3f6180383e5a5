/*
 * Songs start as modules with no handle or buffer until CBassPlayer::Load fills them in; the
 * destructor frees by type.
 */
#include "CBassSong.h"

#include <bass.h>

CBassSong::CBassSong() : m_Type(SONG_MODULE), m_Handle(0), m_Buffer(nullptr)
{
}

CBassSong::~CBassSong()
{
    if (m_Type == SONG_STREAM)
    {
        if (m_Handle)
        {
            BASS_ChannelStop(m_Handle);
            BASS_StreamFree(m_Handle);
        }
        delete[] m_Buffer;
    }
    else if (m_Handle)
    {
        BASS_ChannelStop(m_Handle);
        BASS_MusicFree(m_Handle);
    }
}
