# The 3D player's frame on the default data, per background effect; built with the benchmarks,
# run by hand under Xvfb.
if(QUENDRAL_BENCHMARKS AND TARGET QuendralSylvarin)
    add_executable(PlayerFrameBenchmark
        ${CMAKE_CURRENT_LIST_DIR}/PlayerFrameBenchmark.cpp
        ${CMAKE_CURRENT_LIST_DIR}/PlayerFrameBenchmarkGl.cpp
        ${PLAYER_CORE_SOURCES} ${PLAYER_DISK3D_SOURCES})
    target_include_directories(PlayerFrameBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/players/core
        ${CMAKE_SOURCE_DIR}/players/disk3d ${SIDPLAY_INCLUDE_DIR})
    target_compile_definitions(PlayerFrameBenchmark PRIVATE QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(PlayerFrameBenchmark PRIVATE QuendralSylvarin QuendralEngine ${SIDPLAY_LIBRARY}
        PkgConfig::SNDFILE PkgConfig::SDL2 PkgConfig::EPOXY)
endif()
