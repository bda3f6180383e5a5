# Install-time part of a player's desktop entry: the entry names the program and its data folder
# by absolute path, so it is written for the prefix being installed to. Set by the caller:
# QUENDRAL_DESKTOP_NAME, _COMMENT, _ICON (an icon of the theme), _PROGRAM, _DIR and _FILE (the entry to
# write, DESTDIR included).

# Values of type string escape the backslash; the command line quotes the program and escapes
# what a quoted argument may not hold, and a literal percent sign is doubled.
string(REPLACE "\\" "\\\\" directory "${QUENDRAL_DESKTOP_DIR}")
set(program "${QUENDRAL_DESKTOP_PROGRAM}")
foreach(character "\\" "\"" "`" "$")
    string(REPLACE "${character}" "\\${character}" program "${program}")
endforeach()
string(REPLACE "%" "%%" program "${program}")
string(REPLACE "\\" "\\\\" program "${program}")

file(WRITE "${QUENDRAL_DESKTOP_FILE}"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Version=1.4\n"
    "Name=${QUENDRAL_DESKTOP_NAME}\n"
    "GenericName=Music Player\n"
    "Comment=${QUENDRAL_DESKTOP_COMMENT}\n"
    "Exec=\"${program}\"\n"
    "Path=${directory}\n"
    "Icon=${QUENDRAL_DESKTOP_ICON}\n"
    "Terminal=false\n"
    "Categories=AudioVideo;Audio;Player;\n")
message(STATUS "Installing: ${QUENDRAL_DESKTOP_FILE}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${QUENDRAL_DESKTOP_FILE}")
