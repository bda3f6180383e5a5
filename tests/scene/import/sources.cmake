set(SCENE_IMPORT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lwlibTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwo_chunksTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwo_objectTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwo_trianglesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LightWaveConvertTest.cpp
)
