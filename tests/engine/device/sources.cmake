set(ENGINE_DEVICE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ImageFixtures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRenderStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTextureStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextureImageTest.cpp
)
