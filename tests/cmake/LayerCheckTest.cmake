# The include scan of cmake/CheckIncludes.cmake on small files: an include of a higher layer's
# header fails the check however its path is spelled ("../", "./", "a/../"), and a file that
# includes only its own and lower layers passes. Run as: cmake -DCHECK=… -DWORK=… -P this file.
file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/src")

function(expect_check name content outcome)
    file(WRITE "${root}/model/${name}" "${content}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DVEL_TARGET=vel_model
        "-DVEL_FILES=${root}/model/${name}" "-DVEL_HIGHER=formats,search,tools/velctl"
        "-DVEL_STAMP=${WORK}/${name}.stamp" "-DVEL_ROOT=${root}" -P "${CHECK}"
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(outcome STREQUAL "refused" AND status EQUAL 0)
        message(FATAL_ERROR "${name} should be refused: ${content}")
    elseif(outcome STREQUAL "passes" AND NOT status EQUAL 0)
        message(FATAL_ERROR "${name} should pass: ${content}")
    endif()
endfunction()

expect_check(up.cpp "#include \"search/SearchOptions.h\"" refused)
expect_check(dotdot.cpp "#include \"../search/SearchOptions.h\"" refused)
expect_check(dot.cpp "#include \"./../formats/TVelFile.h\"" refused)
expect_check(detour.cpp "#include \"model/../search/X.h\"" refused)
expect_check(tool.cpp "#include \"tools/velctl/Json.h\"" refused)
expect_check(qt.cpp "#include <QString>" refused)
expect_check(own.cpp "#include \"model/TVelNote.h\"\n#include \"../platform/Crc32.h\"\n#include <string>" passes)
expect_check(sibling.cpp "#include \"TitleOrder.h\"" passes)
