# user32, gdi32, kernel32, comdlg32 and run-time helpers on SDL2 and POSIX.
set(PLATFORM_WIN32_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kernel32_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel32_misc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel32_thread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/crt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux_path.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel32_find.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kernel32_module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user32_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user32_message.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user32_cursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/user32_msgbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi32_region.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gdi32_bitmap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/comdlg32_open.cpp
)
