/*
 * Maps virtual-key codes and skin button names to player actions by a linear search through two
 * fixed tables.
 */
#include "PlayerActions.h"

#include <windows.h>

const CKeyAction KeyActionTable[] = {
    {27, QUIT},           // Esc
    {38, VOLUMEUP},       // Up arrow
    {40, VOLUMEDOWN},     // Down arrow
    {66, PREV},           // B
    {67, PAUSE},          // C
    {69, TOGGLEEFFECTS},  // E
    {73, TOGGLESONGINFO}, // I
    {76, OPENFILE},       // L
    {78, NEXT},           // N
    {82, RANDOMPLAY},     // R
    {83, TOGGLESCROLLER}, // S
    {88, PLAY},           // X
    {112, INFO},          // F1
    {0, ACTION_NONE},
};

namespace
{
struct CNamedAction
{
    const char* name;
    EAction action;
};

// Only these twelve actions can be named by a button; volume and the song-info, scroller and
// effects toggles are reachable by keys alone.
const CNamedAction kButtonNames[] = {
    {"PLAY", PLAY},         {"STOP", STOP},         {"PAUSE", PAUSE},
    {"NEXT", NEXT},         {"PREV", PREV},         {"INFO", INFO},
    {"QUIT", QUIT},         {"MINIMIZE", MINIMIZE}, {"OPENFILE", OPENFILE},
    {"RANDOMPLAY", RANDOMPLAY}, {"TOGGLELOOP", TOGGLELOOP}, {"TOGGLERANDOMPLAY", TOGGLERANDOMPLAY},
};
}

EAction ActionFromKey(unsigned key)
{
    // Stops at the zero-key entry, so key 0 and any key missing from the table give ACTION_NONE.
    for (const CKeyAction* entry = KeyActionTable; entry->key; ++entry)
        if (entry->key == key)
            return entry->action;
    return ACTION_NONE;
}

EAction ActionFromName(const char* name)
{
    if (!name)
        return ACTION_NONE;
    for (const CNamedAction& entry : kButtonNames)
        if (_stricmp(entry.name, name) == 0)
            return entry.action;
    return ACTION_NONE;
}
