// orlix-regsvr [-u | /u] LIBRARY
//
// Registers an in-process automation module the way an administrator does: loads
// the library and calls its DllRegisterServer (DllUnregisterServer with -u).
// Exit status: 0 done, 1 usage, 2 the library cannot be loaded, 3 it lacks the
// export, 4 the export reported a failure.
#include <dlfcn.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "com/com.h"

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "/u") == 0 || std::strcmp(argv[i], "/U") == 0) {
      unregister = true;
    } else if (!library) {
      library = argv[i];
    } else {
      library = nullptr;
      break;
    }
  }
  if (!library) {
    std::fprintf(stderr, "usage: orlix-regsvr [-u] LIBRARY\n");
    return 1;
  }
  QCoreApplication app(argc, argv);
  OleInitialize(nullptr);
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "orlix-regsvr: cannot load %s: %s\n", library, why ? why : "unknown reason");
    return 2;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(handle, entry));
  if (!fn) {
    std::fprintf(stderr, "orlix-regsvr: %s does not export %s\n", library, entry);
    return 3;
  }
  HRESULT hr = fn();
  if (FAILED(hr)) {
    std::fprintf(stderr, "orlix-regsvr: %s of %s failed: %s (0x%08X)\n", entry, library, ComErrorText(hr),
                 static_cast<unsigned>(hr));
    return 4;
  }
  std::printf("%s: %s succeeded\n", library, entry);
  // The library stays loaded until the process ends: its code may still be
  // referenced by what it registered at exit.
  OleUninitialize();
  return 0;
}
