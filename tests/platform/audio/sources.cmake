set(PLATFORM_AUDIO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AudioFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioMixerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BassTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WinmmWaveoutTest.cpp
)
