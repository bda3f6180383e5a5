# Source lists of the platform layers, one file per layer.
include(${CMAKE_CURRENT_LIST_DIR}/win32/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/d3d8/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/d3dx8/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/audio/sources.cmake)
