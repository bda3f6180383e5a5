include(${CMAKE_CURRENT_LIST_DIR}/core/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/disk3d/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/intro/sources.cmake)
