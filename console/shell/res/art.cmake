# Compiles the console's BMP pictures into the console library.
file(GLOB orlix_console_art CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/res/*.bmp)
set(orlix_console_art_cpp ${CMAKE_CURRENT_BINARY_DIR}/console_art.cpp)
add_custom_command(
  OUTPUT ${orlix_console_art_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUT=${orlix_console_art_cpp} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}/shell/res
          -P ${CMAKE_CURRENT_SOURCE_DIR}/shell/res/embed_art.cmake
  DEPENDS ${orlix_console_art} ${CMAKE_CURRENT_SOURCE_DIR}/shell/res/embed_art.cmake
  COMMENT "Embedding the console's pictures")
target_sources(orlix_console PRIVATE ${orlix_console_art_cpp})
