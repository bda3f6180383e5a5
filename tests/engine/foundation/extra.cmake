if(QUENDRAL_BENCHMARKS)
    add_executable(AnimationBenchmark ${CMAKE_CURRENT_LIST_DIR}/AnimationBenchmark.cpp)
    target_link_libraries(AnimationBenchmark PRIVATE QuendralEngine benchmark::benchmark)
endif()
