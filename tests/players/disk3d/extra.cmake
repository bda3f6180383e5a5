# The 3D player's start-up on its config.xml, in the test player tree, on a real device.
if(TARGET MusicDisk)
    quendral_fuzz_target(PlayerConfig
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/PlayerConfigFuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/PlayerFixtures.cpp
            ${CMAKE_SOURCE_DIR}/tests/platform/audio/AudioFixtures.cpp ${CMAKE_SOURCE_DIR}/tests/TestSupport.cpp
            ${PLAYER_CORE_SOURCES} ${PLAYER_DISK3D_SOURCES}
        INCLUDES ${CMAKE_SOURCE_DIR}/players/core ${CMAKE_SOURCE_DIR}/players/disk3d ${SIDPLAY_INCLUDE_DIR}
            ${CMAKE_SOURCE_DIR}/tests/platform/audio ${CMAKE_CURRENT_LIST_DIR}
        LIBS QuendralSylvarin QuendralEngine ${SIDPLAY_LIBRARY} PkgConfig::SNDFILE PkgConfig::SDL2 GTest::gtest
        FUZZ_OPTIONS -detect_leaks=0)
endif()
