# What `cmake --install` places: the commands on the PATH, the demo suite's programs out of
# it, the suite's documents and the manual pages.
install(TARGETS unitprof unitprof-pdf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The stand-ins for the suite's MENU.EXE and START.EXE and the demo generator: a suite copies
# them in under the names its hand-offs look for, so they stay off the PATH.
install(TARGETS standin_menu standin_restart make_demo_suite
        RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/unitprof)
install(FILES ${PROJECT_SOURCE_DIR}/docs/quick-start.md ${PROJECT_SOURCE_DIR}/docs/suite-context.md
              ${PROJECT_SOURCE_DIR}/docs/files.md
              ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages (every page under docs/man, one for each command) and the changelog go in
# compressed as Debian keeps them: gzip -9n, without a name or time stamp, so that the same
# sources give the same bytes.
file(GLOB UNITPROF_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
set(UNITPROF_COMPRESSED_DOCS)
foreach(page ${UNITPROF_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${page} ${compressed}
                     DEPENDS ${page} VERBATIM)
  list(APPEND UNITPROF_COMPRESSED_DOCS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(UNITPROF_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${UNITPROF_CHANGELOG}
                   COMMAND sh -c "gzip -9n -c \"$0\" >\"$1\"" ${CMAKE_CURRENT_LIST_DIR}/changelog
                           ${UNITPROF_CHANGELOG}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
install(FILES ${UNITPROF_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(unitprof_compressed_docs ALL DEPENDS ${UNITPROF_COMPRESSED_DOCS}
                                                       ${UNITPROF_CHANGELOG})
