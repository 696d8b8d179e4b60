# The commands beside the program: unitprof-export, unitprof-check and unitprof-history,
# over the program's own layers, with what they share in one small library.
include(GNUInstallDirs)
add_library(unitprof_suite_reading STATIC ${CMAKE_CURRENT_LIST_DIR}/suite_reading.cpp
                                          ${CMAKE_CURRENT_LIST_DIR}/csv_rows.cpp)
target_include_directories(unitprof_suite_reading PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(unitprof_suite_reading PUBLIC unitprof_core)

add_executable(unitprof-export ${CMAKE_CURRENT_LIST_DIR}/unitprof_export.cpp)
target_link_libraries(unitprof-export PRIVATE unitprof_suite_reading)
add_executable(unitprof-check ${CMAKE_CURRENT_LIST_DIR}/unitprof_check.cpp)
target_link_libraries(unitprof-check PRIVATE unitprof_suite_reading)
add_executable(unitprof-history ${CMAKE_CURRENT_LIST_DIR}/unitprof_history.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/history_restore.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/command_platform.cpp)
target_link_libraries(unitprof-history PRIVATE unitprof_suite_reading nlohmann_json::nlohmann_json)

install(TARGETS unitprof-export unitprof-check unitprof-history RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
