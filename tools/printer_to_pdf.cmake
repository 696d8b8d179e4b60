# The converter from a saved printer file to PDF or PNG pages.
add_executable(printer_to_pdf ${CMAKE_CURRENT_LIST_DIR}/printer_to_pdf.cpp)
target_link_libraries(printer_to_pdf PRIVATE unitprof_page_drawing unitprof_core)
