set(ENGINE_EFFECTS_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/EffectTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTimeSegmentTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CLayerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPluginFactoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSoundDeviceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CEffectRenderScriptTest.cpp
)
