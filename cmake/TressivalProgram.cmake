# tressival_add_build_settings(<target> START_PAGE <url> [VIEW_START_SCRIPTS <file>...])
#   Makes an object library holding the compiled-in build settings (the start page, the
#   application identifier derived from its host, and the texts of the page scripts that every
#   document gets, none by default). The identifier is worked out here, at build time. Relative
#   script paths are taken from the calling folder's source directory.
function(tressival_add_build_settings target)
  cmake_parse_arguments(ARG "" "START_PAGE" "VIEW_START_SCRIPTS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tressival_add_build_settings(${target}): unexpected ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(scripts "")
  foreach(script IN LISTS ARG_VIEW_START_SCRIPTS)
    cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    list(APPEND scripts "${script}")
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tressival_gen_build_settings "${ARG_START_PAGE}" "${out}" ${scripts}
    DEPENDS tressival_gen_build_settings ${scripts}
    COMMENT "Compiling in the start page ${ARG_START_PAGE}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_link_libraries(${target} PRIVATE tressival_build_settings_api)
endfunction()

# tressival_add_program(<name> START_PAGE <url> [VIEW_START_SCRIPTS <file>...] [WITHOUT_WEB_EXTENSION])
#   The program: its entry, every component, and one set of build settings. Test builds differ from the
#   shipped program only in the start page and the page scripts they pass here, and, with
#   WITHOUT_WEB_EXTENSION, in carrying bridge requests by the route of engines that load no web-process
#   extension.
#
#   <name> is what gets started: the first stage (src/runtime/linux/launcher.cpp), which holds the quit
#   signals while the system loads the program proper, <name>_proper, and runs that. The stage lives in
#   the build's bin/ and the program proper in its private folder under lib/, as installed.
function(tressival_add_program name)
  cmake_parse_arguments(ARG "WITHOUT_WEB_EXTENSION" "START_PAGE" "VIEW_START_SCRIPTS" ${ARGN})
  tressival_add_build_settings(${name}_build_settings START_PAGE "${ARG_START_PAGE}"
    VIEW_START_SCRIPTS ${ARG_VIEW_START_SCRIPTS})
  if(WIN32)
    add_executable(${name} "${PROJECT_SOURCE_DIR}/src/main.cpp")
    target_link_libraries(${name} PRIVATE tressival_core ${name}_build_settings)
    # A desktop program, with no console of its own, and with the program's resources (icon group,
    # version block, manifest) linked in as the resource compiler's COFF object: GNU ld takes no .res.
    target_link_options(${name} PRIVATE -mwindows)
    get_target_property(resources tressival_windows_resources RESOURCE_OBJECT)
    set_source_files_properties("${resources}" PROPERTIES GENERATED TRUE EXTERNAL_OBJECT TRUE)
    target_sources(${name} PRIVATE "${resources}")
    add_dependencies(${name} tressival_windows_resources)
    return()
  endif()

  set(sources "${PROJECT_SOURCE_DIR}/src/main.cpp")
  if(ARG_WITHOUT_WEB_EXTENSION)
    list(APPEND sources "${PROJECT_SOURCE_DIR}/src/shell/linux/without_web_extension.cpp")
  endif()
  add_executable(${name}_proper ${sources})
  target_link_libraries(${name}_proper PRIVATE tressival_core ${name}_build_settings)
  set_target_properties(${name}_proper PROPERTIES
    OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY "${TRESSIVAL_BUILD_PROGRAM_DIR}")

  add_executable(${name} "${PROJECT_SOURCE_DIR}/src/runtime/linux/launcher.cpp")
  add_dependencies(${name} ${name}_proper)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${TRESSIVAL_BUILD_BINDIR}")
  target_compile_definitions(${name} PRIVATE TRESSIVAL_PROGRAM_RELATIVE_DIR="${TRESSIVAL_PROGRAM_RELATIVE_DIR}")
  # Linked statically, it runs without the dynamic loader's work; the sanitizers need their run time
  # as a shared library.
  if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
