# The committed default data: consistent with its config.xml, and equal to a fresh generator run.
if(TARGET AssetGenerator)
    add_executable(AssetCheck ${CMAKE_CURRENT_LIST_DIR}/AssetCheck.cpp)
    target_include_directories(AssetCheck PRIVATE ${SIDPLAY_INCLUDE_DIR} ${CMAKE_SOURCE_DIR}/players/disk3d)
    target_link_libraries(AssetCheck PRIVATE JPEG::JPEG PkgConfig::OPENMPT PkgConfig::SNDFILE PkgConfig::TINYXML
        ${SIDPLAY_LIBRARY})
    add_test(NAME Assets.Consistent COMMAND AssetCheck ${CMAKE_SOURCE_DIR}/assets)
    add_test(NAME Assets.Generate COMMAND AssetGenerator ${CMAKE_CURRENT_BINARY_DIR}/fresh-assets)
    add_test(NAME Assets.MatchGenerator
        COMMAND AssetCheck ${CMAKE_SOURCE_DIR}/assets ${CMAKE_CURRENT_BINARY_DIR}/fresh-assets)
    set_tests_properties(Assets.Generate PROPERTIES FIXTURES_SETUP FreshAssets)
    set_tests_properties(Assets.MatchGenerator PROPERTIES FIXTURES_REQUIRED FreshAssets)
    set_tests_properties(Assets.Consistent Assets.Generate Assets.MatchGenerator PROPERTIES
        ENVIRONMENT "${QUENDRAL_TEST_ENV}" TIMEOUT 600)
endif()

# The effect scenes read with the scene library's own LightWave readers.
if(TARGET AssetGenerator AND TARGET QuendralSylvarin)
    add_executable(SceneAssetCheck ${CMAKE_CURRENT_LIST_DIR}/SceneAssetCheck.cpp)
    target_include_directories(SceneAssetCheck PRIVATE ${QUENDRAL_SCENE_INCLUDES})
    target_link_libraries(SceneAssetCheck PRIVATE QuendralSylvarin)
    add_test(NAME Assets.Scenes COMMAND SceneAssetCheck ${CMAKE_SOURCE_DIR}/assets)
    add_test(NAME Assets.FreshScenes COMMAND SceneAssetCheck ${CMAKE_CURRENT_BINARY_DIR}/fresh-assets)
    set_tests_properties(Assets.FreshScenes PROPERTIES FIXTURES_REQUIRED FreshAssets)
    set_tests_properties(Assets.Scenes Assets.FreshScenes PROPERTIES ENVIRONMENT "${QUENDRAL_TEST_ENV}" TIMEOUT 120)
endif()
