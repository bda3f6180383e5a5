# MusicDisk without its main(); the tests compile these in too.
set(PLAYER_DISK3D_SOURCES
)
set(PLAYER_DISK3D_MAIN)
