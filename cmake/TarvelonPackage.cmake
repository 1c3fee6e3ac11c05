# The Debian package: `cpack -G DEB` in a build folder (the release one for
# shipping). Dependencies come from dpkg-shlibdeps on the installed binaries.

set(CPACK_PACKAGE_NAME tarvelon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarvelon developers")
set(CPACK_PACKAGE_CONTACT "${TARVELON_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the Nivora-X1 RGB keyboard")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install code puts the login entry in /etc for the /usr prefix; that needs
# the real prefix at install time, with the staging folder as DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TARVELON_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Chinese texts need a CJK font; the program runs without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# The summary above is its first line; CPack indents and marks the paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvelon remaps the keys of the Nivora-X1 gaming keyboard (USB 0C45:672E) to
other keys, mouse functions, media keys or macros, records and edits macros,
sets the lighting and the colour of single keys, moves the keyboard among its
profile slots and backs profiles up. It starts hidden in the notification area
at login.

The package installs a udev rule that gives the user at the seat access to
the keyboard's hidraw nodes, and nothing else.")

set(_maint ${CMAKE_BINARY_DIR}/debian)
set(SCRIPT_NAME postinst)
set(SCRIPT_ACTION configure)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/maintscript.in ${_maint}/postinst @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
set(SCRIPT_NAME postrm)
set(SCRIPT_ACTION remove)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/maintscript.in ${_maint}/postrm @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
file(WRITE ${_maint}/conffiles "/etc/xdg/autostart/${TARVELON_APP_ID}.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_maint}/postinst ${_maint}/postrm ${_maint}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
