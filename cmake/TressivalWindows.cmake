# What the Windows build needs beyond the toolchain file: static linking, the libraries of the cross
# prefix, and the build-time generators of a host build.

# Windows 10 is the oldest system the program runs on; <windows.h> without its min/max macros.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
# No libstdc++, libgcc or winpthread DLL beside the programs: Wine and users run them as they are.
add_link_options(-static)

# Brotli, built from its sources into the cross prefix (static libraries only).
find_path(TRESSIVAL_BROTLI_INCLUDE_DIR brotli/decode.h REQUIRED)
foreach(part IN ITEMS common dec enc)
  find_library(TRESSIVAL_BROTLI_${part}_LIBRARY brotli${part}-static REQUIRED)
endforeach()
add_library(tressival_brotli INTERFACE)
target_include_directories(tressival_brotli SYSTEM INTERFACE "${TRESSIVAL_BROTLI_INCLUDE_DIR}")
target_link_libraries(tressival_brotli INTERFACE
  "${TRESSIVAL_BROTLI_dec_LIBRARY}" "${TRESSIVAL_BROTLI_enc_LIBRARY}" "${TRESSIVAL_BROTLI_common_LIBRARY}")

# The generators run on the build machine, so they come from a host build of this project, which
# writes the file below (cmake --build --preset release --target tressival_host_tools).
set(TRESSIVAL_HOST_TOOLS "${PROJECT_SOURCE_DIR}/build/release/tressival-host-tools.cmake"
    CACHE FILEPATH "The host build's file of generator programs (tressival-host-tools.cmake)")
if(NOT EXISTS "${TRESSIVAL_HOST_TOOLS}")
  message(FATAL_ERROR "The Windows build runs the generators of a host build, and ${TRESSIVAL_HOST_TOOLS} "
    "is not there. Build them first: cmake --preset release && cmake --build --preset release "
    "--target tressival_host_tools (or set TRESSIVAL_HOST_TOOLS).")
endif()
include("${TRESSIVAL_HOST_TOOLS}")
