# Compiles the Health Alerts page's module images into the console library.
set(orlix_alerts_art_cpp ${CMAKE_CURRENT_BINARY_DIR}/alerts_modules_art.cpp)
add_custom_command(
  OUTPUT ${orlix_alerts_art_cpp}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_CURRENT_SOURCE_DIR}/alerts/res/modules.bmp -DOUT=${orlix_alerts_art_cpp}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/alerts/res/embed_modules.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/alerts/res/modules.bmp ${CMAKE_CURRENT_SOURCE_DIR}/alerts/res/embed_modules.cmake
  COMMENT "Embedding the alert module images")
target_sources(orlix_console PRIVATE ${orlix_alerts_art_cpp})
