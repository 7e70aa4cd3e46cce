# The desktop program `vorlan`: the window, the About box and the file drop
# target in a library (the GUI tests drive the same code), and a thin main.
if(TARGET vorlan_preview_widget)
  file(GLOB VORLAN_APP_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/dropfiles/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/sculpt/*.cpp)
  list(REMOVE_ITEM VORLAN_APP_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_library(vorlan_app STATIC ${VORLAN_APP_SOURCES})
  vorlan_export_folders(vorlan_app app)
  target_link_libraries(vorlan_app PUBLIC vorlan_preview_widget vorlan_preview_core vorlan_sculpt vorlan_convert Qt6::Widgets)
  target_compile_definitions(vorlan_app PRIVATE VORLAN_VERSION_TEXT="${VORLAN_VERSION_TEXT}")
  qt_add_resources(vorlan_app vorlan_app_resources PREFIX /vorlan BASE resources FILES resources/vorlan.png)

  add_executable(vorlan main.cpp)
  target_link_libraries(vorlan PRIVATE vorlan_app)
  target_compile_definitions(vorlan PRIVATE VORLAN_VERSION_TEXT="${VORLAN_VERSION_TEXT}")
endif()
