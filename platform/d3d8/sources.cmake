# Direct3D 8 on OpenGL: one file per concern.
set(PLATFORM_D3D8_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_blocks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_direct3d.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_resources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_shadergen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_vshader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3d8_window.cpp
)
