# Compiles the engine's BMP pictures (drawn by make_images.py) into the console
# library, with the shell's embedding script.
file(GLOB orlix_monitor_images CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/monitor/res/*.bmp)
set(orlix_monitor_images_cpp ${CMAKE_CURRENT_BINARY_DIR}/monitor_images.cpp)
add_custom_command(
  OUTPUT ${orlix_monitor_images_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUT=${orlix_monitor_images_cpp} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/monitor/res
          -DHEADER=monitor/monitor_images.h -DTYPE=MonitorImageFile -DFUNC=MonitorImageFiles
          -P ${CMAKE_CURRENT_SOURCE_DIR}/shell/res/embed_art.cmake
  DEPENDS ${orlix_monitor_images} ${CMAKE_CURRENT_SOURCE_DIR}/shell/res/embed_art.cmake
  COMMENT "Embedding the engine's pictures")
target_sources(orlix_console PRIVATE ${orlix_monitor_images_cpp})
