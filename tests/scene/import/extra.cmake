# Benchmarks of the LightWave readers and the level loader; fuzz target of the LightWave readers.
if(QUENDRAL_BENCHMARKS AND TARGET QuendralSylvarin)
    add_executable(LightWaveBenchmark ${CMAKE_CURRENT_LIST_DIR}/LightWaveBenchmark.cpp)
    target_include_directories(LightWaveBenchmark PRIVATE ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(LightWaveBenchmark PRIVATE QuendralSylvarin benchmark::benchmark)
    target_compile_definitions(LightWaveBenchmark PRIVATE QUENDRAL_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets")

    # Needs a display for its device: xvfb-run build/.../LevelLoadBenchmark
    add_executable(LevelLoadBenchmark ${CMAKE_CURRENT_LIST_DIR}/LevelLoadBenchmark.cpp)
    target_include_directories(LevelLoadBenchmark PRIVATE ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(LevelLoadBenchmark PRIVATE QuendralSylvarin QuendralEngine benchmark::benchmark)
endif()

# The LightWave readers, compiled in.
if(SCENE_IMPORT_LWLIB_SOURCES)
    quendral_fuzz_target(LightWave
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/LightWaveFuzzer.cpp ${SCENE_IMPORT_LWLIB_SOURCES}
        INCLUDES ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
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
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}Fuzz.cpp
            INCLUDES ${CMAKE_CURRENT_LIST_DIR} ${QUENDRAL_SCENE_INCLUDES}
            LIBS QuendralTestSupport QuendralSylvarin QuendralEngine GTest::gtest
            FUZZ_OPTIONS -detect_leaks=0
            ${corpus})
    endforeach()
endif()

# Hostile level files against the loader's bounds; needs a display for its device.
if(QUENDRAL_BENCHMARKS AND TARGET QuendralSylvarin)
    add_executable(Quake3HostileBenchmark ${CMAKE_CURRENT_LIST_DIR}/Quake3HostileBenchmark.cpp)
    target_include_directories(Quake3HostileBenchmark PRIVATE ${QUENDRAL_SCENE_INCLUDES} ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(Quake3HostileBenchmark PRIVATE QuendralSylvarin QuendralEngine)
endif()
