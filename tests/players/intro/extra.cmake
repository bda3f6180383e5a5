# The intro player's start-up on its config.xml; it compiles its foundation and platform parts
# in, as its program does.
if(PLAYER_INTRO_SOURCES)
    quendral_fuzz_target(IntroConfig
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/IntroConfigFuzz.cpp ${CMAKE_SOURCE_DIR}/tests/platform/audio/AudioFixtures.cpp
            ${CMAKE_SOURCE_DIR}/tests/TestSupport.cpp ${PLAYER_INTRO_SOURCES} ${PLAYER_CORE_SOURCES}
            ${ENGINE_FOUNDATION_INTRO_SOURCES} ${PLATFORM_WIN32_SOURCES} ${PLATFORM_AUDIO_SOURCES}
        INCLUDES ${CMAKE_SOURCE_DIR}/players/core ${CMAKE_SOURCE_DIR}/players/intro ${CMAKE_SOURCE_DIR}/players/disk3d
            ${QUENDRAL_ENGINE_INCLUDES} ${QUENDRAL_PLATFORM_INCLUDES} ${SIDPLAY_INCLUDE_DIR}
            ${CMAKE_SOURCE_DIR}/tests/platform/audio
        LIBS PkgConfig::SDL2 PkgConfig::OPENMPT PkgConfig::SNDFILE PkgConfig::TINYXML PkgConfig::FREETYPE
            PkgConfig::FONTCONFIG ${SIDPLAY_LIBRARY} Threads::Threads ${CMAKE_DL_LIBS} GTest::gtest
        DEFINITIONS QUENDRAL_STATIC_BUILD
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
