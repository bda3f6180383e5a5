# Plug-in modules that the effect runtime tests load: shared objects named *.fx without a
# prefix, linked to the engine, collected in one folder that the tests copy from.
if(TARGET QuendralEngineTests)
    set(QUENDRAL_TEST_FX_DIR ${CMAKE_BINARY_DIR}/tests/fx)
    foreach(variant FULL SECOND BROKEN)
        string(TOLOWER ${variant} name)
        set(target TestPlugin_${name})
        add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/TestPlugin.cpp)
        target_compile_definitions(${target} PRIVATE TEST_PLUGIN_${variant})
        target_link_libraries(${target} PRIVATE QuendralEngine)
        set_target_properties(${target} PROPERTIES
            PREFIX "" SUFFIX ".fx" OUTPUT_NAME "Plugin_${name}"
            LIBRARY_OUTPUT_DIRECTORY ${QUENDRAL_TEST_FX_DIR})
        add_dependencies(QuendralEngineTests ${target})
    endforeach()
    add_library(TestStartup MODULE ${CMAKE_CURRENT_LIST_DIR}/TestStartup.cpp)
    target_link_libraries(TestStartup PRIVATE QuendralEngine)
    set_target_properties(TestStartup PROPERTIES
        PREFIX "" SUFFIX ".so" OUTPUT_NAME "Startup"
        LIBRARY_OUTPUT_DIRECTORY ${QUENDRAL_TEST_FX_DIR})
    add_dependencies(QuendralEngineTests TestStartup)
endif()

# The timeline script reader, with the test plug-in module in a fixture folder.
if(TARGET TestPlugin_full)
    quendral_fuzz_target(TimelineScript
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/TimelineScriptFuzz.cpp
        INCLUDES ${CMAKE_CURRENT_LIST_DIR}
        LIBS QuendralEffectFixtures QuendralTestSupport QuendralEngine GTest::gtest
        CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/TimelineScript)
    add_dependencies(TimelineScriptReplay TestPlugin_full)
    if(TARGET TimelineScriptFuzz)
        add_dependencies(TimelineScriptFuzz TestPlugin_full)
    endif()
endif()
