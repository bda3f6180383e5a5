# Resident memory of a long playlist; built with the benchmarks, run by tools/bench.
if(QUENDRAL_BENCHMARKS)
    add_executable(PlaylistMemoryBenchmark ${CMAKE_CURRENT_LIST_DIR}/PlaylistMemoryBenchmark.cpp)
    target_compile_definitions(PlaylistMemoryBenchmark PRIVATE QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(PlaylistMemoryBenchmark PRIVATE QuendralPlayerCore QuendralEngine)
endif()
