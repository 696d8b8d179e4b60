# The PDF filter and converter from printer bytes to PDF or PNG pages. It stands beside
# unitprof in the top build folder, where the pdf: printer looks for it first.
add_executable(unitprof-pdf ${CMAKE_CURRENT_LIST_DIR}/unitprof_pdf.cpp)
target_link_libraries(unitprof-pdf PRIVATE unitprof_pdf_drawing unitprof_printer unitprof_core)
set_target_properties(unitprof-pdf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Building the program builds its PDF filter too.
add_dependencies(unitprof unitprof-pdf)
