# What the cross build for Windows takes from the host (cmake/mingw-w64.cmake
# limits library and header searches to the Windows prefixes): the header-only
# libraries Debian installs (fast_float, CLI11), and GoogleTest built from the
# source Debian ships.

# Header-only libraries, each seen through a folder of its own so that the
# host's other headers stay out of sight.
function(vorlan_host_headers name header)
  set(folder ${CMAKE_BINARY_DIR}/host-headers/${name})
  file(MAKE_DIRECTORY ${folder})
  get_filename_component(leaf ${header} NAME)
  file(CREATE_LINK ${header} ${folder}/${leaf} SYMBOLIC)
  set(${name}_INCLUDE ${folder} PARENT_SCOPE)
endfunction()

# fast_float, included as <fast_float/fast_float.h>.
vorlan_host_headers(fast_float /usr/include/fast_float)
add_library(vorlan_host_fast_float INTERFACE)
target_include_directories(vorlan_host_fast_float SYSTEM INTERFACE ${fast_float_INCLUDE})
add_library(FastFloat::fast_float ALIAS vorlan_host_fast_float)
set(FastFloat_FOUND TRUE)

# CLI11, included as <CLI/CLI.hpp>.
if(NOT EXISTS /usr/include/CLI/CLI.hpp)
  message(FATAL_ERROR "CLI11's headers are missing: install libcli11-dev (scripts/packages-windows.txt)")
endif()
vorlan_host_headers(CLI11 /usr/include/CLI)
add_library(vorlan_host_cli11 INTERFACE)
target_include_directories(vorlan_host_cli11 SYSTEM INTERFACE ${CLI11_INCLUDE})
add_library(CLI11::CLI11 ALIAS vorlan_host_cli11)
set(CLI11_FOUND TRUE)

if(VORLAN_TESTS)
  # tinyobjloader for the model test's differential check: its one header,
  # compiled here.
  vorlan_host_headers(tinyobjloader /usr/include/tiny_obj_loader.h)
  file(WRITE ${CMAKE_BINARY_DIR}/host-headers/tinyobjloader.cpp
       "#define TINYOBJLOADER_IMPLEMENTATION\n#include <tiny_obj_loader.h>\n")
  add_library(vorlan_host_tinyobjloader STATIC ${CMAKE_BINARY_DIR}/host-headers/tinyobjloader.cpp)
  target_include_directories(vorlan_host_tinyobjloader SYSTEM PUBLIC ${tinyobjloader_INCLUDE})
  target_compile_options(vorlan_host_tinyobjloader PRIVATE -w)
  add_library(tinyobjloader::tinyobjloader ALIAS vorlan_host_tinyobjloader)
  set(tinyobjloader_FOUND TRUE)

  # GoogleTest from /usr/src/googletest (Debian's googletest package).
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(GTest_FOUND TRUE)
endif()
