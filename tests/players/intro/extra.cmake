# The intro player's start-up on its config.xml; it takes its foundation and platform objects,
# as its program does.
if(TARGET QuendralPlayerIntro)
    quendral_fuzz_target(IntroConfig
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/IntroConfigFuzz.cpp
        LIBS QuendralAudioFixtures QuendralTestSupport ${QUENDRAL_INTRO_OBJECTS} GTest::gtest
        FUZZ_OPTIONS -detect_leaks=0)
endif()
