# BASS and winmm wave-out on one SDL2 mixer; modules through libopenmpt, streams through libsndfile.
set(PLATFORM_AUDIO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/audio_mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bass_module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/bass_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/winmm_waveout.cpp
)
