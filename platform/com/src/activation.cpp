// Initialisation, class registration lookups and object creation.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "registry/registry.h"

namespace orlix::com {

// The braced text form, used to build registry keys. The 40-byte buffer holds the 38 characters
// and the terminating zero.
std::string GuidText(REFGUID g) {
  char buf[40];
  StringFromGUID2(g, buf, sizeof buf);
  return buf;
}

// The class id as an object path element. D-Bus allows only letters, digits and underscores there,
// so braces and hyphens go: 38 characters become 32 hex digits.
QString GuidPathElement(REFGUID g) {
  QString s = QString::fromLatin1(GuidText(g).c_str());
  s.remove('{').remove('}').remove('-');
  return s;
}

// Reads the unnamed value of a key under HKEY_CLASSES_ROOT. False for a missing key or a value
// that is not text, with *value left untouched. An empty text still gives true, so callers that
// need a path test for that themselves. REG_EXPAND_SZ text is returned as stored, without
// expanding variables.
bool ReadClassesRootDefault(const std::string& key, std::string* value) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  // The first query only asks for type and size; the second fills a buffer of that size.
  if (RegQueryValueEx(h, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::string buf(size, '\0');
    if (RegQueryValueEx(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) == ERROR_SUCCESS) {
      // The second query may report fewer bytes than the first, and the stored text may or may not
      // include its zero, so the length is set again and trailing zeros are dropped.
      buf.resize(size);
      while (!buf.empty() && buf.back() == '\0') buf.pop_back();
      *value = buf;
      ok = true;
    }
  }
  RegCloseKey(h);
  return ok;
}

// Set by CoSetCallTimeout; 0 defers to the environment.
DWORD g_callTimeout = 0;

DWORD EffectiveTimeout() {
  if (g_callTimeout) return g_callTimeout;
  if (const char* env = std::getenv("ORLIX_COM_TIMEOUT")) {
    char* end = nullptr;
    unsigned long v = std::strtoul(env, &end, 10);
    // The whole text must be a positive decimal number below the limit. "2500" is taken; "2500ms",
    // "0" and an empty text fall through to the default, as does "-1", which strtoul wraps to a
    // huge value.
    if (end && *end == '\0' && v > 0 && v < 0x7FFFFFFFul) return static_cast<DWORD>(v);
  }
  return 10000;
}

namespace {

int g_initCount = 0;

// In-process server libraries loaded so far.
struct Library {
  std::string path;
  void* handle;
  PFN_DllGetClassObject getClassObject;
  PFN_DllCanUnloadNow canUnloadNow;  // null: never unloaded
};
std::vector<Library>& Libraries() {
  static auto* libs = new std::vector<Library>;  // never destroyed: releases at exit still find it
  return *libs;
}

// A library's entry point; what it throws becomes an error result.
HRESULT CallGetClassObject(PFN_DllGetClassObject get, REFCLSID clsid, REFIID riid, void** ppv) {
  try {
    return get(clsid, riid, ppv);
  } catch (...) {
    *ppv = nullptr;
    return E_UNEXPECTED;
  }
}

// Gets the class object from the library at path, loading it at most once while it stays in the
// list. Libraries are matched by exact path text, so two spellings of one file get two entries.
HRESULT InprocGetClassObject(REFCLSID clsid, const std::string& path, REFIID riid, void** ppv) {
  for (const Library& lib : Libraries())
    if (lib.path == path) return CallGetClassObject(lib.getClassObject, clsid, riid, ppv);
  // RTLD_NOW makes an unresolved symbol fail here, with a reason to print, instead of in a later
  // call. RTLD_LOCAL keeps each server's identically named exports apart.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "com: cannot load %s: %s\n", path.c_str(), why ? why : "unknown reason");
    return CO_E_DLLNOTFOUND;
  }
  auto get = reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
  if (!get) {
    std::fprintf(stderr, "com: %s does not export DllGetClassObject\n", path.c_str());
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
  // Listed before the entry point runs, so that the sweep after a failure can find this library
  // and unload it.
  Libraries().push_back({path, handle, get, canUnload});
  HRESULT hr = CallGetClassObject(get, clsid, riid, ppv);
  if (FAILED(hr)) CoFreeUnusedLibraries();
  return hr;
}

}  // namespace
}  // namespace orlix::com

