# The intro program, for the tests that start both players as programs.
if(TARGET PlayersTests AND TARGET MusicDiskIntro)
    add_dependencies(PlayersTests MusicDiskIntro)
    target_compile_definitions(PlayersTests PRIVATE QUENDRAL_MUSICDISKINTRO="$<TARGET_FILE:MusicDiskIntro>")
endif()

# The 3D player's start-up on its config.xml, in the test player tree, on a real device.
if(TARGET MusicDisk)
    quendral_fuzz_target(PlayerConfig
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/PlayerConfigFuzz.cpp
        INCLUDES ${CMAKE_CURRENT_LIST_DIR}
        LIBS QuendralPlayerFixtures QuendralAudioFixtures QuendralTestSupport ${QUENDRAL_DISK3D_OBJECTS}
            QuendralSylvarin QuendralEngine PkgConfig::SNDFILE PkgConfig::SDL2 GTest::gtest
        FUZZ_OPTIONS -detect_leaks=0)
endif()

# The 3D player's frame on the default data, per background effect; built with the benchmarks,
# run by hand under Xvfb.
if(QUENDRAL_BENCHMARKS AND TARGET QuendralSylvarin)
    add_executable(PlayerFrameBenchmark
        ${CMAKE_CURRENT_LIST_DIR}/PlayerFrameBenchmark.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PlayerFrameBenchmarkGl.cpp)
    target_compile_definitions(PlayerFrameBenchmark PRIVATE QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(PlayerFrameBenchmark PRIVATE ${QUENDRAL_DISK3D_OBJECTS} QuendralSylvarin QuendralEngine
        PkgConfig::SNDFILE PkgConfig::SDL2 PkgConfig::EPOXY)
endif()
