if(QUENDRAL_BENCHMARKS)
    add_executable(AnimationBenchmark ${CMAKE_CURRENT_LIST_DIR}/AnimationBenchmark.cpp)
    target_link_libraries(AnimationBenchmark PRIVATE QuendralEngine benchmark::benchmark)
endif()

# libFuzzer targets for the RAR reader; only a clang build has them:
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz && cmake --build build/fuzz --target RarUnpackFuzz RarReaderFuzz
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(RAR_FUZZ_FLAGS -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)

    # The decoder alone, fed from memory.
    add_executable(RarUnpackFuzz
        ${CMAKE_CURRENT_LIST_DIR}/fuzz/RarUnpackFuzz.cpp
        ${CMAKE_SOURCE_DIR}/engine/foundation/RarUnpack.cpp)
    # The header walk, the cipher and the decoder, on archives written to a file.
    add_executable(RarReaderFuzz
        ${CMAKE_CURRENT_LIST_DIR}/fuzz/RarReaderFuzz.cpp
        ${CMAKE_SOURCE_DIR}/engine/foundation/RarReader.cpp
        ${CMAKE_SOURCE_DIR}/engine/foundation/RarUnpack.cpp
        ${CMAKE_SOURCE_DIR}/platform/win32/linux_path.cpp)
    foreach(target RarUnpackFuzz RarReaderFuzz)
        target_include_directories(${target} PRIVATE
            ${CMAKE_SOURCE_DIR}/engine/foundation ${CMAKE_SOURCE_DIR}/platform/win32)
        target_compile_options(${target} PRIVATE ${RAR_FUZZ_FLAGS})
        target_link_options(${target} PRIVATE ${RAR_FUZZ_FLAGS})
    endforeach()
endif()

if(QUENDRAL_BENCHMARKS)
    add_executable(RarUnpackBenchmark ${CMAKE_CURRENT_LIST_DIR}/RarUnpackBenchmark.cpp)
    target_link_libraries(RarUnpackBenchmark PRIVATE QuendralEngine benchmark::benchmark)
    target_compile_definitions(RarUnpackBenchmark PRIVATE QUENDRAL_TESTDATA_DIR="${QUENDRAL_TESTDATA_DIR}")
endif()

# The document parser and the expression compiler on outside text.
quendral_fuzz_target(XmlDocument
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/XmlDocumentFuzz.cpp
    LIBS QuendralEngine
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/XmlDocument)
quendral_fuzz_target(Expression
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/ExpressionFuzz.cpp
    LIBS QuendralEngine
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/Expression)
