# The converter from a saved printer file to PDF or PNG pages.
add_executable(unitprof-pdf ${CMAKE_CURRENT_LIST_DIR}/unitprof_pdf.cpp)
target_link_libraries(unitprof-pdf PRIVATE unitprof_printer unitprof_core)
