// The hives as .reg text, as an administrator edits them: a "REGEDIT4" header,
// then one [ROOT\path] section per key with its values:
//   "Name"="text"        REG_SZ holding text and one final zero byte
//   "Name"=dword:0000003c
//   "Name"=hex:01,02     REG_BINARY; hex(N): for any other type or for data that
//                        the forms above cannot hold exactly (zero bytes inside
//                        a string, no final zero, control characters)
//   @=...                the key's default value
// Import also takes "[-ROOT\path]" (delete the key and all below) and "Name"=-
// (delete the value), the "Windows Registry Editor Version 5.00" header, and the
// short root names HKCU, HKLM, HKCR.
#pragma once

#include <iosfwd>
#include <string>

#include "registry/registry.h"

namespace orlix {

// Writes the key at path (empty: the whole hive) and everything below it.
bool ExportRegFile(HKEY root, const std::string& path, std::ostream& out, std::string* error = nullptr);

// Reads the whole text first and changes nothing unless all of it is valid; the
// error names the line.
bool ImportRegFile(std::istream& in, std::string* error = nullptr);

// One value in the .reg form after the '=' (for the tool's get), and back.
std::string FormatRegValue(DWORD type, const std::string& data);
bool ParseRegValue(const std::string& text, DWORD& type, std::string& data, std::string* error = nullptr);

// "HKEY_CURRENT_USER" etc. <-> predefined handle; false for an unknown name.
bool ParseRootName(const std::string& name, HKEY& root);
std::string RootName(HKEY root);

}  // namespace orlix
