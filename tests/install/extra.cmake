# The installed tree used from outside: one install step, then the launchers, a find_package
# build and a pkg-config build of the host and plug-in under tests/install/outside, in parallel.
if(TARGET MusicDisk AND TARGET MusicDiskIntro AND TARGET QuendralSylvarin)
    # The level the scene example draws from outside.
    add_executable(InstallTestLevel ${CMAKE_CURRENT_LIST_DIR}/InstallTestLevel.cpp)
    target_include_directories(InstallTestLevel PRIVATE ${CMAKE_SOURCE_DIR}/tests/scene/import)
    set(QUENDRAL_INSTALL_TEST
        ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/tests/install -DCXX=${CMAKE_CXX_COMPILER} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
        -DLEVEL_WRITER=$<TARGET_FILE:InstallTestLevel>)
    foreach(step install launchers find_package pkg_config)
        add_test(NAME Install.${step} COMMAND ${QUENDRAL_INSTALL_TEST} -DSTEP=${step}
            -P ${CMAKE_CURRENT_LIST_DIR}/InstallTest.cmake)
        set_tests_properties(Install.${step} PROPERTIES ENVIRONMENT "${QUENDRAL_TEST_ENV}" TIMEOUT 600)
        if(step STREQUAL "install")
            set_tests_properties(Install.${step} PROPERTIES FIXTURES_SETUP QuendralInstalled)
        else()
            set_tests_properties(Install.${step} PROPERTIES FIXTURES_REQUIRED QuendralInstalled)
        endif()
    endforeach()
endif()

# The README shows the scene example as the install test builds it.
add_test(NAME Install.readme_example COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -P ${CMAKE_CURRENT_LIST_DIR}/ReadmeExample.cmake)
