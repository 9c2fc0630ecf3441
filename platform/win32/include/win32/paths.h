// Per-user locations. ORLIX_HOME, when set, moves all of them under one folder
// (config/, data/, run/) so that tests never see each other or the user's data.
// Otherwise the XDG base directories are used. Folders are created 0700.
#pragma once

#include <string>

namespace orlix {

std::string ConfigDir();   // hives, key files, DSN definitions
std::string DataDir();     // data files (the default trap database)
std::string RuntimeDir();  // sockets

// Creates the folder and its parents if needed, with mode 0700 for the ones it makes.
bool EnsurePrivateDir(const std::string& path);

}  // namespace orlix
