# The player core both programs link.
set(PLAYER_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CPlaylist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPlaylistEntry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CBassPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CBassSong.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSidPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSidSong.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupReport.cpp
)
