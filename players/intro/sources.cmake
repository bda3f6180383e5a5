# MusicDiskIntro without its main() and the player core; the tests link these too.
set(PLAYER_INTRO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPalette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRasterBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CBitmapFont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IntroScreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CLiteProperty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CGdiDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CIntroPlayerApp.cpp
)
set(PLAYER_INTRO_MAIN ${CMAKE_CURRENT_LIST_DIR}/IntroMain.cpp)
