# The window tests look at their windows through X; the module tests load a small shared object.
if(TARGET PlatformTests)
    pkg_check_modules(X11_TEST REQUIRED IMPORTED_TARGET x11 xext)
    target_link_libraries(PlatformTests PRIVATE PkgConfig::X11_TEST)
    add_library(Win32TestModule MODULE ${CMAKE_CURRENT_LIST_DIR}/Win32TestModule.cpp)
    set_target_properties(Win32TestModule PROPERTIES PREFIX "" SUFFIX ".fx" OUTPUT_NAME "TestModule"
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testmodules)
    add_dependencies(PlatformTests Win32TestModule)
    target_compile_definitions(PlatformTests PRIVATE
        QUENDRAL_TEST_MODULE="${CMAKE_BINARY_DIR}/testmodules/TestModule.fx")
    # The video start tests run the layer's start in a process of their own.
    add_executable(VideoStartHost ${CMAKE_CURRENT_LIST_DIR}/VideoStartHost.cpp)
    target_link_libraries(VideoStartHost PRIVATE QuendralTestSupport QuendralPlatform PkgConfig::SDL2)
    add_dependencies(PlatformTests VideoStartHost)
    target_compile_definitions(PlatformTests PRIVATE QUENDRAL_VIDEO_START_HOST="$<TARGET_FILE:VideoStartHost>")
endif()
