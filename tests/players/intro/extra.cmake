# The intro player's start-up on its config.xml; it takes its foundation and platform objects,
# as its program does.
if(TARGET QuendralPlayerIntro)
    quendral_fuzz_target(IntroConfig
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/IntroConfigFuzz.cpp
        LIBS QuendralAudioFixtures QuendralTestSupport ${QUENDRAL_INTRO_OBJECTS} GTest::gtest
        FUZZ_OPTIONS -detect_leaks=0)
endif()

# Needs a display for its window: xvfb-run build/.../IntroBenchmark
if(QUENDRAL_BENCHMARKS AND TARGET QuendralPlayerIntro)
    add_executable(IntroBenchmark ${CMAKE_CURRENT_LIST_DIR}/IntroBenchmark.cpp)
    target_link_libraries(IntroBenchmark PRIVATE ${QUENDRAL_INTRO_OBJECTS} benchmark::benchmark)
    target_compile_definitions(IntroBenchmark PRIVATE QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
