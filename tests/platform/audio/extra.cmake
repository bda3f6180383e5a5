# CPU time per second of audio, per back end: through the mixer and straight from the decoder.
if(QUENDRAL_BENCHMARKS)
    add_executable(AudioBenchmark ${CMAKE_CURRENT_LIST_DIR}/AudioBenchmark.cpp)
    target_include_directories(AudioBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/platform/audio ${SIDPLAY_INCLUDE_DIR})
    target_link_libraries(AudioBenchmark PRIVATE QuendralAudioFixtures QuendralTestSupport QuendralPlatform PkgConfig::SDL2 PkgConfig::OPENMPT
        PkgConfig::SNDFILE ${SIDPLAY_LIBRARY} benchmark::benchmark GTest::gtest)
endif()
