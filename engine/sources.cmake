include(${CMAKE_CURRENT_LIST_DIR}/foundation/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/device/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/effects/sources.cmake)
