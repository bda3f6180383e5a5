# The README's scene example is the part of outside/Scenes.cpp between its "README: begin" and
# "README: end" lines, indented by four spaces as a code block: the install test builds and runs
# that file, so the README shows code that compiles.
#   cmake -DSOURCE_DIR=<source> -P ReadmeExample.cmake
file(READ ${SOURCE_DIR}/tests/install/outside/Scenes.cpp source)
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${source}" "// README: begin\n" begin)
string(FIND "${source}" "// README: end\n" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "Scenes.cpp has no README part")
endif()
string(LENGTH "// README: begin\n" skip)
math(EXPR begin "${begin} + ${skip}")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${source}" ${begin} ${length} part)
# Four spaces before every line that is not empty.
string(REGEX REPLACE "\n([^\n])" "\n    \\1" block "\n${part}")
string(SUBSTRING "${block}" 1 -1 block)
string(FIND "${readme}" "${block}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show the README part of Scenes.cpp as it stands:\n${block}")
endif()