using namespace orlix::com;

HRESULT CoInitialize(LPVOID) { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
HRESULT CoInitializeEx(LPVOID, DWORD) { return g_initCount++ ? S_FALSE : S_OK; }
void CoUninitialize() {
  // The count test keeps an unmatched call from driving the counter negative, which would upset
  // later initialisations.
  if (g_initCount > 0 && --g_initCount == 0) CoFreeUnusedLibraries();
}
HRESULT OleInitialize(LPVOID) { return CoInitialize(nullptr); }
void OleUninitialize() { CoUninitialize(); }

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_POINTER;
  *lpclsid = GUID_NULL;
  if (lpszProgID[0] == '{') return CLSIDFromString(lpszProgID, lpclsid);
  // A backslash would make the name reach into a deeper registry key, so it is refused as
  // malformed.
  if (!*lpszProgID || std::strchr(lpszProgID, '\\')) return CO_E_CLASSSTRING;
  std::string text;
  if (!ReadClassesRootDefault(std::string(lpszProgID) + "\\CLSID", &text)) return REGDB_E_CLASSNOTREG;
  return CLSIDFromString(text.c_str(), lpclsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_POINTER;
  *lplpszProgID = nullptr;
  std::string text;
  if (!ReadClassesRootDefault("CLSID\\" + GuidText(clsid) + "\\ProgID", &text)) return REGDB_E_CLASSNOTREG;
  *lplpszProgID = SysAllocStringByteLen(text.data(), static_cast<UINT>(text.size()));
  return *lplpszProgID ? S_OK : E_OUTOFMEMORY;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const std::string key = "CLSID\\" + GuidText(rclsid);
  std::string path;
  HRESULT hr = REGDB_E_CLASSNOTREG;
  if ((dwClsContext & CLSCTX_INPROC_SERVER) && ReadClassesRootDefault(key + "\\InprocServer32", &path) &&
      !path.empty()) {
    hr = InprocGetClassObject(rclsid, path, riid, ppv);
    if (SUCCEEDED(hr)) return hr;
  }
  // Also reached when the in-process attempt failed. The local server's result then replaces that
  // error; with no local server registered, the in-process error is what the caller gets.
  if ((dwClsContext & CLSCTX_LOCAL_SERVER) && ReadClassesRootDefault(key + "\\LocalServer32", &path) &&
      !path.empty())
    hr = LocalGetClassObject(rclsid, path, riid, ppv);
  return hr;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  try {
    hr = factory->CreateInstance(nullptr, riid, ppv);
  } catch (...) {
    hr = E_UNEXPECTED;
  }
  // Released before the sweep below: a factory still held could keep its library in use, and its
  // code must still be loaded while Release runs.
  factory->Release();
  if (FAILED(hr)) {
    *ppv = nullptr;
    CoFreeUnusedLibraries();
  }
  return hr;
}

// A library without DllCanUnloadNow, or one whose answer throws, counts as in use and stays
// loaded.
void CoFreeUnusedLibraries() {
  auto& libs = Libraries();
  for (size_t i = 0; i < libs.size();) {
    HRESULT can = S_FALSE;
    try {
      if (libs[i].canUnloadNow) can = libs[i].canUnloadNow();
    } catch (...) {
      can = S_FALSE;
    }
    if (can == S_OK) {
      void* handle = libs[i].handle;
      // The entry goes before dlclose, because the library's own exit code may call back into this
      // layer and must not find a library that is being unloaded. The index stays put, since the
      // next entry has moved into this slot.
      libs.erase(libs.begin() + static_cast<std::ptrdiff_t>(i));
      dlclose(handle);
    } else {
      ++i;
    }
  }
}

void CoSetCallTimeout(DWORD dwMilliseconds) { g_callTimeout = dwMilliseconds; }
DWORD CoGetCallTimeout() { return EffectiveTimeout(); }

// The returned pointer is good until the next call, which overwrites the shared string. Bus(true)
// has to come first, as the address is read only after it.
const char* CoGetBusAddress() {
  static std::string address;
  Bus(true);
  address = BusAddress().toStdString();
  return address.c_str();
}

long CoGetServerProcessId(IUnknown* pUnk) { return pUnk ? ProxyProcessId(pUnk) : 0; }
