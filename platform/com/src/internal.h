// Shared between the layer's source files.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>
#include <string>

#include "com/com.h"

namespace orlix::com {

// Object paths and interfaces of the local-server channel.
inline constexpr const char* kRootPath = "/org/orlix/com";
inline constexpr const char* kFactoryInterface = "org.orlix.Com.ClassFactory";
inline constexpr const char* kDispatchInterface = "org.orlix.Com.Dispatch";
inline constexpr const char* kServerNameVar = "ORLIX_COM_SERVER_NAME";

// The layer's bus connection; connected() is false when no bus can be had.
// bStartPrivate: start a private daemon when the environment names none.
QDBusConnection Bus(bool bStartPrivate);
QString BusAddress();

// "E5772BA6E47611CF884D00A0247E54E3" for object paths.
QString GuidPathElement(REFGUID g);
std::string GuidText(REFGUID g);

// Runs the event loop (no user input) until done() or the time-out (ms; 0 for
// none). Returns done().
bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs);

DWORD EffectiveTimeout();

// Local-server activation: starts the program and hands out a class factory proxy.
HRESULT LocalGetClassObject(REFCLSID clsid, const std::string& program, REFIID riid, void** ppv);
long ProxyProcessId(IUnknown* p);

// Registry reads under HKEY_CLASSES_ROOT: the default value of a key; false when absent.
bool ReadClassesRootDefault(const std::string& key, std::string* value);

}  // namespace orlix::com
