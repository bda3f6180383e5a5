# MusicDiskIntro without its main(); the tests compile these in too.
set(PLAYER_INTRO_SOURCES
)
set(PLAYER_INTRO_MAIN)
