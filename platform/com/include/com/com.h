// The component object layer: GUIDs, result codes, IUnknown / IDispatch /
// IClassFactory, VARIANT and automation strings, OLE initialisation, and object
// creation through the class registration kept under HKEY_CLASSES_ROOT.
//
// Registration (the registry layer's HKEY_CLASSES_ROOT):
//   <ProgID>\CLSID                      = {class id}
//   CLSID\{class id}\InprocServer32     = path of a shared library exporting
//                                         DllGetClassObject (and DllCanUnloadNow)
//   CLSID\{class id}\LocalServer32      = path of a program; started by path,
//                                         without a shell, with "-Embedding"
//   CLSID\{class id}\ProgID             = <ProgID>
//
// In-process servers are loaded with dlopen. Local servers run one process per
// created object and are reached over D-Bus: the user's session bus
// (DBUS_SESSION_BUS_ADDRESS), or a private "dbus-daemon --session" the layer
// starts for this process's run when there is none; its address is handed to
// the servers it starts (a test that unsets DBUS_SESSION_BUS_ADDRESS so gets a
// bus of its own). Starting a server and each call to it wait at most the time-out
// (environment ORLIX_COM_TIMEOUT, milliseconds, default 10000; see
// CoSetCallTimeout), except calls made with DISPATCH_NOTIMEOUT. While a call
// waits, the caller's event loop keeps running (painting, timers, sockets; no
// user input), and a second call to the same object is refused with
// RPC_E_CALL_REJECTED until the first returns. A server that dies, leaves the bus
// or never answers gives an error result, never a crash or a hang.
//
// On the bus a server owns the name it was handed (org.orlix.Com.Server.p<pid>n<k>);
// its class objects are /org/orlix/com/factory/<class id digits>
// (org.orlix.Com.ClassFactory.CreateInstance -> (i hr, o object)) and its objects
// /org/orlix/com/object/<n> (org.orlix.Com.Dispatch.Invoke(i dispid, q flags,
// av args) -> (i hr, av result, u argErr, ay description), GetIDsOfNames,
// Release). Arguments are int32, int16, byte, boolean or byte-array variants; a
// result is an array of none or one. Only the same user can reach the bus.
//
// Automation strings (BSTR) carry 8-bit text byte for byte: a BSTR points at the
// bytes, is followed by a terminating zero and preceded by its byte length, and
// may hold zero bytes inside.
#pragma once

#include <cstdint>

#include "win32/types.h"

using HRESULT = std::int32_t;
using SCODE = HRESULT;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using OLECHAR = char;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

#ifndef STDAPI
#define STDAPI extern "C" HRESULT
#endif
#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

// ---------------------------------------------------------------- GUIDs

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;
using LPCLSID = CLSID*;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_NULL = GUID_NULL;

// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (39 characters with the zero);
// returns the characters written including the zero, or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// Parses the braced form (any case of hex digits). CO_E_CLASSSTRING when malformed.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
inline HRESULT IIDFromString(LPCOLESTR lpsz, IID* piid) { return CLSIDFromString(lpsz, piid); }

// ---------------------------------------------------------------- results

#define MAKE_HRESULT(sev, fac, code) \
  (static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) | static_cast<DWORD>(code)))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
#define SCODE_CODE(sc) ((sc) & 0xFFFF)
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1FFF)

