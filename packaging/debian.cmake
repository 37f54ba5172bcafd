# The Debian package: `cpack -G DEB` in the build tree makes velmora_<version>_amd64.deb from
# what `cmake --install` puts under /usr, with the programs stripped and the library
# dependencies computed by dpkg-shlibdeps.
include(GNUInstallDirs)

# Debian wants the copyright and a compressed changelog in /usr/share/doc/<package>.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog_gz}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "how large a digital photo comes out on paper")
# Lines of at most 80 characters, as the package tools show them; CPack puts the summary
# above them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora is a small window that tells the print size of a photo. Type the
resolution in dpi and the width and height in pixels, or load the photo, and
read the size in whole and in precise centimetres, the size at twice the
resolution and the megapixel count. The window is in Russian, and numbers
follow the locale's decimal separator.
.
velmora-cli prints the same report in a terminal, for numbers or for a folder
of photos.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/velmora/velmora")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws its texts in Liberation Sans, a font no library links; every photo reader is
# our own or a library dpkg-shlibdeps sees (no Qt image plugin is used).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
