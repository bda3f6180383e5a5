include(${CMAKE_CURRENT_LIST_DIR}/graph/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/import/sources.cmake)
