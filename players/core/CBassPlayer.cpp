/*
 * Loads songs into memory and plays them through the BASS library, keeping one current song and
 * whether its play call succeeded. Load reads the whole file, then hands it to BASS as a stream
 * for mp3, ogg and wav extensions or as a tracker module otherwise, recording a reason on failure.
 * Play stops whatever is current first; Stop also halts the output, which Play and TogglePause
 * restart with BASS_Start.
 */
#include "CBassPlayer.h"

#include <bass.h>
#include <windows.h>

#include "CBassSong.h"
#include "CFile.h"
#include "OpenFailure.h"

using Quendral::Kernal::CFile;

namespace
{
const DWORD kModuleFlagsXm = 0x2411;
const DWORD kModuleFlagsOther = 0x2412;
const DWORD kPlayFromStart = 0xFFFF0000u;

bool IsStreamExtension(const char* ext)
{
    return _stricmp(ext, ".mp3") == 0 || _stricmp(ext, ".ogg") == 0 || _stricmp(ext, ".wav") == 0;
}
}

bool CBassPlayer::m_Paused = false;

CBassPlayer::CBassPlayer() : m_CurrentSong(nullptr), m_Started(false), m_LoadError("")
{
}

CBassPlayer::~CBassPlayer()
{
    Stop();
    BASS_Free();
}

long CBassPlayer::Init()
{
    if (!BASS_Init(-1, 44100, 0, 0))
        return 1;
    BASS_Start();
    return 0;
}

CBassSong* CBassPlayer::Load(const char* path)
{
    // Set before the open so that a short read, which returns without setting a reason of its own,
    // still reports this message.
    m_LoadError = "the file cannot be read";
    CFile file;
    if (file.Open(path, true))
    {
        m_LoadError = OpenFailureReason();
        return nullptr;
    }
    unsigned size = file.GetSize();
    unsigned char* buffer = new unsigned char[size ? size : 1];
    unsigned read = file.Read(buffer, size);
    file.Close();
    if (read != size)
    {
        delete[] buffer;
        return nullptr;
    }

    char ext[_MAX_EXT];
    _splitpath(path, nullptr, nullptr, nullptr, ext);
    CBassSong* song = new CBassSong;
    if (IsStreamExtension(ext))
    {
        song->m_Type = SONG_STREAM;
        song->m_Handle = BASS_StreamCreateFile(TRUE, buffer, 0, size, 0);
        if (!song->m_Handle)
        {
            song->Release();
            delete[] buffer;
            m_LoadError = "not an mp3, ogg or wav stream the player can decode";
            return nullptr;
        }
        song->m_Buffer = buffer;
        return song;
    }
    song->m_Type = SONG_MODULE;
    song->m_Handle = BASS_MusicLoad(TRUE, buffer, 0, size, _stricmp(ext, ".xm") == 0 ? kModuleFlagsXm : kModuleFlagsOther);
    // The module buffer is freed here whatever the result, so m_Buffer stays null for modules and
    // the song's destructor frees only its handle.
    delete[] buffer;
    if (!song->m_Handle)
    {
        song->Release();
        m_LoadError = "not a tracker module the player can decode";
        return nullptr;
    }
    return song;
}

void CBassPlayer::Play(CBassSong* song)
{
    if (!song)
        return;
    Stop();
    m_CurrentSong = song;
    BASS_Start();
    BASS_SetVolume(0);
    if (song->m_Type == SONG_STREAM)
        m_Started = BASS_StreamPlay(song->m_Handle, TRUE, 0) != FALSE;
    else
        m_Started = BASS_MusicPlayEx(song->m_Handle, kPlayFromStart, -1, TRUE) != FALSE;
    // Cleared because the BASS_Stop and BASS_Start above leave the output running even if
    // TogglePause had paused it.
    m_Paused = false;
}

void CBassPlayer::Stop()
{
    if (m_CurrentSong)
        BASS_ChannelStop(m_CurrentSong->m_Handle);
    BASS_SetVolume(0);
    BASS_Stop();
    m_CurrentSong = nullptr;
    m_Started = false;
}

void CBassPlayer::TogglePause()
{
    if (!m_CurrentSong)
        return;
    if (m_Paused)
    {
        BASS_Start();
        m_Paused = false;
    }
    else
    {
        BASS_Pause();
        m_Paused = true;
    }
}

bool CBassPlayer::HasEnded() const
{
    return m_CurrentSong && m_Started && BASS_ChannelIsActive(m_CurrentSong->m_Handle) == BASS_ACTIVE_STOPPED;
}
