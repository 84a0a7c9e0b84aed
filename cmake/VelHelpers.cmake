# Shared build functions: every folder's CMakeLists.txt stays a few lines long.

function(vel_setup_toolchain)
    add_compile_options(-Wall -Wextra -Wno-unused-parameter)
    if(VEL_SANITIZE OR VEL_FUZZ)
        add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
    endif()
    if(VEL_FUZZ)
        add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
endfunction()

# vel_add_qt_free_library(name SOURCES ... DEPENDS ...): a static library that must stay free of
# Qt. Both halves of that rule are checked: the include scan runs at build time on the folder's
# sources and headers, the link check once every target is known (end of the top-level file).
function(vel_add_qt_free_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    if(ARG_DEPENDS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    endif()
    vel_place_in_layer(${name} higher)
    vel_check_includes(${name} "${higher}")
    set_property(GLOBAL APPEND PROPERTY VEL_QT_FREE_LIBRARIES ${name})
    get_property(armed GLOBAL PROPERTY VEL_QT_LINK_CHECK_ARMED)
    if(NOT armed)
        set_property(GLOBAL PROPERTY VEL_QT_LINK_CHECK_ARMED TRUE)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vel_check_no_qt_links)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vel_check_layer_links)
    endif()
endfunction()

# The layers, lowest first; the folders of one layer are separated by commas. A library may link
# and include its own layer and those below it, never one above: the build checks both, the
# includes at build time (cmake/CheckIncludes.cmake), the links at configure time.
set(VEL_LAYERS
    platform
    resources
    settings
    model
    formats
    document
    "search,autodial"
    "printing,dde"
    frontend
    "tools/velctl,shell")

# The layer (1 = lowest) of a folder given relative to the source tree, or 0 when it has none.
function(vel_folder_layer folder out)
    set(layer 0)
    set(index 0)
    foreach(entry ${VEL_LAYERS})
        math(EXPR index "${index} + 1")
        string(REPLACE "," ";" folders "${entry}")
        if(folder IN_LIST folders)
            set(layer ${index})
        endif()
    endforeach()
    set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Gives the library the layer of the folder that declares it (its VEL_LAYER property) and sets
# out_higher to the folders above that layer, which its sources and headers must not include.
function(vel_place_in_layer name out_higher)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    vel_folder_layer("${folder}" layer)
    if(layer EQUAL 0)
        message(FATAL_ERROR "${name}: folder ${folder} has no layer in VEL_LAYERS (cmake/VelHelpers.cmake)")
    endif()
    set_target_properties(${name} PROPERTIES VEL_LAYER ${layer} VEL_FOLDER ${folder})
    set(higher)
    set(index 0)
    foreach(entry ${VEL_LAYERS})
        math(EXPR index "${index} + 1")
        if(index GREATER layer)
            string(REPLACE "," ";" folders "${entry}")
            list(APPEND higher ${folders})
        endif()
    endforeach()
    set(${out_higher} ${higher} PARENT_SCOPE)
endfunction()

# The configure-time half of the layer rule: no layered library reaches, directly or through any
# target it links, a library of a higher layer.
function(vel_check_layer_links)
    get_property(libraries GLOBAL PROPERTY VEL_QT_FREE_LIBRARIES)
    foreach(library ${libraries})
        get_target_property(layer ${library} VEL_LAYER)
        vel_reached_targets(${library} reached)
        foreach(current ${reached})
            if(NOT TARGET ${current})
                continue()
            endif()
            get_target_property(imported ${current} IMPORTED)
            if(imported)
                continue()
            endif()
            get_target_property(other ${current} VEL_LAYER)
            if(other AND other GREATER layer)
                get_target_property(folder ${library} VEL_FOLDER)
                get_target_property(other_folder ${current} VEL_FOLDER)
                message(FATAL_ERROR "${library} (${folder}, layer ${layer}) must not link "
                    "${current} (${other_folder}, layer ${other}): links run only downwards")
            endif()
        endforeach()
    endforeach()
endfunction()

# vel_add_core_library(name SOURCES ... DEPENDS ...): a Qt-free library of the core; every
# folder test links the whole core.
function(vel_add_core_library name)
    vel_add_qt_free_library(${name} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY VEL_CORE_LIBRARIES ${name})
endfunction()

# The target's sources and every header of its folder, as absolute paths.
function(vel_folder_files name out)
    get_target_property(sources ${name} SOURCES)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(files)
    foreach(source ${sources} ${headers})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND files ${path})
    endforeach()
    list(REMOVE_DUPLICATES files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The build-time half of both rules: a stamp that depends on every source and header of the
# target's folder, made by cmake/CheckIncludes.cmake, which fails on the first Qt include or
# include of a higher folder (higher: the folders above the target's layer) it finds. The
# library depends on the stamp, so an edit that adds either fails the next build.
function(vel_check_includes name higher)
    vel_folder_files(${name} files)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.includes.stamp)
    # Commas, not semicolons, between the lists: a semicolon would reach the shell.
    string(REPLACE ";" "," file_list "${files}")
    string(REPLACE ";" "," higher_list "${higher}")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DVEL_TARGET=${name} -DVEL_FILES=${file_list}
                "-DVEL_HIGHER=${higher_list}" -DVEL_STAMP=${stamp} -DVEL_ROOT=${CMAKE_SOURCE_DIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking ${name} for Qt includes and includes from higher layers" VERBATIM)
    add_custom_target(${name}_includes DEPENDS ${stamp})
    add_dependencies(${name} ${name}_includes)
endfunction()

# The configure-time half: no Qt-free library may reach a Qt target, directly or through any
# target it links.
function(vel_check_no_qt_links)
    get_property(libraries GLOBAL PROPERTY VEL_QT_FREE_LIBRARIES)
    foreach(library ${libraries})
        vel_reached_targets(${library} reached)
        foreach(current ${reached})
            if(current MATCHES "^Qt[0-9]*::" OR current MATCHES "^Qt[0-9]*(Core|Gui|Widgets)")
                message(FATAL_ERROR "${library} must not link Qt, but reaches ${current}")
            endif()
        endforeach()
    endforeach()
endfunction()

# Every name the target reaches through its links, direct and transitive, the target included.
function(vel_reached_targets start out)
    set(pending ${start})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(imported ${current} IMPORTED)
        set(links)
        if(NOT imported)
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link ${links})
            # $<LINK_ONLY:x> and friends: look at the target inside.
            string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "[$<>]")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# vel_add_test(name SOURCES ... DEPENDS ...): one GoogleTest executable registered with CTest.
function(vel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vel_frontend GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE VEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "VEL_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
    set_property(GLOBAL APPEND PROPERTY VEL_TEST_PROGRAMS ${name})
endfunction()

# Writes <build>/test-programs.txt: every test executable's path, one a line, for the run that
# repeats each program in one process (scripts/test).
function(vel_write_test_program_list)
    get_property(programs GLOBAL PROPERTY VEL_TEST_PROGRAMS)
    set(lines "")
    foreach(program ${programs})
        string(APPEND lines "$<TARGET_FILE:${program}>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs.txt CONTENT "${lines}")
endfunction()
