# Installs a build into a fresh prefix as a user would, checks the installed tree, moves it
# elsewhere, and then uses it from outside: starts the players through their launchers from
# another folder, and builds and runs a host and an effect plug-in against the installed
# libraries, once through find_package and once through pkg-config.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DWORK_DIR=<scratch folder> -DCXX=<c++ compiler>
#         -DLIBDIR=lib -DLEVEL_WRITER=<InstallTestLevel program>
#         [-DSTEP=install|launchers|find_package|pkg_config] -P InstallTest.cmake
#
# Without STEP every step runs in turn; the later steps use the tree the install step left in
# WORK_DIR/moved. The players and the host need a display (Xvfb under the test suite).
cmake_minimum_required(VERSION 3.18)

foreach(variable BUILD_DIR SOURCE_DIR WORK_DIR CXX LIBDIR LEVEL_WRITER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()
if(NOT STEP)
    set(STEP install launchers find_package pkg_config)
endif()
set(STAGED ${WORK_DIR}/staged)
set(PREFIX ${WORK_DIR}/moved)
set(OUTSIDE ${SOURCE_DIR}/tests/install/outside)
set(LIBRARIES QuendralPlatform QuendralEngine QuendralSylvarin)
set(PROGRAMS MusicDisk MusicDiskIntro)

# Runs a command and stops the test with its output when it fails.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}")
    endif()
endfunction()

function(dynamic_section out file)
    execute_process(COMMAND readelf -d ${file} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf cannot read ${file}: ${output}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

# Every run path of a file is relative to the file itself.
function(expect_relative_run_path file)
    dynamic_section(section ${file})
    string(REGEX MATCHALL "(RUNPATH|RPATH)[^\n]*\\[[^]]*\\]" entries "${section}")
    if(NOT entries)
        message(FATAL_ERROR "${file} has no run path")
    endif()
    foreach(entry ${entries})
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" paths "${entry}")
        string(REPLACE ":" ";" paths "${paths}")
        foreach(path ${paths})
            if(NOT path MATCHES "^\\$ORIGIN(/|$)")
                message(FATAL_ERROR "${file} has the run path ${path}, not one relative to itself")
            endif()
        endforeach()
    endforeach()
endfunction()

# The saved script holds what the host played: the plug-in's effect with its expression, its
# keys and the frames it counted.
function(expect_saved_script file)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "the host saved no script at ${file}")
    endif()
    file(READ ${file} text)
    foreach(line
            "<Layer name='Band' start='0.000000' end='60.000000'>"
            "<Effect import='Pulse' start='0.000000' end='60.000000'>"
            "<Expression channel='0' value='TIME*2'/>"
            "<Keyframe channel='0' pre='1' post='1'>"
            "<Property name='frames' value='5'/>")
        string(FIND "${text}" "${line}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "the saved script ${file} lacks the line ${line}:\n${text}")
        endif()
    endforeach()
endfunction()

function(run_host what host plugins script saved)
    file(REMOVE ${saved})
    run("${what}: the host" ${host} ${plugins} ${script} ${saved})
    expect_saved_script(${saved})
endfunction()

if("install" IN_LIST STEP)
    file(REMOVE_RECURSE ${WORK_DIR})
    foreach(program ${PROGRAMS})
        if(NOT EXISTS ${BUILD_DIR}/bin/${program})
            message(FATAL_ERROR "${program} is not built in ${BUILD_DIR}")
        endif()
    endforeach()
    run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGED})

    # Libraries: the file carries the full version, the soname the major one, the link name
    # points at the soname.
    foreach(library ${LIBRARIES})
        set(base ${STAGED}/${LIBDIR}/lib${library}.so)
        file(GLOB files ${base}.*.*.*)
        list(LENGTH files count)
        if(NOT count EQUAL 1)
            message(FATAL_ERROR "expected one versioned ${base}.X.Y.Z, found: ${files}")
        endif()
        string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+$" version "${files}")
        string(REGEX MATCH "^[0-9]+" major "${version}")
        dynamic_section(section ${files})
        if(NOT section MATCHES "SONAME[^\n]*\\[lib${library}\\.so\\.${major}\\]")
            message(FATAL_ERROR "${files} has no soname lib${library}.so.${major}")
        endif()
        foreach(link ${base} ${base}.${major})
            if(NOT IS_SYMLINK ${link})
                message(FATAL_ERROR "${link} is not a link")
            endif()
            get_filename_component(target ${link} REALPATH)
            if(NOT target STREQUAL files)
                message(FATAL_ERROR "${link} points at ${target}")
            endif()
        endforeach()
        expect_relative_run_path(${files})
    endforeach()

    # Programs with relative run paths, launchers on the prefix's PATH.
    foreach(program ${PROGRAMS})
        if(NOT EXISTS ${STAGED}/libexec/quendral/${program})
            message(FATAL_ERROR "${program} is not installed")
        endif()
        expect_relative_run_path(${STAGED}/libexec/quendral/${program})
        if(NOT EXISTS ${STAGED}/bin/${program})
            message(FATAL_ERROR "the ${program} launcher is not installed")
        endif()
        file(READ ${STAGED}/bin/${program} launcher)
        string(FIND "${launcher}" "${STAGED}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "the ${program} launcher names the prefix outright")
        endif()
    endforeach()

    # The default data is the source tree's assets/ without its generator.
    file(GLOB_RECURSE expected RELATIVE ${SOURCE_DIR}/assets ${SOURCE_DIR}/assets/*)
    list(FILTER expected EXCLUDE REGEX "^generator/|^README.md$|^icons/")
    file(GLOB_RECURSE installed RELATIVE ${STAGED}/share/quendral ${STAGED}/share/quendral/*)
    list(SORT expected)
    list(SORT installed)
    if(NOT expected STREQUAL installed)
        message(FATAL_ERROR "share/quendral holds\n${installed}\ninstead of\n${expected}")
    endif()
    foreach(file config.xml skins/stdskin/album_cover.jpg)
        file(SHA256 ${SOURCE_DIR}/assets/${file} source)
        file(SHA256 ${STAGED}/share/quendral/${file} copy)
        if(NOT source STREQUAL copy)
            message(FATAL_ERROR "share/quendral/${file} differs from the source tree's")
        endif()
    endforeach()

    # Desktop entries: the program by absolute path, started in the data folder.
    foreach(program ${PROGRAMS})
        string(TOLOWER ${program} lower)
        set(entry ${STAGED}/share/applications/quendral-${lower}.desktop)
        if(NOT EXISTS ${entry})
            message(FATAL_ERROR "no desktop entry ${entry}")
        endif()
        file(STRINGS ${entry} lines)
        list(GET lines 0 group)
        if(NOT group STREQUAL "[Desktop Entry]")
            message(FATAL_ERROR "${entry} begins with ${group}")
        endif()
        foreach(line "Type=Application" "Name=${program}" "Exec=\"${STAGED}/libexec/quendral/${program}\""
                "Path=${STAGED}/share/quendral" "Icon=quendral-${lower}")
            if(NOT line IN_LIST lines)
                message(FATAL_ERROR "${entry} lacks ${line}:\n${lines}")
            endif()
        endforeach()
        # The icon it names, in the theme's folders, as PNG images of the folders' sizes.
        foreach(size 48 128 256)
            set(icon ${STAGED}/share/icons/hicolor/${size}x${size}/apps/quendral-${lower}.png)
            if(NOT EXISTS ${icon})
                message(FATAL_ERROR "no icon ${icon}")
            endif()
            file(READ ${icon} header LIMIT 24 HEX)
            string(SUBSTRING "${header}" 0 16 signature)
            string(SUBSTRING "${header}" 32 16 dimensions)
            math(EXPR expected_dimensions "${size}" OUTPUT_FORMAT HEXADECIMAL)
            string(REGEX REPLACE "^0x" "" expected_dimensions "${expected_dimensions}")
            string(LENGTH "${expected_dimensions}" digits)
            math(EXPR pad "8 - ${digits}")
            string(REPEAT "0" ${pad} zeros)
            set(expected_dimensions "${zeros}${expected_dimensions}${zeros}${expected_dimensions}")
            if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL expected_dimensions)
                message(FATAL_ERROR "${icon} is not a ${size} by ${size} PNG image (${header})")
            endif()
        endforeach()
    endforeach()

    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    if(DESKTOP_FILE_VALIDATE)
        file(GLOB entries ${STAGED}/share/applications/*.desktop)
        run("desktop-file-validate" ${DESKTOP_FILE_VALIDATE} ${entries})
    endif()

    # The README the hints name, beside the data.
    file(SHA256 ${SOURCE_DIR}/README.md source)
    file(SHA256 ${STAGED}/share/doc/quendral/README.md copy)
    if(NOT source STREQUAL copy)
        message(FATAL_ERROR "share/doc/quendral/README.md is not the source tree's README")
    endif()

    foreach(file ${LIBDIR}/cmake/Quendral/QuendralConfig.cmake ${LIBDIR}/pkgconfig/quendral-engine.pc
            ${LIBDIR}/pkgconfig/quendral-sylvarin.pc include/quendral/CEffectRender.h include/quendral/CScene.h
            include/quendral/windows.h include/quendral/d3d8.h include/quendral/d3dx8.h)
        if(NOT EXISTS ${STAGED}/${file})
            message(FATAL_ERROR "${file} is not installed")
        endif()
    endforeach()

    # Everything from here on uses the tree at another place, so nothing may name the first one.
    file(RENAME ${STAGED} ${PREFIX})
endif()

if("launchers" IN_LIST STEP)
    # The audio goes nowhere; the players open the display of the test, or none where they are
    # to fail (a failure on a display waits in a message box). Leaks are not looked for here: a
    # player that plays is stopped from outside.
    set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
    set(ENV{SDL_AUDIODRIVER} disk)
    set(ENV{SDL_DISKAUDIOFILE} /dev/null)
    set(elsewhere ${WORK_DIR}/elsewhere)
    file(REMOVE_RECURSE ${elsewhere})
    file(MAKE_DIRECTORY ${elsewhere}/bin)
    get_filename_component(readme ${PREFIX}/share/doc/quendral/README.md REALPATH)
    get_filename_component(nfo ${PREFIX}/share/quendral/musicdisk.nfo REALPATH)
    # Started directly from a folder without config.xml, the 3D player ends at once with 1 and
    # names the installed documents ...
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen ${PREFIX}/libexec/quendral/MusicDisk
        WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
    if(NOT result EQUAL 1)
        message(FATAL_ERROR "MusicDisk started without config.xml ended with ${result}, not 1:\n${output}")
    endif()
    foreach(named "\"Your own tunes\" in ${readme}" "and ${nfo}")
        string(FIND "${output}" "${named}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "MusicDisk without config.xml does not name ${named}:\n${output}")
        endif()
    endforeach()
    # ... while through its launcher, also through a link to it, each player plays the bundled
    # disk and is still playing after a few seconds (the intro player ends at once, with 0, when
    # it does not); so does the 3D player on a folder of one's own given to the launcher.
    set(own ${WORK_DIR}/own-music)
    file(REMOVE_RECURSE ${own})
    file(COPY ${PREFIX}/share/quendral/ DESTINATION ${own})
    file(CREATE_LINK ${PREFIX}/bin/MusicDisk ${elsewhere}/bin/MusicDisk SYMBOLIC)
    foreach(run "${elsewhere}/bin/MusicDisk" "${PREFIX}/bin/MusicDiskIntro" "${PREFIX}/bin/MusicDisk;${own}")
        execute_process(COMMAND ${run} WORKING_DIRECTORY ${elsewhere}
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 6)
        if(NOT result MATCHES "timeout")
            message(FATAL_ERROR "${run} ended with ${result} instead of playing:\n${output}")
        endif()
    endforeach()

    # Which folder the launcher plays in: a copy of it beside a program that lists its working
    # directory and its arguments.
    set(tree ${WORK_DIR}/arguments)
    file(REMOVE_RECURSE ${tree})
    file(MAKE_DIRECTORY ${tree}/share/quendral ${tree}/share/doc/quendral ${tree}/mine ${tree}/here)
    file(WRITE ${tree}/here/config.xml "<config/>")
    file(COPY ${PREFIX}/bin/MusicDisk DESTINATION ${tree}/bin)
    file(WRITE ${WORK_DIR}/list-arguments/MusicDisk "#!/bin/sh\nprintf '[%s]' \"$(pwd -P)\" \"$@\"\n")
    file(COPY ${WORK_DIR}/list-arguments/MusicDisk DESTINATION ${tree}/libexec/quendral
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    get_filename_component(tree ${tree} REALPATH)
    get_filename_component(elsewhere_real ${elsewhere} REALPATH)
    # Each: the working directory, the arguments (split at commas), the exit code, what the program
    # printed and what standard error must hold ("" for nothing), "|" between them and "@" for a
    # semicolon.
    set(bundled_hint "MusicDisk: ${elsewhere_real} holds no config.xml, so the bundled disk plays@ for your own tunes, start \"MusicDisk <folder>\" on a folder that holds config.xml, or start MusicDisk in it (see \"Your own tunes\" in ${tree}/share/doc/quendral/README.md and ${tree}/share/quendral/musicdisk.nfo)")
    set(cases
        "no folder, none with config.xml|${elsewhere}||0|[${tree}/share/quendral]|${bundled_hint}"
        "no folder, in one with config.xml|${tree}/here||0|[${tree}/here]|"
        "a folder named|${elsewhere}|${tree}/mine|0|[${tree}/mine]|"
        "a folder named relative to the working directory|${tree}|mine|0|[${tree}/mine]|"
        "a name that is no folder|${elsewhere}|${tree}/here/config.xml|1||MusicDisk: \"${tree}/here/config.xml\" is not a folder@ name a folder of music that holds config.xml (see \"Your own tunes\" in ${tree}/share/doc/quendral/README.md)"
        "two arguments|${elsewhere}|mine,more|2||usage: MusicDisk [folder of music]")
    foreach(case ${cases})
        string(REPLACE "|" ";" fields "${case}")
        list(GET fields 0 name)
        list(GET fields 1 dir)
        list(GET fields 2 arguments)
        list(GET fields 3 expected_result)
        list(GET fields 4 expected_output)
        list(GET fields 5 expected_error)
        string(ASCII 59 semicolon)
        string(REPLACE "@" "${semicolon}" expected_error "${expected_error}")
        string(REPLACE "," ";" arguments "${arguments}")
        execute_process(COMMAND ${tree}/bin/MusicDisk ${arguments} WORKING_DIRECTORY ${dir}
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error TIMEOUT 60)
        string(STRIP "${error}" error)
        string(FIND "${error}" "${expected_error}" at)
        if(NOT result EQUAL expected_result OR NOT output STREQUAL expected_output OR at EQUAL -1 OR
           (expected_error STREQUAL "" AND NOT error STREQUAL ""))
            message(FATAL_ERROR "the launcher, ${name}: ${result} [${output}] [${error}], not ${expected_result} "
                "[${expected_output}] [${expected_error}]")
        endif()
    endforeach()
endif()

if("find_package" IN_LIST STEP)
    # The outside sources are copied so that they reach nothing of the source tree.
    set(source ${WORK_DIR}/cmake-source)
    set(build ${WORK_DIR}/cmake-build)
    file(REMOVE_RECURSE ${source} ${build})
    file(COPY ${OUTSIDE}/ DESTINATION ${source})
    run("find_package: configure" ${CMAKE_COMMAND} -S ${source} -B ${build} -DCMAKE_PREFIX_PATH=${PREFIX}
        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Debug)
    run("find_package: build" ${CMAKE_COMMAND} --build ${build} -j2)
    run_host("find_package" ${build}/Host ${build} ${source}/Timeline.xml ${WORK_DIR}/saved-cmake.xml)
    # The README's scene example draws an object of the installed data and a level of its own.
    set(level ${WORK_DIR}/level-base)
    file(REMOVE_RECURSE ${level})
    run("the example's level" ${LEVEL_WRITER} ${level})
    run("find_package: the scene example" ${build}/Scenes ${PREFIX}/share/quendral/effects/rotball/ball.lwo
        ${level} maps/wall.bsp)
endif()

if("pkg_config" IN_LIST STEP)
    set(source ${WORK_DIR}/pc-source)
    set(build ${WORK_DIR}/pc-build)
    file(REMOVE_RECURSE ${source} ${build})
    file(COPY ${OUTSIDE}/ DESTINATION ${source})
    file(MAKE_DIRECTORY ${build}/plugins)
    # Only the installed tree's packages are seen.
    set(ENV{PKG_CONFIG_LIBDIR} ${PREFIX}/${LIBDIR}/pkgconfig)
    unset(ENV{PKG_CONFIG_PATH})
    foreach(package quendral-engine quendral-sylvarin)
        execute_process(COMMAND pkg-config --cflags --libs ${package}
            RESULT_VARIABLE result OUTPUT_VARIABLE flags ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "pkg-config does not know ${package}: ${flags}")
        endif()
        separate_arguments(flags_${package} UNIX_COMMAND "${flags}")
    endforeach()
    execute_process(COMMAND pkg-config --variable=libdir quendral-engine
        OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(libdir ${libdir} REALPATH)
    if(NOT libdir STREQUAL "${PREFIX}/${LIBDIR}")
        message(FATAL_ERROR "pkg-config places the libraries in ${libdir}")
    endif()

    # Every installed header, together in one unit.
    file(GLOB headers RELATIVE ${PREFIX}/include/quendral ${PREFIX}/include/quendral/*.h)
    set(unit "")
    foreach(header ${headers})
        string(APPEND unit "#include <${header}>\n")
    endforeach()
    file(WRITE ${build}/AllHeaders.cpp "${unit}")
    run("pkg-config: the installed headers" ${CXX} -fsyntax-only ${build}/AllHeaders.cpp
        ${flags_quendral-sylvarin})

    run("pkg-config: the plug-in" ${CXX} -g -fPIC -shared -o ${build}/plugins/Pulse.fx
        ${source}/Plugin.cpp ${flags_quendral-engine})
    run("pkg-config: the host" ${CXX} -g -o ${build}/Host ${source}/Host.cpp
        ${flags_quendral-sylvarin} -Wl,-rpath,${libdir})
    run_host("pkg-config" ${build}/Host ${build}/plugins ${source}/Timeline.xml ${WORK_DIR}/saved-pkg-config.xml)
endif()
