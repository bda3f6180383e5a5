# The procedural LightWave readers; they need nothing beyond the C run-time.
set(SCENE_IMPORT_LWLIB_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lwlib.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwo_chunks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwo_object.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lwo_triangles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lws.cpp
)
set(SCENE_IMPORT_SOURCES
    ${SCENE_IMPORT_LWLIB_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/CQuake3Bsp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CQuake3Patch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CQuake3Shader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CQuake3ShaderScript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LightWaveConvert.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CImportLwo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CImportLws.cpp
)
