# The Debian package: `cpack -G DEB` in the build folder makes quorvel-messenger_VERSION_ARCH.deb
# of everything the install puts under /usr, with the copyright file and the changelog
# Debian wants in /usr/share/doc/quorvel-messenger. Its dependencies come from the shared
# libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
set(QUORVEL_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/res/debian)
set(QUORVEL_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvel-messenger)

# Debian's changelog is compressed with gzip -9n, so that the package is the same from build
# to build. Both files go into the package only (component debian, left out of plain installs).
set(packaged_changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${packaged_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/debian
  COMMAND gzip -9nc ${QUORVEL_DEBIAN_DIR}/changelog > ${packaged_changelog}
  DEPENDS ${QUORVEL_DEBIAN_DIR}/changelog
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${packaged_changelog})
install(FILES ${QUORVEL_DEBIAN_DIR}/copyright ${packaged_changelog}
  DESTINATION ${QUORVEL_PACKAGE_DOC_DIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel-messenger)
set(CPACK_PACKAGE_VENDOR "Quorvel International")
set(CPACK_PACKAGE_CONTACT "Quorvel International <support@quorvel.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Every install rule but the autostart entry (component autostart), and the package's own
# documentation.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvel International <support@quorvel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icons and pictures need Qt's SVG plugins, which no linked library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "instant messenger for the local network")
# Below the summary; CPack indents each line, and an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QuorvelMessenger sends and receives short text messages between the computers
of a local network, without a server. Every running copy listens on one TCP
port, filters and shows the messages it gets, and announces them with a tray
icon and a sound.

Messages go to users and groups of an address book, to all users or to any
host, and the sender sees which addresses did not answer in time. The
program can answer automatically, keep messages across restarts and watch
POP3 mailboxes. The command-line sender quorvel-send sends from scripts.")
include(CPack)
