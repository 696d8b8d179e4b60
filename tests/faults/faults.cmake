# Fault tests: the program's layers linked with the system calls whose results decide success
# wrapped (-Wl,--wrap), so that a test can make one fail as a failing disk, file system or device
# does (a close that reports a late write error, a write that takes nothing), which nothing here
# can be made to do on demand. A binary of their own: the other tests call the system directly.
file(GLOB FAULT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(unitprof_fault_tests ${FAULT_TESTS}
                                    ${CMAKE_CURRENT_SOURCE_DIR}/support/call_faults.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/support/test_program.cpp)
target_include_directories(unitprof_fault_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(unitprof_fault_tests PRIVATE unitprof_suite_reading unitprof_printer
                                                   unitprof_core GTest::gtest GTest::gtest_main)
target_link_options(unitprof_fault_tests PRIVATE
                    -Wl,--wrap=fcntl,--wrap=fchmod,--wrap=write,--wrap=pwrite,--wrap=close)
target_compile_definitions(unitprof_fault_tests PRIVATE PDFTOTEXT_PROGRAM="${PDFTOTEXT_PROGRAM}"
                                                         UNITPROF_PDF="$<TARGET_FILE:unitprof-pdf>")
add_dependencies(unitprof_fault_tests unitprof-pdf)
gtest_discover_tests(unitprof_fault_tests DISCOVERY_TIMEOUT 60)
