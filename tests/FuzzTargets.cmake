# Fuzz entry points. Each is built as a replay program (FuzzReplay.cpp as its main) that ctest
# runs over the target's generated seeds and its stored inputs (seeds and earlier findings);
# in a clang tree configured with QUENDRAL_FUZZ it is also built as a libFuzzer program.
# tools/fuzz builds the fuzz-targets target and reads fuzz-targets.txt: a line per target with
# its name, its stored inputs and its libFuzzer options, separated by '|'. A target that draws
# on a device passes -detect_leaks=0: the driver frees late, so a leak check after every input
# would cost most of the time; LeakSanitizer still checks the whole run at its end.
set(QUENDRAL_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
file(WRITE ${QUENDRAL_FUZZ_LIST} "")
add_custom_target(fuzz-targets)
# The replay programs' main, compiled once.
add_library(QuendralFuzzReplay OBJECT ${CMAKE_SOURCE_DIR}/tests/FuzzReplay.cpp)
target_include_directories(QuendralFuzzReplay PUBLIC ${CMAKE_SOURCE_DIR}/tests)

function(quendral_fuzz_target name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;INCLUDES;DEFINITIONS;FUZZ_OPTIONS" ${ARGN})
    set(programs ${name}Replay)
    add_executable(${name}Replay ${ARG_SOURCES})
    target_link_libraries(${name}Replay PRIVATE QuendralFuzzReplay)
    if(QUENDRAL_FUZZ)
        add_executable(${name}Fuzz ${ARG_SOURCES})
        target_link_options(${name}Fuzz PRIVATE -fsanitize=fuzzer)
        list(APPEND programs ${name}Fuzz)
    endif()
    foreach(program ${programs})
        target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${ARG_INCLUDES})
        target_compile_definitions(${program} PRIVATE
            QUENDRAL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            QUENDRAL_BINARY_DIR="${CMAKE_BINARY_DIR}"
            QUENDRAL_TESTDATA_DIR="${QUENDRAL_TESTDATA_DIR}"
            ${ARG_DEFINITIONS})
        target_link_libraries(${program} PRIVATE ${ARG_LIBS})
        add_dependencies(fuzz-targets ${program})
    endforeach()
    add_test(NAME ${name}Replay
        COMMAND env ${QUENDRAL_TEST_ENV} $<TARGET_FILE:${name}Replay>
            --seeds ${CMAKE_BINARY_DIR}/fuzz-seeds/${name} ${ARG_CORPUS}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}Replay PROPERTIES TIMEOUT 120 LABELS fuzz)
    string(REPLACE ";" " " options "${ARG_FUZZ_OPTIONS}")
    file(APPEND ${QUENDRAL_FUZZ_LIST} "${name}|${ARG_CORPUS}|${options}\n")
endfunction()
