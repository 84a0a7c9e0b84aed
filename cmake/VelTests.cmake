# Every *Test.cpp in the calling folder becomes one test executable linked with the core.
function(vel_add_folder_tests)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    get_property(core GLOBAL PROPERTY VEL_CORE_LIBRARIES)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        vel_add_test(${name} SOURCES ${source} ${ARGN} DEPENDS ${core})
    endforeach()
endfunction()

# Every *Test.cpp in the calling folder becomes a widget test linked with the core and the
# shell libraries, with the leak checker's list of Qt's own process-long allocations; they set
# the offscreen platform themselves (tests/shell/TestSession.cpp).
function(vel_add_shell_folder_tests)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    get_property(core GLOBAL PROPERTY VEL_CORE_LIBRARIES)
    get_property(shell GLOBAL PROPERTY VEL_SHELL_LIBRARIES)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        vel_add_test(${name} SOURCES ${source} ${CMAKE_SOURCE_DIR}/tests/shell/LeakSuppressions.cpp
            ${CMAKE_SOURCE_DIR}/tests/shell/TestSession.cpp ${ARGN} DEPENDS ${shell} ${core} Qt6::Test)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endforeach()
endfunction()
