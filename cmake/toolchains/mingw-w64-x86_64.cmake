# Cross build for 64-bit Windows with Debian's mingw-w64 (GCC, POSIX threads, msvcrt). The programs it
# makes run on this machine under Wine, which CTest and gtest discovery use as the emulator.
#
# The libraries the cross build links (Brotli, GoogleTest, and the header-only nlohmann-json and
# tl-expected) live in one prefix that scripts/install-deps.sh fills; TRESSIVAL_MINGW_PREFIX names it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRESSIVAL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRESSIVAL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRESSIVAL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TRESSIVAL_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TRESSIVAL_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TRESSIVAL_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT DEFINED TRESSIVAL_MINGW_PREFIX)
  if(DEFINED ENV{TRESSIVAL_MINGW_PREFIX})
    set(TRESSIVAL_MINGW_PREFIX "$ENV{TRESSIVAL_MINGW_PREFIX}")
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(TRESSIVAL_MINGW_PREFIX "$ENV{XDG_CACHE_HOME}/tressival/mingw-w64-x86_64")
  else()
    set(TRESSIVAL_MINGW_PREFIX "$ENV{HOME}/.cache/tressival/mingw-w64-x86_64")
  endif()
endif()
set(TRESSIVAL_MINGW_PREFIX "${TRESSIVAL_MINGW_PREFIX}" CACHE PATH
    "Prefix of the libraries built for the Windows cross build (scripts/install-deps.sh fills it)")
# Try-compile projects see the same prefix and compilers.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRESSIVAL_MINGW_PREFIX)

# Libraries and headers come from the target's own folders only, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH "${TRESSIVAL_MINGW_PREFIX}" /usr/${TRESSIVAL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TRESSIVAL_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TRESSIVAL_WINE}")
