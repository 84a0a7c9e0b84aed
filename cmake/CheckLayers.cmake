# Fails when one of VEL_FILES (comma-separated) includes a header of one of the VEL_HIGHER folders
# (comma-separated, the layers above the target's); otherwise touches VEL_STAMP. Run by the build
# for every layered library (see vel_place_in_layer in VelHelpers.cmake).
string(REPLACE "," "|" higher "${VEL_HIGHER}")
set(higher_include "^[ \t]*#[ \t]*include[ \t]*[<\"](${higher})/")
string(REPLACE "," ";" files "${VEL_FILES}")
foreach(file ${files})
    if(NOT EXISTS ${file})
        continue()
    endif()
    file(STRINGS ${file} lines REGEX "${higher_include}")
    if(lines)
        list(GET lines 0 line)
        string(STRIP "${line}" line)
        message(FATAL_ERROR "${VEL_TARGET} must not include a higher layer: ${file} has '${line}'")
    endif()
endforeach()
file(TOUCH ${VEL_STAMP})
