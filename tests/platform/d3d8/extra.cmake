# The layer against plain OpenGL on the same batches; built with the benchmarks, run by hand.
if(QUENDRAL_BENCHMARKS)
    add_executable(D3D8Benchmark ${CMAKE_CURRENT_LIST_DIR}/D3D8Benchmark.cpp)
    target_link_libraries(D3D8Benchmark PRIVATE QuendralPlatform PkgConfig::SDL2 PkgConfig::EPOXY)
endif()
