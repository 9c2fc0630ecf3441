/*
 * Creates temporary files through the win32 layer, writes one-byte files and checks existence by
 * path, directories included.
 */
#include "temp_files.h"

#include <fstream>
#include <sys/stat.h>

#include "win32/system.h"

std::string MakeRunTemporaryFile(const std::string& folder) { return orlix::CreateTemporaryFile(folder, "orx"); }

void WriteFile(const std::string& path) { std::ofstream(path) << "x"; }

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
