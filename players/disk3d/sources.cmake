# The parts of MusicDisk that the intro program shares; they join the player core.
set(PLAYER_DISK3D_SHARED_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PlayerActions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayerOpenFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayerReport.cpp
)
# MusicDisk without its main() and the player core; the tests link these too.
set(PLAYER_DISK3D_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PlayerEffects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlayerSceneEffects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CGridMesh.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GridEffects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WireEffect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SkinImagePath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SkinRegion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawQuad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CHitMap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSkinFont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CScroller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/COverlayTimeline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSkinCtrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CButtonCtrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVolumeCtrl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSkin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSplashWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPlayerApp.cpp
)
set(PLAYER_DISK3D_MAIN ${CMAKE_CURRENT_LIST_DIR}/PlayerMain.cpp)
