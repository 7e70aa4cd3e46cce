# Each library exports only its own folder as an include path, so a header of
# a library it does not depend on cannot be found: a wrong-direction include
# fails to compile instead of building quietly.
#
# The exported folder is a directory in the build tree holding a link to the
# library's source folder under its root-relative name; sources keep including
# "convert/text.h", "preview/document/scene.h" and so on.

# vorlan_export_folders(TARGET FOLDER...): FOLDER is a source folder relative to
# the project root ("convert", "preview/document").
function(vorlan_export_folders target)
  set(root ${CMAKE_BINARY_DIR}/exported/${target})
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
