#ifndef PLAYERS_CSIDSONG_H
#define PLAYERS_CSIDSONG_H

#include "CRefCounter.h"

class CSidPlayer;
class sidTune;

// One loaded SID tune of a player.
class CSidSong : public Quendral::Kernal::CRefCounter
{
public:
    explicit CSidSong(CSidPlayer* player);
    // Stops the player first when this song is the one playing; deletes the tune.
    ~CSidSong() override;

    // The owning player's wave-out volume.
    void SetVolume(float volume);

    CSidPlayer* m_Player;
    sidTune* m_Tune;
};

#endif
