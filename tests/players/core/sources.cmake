set(PLAYER_CORE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CoreFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPlaylistTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CBassPlayerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSidPlayerTest.cpp
)
