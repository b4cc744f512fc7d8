# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, for
# std::thread and std::mutex) and runs what was built under wine: the tests, and GoogleTest's
# discovery of their cases at build time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KD4410_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KD4410_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KD4410_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KD4410_MINGW_TRIPLE}-windres)

# Headers and libraries come only from the mingw-w64 tree and the libraries built from Debian's
# sources by scripts/windows-deps.sh (its cache's prefixes.cmake), never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${KD4410_MINGW_TRIPLE})
if(NOT KD4410_NO_DEPS)
  if(DEFINED ENV{KD4410_WINDOWS_DEPS})
    set(KD4410_WINDOWS_DEPS $ENV{KD4410_WINDOWS_DEPS})
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND IS_ABSOLUTE "$ENV{XDG_CACHE_HOME}")
    set(KD4410_WINDOWS_DEPS $ENV{XDG_CACHE_HOME}/kd4410-windows-deps)
  else()
    set(KD4410_WINDOWS_DEPS $ENV{HOME}/.cache/kd4410-windows-deps)
  endif()
  if(EXISTS ${KD4410_WINDOWS_DEPS}/prefixes.cmake)
    include(${KD4410_WINDOWS_DEPS}/prefixes.cmake)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KD4410_WINDOWS_DEPS_PREFIXES})
    # pkg-config looks only at those libraries' own .pc files.
    set(pc_dirs)
    foreach(prefix IN LISTS KD4410_WINDOWS_DEPS_PREFIXES)
      list(APPEND pc_dirs ${prefix}/lib/pkgconfig)
    endforeach()
    string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
    set(ENV{PKG_CONFIG_PATH} "")
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests, and GoogleTest's listing of their cases, run under wine.
find_program(KD4410_WINE wine)
if(KD4410_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
