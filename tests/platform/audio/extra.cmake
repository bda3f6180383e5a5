# CPU time per second of audio, per back end: through the mixer and straight from the decoder.
if(QUENDRAL_BENCHMARKS)
    add_executable(AudioBenchmark
        ${CMAKE_CURRENT_LIST_DIR}/AudioBenchmark.cpp
        ${CMAKE_CURRENT_LIST_DIR}/AudioFixtures.cpp
        ${CMAKE_SOURCE_DIR}/tests/TestSupport.cpp)
    target_include_directories(AudioBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/platform/audio
        ${SIDPLAY_INCLUDE_DIR})
    target_compile_definitions(AudioBenchmark PRIVATE
        QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QUENDRAL_BINARY_DIR="${CMAKE_BINARY_DIR}"
        QUENDRAL_TESTDATA_DIR="${QUENDRAL_TESTDATA_DIR}")
    target_link_libraries(AudioBenchmark PRIVATE QuendralPlatform PkgConfig::SDL2 PkgConfig::OPENMPT
        PkgConfig::SNDFILE ${SIDPLAY_LIBRARY} benchmark::benchmark GTest::gtest)
endif()
