set(PLATFORM_D3DX8_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/D3dx8MathVectorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/D3dx8MathMatrixTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/D3dx8MathQuaternionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/D3dx8MathPlaneTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/D3dx8TexTest.cpp
)
