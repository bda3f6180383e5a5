set(PLAYER_DISK3D_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PlayerFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/COverlayTimelineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CScrollerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPlayerAppTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSkinTest.cpp
)
