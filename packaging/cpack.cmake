# The Debian package: `cpack -G DEB` in a Release build (its binaries are stripped).
set(UNITPROF_MAINTAINER "unitprof maintainers <maintainers@unitprof.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME unitprof)
set(CPACK_PACKAGE_VENDOR "unitprof")
set(CPACK_PACKAGE_CONTACT "${UNITPROF_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unit profiles of a property suite, in the terminal")
# The long description, in lines as `apt show` prints them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "unitprof keeps a free-text profile for every unit (flat, shop, room) of a"
       "property suite: who is assigned to the unit, with address, phone and term"
       "dates read from the suite's shared files, and seven captioned fields of"
       "notes. It prints a paged profile report of the fields a user picks, to a"
       "printer, a command or PDF files. It is an 80 x 25 colour text-mode program"
       "for Linux terminals (xterm, tmux, ssh), started by the suite's main menu."
       ""
       "The package also holds unitprof-pdf, which draws the printed report as PDF"
       "or PNG pages on the system's paper; unitprof-export, which writes the"
       "profiles out as CSV or JSON; unitprof-check, which says whether a suite's"
       "profile files are sound; unitprof-history, which lists the history of"
       "saves (who changed which field, when, before and after) and puts fields"
       "back from it; and, under /usr/libexec/unitprof, the programs of a demo"
       "suite.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${UNITPROF_MAINTAINER}")
# The run-time libraries from the binaries (dpkg-shlibdeps), and the font the PDFs are set in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# A package links the shared C library and ncursesw (see UNITPROF_STATIC_PROGRAM): cpack
# refuses the statically linked program, whose package lintian rejects, with a message.
if(UNITPROF_STATIC_PROGRAM)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_refuses_static.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
       "message(FATAL_ERROR \"This build links unitprof statically \"\n"
       "  \"(UNITPROF_STATIC_PROGRAM=ON), which is for a user's own install: a package \"\n"
       "  \"links the shared C library and ncursesw, so that their security updates reach \"\n"
       "  \"the program. Configure a build without -DUNITPROF_STATIC_PROGRAM=ON for the \"\n"
       "  \"package.\")\n")
endif()
include(CPack)
