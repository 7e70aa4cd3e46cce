# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 against the
# libraries that scripts/windows-deps built (see packaging/windows/README.md):
#
#   scripts/windows-deps
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# The cache is VORLAN_WINDOWS_CACHE (CMake or environment variable), by default
# ~/.cache/vorlan-windows; the script's prefixes.cmake there names the prefixes.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORLAN_MINGW_TRIPLE x86_64-w64-mingw32)

# The POSIX thread model: std::thread, std::mutex and the like need it (the
# win32 variants lack them). Qt and the libraries were built with the same.
set(CMAKE_C_COMPILER ${VORLAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLAN_MINGW_TRIPLE}-windres)
set(CMAKE_AR /usr/bin/${VORLAN_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${VORLAN_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

if(NOT VORLAN_WINDOWS_CACHE)
  if(DEFINED ENV{VORLAN_WINDOWS_CACHE} AND NOT "$ENV{VORLAN_WINDOWS_CACHE}" STREQUAL "")
    set(VORLAN_WINDOWS_CACHE "$ENV{VORLAN_WINDOWS_CACHE}")
  else()
    set(VORLAN_WINDOWS_CACHE "$ENV{HOME}/.cache/vorlan-windows")
  endif()
endif()
# try_compile projects read this file again and need the same cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORLAN_WINDOWS_CACHE)
set(ENV{VORLAN_WINDOWS_CACHE} "${VORLAN_WINDOWS_CACHE}")

if(NOT EXISTS "${VORLAN_WINDOWS_CACHE}/prefixes.cmake")
  message(FATAL_ERROR "No Windows libraries in ${VORLAN_WINDOWS_CACHE}: run scripts/windows-deps first")
endif()
# VORLAN_WINDOWS_PREFIXES and VORLAN_WINDOWS_<LIB>_PREFIX.
include("${VORLAN_WINDOWS_CACHE}/prefixes.cmake")

# Programs (moc, pkg-config, ...) come from the host; libraries, headers and
# CMake packages only from the library prefixes and MinGW's own sysroot.
set(CMAKE_FIND_ROOT_PATH ${VORLAN_WINDOWS_PREFIXES} /usr/${VORLAN_MINGW_TRIPLE})
set(CMAKE_PREFIX_PATH ${VORLAN_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt for Windows runs the host's Qt tools of the same version (6.4.2).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config sees only the prefixes' .pc files, never the host's. Their paths
# are absolute, so no sysroot. Each .pc file already carries the whole static
# link line in Libs (the libraries are static only).
set(_vorlan_pc_dirs)
foreach(_vorlan_prefix IN LISTS VORLAN_WINDOWS_PREFIXES)
  list(APPEND _vorlan_pc_dirs "${_vorlan_prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _vorlan_pc_dirs "${_vorlan_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_vorlan_pc_dirs}")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)

# Test programs run under Wine, with the DLL folders on its search path.
get_filename_component(_vorlan_wine_run "${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/wine-run" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_vorlan_wine_run}")
