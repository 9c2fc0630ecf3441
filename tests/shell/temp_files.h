// Temporary-file helpers kept apart from the framework headers.
#pragma once

#include <string>

std::string MakeRunTemporaryFile(const std::string& folder);
void WriteFile(const std::string& path);
bool FileExists(const std::string& path);
