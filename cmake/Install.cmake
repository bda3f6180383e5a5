# The installed tree, for any prefix (cmake --install <build> --prefix <P>):
#   P/lib                      the shared libraries, versioned, with the CMake package and pkg-config files
#   P/include/quendral         every header a host or plug-in includes, the platform headers among them
#   P/libexec/quendral         the two programs
#   P/bin                      launchers that start them in their data folder
#   P/share/quendral           the players' default data (config.xml, skin, effect scenes, tunes)
#   P/share/doc/quendral       the README, which the players' and launchers' hints name
#   P/share/applications       a desktop entry per player
#   P/share/icons/hicolor      the players' icons, named by their desktop entries
# Everything but the desktop entries finds the rest by relative paths, so the tree may move.
include(CMakePackageConfigHelpers)

set(QUENDRAL_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/quendral)
set(QUENDRAL_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quendral)
# The players look for it at ../../share/doc/quendral from libexec/quendral.
set(QUENDRAL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quendral)
set(QUENDRAL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quendral)
set(QUENDRAL_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The path from one installed folder to another, both given relative to the prefix.
function(quendral_relative_path out from to)
    file(RELATIVE_PATH path /prefix/${from} /prefix/${to})
    set(${out} ${path} PARENT_SCOPE)
endfunction()

set(QUENDRAL_LIBRARIES QuendralPlatform QuendralEngine)
if(TARGET QuendralSylvarin)
    list(APPEND QUENDRAL_LIBRARIES QuendralSylvarin)
endif()
set(QUENDRAL_PROGRAMS)
foreach(program MusicDisk MusicDiskIntro)
    if(TARGET ${program})
        list(APPEND QUENDRAL_PROGRAMS ${program})
    endif()
endforeach()

# Libraries: libX.so.1 is the soname, libX.so the name to link against.
set_target_properties(${QUENDRAL_LIBRARIES} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
set_target_properties(QuendralPlatform PROPERTIES EXPORT_NAME Platform)
set_target_properties(QuendralEngine PROPERTIES EXPORT_NAME Engine)
if(TARGET QuendralSylvarin)
    set_target_properties(QuendralSylvarin PROPERTIES EXPORT_NAME Sylvarin)
endif()
# Libraries built with the sanitizers need their run time in every program that links them.
set(QUENDRAL_PC_SANITIZE "")
if(QUENDRAL_SANITIZE)
    target_link_options(QuendralPlatform INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
    set(QUENDRAL_PC_SANITIZE " -fsanitize=address,undefined")
endif()
install(TARGETS ${QUENDRAL_LIBRARIES} EXPORT QuendralTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers: the engine's and the scene library's, and the platform headers that stand in for
# the system's SDK headers they include (windows.h, d3d8.h, d3dx8.h and their parts).
file(GLOB QUENDRAL_LIBRARY_HEADERS CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/engine/*/*.h
    ${CMAKE_SOURCE_DIR}/scene/*/*.h)
set(QUENDRAL_PLATFORM_HEADERS)
foreach(header
        win32/windows.h win32/windef.h win32/winbase.h win32/winbase_thread.h win32/winuser.h win32/wingdi.h
        win32/crt.h win32/unknwn.h win32/platform_export.h
        d3d8/d3d8.h d3d8/d3d8caps.h d3d8/d3d8types.h
        d3dx8/d3dx8.h d3dx8/d3dx8core.h d3dx8/d3dx8math.h d3dx8/d3dx8math_types.h d3dx8/d3dx8mesh.h
        d3dx8/d3dx8tex.h)
    list(APPEND QUENDRAL_PLATFORM_HEADERS ${CMAKE_SOURCE_DIR}/platform/${header})
endforeach()
install(FILES ${QUENDRAL_LIBRARY_HEADERS} ${QUENDRAL_PLATFORM_HEADERS} DESTINATION ${QUENDRAL_INSTALL_INCLUDEDIR})

# CMake package: find_package(Quendral) gives Quendral::Engine and Quendral::Sylvarin.
install(EXPORT QuendralTargets NAMESPACE Quendral:: DESTINATION ${QUENDRAL_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuendralConfig.cmake.in
    ${CMAKE_BINARY_DIR}/install/QuendralConfig.cmake
    INSTALL_DESTINATION ${QUENDRAL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/QuendralConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/QuendralConfig.cmake ${CMAKE_BINARY_DIR}/install/QuendralConfigVersion.cmake
    DESTINATION ${QUENDRAL_INSTALL_CMAKEDIR})

# pkg-config: quendral-engine and quendral-sylvarin, found relative to the .pc file itself.
quendral_relative_path(QUENDRAL_PC_TO_PREFIX ${QUENDRAL_INSTALL_PKGCONFIGDIR} .)
string(REGEX REPLACE "/$" "" QUENDRAL_PC_TO_PREFIX "${QUENDRAL_PC_TO_PREFIX}")
set(QUENDRAL_PC_PACKAGES quendral-engine)
if(TARGET QuendralSylvarin)
    list(APPEND QUENDRAL_PC_PACKAGES quendral-sylvarin)
endif()
foreach(package ${QUENDRAL_PC_PACKAGES})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${package}.pc.in ${CMAKE_BINARY_DIR}/install/${package}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/install/${package}.pc DESTINATION ${QUENDRAL_INSTALL_PKGCONFIGDIR})
endforeach()

# The players' default data, without the generator that writes it; the players' icons go to
# the desktop's icon theme.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${QUENDRAL_INSTALL_DATADIR}
    PATTERN generator EXCLUDE
    PATTERN icons EXCLUDE
    PATTERN README.md EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QUENDRAL_INSTALL_DOCDIR})

# Programs: the players take no arguments and read config.xml from the working directory, so
# each gets a launcher in bin that enters the folder of music it is given (or the data folder),
# and a desktop entry whose working directory is the data folder.
quendral_relative_path(QUENDRAL_PROGRAM_RPATH ${QUENDRAL_INSTALL_LIBEXECDIR} ${CMAKE_INSTALL_LIBDIR})
quendral_relative_path(QUENDRAL_BIN_TO_DATA ${CMAKE_INSTALL_BINDIR} ${QUENDRAL_INSTALL_DATADIR})
quendral_relative_path(QUENDRAL_BIN_TO_LIBEXEC ${CMAKE_INSTALL_BINDIR} ${QUENDRAL_INSTALL_LIBEXECDIR})
quendral_relative_path(QUENDRAL_BIN_TO_DOC ${CMAKE_INSTALL_BINDIR} ${QUENDRAL_INSTALL_DOCDIR})
set(QUENDRAL_DESKTOP_COMMENT_MusicDisk "Plays the music disk's tunes in a skinned window with 3D effects behind it")
set(QUENDRAL_DESKTOP_COMMENT_MusicDiskIntro "Plays the music disk's tunes on a retro intro screen")
foreach(program ${QUENDRAL_PROGRAMS})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${QUENDRAL_PROGRAM_RPATH}")
    install(TARGETS ${program} RUNTIME DESTINATION ${QUENDRAL_INSTALL_LIBEXECDIR})

    set(QUENDRAL_LAUNCHER_PROGRAM ${program})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/launcher.sh.in ${CMAKE_BINARY_DIR}/install/${program} @ONLY)
    install(PROGRAMS ${CMAKE_BINARY_DIR}/install/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})

    string(TOLOWER ${program} lower)
    install(CODE "
        set(QUENDRAL_DESKTOP_NAME ${program})
        set(QUENDRAL_DESKTOP_ICON quendral-${lower})
        set(QUENDRAL_DESKTOP_COMMENT \"${QUENDRAL_DESKTOP_COMMENT_${program}}\")
        set(QUENDRAL_DESKTOP_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${QUENDRAL_INSTALL_LIBEXECDIR}/${program}\")
        set(QUENDRAL_DESKTOP_DIR \"\${CMAKE_INSTALL_PREFIX}/${QUENDRAL_INSTALL_DATADIR}\")
        set(QUENDRAL_DESKTOP_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/quendral-${lower}.desktop\")
        include(\"${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake\")
    ")
endforeach()
