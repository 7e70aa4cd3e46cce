# Each library exports only its own folder as an include path, so a header of
# a library it does not depend on cannot be found: a wrong-direction include
# fails to compile instead of building quietly.
#
# The exported folder is a directory in the build tree holding a link to each
# entry of the library's source folder under its root-relative name; sources
# keep including "convert/text.h", "preview/document/scene.h" and so on.
#
# A library's private headers live in its folder's private/ subfolder, which
# the exported folder leaves out: only the library's own sources see it
# ("convert/private/text_detail.h"), through a second, private include path,
# and a unit test of the library asks for it by name with
# vorlan_use_private_headers. Every other library and test gets "No such file".

# vorlan_export_folders(TARGET FOLDER... [EXCEPT SUBFOLDER...]): FOLDER is a
# source folder relative to the project root ("convert", "preview/document");
# EXCEPT leaves out subfolders of FOLDER that belong to another target (the
# window's library leaves out cli/, vorlan-cli's own folder).
function(vorlan_export_folders target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCEPT")
  set(root ${CMAKE_BINARY_DIR}/exported/${target})
  set(private_root ${CMAKE_BINARY_DIR}/exported-private/${target})
  set(has_private FALSE)
  foreach(folder IN LISTS arg_UNPARSED_ARGUMENTS)
    set(exported ${root}/${folder})
    # A build tree made before private folders linked the whole folder; the
    # link is removed, never what it points to.
    if(IS_SYMLINK ${exported})
      file(REMOVE ${exported})
    endif()
    file(MAKE_DIRECTORY ${exported})
    # Looked at again on every build, so a new file is exported without a
    # manual reconfigure.
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*)
    set(names)
    foreach(entry IN LISTS entries)
      get_filename_component(name ${entry} NAME)
      if(name STREQUAL "private" OR name IN_LIST arg_EXCEPT)
        continue()
      endif()
      list(APPEND names ${name})
      if(NOT IS_SYMLINK ${exported}/${name})
        file(CREATE_LINK ${entry} ${exported}/${name} SYMBOLIC)
      endif()
    endforeach()
    # Links to files that are gone (or to private/, in an older tree).
    file(GLOB links LIST_DIRECTORIES true ${exported}/*)
    foreach(link IN LISTS links)
      get_filename_component(name ${link} NAME)
      if(NOT name IN_LIST names)
        file(REMOVE ${link})
      endif()
    endforeach()
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}/private)
      file(MAKE_DIRECTORY ${private_root}/${folder})
      if(NOT IS_SYMLINK ${private_root}/${folder}/private)
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder}/private ${private_root}/${folder}/private SYMBOLIC)
      endif()
      set(has_private TRUE)
    endif()
  endforeach()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  if(has_private)
    target_include_directories(${target} PRIVATE ${private_root})
    set_property(TARGET ${target} PROPERTY VORLAN_PRIVATE_INCLUDE ${private_root})
  endif()
endfunction()

# vorlan_use_private_headers(TEST LIBRARY): TEST, a unit test of LIBRARY,
# includes LIBRARY's private headers too. The one route to them from outside
# the library, so a grep for it lists every test that does.
function(vorlan_use_private_headers test library)
  get_target_property(private_root ${library} VORLAN_PRIVATE_INCLUDE)
  if(NOT private_root)
    message(FATAL_ERROR "${library} has no private headers for ${test}")
  endif()
  target_include_directories(${test} PRIVATE ${private_root})
endfunction()
