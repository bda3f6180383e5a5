#ifndef PLAYER_PLAYERACTIONS_H
#define PLAYER_PLAYERACTIONS_H

// The numbered player actions and the key table, shared by both players.
// The codes, the button names and the key table change together.
enum EAction
{
    ACTION_NONE = 0,
    PLAY = 1,
    STOP = 2,
    PAUSE = 3,
    NEXT = 4,
    PREV = 5,
    INFO = 6,
    QUIT = 7,
    MINIMIZE = 8,
    OPENFILE = 9,
    VOLUMEUP = 10,
    VOLUMEDOWN = 11,
    ACTION_UNUSED12 = 12,
    TOGGLESONGINFO = 13,
    TOGGLESCROLLER = 14,
    TOGGLEEFFECTS = 15,
    RANDOMPLAY = 16,
    TOGGLELOOP = 17,
    TOGGLERANDOMPLAY = 18
};

struct CKeyAction
{
    unsigned key;
    EAction action;
};

// Virtual-key code of WM_KEYDOWN to action; the list ends with a zero key.
extern const CKeyAction KeyActionTable[];

// The action of a WM_KEYDOWN virtual-key code, ACTION_NONE for keys the players ignore.
EAction ActionFromKey(unsigned key);

// The action a skin button names, compared without regard to case; ACTION_NONE for other text.
EAction ActionFromName(const char* name);

#endif
