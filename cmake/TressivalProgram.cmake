# tressival_add_build_settings(<target> START_PAGE <url>)
#   Makes an object library holding the compiled-in build settings (the start page and the
#   application identifier derived from its host). The identifier is worked out here, at build time.
function(tressival_add_build_settings target)
  cmake_parse_arguments(ARG "" "START_PAGE" "" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tressival_gen_build_settings "${ARG_START_PAGE}" "${out}"
    DEPENDS tressival_gen_build_settings
    COMMENT "Compiling in the start page ${ARG_START_PAGE}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
  target_link_libraries(${target} PRIVATE tressival_build_settings_api)
endfunction()

# tressival_add_program(<name> START_PAGE <url>)
#   The program: its entry, every component, and one set of build settings. Test builds differ from the
#   shipped program only in the start page they pass here.
function(tressival_add_program name)
  cmake_parse_arguments(ARG "" "START_PAGE" "" ${ARGN})
  tressival_add_build_settings(${name}_build_settings START_PAGE "${ARG_START_PAGE}")
  add_executable(${name} "${PROJECT_SOURCE_DIR}/src/main.cpp")
  target_link_libraries(${name} PRIVATE tressival_core ${name}_build_settings)
endfunction()
