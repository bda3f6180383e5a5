# Benchmarks of the LightWave readers and the level loader; fuzz target of the LightWave readers.
if(QUENDRAL_BENCHMARKS AND TARGET QuendralSylvarin)
    add_executable(LightWaveBenchmark ${CMAKE_CURRENT_LIST_DIR}/LightWaveBenchmark.cpp)
    target_include_directories(LightWaveBenchmark PRIVATE ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(LightWaveBenchmark PRIVATE QuendralSylvarin benchmark::benchmark benchmark::benchmark_main)

    # Needs a display for its device: xvfb-run build/.../LevelLoadBenchmark
    add_executable(LevelLoadBenchmark ${CMAKE_CURRENT_LIST_DIR}/LevelLoadBenchmark.cpp)
    target_include_directories(LevelLoadBenchmark PRIVATE ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(LevelLoadBenchmark PRIVATE QuendralSylvarin QuendralEngine benchmark::benchmark)
endif()

# libFuzzer needs clang; the readers are compiled in so that they carry the coverage hooks.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND SCENE_IMPORT_LWLIB_SOURCES)
    add_executable(LightWaveFuzzer ${CMAKE_CURRENT_LIST_DIR}/LightWaveFuzzer.cpp ${SCENE_IMPORT_LWLIB_SOURCES})
    target_include_directories(LightWaveFuzzer PRIVATE ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(LightWaveFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(LightWaveFuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

# The level loader and the shader-script reader on a real device (under Xvfb), with the tiny
# level's files in a fixture folder.
if(TARGET QuendralSylvarin)
    foreach(target Quake3Level Quake3Shader)
        set(corpus)
        if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target})
            set(corpus CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target})
        endif()
        quendral_fuzz_target(${target}
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}Fuzz.cpp ${CMAKE_SOURCE_DIR}/tests/TestSupport.cpp
            INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${QUENDRAL_SCENE_INCLUDES}
            LIBS QuendralSylvarin QuendralEngine GTest::gtest
            FUZZ_OPTIONS -detect_leaks=0
            ${corpus})
    endforeach()
endif()
