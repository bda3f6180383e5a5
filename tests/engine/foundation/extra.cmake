if(QUENDRAL_BENCHMARKS)
    add_executable(AnimationBenchmark ${CMAKE_CURRENT_LIST_DIR}/AnimationBenchmark.cpp)
    target_link_libraries(AnimationBenchmark PRIVATE QuendralEngine benchmark::benchmark)
    add_executable(RarUnpackBenchmark ${CMAKE_CURRENT_LIST_DIR}/RarUnpackBenchmark.cpp)
    target_link_libraries(RarUnpackBenchmark PRIVATE QuendralEngine benchmark::benchmark)
    target_compile_definitions(RarUnpackBenchmark PRIVATE QUENDRAL_TESTDATA_DIR="${QUENDRAL_TESTDATA_DIR}")
endif()

# Fuzz entry points of the RAR reader: the decoder alone, fed from memory, and the header walk,
# the cipher and the decoder on archives written to a file.
quendral_fuzz_target(RarUnpack
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/RarUnpackFuzz.cpp ${CMAKE_SOURCE_DIR}/engine/foundation/RarUnpack.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/engine/foundation ${CMAKE_SOURCE_DIR}/platform/win32)
quendral_fuzz_target(RarReader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/RarReaderFuzz.cpp ${CMAKE_SOURCE_DIR}/engine/foundation/RarReader.cpp
        ${CMAKE_SOURCE_DIR}/engine/foundation/RarUnpack.cpp ${CMAKE_SOURCE_DIR}/platform/win32/linux_path.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/engine/foundation ${CMAKE_SOURCE_DIR}/platform/win32
    LIBS ZLIB::ZLIB)

# The document parser and the expression compiler on outside text.
quendral_fuzz_target(XmlDocument
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/XmlDocumentFuzz.cpp
    LIBS QuendralEngine
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/XmlDocument)
quendral_fuzz_target(Expression
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/ExpressionFuzz.cpp
    LIBS QuendralEngine
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/Expression)
# The header walk's archive file goes again after each input.
add_test(NAME RarReaderReplayLeavesNoFile
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:RarReaderReplay>
        "-DARGS=--seeds;${CMAKE_BINARY_DIR}/fuzz-seeds/RarReaderTemp"
        -DDIR=${CMAKE_BINARY_DIR}/fuzz-temp/RarReader
        -P ${CMAKE_SOURCE_DIR}/tests/LeavesNoTemporaryFile.cmake)
set_tests_properties(RarReaderReplayLeavesNoFile PROPERTIES TIMEOUT 120 LABELS fuzz
    ENVIRONMENT "${QUENDRAL_TEST_ENV}")
