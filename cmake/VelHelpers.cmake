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

# vel_add_core_library(name SOURCES ... DEPENDS ...): a Qt-free static library.
function(vel_add_core_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
    if(ARG_DEPENDS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY VEL_CORE_LIBRARIES ${name})
endfunction()

# vel_add_test(name SOURCES ... DEPENDS ...): one GoogleTest executable registered with CTest.
function(vel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE VEL_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "VEL_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
endfunction()
