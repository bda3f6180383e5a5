set(INTRO_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/IntroScreenTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CLitePropertyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CIntroPlayerAppTest.cpp
)
