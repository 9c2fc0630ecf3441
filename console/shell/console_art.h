// The console's pictures, compiled in from console/shell/res.
#pragma once

#include <cstddef>

struct ConsoleArtFile {
  const char* name;  // file name in console/shell/res
  const unsigned char* data;
  std::size_t size;
};

const ConsoleArtFile* ConsoleArtFiles(std::size_t* count);
