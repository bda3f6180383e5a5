# Fuzz targets and benchmarks: each area includes its own file here.
file(GLOB QUENDRAL_EXTRA_CMAKE ${CMAKE_CURRENT_LIST_DIR}/*/extra.cmake ${CMAKE_CURRENT_LIST_DIR}/*/*/extra.cmake)
foreach(f ${QUENDRAL_EXTRA_CMAKE})
    include(${f})
endforeach()
