# MusicDiskIntro without its main(); the tests compile these in too.
set(PLAYER_INTRO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPalette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRasterBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CBitmapFont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IntroScreen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CLiteProperty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CGdiDevice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CIntroPlayerApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../disk3d/PlayerActions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../disk3d/PlayerOpenFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../disk3d/PlayerReport.cpp
)
set(PLAYER_INTRO_MAIN ${CMAKE_CURRENT_LIST_DIR}/IntroMain.cpp)
