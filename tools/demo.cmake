# The demo suite: its generator, the stand-ins for the suite's other programs, the hand-off probe.
# (unitprof_demo: the generator and the stand-ins' title lines, which the headless tests drive.)
add_library(unitprof_demo STATIC ${CMAKE_CURRENT_LIST_DIR}/suite_context_demo.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/standin_titles.cpp)
target_include_directories(unitprof_demo PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(unitprof_demo PUBLIC unitprof_core)

add_executable(make_demo_suite ${CMAKE_CURRENT_LIST_DIR}/make_demo_suite.cpp)
target_link_libraries(make_demo_suite PRIVATE unitprof_demo)

add_library(unitprof_standin STATIC ${CMAKE_CURRENT_LIST_DIR}/standin_common.cpp)
target_link_libraries(unitprof_standin PUBLIC unitprof_demo unitprof_terminal unitprof_core)

# Copied into a demo folder as MENU.EXE and START.EXE by ./demo.
add_executable(standin_menu ${CMAKE_CURRENT_LIST_DIR}/standin_menu.cpp)
target_link_libraries(standin_menu PRIVATE unitprof_standin)
add_executable(standin_restart ${CMAKE_CURRENT_LIST_DIR}/standin_restart.cpp)
target_link_libraries(standin_restart PRIVATE unitprof_standin)

add_executable(handoff_probe ${CMAKE_CURRENT_LIST_DIR}/handoff_probe.cpp)
# The descriptor tests' main menu, which keeps what it inherits.
add_executable(keep_inherited_menu ${CMAKE_CURRENT_LIST_DIR}/keep_inherited_menu.cpp)
