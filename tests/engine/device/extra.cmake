# The TGA and JPEG loaders through the device's texture loading, on a real device (under Xvfb).
foreach(format Tga Jpeg)
    string(TOUPPER ${format} upper)
    if(format STREQUAL "Tga")
        set(extension tga)
    else()
        set(extension jpg)
    endif()
    quendral_fuzz_target(${format}Image
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/ImageFuzz.cpp
        INCLUDES ${CMAKE_CURRENT_LIST_DIR}
        LIBS QuendralImageFixtures QuendralTestSupport QuendralEngine JPEG::JPEG GTest::gtest
        DEFINITIONS IMAGE_${upper} IMAGE_EXTENSION="${extension}"
        FUZZ_OPTIONS -detect_leaks=0)
endforeach()

# Needs a display for its device: xvfb-run build/.../TextureLoadBenchmark
if(QUENDRAL_BENCHMARKS)
    add_executable(TextureLoadBenchmark ${CMAKE_CURRENT_LIST_DIR}/TextureLoadBenchmark.cpp)
    target_link_libraries(TextureLoadBenchmark PRIVATE QuendralEngine JPEG::JPEG benchmark::benchmark)
endif()

# The dearest JPEG files the reader accepts and the hostile forms it refuses, each load in a process
# of its own.
if(QUENDRAL_BENCHMARKS)
    add_executable(JpegHostileBenchmark ${CMAKE_CURRENT_LIST_DIR}/JpegHostileBenchmark.cpp)
    target_link_libraries(JpegHostileBenchmark PRIVATE QuendralImageFixtures QuendralTestSupport QuendralEngine)
endif()
