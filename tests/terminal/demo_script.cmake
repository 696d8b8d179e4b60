# The ./demo script end to end in tmux, run from a copy beside the build tree (its own
# program: the terminal tests take every *_test.cpp here).
add_executable(demo_script_tests ${CMAKE_CURRENT_LIST_DIR}/demo_script_tmux.cpp)
target_include_directories(demo_script_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(demo_script_tests PRIVATE tmux_session GTest::gtest GTest::gtest_main)
target_compile_definitions(demo_script_tests PRIVATE DEMO_SCRIPT="${PROJECT_SOURCE_DIR}/demo"
                           BUILD_FOLDER="${PROJECT_BINARY_DIR}")
add_dependencies(demo_script_tests unitprof make_demo_suite standin_menu standin_restart)
gtest_discover_tests(demo_script_tests DISCOVERY_TIMEOUT 60)
