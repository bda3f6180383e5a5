# The intro player's start-up on its config.xml; it takes its foundation and platform objects,
# as its program does.
if(TARGET QuendralPlayerIntro)
    quendral_fuzz_target(IntroConfig
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/IntroConfigFuzz.cpp
        LIBS QuendralAudioFixtures QuendralTestSupport ${QUENDRAL_INTRO_OBJECTS} GTest::gtest
        FUZZ_OPTIONS -detect_leaks=0)
endif()

# Needs a display for its window: xvfb-run build/.../IntroBenchmark
if(QUENDRAL_BENCHMARKS AND PLAYER_INTRO_SOURCES)
    add_executable(IntroBenchmark ${CMAKE_CURRENT_LIST_DIR}/IntroBenchmark.cpp ${PLAYER_INTRO_SOURCES}
        ${PLAYER_CORE_SOURCES} ${ENGINE_FOUNDATION_INTRO_SOURCES} ${PLATFORM_WIN32_SOURCES} ${PLATFORM_AUDIO_SOURCES})
    target_include_directories(IntroBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/players/core ${CMAKE_SOURCE_DIR}/players/intro
        ${CMAKE_SOURCE_DIR}/players/disk3d ${QUENDRAL_ENGINE_INCLUDES} ${QUENDRAL_PLATFORM_INCLUDES} ${SIDPLAY_INCLUDE_DIR})
    target_compile_definitions(IntroBenchmark PRIVATE QUENDRAL_STATIC_BUILD)
    target_link_libraries(IntroBenchmark PRIVATE PkgConfig::SDL2 PkgConfig::OPENMPT PkgConfig::SNDFILE
        PkgConfig::TINYXML PkgConfig::FREETYPE PkgConfig::FONTCONFIG ${SIDPLAY_LIBRARY} Threads::Threads
        ${CMAKE_DL_LIBS} benchmark::benchmark)
endif()
