// The engine's bitmaps as image-file bytes, compiled in from console/monitor/res
// (tree_images.bmp: 39 tree images of 16 x 16; status_icons.bmp: OK, warning,
// error, no response).
#pragma once

#include <cstddef>

struct MonitorImageFile {
  const char* name;  // file name in console/monitor/res
  const unsigned char* data;
  std::size_t size;
};

const MonitorImageFile* MonitorImageFiles(std::size_t* count);
