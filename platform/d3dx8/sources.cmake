set(PLATFORM_D3DX8_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/d3dx8math_vector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3dx8math_matrix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3dx8math_quaternion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3dx8math_plane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/d3dx8tex.cpp
)
