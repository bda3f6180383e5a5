set(SCENE_GRAPH_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CRotationLimitTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/COrientationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CBoundingSphereTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CNodeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CCameraTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSceneTest.cpp
)
