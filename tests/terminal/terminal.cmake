# Tests of the terminal backend in real terminals (tmux), the tmux harness other end-to-end
# tests can link, and the probe program the tests drive.
find_program(TMUX_PROGRAM tmux REQUIRED)
# A Latin-1 terminal inside tmux, for the tests of a locale that is not UTF-8.
find_program(LUIT_PROGRAM luit REQUIRED)

add_library(tmux_session STATIC ${CMAKE_CURRENT_LIST_DIR}/tmux_session.cpp)
target_include_directories(tmux_session PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tmux_session PRIVATE TMUX_PROGRAM="${TMUX_PROGRAM}")

add_executable(terminal_probe ${CMAKE_CURRENT_LIST_DIR}/terminal_probe.cpp)
target_link_libraries(terminal_probe PRIVATE unitprof_terminal unitprof_core)

file(GLOB TERMINAL_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(unitprof_terminal_tests ${TERMINAL_TESTS} ${CMAKE_CURRENT_LIST_DIR}/vt_screen.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/pty_program.cpp ${CMAKE_CURRENT_LIST_DIR}/small_suite.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/test_sshd.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support/read_only_folder.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support/small_suite_context.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support/test_program.cpp)
target_include_directories(unitprof_terminal_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(unitprof_terminal_tests PRIVATE tmux_session unitprof_terminal unitprof_core
                                                      GTest::gtest GTest::gtest_main util)
target_compile_definitions(unitprof_terminal_tests PRIVATE
                           TERMINAL_PROBE="$<TARGET_FILE:terminal_probe>"
                           UNITPROF_BINARY="$<TARGET_FILE:unitprof>"
                           MAKE_DEMO_SUITE="$<TARGET_FILE:make_demo_suite>"
                           UNITPROF_PDF="$<TARGET_FILE:unitprof-pdf>"
                           UNITPROF_EXPORT="$<TARGET_FILE:unitprof-export>"
                           LUIT_PROGRAM="${LUIT_PROGRAM}"
                           PDFTOTEXT_PROGRAM="${PDFTOTEXT_PROGRAM}"
                           PDFINFO_PROGRAM="${PDFINFO_PROGRAM}"
                           PDFFONTS_PROGRAM="${PDFFONTS_PROGRAM}")
add_dependencies(unitprof_terminal_tests terminal_probe unitprof unitprof-pdf unitprof-export
                 make_demo_suite)
gtest_discover_tests(unitprof_terminal_tests DISCOVERY_TIMEOUT 60)
