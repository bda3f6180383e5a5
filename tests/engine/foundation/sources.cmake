set(ENGINE_FOUNDATION_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CRefCounterTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CStringTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTokenizerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CStreamTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDataBufferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFileTest.cpp
)
