# q7400_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [GUI] [TIMING])
# Builds one GoogleTest executable and registers its cases with ctest. Core tests never need a display;
# GUI tests run on the offscreen platform unless the test itself asks for the X server. TIMING: the cases work
# on real pseudo-terminals, processes and timers, and never run beside the fuzz runs (which keep a processor
# busy each).
function(q7400_add_test)
    cmake_parse_arguments(T "GUI;TIMING" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${T_NAME} PRIVATE
        Q7400_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        Q7400_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        Q7400_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(T_TIMING)
        gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                             PROPERTIES RESOURCE_LOCK ${Q7400_QUIET_CPU_LOCK})
    else()
        gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# The lock that timing tests and the fuzz runs share, so that ctest -j never runs them side by side.
set(Q7400_QUIET_CPU_LOCK q7400_quiet_cpu)

# q7400_add_fuzz(NAME <name> SOURCES <files...> LIBS <libs...>)
# A libFuzzer target; with Q7400_FUZZ it also runs for Q7400_FUZZ_SECONDS as a test.
function(q7400_add_fuzz)
    cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
    if(NOT Q7400_FUZZ)
        return()
    endif()
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    target_include_directories(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    if(Q7400_TESTS)
        set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
        file(MAKE_DIRECTORY ${corpus})
        add_test(NAME ${F_NAME} COMMAND ${F_NAME} -max_total_time=${Q7400_FUZZ_SECONDS} -rss_limit_mb=2048
                 -print_final_stats=1 ${corpus})
        set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 600)
        # Away from the timing tests, including the end-to-end ones (which hold the display's keyboard lock).
        set_tests_properties(${F_NAME} PROPERTIES RESOURCE_LOCK "${Q7400_QUIET_CPU_LOCK};x_display_keyboard")
    endif()
endfunction()
