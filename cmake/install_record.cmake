# Uninstalling: `cmake --build BUILD --target uninstall` removes what the last install into the
# real prefix wrote, and nothing else. That install leaves its list of files in
# velmora_installed.txt; a staged one (DESTDIR set, as packagers and CPack do) leaves the list
# alone. CMake's own install_manifest.txt names every file without DESTDIR, so after staging it
# points at /usr: it is no guide to uninstalling.
# Include last: the record is the last install step, once every file is in place.
set(velmora_installed ${PROJECT_BINARY_DIR}/velmora_installed.txt)
install(CODE "set(velmora_installed [[${velmora_installed}]])")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" installed_files)
    file(WRITE "${velmora_installed}" "${installed_files}\n")
  endif()
]])
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -D "installed=${velmora_installed}"
                          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
                  COMMENT "Removing what the last install into the prefix wrote" VERBATIM)
