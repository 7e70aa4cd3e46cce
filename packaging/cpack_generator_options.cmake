# Read by cpack for each package it makes. The Debian package also holds the
# files of the "debian" component (its changelog, its lintian overrides), which
# cmake --install and the other packages leave out.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${build_dir}" "VORLAN" "debian" "/")
endif()
