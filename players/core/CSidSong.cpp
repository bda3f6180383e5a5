#include "CSidSong.h"

#include <sidplay/player.h>

#include "CSidPlayer.h"

CSidSong::CSidSong(CSidPlayer* player) : m_Player(player), m_Tune(nullptr)
{
}

CSidSong::~CSidSong()
{
    // The feeder must not go on reading a tune that is gone.
    if (CSidPlayer::GetCurrentSong() == this && m_Player)
        m_Player->Stop();
    delete m_Tune;
}

void CSidSong::SetVolume(float volume)
{
    if (m_Player)
        m_Player->SetVolume(volume);
}
