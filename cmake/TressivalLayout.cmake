# The installed layout, which the build tree copies: the program's first stage in bin/, the program
# proper and its web extension in a private folder under lib/. Each finds the next from its own file by
# one relative path, so a build tree, an installed prefix and a package all work the same way.

# The one name by which the desktop knows the program: desktop entry, icons and the windows' class.
set(TRESSIVAL_DESKTOP_ID "tressival")

set(TRESSIVAL_PROGRAM_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/tressival")
set(TRESSIVAL_WEB_EXTENSION_INSTALL_DIR "${TRESSIVAL_PROGRAM_INSTALL_DIR}/web-extensions")
foreach(dir IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix: the program finds its web extension from "
      "its own file, and an absolute ${dir} breaks that relation")
  endif()
endforeach()
cmake_path(RELATIVE_PATH TRESSIVAL_PROGRAM_INSTALL_DIR BASE_DIRECTORY "${CMAKE_INSTALL_BINDIR}"
  OUTPUT_VARIABLE TRESSIVAL_PROGRAM_RELATIVE_DIR)
cmake_path(RELATIVE_PATH TRESSIVAL_WEB_EXTENSION_INSTALL_DIR BASE_DIRECTORY "${TRESSIVAL_PROGRAM_INSTALL_DIR}"
  OUTPUT_VARIABLE TRESSIVAL_WEB_EXTENSION_RELATIVE_DIR)

set(TRESSIVAL_BUILD_BINDIR "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}")
set(TRESSIVAL_BUILD_PROGRAM_DIR "${PROJECT_BINARY_DIR}/${TRESSIVAL_PROGRAM_INSTALL_DIR}")
set(TRESSIVAL_BUILD_WEB_EXTENSION_DIR "${PROJECT_BINARY_DIR}/${TRESSIVAL_WEB_EXTENSION_INSTALL_DIR}")

# Folders that installing makes: no one but their owner may write them, whatever the umask, or the
# program refuses its own extension folder.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