constexpr HRESULT ORLIX_HR(DWORD v) { return static_cast<HRESULT>(v); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = ORLIX_HR(0x80004001);
constexpr HRESULT E_NOINTERFACE = ORLIX_HR(0x80004002);
constexpr HRESULT E_POINTER = ORLIX_HR(0x80004003);
constexpr HRESULT E_ABORT = ORLIX_HR(0x80004004);
constexpr HRESULT E_FAIL = ORLIX_HR(0x80004005);
constexpr HRESULT E_UNEXPECTED = ORLIX_HR(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = ORLIX_HR(0x80070005);
constexpr HRESULT E_OUTOFMEMORY = ORLIX_HR(0x8007000E);
constexpr HRESULT E_INVALIDARG = ORLIX_HR(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = ORLIX_HR(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ORLIX_HR(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = ORLIX_HR(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = ORLIX_HR(0x80040151);
constexpr HRESULT REGDB_E_CLASSNOTREG = ORLIX_HR(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = ORLIX_HR(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = ORLIX_HR(0x800401F3);
constexpr HRESULT CO_E_APPNOTFOUND = ORLIX_HR(0x800401F5);
constexpr HRESULT CO_E_DLLNOTFOUND = ORLIX_HR(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = ORLIX_HR(0x800401F9);
constexpr HRESULT CO_E_OBJNOTCONNECTED = ORLIX_HR(0x800401FD);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = ORLIX_HR(0x80080005);
constexpr HRESULT RPC_E_DISCONNECTED = ORLIX_HR(0x80010108);
constexpr HRESULT RPC_E_CALL_REJECTED = ORLIX_HR(0x80010001);
constexpr HRESULT RPC_E_SERVERFAULT = ORLIX_HR(0x80010105);
constexpr HRESULT RPC_E_INVALID_DATA = ORLIX_HR(0x8001010F);
constexpr HRESULT RPC_E_TIMEOUT = ORLIX_HR(0x8001011F);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = ORLIX_HR(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = ORLIX_HR(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = ORLIX_HR(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = ORLIX_HR(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = ORLIX_HR(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = ORLIX_HR(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = ORLIX_HR(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = ORLIX_HR(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = ORLIX_HR(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = ORLIX_HR(0x8002000E);

// A short English text for a result ("DISP_E_MEMBERNOTFOUND (0x80020003)").
const char* ComErrorText(HRESULT hr);

// ---------------------------------------------------------------- strings

// Allocation of automation strings; every function accepts null.
BSTR SysAllocString(const OLECHAR* psz);               // up to the first zero
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch);  // cch bytes (pch may be null: zero bytes)
BSTR SysAllocStringByteLen(const char* psz, UINT len); // len bytes, byte for byte
UINT SysStringLen(BSTR bstr);                           // bytes (0 for null)
UINT SysStringByteLen(BSTR bstr);                       // bytes (0 for null)
void SysFreeString(BSTR bstr);

// ---------------------------------------------------------------- VARIANT

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_BYREF = 0x4000,
};
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct IUnknown;
struct IDispatch;

// Only VT_EMPTY, VT_I4, VT_BOOL and VT_BSTR travel to local servers; the other
// kinds are for in-process use (VT_ERROR marks a missing optional argument).
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    BYTE bVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    VARIANT* pvarVal;
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

void VariantInit(VARIANT* pvarg);
// Frees what the variant owns (a BSTR, an interface reference) and empties it.
HRESULT VariantClear(VARIANT* pvarg);
// Deep copy (a fresh BSTR, an added reference).
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
// Converts between VT_I2, VT_I4, VT_UI1, VT_BOOL and VT_BSTR (digits); DISP_E_TYPEMISMATCH otherwise.
HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt);

// Arguments of Invoke: rgvarg holds the arguments in reverse order (the last
// argument first), as on the original platform.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

// Invoke flags.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
// This layer's own flag: the call waits for its answer however long it takes
// (a call that shows a dialog to the user). Never sent to the object.
constexpr WORD DISPATCH_NOTIMEOUT = 0x8000;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// ---------------------------------------------------------------- interfaces

struct ITypeInfo;

// Reference-counted objects. An object deletes itself when Release brings its
// count to zero; QueryInterface adds a reference to what it hands out.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// Late-bound calls by dispatch id. There are no type libraries: GetTypeInfoCount
// gives 0 and GetTypeInfo E_NOTIMPL. GetIDsOfNames gives DISP_E_UNKNOWNNAME for a
// name the object does not have (its id is then DISPID_UNKNOWN).
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};
using LPDISPATCH = IDispatch*;

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

// What an in-process server library exports (extern "C", default visibility).
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID rclsid, REFIID riid, void** ppv);
using PFN_DllCanUnloadNow = HRESULT (*)();
using PFN_DllRegisterServer = HRESULT (*)();
using PFN_DllUnregisterServer = HRESULT (*)();

// ---------------------------------------------------------------- activation

// Server contexts.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

// Class object registration flags (CoRegisterClassObject).
constexpr DWORD REGCLS_SINGLEUSE = 0;    // serves one creation, then is revoked
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Initialisation is counted; S_FALSE when already initialised. The layer works
// on the thread that runs the Qt event loop.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize();

// ProgID -> class id through HKEY_CLASSES_ROOT\<ProgID>\CLSID (a braced class id
// given as the ProgID is accepted too). REGDB_E_CLASSNOTREG when not registered,
// CO_E_CLASSSTRING when the stored value is malformed.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// *lplpszProgID is a BSTR the caller frees with SysFreeString.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// The class object of a class, in the first context of dwClsContext that the
// registry offers (in-process first). For a local server this starts a new
// server process. REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND, CO_E_ERRORINDLL (library
// lacks DllGetClassObject), CO_E_SERVER_EXEC_FAILURE (program cannot start or
// never registered its class), RPC_E_TIMEOUT.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
// Class object, then CreateInstance, then release of the class object.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// Unloads every in-process server library whose DllCanUnloadNow answers S_OK.
// COleDispatchDriver::ReleaseDispatch calls it after each release, and the
// last CoUninitialize does.
void CoFreeUnusedLibraries();

// Local-server side. A program started with -Embedding registers its class
// objects here; the layer publishes them on the bus name it was handed
// (environment ORLIX_COM_SERVER_NAME) on the first registration.
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);
// Locks on the server process as a whole (the framework's application lock
// counts through these). Returns the new count.
ULONG CoAddRefServerProcess();
ULONG CoReleaseServerProcess();

// ---------------------------------------------------------------- this layer's settings

// Time-out of a call to a local server, in milliseconds; 0 means the
// environment's ORLIX_COM_TIMEOUT or else 10000.
void CoSetCallTimeout(DWORD dwMilliseconds);
DWORD CoGetCallTimeout();
// The D-Bus address the layer uses (starting the private bus when needed); empty
// when no bus can be had.
const char* CoGetBusAddress();
// The process id of the local server behind an object proxy (0 when the object
// is in-process or not a proxy). For administration and tests.
long CoGetServerProcessId(IUnknown* pUnk);
