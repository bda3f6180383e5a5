# Resident memory of a long playlist; built with the benchmarks, run by tools/bench.
if(QUENDRAL_BENCHMARKS)
    add_executable(PlaylistMemoryBenchmark
        ${CMAKE_CURRENT_LIST_DIR}/PlaylistMemoryBenchmark.cpp
        ${PLAYER_CORE_SOURCES})
    target_include_directories(PlaylistMemoryBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/players/core
        ${SIDPLAY_INCLUDE_DIR})
    target_compile_definitions(PlaylistMemoryBenchmark PRIVATE QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(PlaylistMemoryBenchmark PRIVATE QuendralEngine ${SIDPLAY_LIBRARY})
endif()
