# What `cmake --install` puts where, and the Debian package that CPack makes of it. Everything the
# desktop looks up carries one id: the entry's file, its icon, and the windows' class.

# The desktop entry, named by the id; Exec names the program as the package installs it, on PATH.
set(desktop_entry_template "${PROJECT_SOURCE_DIR}/config/tressival.desktop.in")
file(READ "${desktop_entry_template}" desktop_entry)
string(REPLACE "@id@" "${TRESSIVAL_DESKTOP_ID}" desktop_entry "${desktop_entry}")
string(REPLACE "@exec@" "$<TARGET_FILE_NAME:tressival>" desktop_entry "${desktop_entry}")
set(TRESSIVAL_DESKTOP_ENTRY "${PROJECT_BINARY_DIR}/share/applications/${TRESSIVAL_DESKTOP_ID}.desktop")
file(GENERATE OUTPUT "${TRESSIVAL_DESKTOP_ENTRY}" CONTENT "${desktop_entry}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${desktop_entry_template}")

# The icon theme's files, one per image of the committed icon file.
set(theme_icons "${PROJECT_BINARY_DIR}/share/icons/hicolor")
set(theme_icons_stamp "${PROJECT_BINARY_DIR}/share/icons/hicolor.stamp")
add_custom_command(
  OUTPUT "${theme_icons_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${theme_icons}"
  COMMAND tressival_theme_icons "${PROJECT_SOURCE_DIR}/icons/icon.ico" "${TRESSIVAL_DESKTOP_ID}" "${theme_icons}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${theme_icons_stamp}"
  DEPENDS tressival_theme_icons "${PROJECT_SOURCE_DIR}/icons/icon.ico"
  COMMENT "Writing the desktop icons from icons/icon.ico"
  VERBATIM)
add_custom_target(tressival_theme_icons_files ALL DEPENDS "${theme_icons_stamp}")

install(TARGETS tressival RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)
install(TARGETS tressival_proper RUNTIME DESTINATION "${TRESSIVAL_PROGRAM_INSTALL_DIR}" COMPONENT program)
install(TARGETS tressival_web_extension LIBRARY DESTINATION "${TRESSIVAL_WEB_EXTENSION_INSTALL_DIR}"
  COMPONENT program)
install(FILES "${TRESSIVAL_DESKTOP_ENTRY}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT program)
install(DIRECTORY "${theme_icons}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor" COMPONENT program)

# The Debian package: the shared libraries it needs are worked out from what the build links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tressival)
set(CPACK_PACKAGE_VENDOR orlimo)
set(CPACK_PACKAGE_CONTACT orlimo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The Tressival web application in a desktop window")
set(CPACK_PACKAGE_DESCRIPTION "Opens one window on the Tressival web application and keeps its login and site data between runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
set(CPACK_OUTPUT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackConfig.cmake")
include(CPack)
