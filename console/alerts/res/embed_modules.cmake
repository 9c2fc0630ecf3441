# cmake -DIN=modules.bmp -DOUT=file.cpp -P embed_modules.cmake
# The module images become one byte array of the console library.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(body "// Generated from console/alerts/res/modules.bmp by embed_modules.cmake.\n#include <cstddef>\n\n")
string(APPEND body "extern const unsigned char kAlertModulesBitmap[] = {${bytes}};\n")
string(APPEND body "extern const std::size_t kAlertModulesBitmapSize = ${size};\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
