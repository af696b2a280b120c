# Installed documentation and the Debian package.
#
# Manual pages (docs/man/*.1) are installed compressed, as Debian installs them; the copyright file and the
# changelog go to share/doc/q7400. `cpack -G DEB` in a build folder packages what `cmake --install` installs,
# under /usr, with the dependencies dpkg-shlibdeps reads from the binaries. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr for a package, so the library folder is the multiarch one
# (lib/x86_64-linux-gnu/q7400); any prefix works, since the terminal finds its component relative to itself.

set(q7400_man_pages q7400.1 q7400-sim.1 q7400-synop.1 q7400-messages.1)
set(q7400_man_gz)
foreach(page IN LISTS q7400_man_pages)
    set(gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${gz}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
        VERBATIM)
    list(APPEND q7400_man_gz ${gz})
endforeach()
set(q7400_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${q7400_changelog_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${q7400_changelog_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(q7400_docs ALL DEPENDS ${q7400_man_gz} ${q7400_changelog_gz})

install(FILES ${q7400_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${q7400_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/q7400)

set(CPACK_PACKAGE_NAME q7400)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Q7400 Terminal developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console of a receiving station with a Q7400 radio data decoder")
# The extended description, in lines short enough for the package's control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The terminal shows the text decoded by a Q7400 radio data decoder attached\n"
    "to a serial port: radio teletype, Morse, message traffic framed by ZCZC and\n"
    "NNNN, and weather reports. Control characters are made visible, lines get\n"
    "time stamps, messages get separators, and markers and keywords are\n"
    "highlighted. Two status bars show and change the decoder's settings;\n"
    "everything shown is also written to a log file. A SYNOP component lists the\n"
    "weather reports found in the text.\n"
    "\n"
    "The package also holds the decoder simulator (q7400-sim), which plays a\n"
    "Q7400 decoder on a pseudo-terminal, the SYNOP decoder on the command\n"
    "line (q7400-synop), and q7400-messages, which lists the NAVTEX messages\n"
    "and weather bulletins kept in the message database.")
set(CPACK_PACKAGE_CONTACT "Q7400 Terminal maintainers <q7400@users.noreply.example.org>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
