#ifndef BASS_H
#define BASS_H

// The BASS subset: output control, tracker modules (libopenmpt) and mp3/ogg/wav streams
// (libsndfile) from memory or from a file. Every channel is a voice of the process's audio
// mixer. Handles are nonzero 32-bit values; 0 means failure.
//
// Output control applies to BASS channels only; wave-out voices keep their own state.
//   BASS_Start     releases the BASS output (after Init, Stop or Pause).
//   BASS_Stop      holds the BASS output; channels keep their positions.
//   BASS_Pause     holds the BASS output until BASS_Start.
//   BASS_SetVolume 0 to 100, a linear gain on every BASS channel.
//
// Flags and the meaning given to each bit:
//   BASS_Init flags: none is used; the mixer always outputs float stereo (8BITS and MONO are accepted
//     and ignored). The device is -1 or 1 (SDL's default output) or 0 (BASS opens
//     no output: its channels are heard only while a wave-out handle keeps the output open, or
//     are pulled with AudioMixer::Render). The window may be null.
//   BASS_MusicLoad flags:
//     BASS_MUSIC_RAMP, BASS_MUSIC_RAMPS  volume ramping on (libopenmpt's default strength); off without
//                                        either bit.
//     BASS_MUSIC_LOOP                    the module repeats for ever; without it the channel stops at
//                                        the module's end.
//     BASS_MUSIC_FT2MOD, BASS_MUSIC_PT1MOD, BASS_MUSIC_SURROUND, BASS_MUSIC_SURROUND2,
//     BASS_MUSIC_CALCLEN and every other bit
//                                        accepted and ignored: libopenmpt plays each format as its
//                                        tracker does and always knows the length.
//   BASS_MusicPlayEx pos: HIWORD 0xFFFF means LOWORD seconds; otherwise LOWORD order, HIWORD row.
//     flags -1 keeps the load flags, other values replace them. reset TRUE stops every note before
//     playing (libopenmpt does so on every position change), FALSE also continues from pos.
//   BASS_StreamCreateFile flags: BASS_SAMPLE_LOOP makes the stream repeat; every other bit is
//     accepted and ignored. Without it the channel stops at the stream's end.
//   BASS_StreamPlay flush TRUE plays from the start, FALSE continues; flags as for
//     BASS_StreamCreateFile, replacing them when nonzero.
//   BASS_ChannelIsActive: BASS_ACTIVE_STOPPED for a channel that is not playing: never played,
//     stopped by BASS_ChannelStop, or run to its own end (a module or stream without its loop
//     bit), and for a handle that is no channel; BASS_ACTIVE_PAUSED for a playing channel while
//     the output is held (BASS_Stop, BASS_Pause, or before BASS_Start); BASS_ACTIVE_PLAYING
//     otherwise. BASS_ACTIVE_STALLED is never given: the decoders have their data in memory.
//   offset and length: a part of the memory block or file; length 0 means up to the end of a file
//     (a memory block needs its length). Memory passed to BASS_StreamCreateFile is read while the
//     stream plays and must stay valid until BASS_StreamFree; BASS_MusicLoad copies what it needs.
#include "windef.h"

#define BASSAPI PLATFORM_EXTERN_C PLATFORM_API

typedef uint64_t QWORD;
typedef DWORD HMUSIC;
typedef DWORD HSTREAM;
typedef DWORD HCHANNEL;
typedef DWORD HSAMPLE;

#define BASS_DEVICE_8BITS 1
#define BASS_DEVICE_MONO 2

#define BASS_SAMPLE_LOOP 4

#define BASS_MUSIC_RAMP 1
#define BASS_MUSIC_RAMPS 2
#define BASS_MUSIC_LOOP 4
#define BASS_MUSIC_FT2MOD 16
#define BASS_MUSIC_PT1MOD 32
#define BASS_MUSIC_SURROUND 512
#define BASS_MUSIC_SURROUND2 1024
#define BASS_MUSIC_CALCLEN 8192

#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2
#define BASS_ACTIVE_PAUSED 3

BASSAPI BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND win);
BASSAPI void WINAPI BASS_Free(void);
BASSAPI BOOL WINAPI BASS_Start(void);
BASSAPI BOOL WINAPI BASS_Stop(void);
BASSAPI BOOL WINAPI BASS_Pause(void);
BASSAPI BOOL WINAPI BASS_SetVolume(DWORD volume);
BASSAPI int WINAPI BASS_GetVolume(void);

BASSAPI HMUSIC WINAPI BASS_MusicLoad(BOOL mem, void* file, DWORD offset, DWORD length, DWORD flags);
BASSAPI void WINAPI BASS_MusicFree(HMUSIC handle);
BASSAPI BOOL WINAPI BASS_MusicPlayEx(HMUSIC handle, DWORD pos, int flags, BOOL reset);

BASSAPI HSTREAM WINAPI BASS_StreamCreateFile(BOOL mem, void* file, DWORD offset, DWORD length, DWORD flags);
BASSAPI void WINAPI BASS_StreamFree(HSTREAM handle);
BASSAPI BOOL WINAPI BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);

BASSAPI BOOL WINAPI BASS_ChannelStop(DWORD handle);
BASSAPI DWORD WINAPI BASS_ChannelIsActive(DWORD handle);

#endif
