# What `cmake --install` lays out under the prefix, and the Debian package
# made of it (`cpack -G DEB` in a build folder):
#   lib/tarvelon/          the program folder, as the build assembles it in bin/
#   bin/tarvelon, bin/tarvelonctl
#                          relative links into it; the programs find their files
#                          from the resolved /proc/self/exe, so a link is enough
#   lib/udev/rules.d/      access to the keyboard for the user at the seat
#   share/applications/, share/metainfo/, share/icons/hicolor/
#   etc/xdg/autostart/     /etc itself when the prefix is /usr, as GNUInstallDirs does
#   share/doc/tarvelon/, share/man/man1/
#                          copyright, changelog and the manual pages

set(TARVELON_HOMEPAGE "https://tarvelon.org" CACHE STRING "Home page named by the AppStream data and the package")
set(TARVELON_CONTACT "Tarvelon developers <developers@tarvelon.org>" CACHE STRING "Maintainer of the package")

set(_res ${PROJECT_SOURCE_DIR}/resources)
set(_program lib/tarvelon)

foreach(_target Tarvelon tarvelonctl tarvelon-vkbd)
    if(TARGET ${_target})
        install(TARGETS ${_target} RUNTIME DESTINATION ${_program})
    endif()
endforeach()
if(TARGET UsbBridge)
    install(TARGETS UsbBridge LIBRARY DESTINATION ${_program})
endif()
install(DIRECTORY ${_res}/Skins ${_res}/Help DESTINATION ${_program})
file(GLOB _languages ${_res}/Lang*.ini)
install(FILES ${_languages} DESTINATION ${_program})
# Where the update dialog looks for upgrade packages; empty until one is added.
install(DIRECTORY DESTINATION ${_program}/Package)

set(_links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${_links})
file(CREATE_LINK ../lib/tarvelon/Tarvelon ${_links}/tarvelon SYMBOLIC)
file(CREATE_LINK ../lib/tarvelon/tarvelonctl ${_links}/tarvelonctl SYMBOLIC)
install(FILES ${_links}/tarvelon ${_links}/tarvelonctl DESTINATION bin)

install(FILES ${_res}/udev/70-nivora-x1.rules DESTINATION lib/udev/rules.d)

install(FILES ${_res}/desktop/${TARVELON_APP_ID}.desktop DESTINATION share/applications)
configure_file(${_res}/desktop/${TARVELON_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/desktop/${TARVELON_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${TARVELON_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${_res}/icons/hicolor DESTINATION share/icons)

# The login entry keeps the name of the application's entry, so that a user's
# copy in ~/.config/autostart overrides it.
set(TARVELON_AUTOSTART_SOURCE ${_res}/desktop/${TARVELON_APP_ID}.autostart.desktop)
install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(_etc /etc)
    else()
        set(_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
    endif()
    file(INSTALL DESTINATION \"\${_etc}/xdg/autostart\" TYPE FILE
         RENAME ${TARVELON_APP_ID}.desktop FILES \"${TARVELON_AUTOSTART_SOURCE}\")
")

# The changelog and the manual pages go compressed, reproducibly (no name or
# time in the gzip header), as Debian wants them.
set(_doc ${CMAKE_BINARY_DIR}/doc)
set(_compressed)
foreach(_source debian/changelog man/tarvelon.1 man/tarvelonctl.1)
    get_filename_component(_name ${_source} NAME)
    add_custom_command(OUTPUT ${_doc}/${_name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${_res}/${_source} ${_doc}/${_name}
        COMMAND gzip -9nf ${_doc}/${_name}
        DEPENDS ${_res}/${_source}
        VERBATIM)
    list(APPEND _compressed ${_doc}/${_name}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${_compressed})
install(FILES ${_res}/debian/copyright ${_doc}/changelog.gz DESTINATION share/doc/tarvelon)
install(FILES ${_doc}/tarvelon.1.gz ${_doc}/tarvelonctl.1.gz DESTINATION share/man/man1)
# Loaded on demand by bash-completion from this folder.
install(FILES ${_res}/completion/tarvelonctl DESTINATION share/bash-completion/completions)

include(TarvelonPackage)
