# Helpers shared by every module's CMakeLists.txt.

# handheld_test(NAME SOURCES a.cpp b.cpp LIBS lib...)
# One GoogleTest executable, run by ctest as one test. Tests run with their own temporary device
# root, so they never touch a user's device. The fuzz build declares them (their folders add to
# them) but neither builds nor runs them: it is on libc++, and the distribution's GoogleTest is
# built against libstdc++, so they would not link (their sources still compile there, which shows
# clang's warnings: `ninja -C build/fuzz DIR/CMakeFiles/NAME.dir/FILE.cpp.o`).
function(handheld_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(HANDHELD_FUZZ)
        add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS unit)
endfunction()

# handheld_fuzz_target(NAME SOURCES a.cpp LIBS lib... [SECONDS n])
# A libFuzzer target (it defines LLVMFuzzerTestOneInput), built by the fuzz preset only. It runs
# as a test for a bounded time (SECONDS, 5 by default) from the corpus kept in fuzz/corpus/NAME;
# what it finds new goes to the build's fuzz-corpus/NAME, never into the source tree
# (scripts/fuzz.sh runs the targets at length and merges into the kept corpus).
function(handheld_fuzz_target name)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT HANDHELD_FUZZ)
        return()
    endif()
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 5)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # The distribution builds the fuzzer's runtime (its main) against libstdc++, which the target
    # therefore links too, by file name: with -stdlib=libc++ clang turns -lstdc++ into -lc++.
    # Only the shared libraries it uses are loaded, so that nothing else built against libstdc++
    # comes along.
    target_link_options(${name} PRIVATE -fsanitize=fuzzer -Wl,--as-needed)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} -l:libstdc++.so.6)
    add_dependencies(fuzz ${name})
    set(found ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${ARG_SECONDS} -print_final_stats=1 ${found}
                     ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
