# ENGINE_FOUNDATION_INTRO_SOURCES is the subset the intro program compiles in.
set(ENGINE_FOUNDATION_INTRO_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CRefCounter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CString.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTokenizer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CArchive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDataBuffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CXmlAttribute.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CXmlNode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CXmlDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTimer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CRandomize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CColor.cpp
)
set(ENGINE_FOUNDATION_SOURCES
    ${ENGINE_FOUNDATION_INTRO_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/CPropertyEnum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPropertyFileType.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CProperty.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPropertyContainer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CCommandLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CCompression.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVector2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVector.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVector4.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CQuaternion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPlane.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CMatrix.cpp
<<<<<<< HEAD
    ${CMAKE_CURRENT_LIST_DIR}/CEnvelope.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CExpression.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CPropertyAnimation.cpp
=======
>>>>>>> device
)
