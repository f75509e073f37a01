# Helpers shared by every module's CMakeLists.txt.

# handheld_test(NAME SOURCES a.cpp b.cpp LIBS lib...)
# One GoogleTest executable, run by ctest as one test. Tests run with their own temporary device
# root, so they never touch a user's device.
function(handheld_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

# handheld_fuzz_target(NAME SOURCES a.cpp LIBS lib... [SECONDS n])
# A target that defines LLVMFuzzerTestOneInput, linked with our mutation driver (fuzz/driver.cpp)
# and run as a test for a bounded time from the seeds in fuzz/corpus/NAME (if present).
function(handheld_fuzz_target name)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT HANDHELD_FUZZ)
        return()
    endif()
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 10)
    endif()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/driver.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${ARG_SECONDS} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
