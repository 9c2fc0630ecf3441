// DDEML over D-Bus. A DDE service is a well-known bus name made from its
// case-folded name; a conversation is an object on each side; transactions are
// method calls. Callbacks run on the thread that called DdeInitializeA, from its
// event loop, also while it waits inside a synchronous transaction.
#pragma once

#include <string>

#include "win32/types.h"

// Handles carry numbers that key the implementation's tables, not addresses. The counters behind
// them start at 1, so a null handle names nothing.
ORLIX_DECLARE_HANDLE(HSZ);
ORLIX_DECLARE_HANDLE(HCONV);
ORLIX_DECLARE_HANDLE(HCONVLIST);
// Besides naming stored bytes, this type carries plain results: 1 for success, or an
// acknowledgement word such as 0x8000 from a callback. Such a value must not be freed as data.
ORLIX_DECLARE_HANDLE(HDDEDATA);

using ULONG_PTR = std::uintptr_t;
using PFNCALLBACK = HDDEDATA (*)(UINT uType, UINT uFmt, HCONV hconv, HSZ hsz1, HSZ hsz2, HDDEDATA hdata,
                                 ULONG_PTR dwData1, ULONG_PTR dwData2);
#ifndef CALLBACK
#define CALLBACK
#endif

// A callback answers XTYP_WILDCONNECT with a data handle holding an array of these. A pair with
// both members null ends the array, and so does the end of the data.
struct HSZPAIR {
  HSZ hszSvc;
  HSZ hszTopic;
};

struct SECURITY_QUALITY_OF_SERVICE {
  DWORD Length;
  int ImpersonationLevel;
  BYTE ContextTrackingMode;
  BYTE EffectiveOnly;
};

// In XTYP_CONNECT, dwData1 points to one of these that lives just as long as the callback.
struct CONVCONTEXT {
  UINT cb;
  UINT wFlags;
  UINT wCountryID;
  int iCodePage;
  DWORD dwLangID;
  DWORD dwSecurity;
  SECURITY_QUALITY_OF_SERVICE qos;
};
using PCONVCONTEXT = CONVCONTEXT*;

// The caller sets cb to the size it has room for; DdeQueryConvInfo copies no more than that, and
// treats zero as the full size.
struct CONVINFO {
  DWORD cb;
  DWORD_PTR hUser;
  HCONV hConvPartner;
  HSZ hszSvcPartner;
  HSZ hszServiceReq;
  HSZ hszTopic;
  HSZ hszItem;
  UINT wFmt;
  UINT wType;
  UINT wStatus;
  UINT wConvst;
  UINT wLastError;
  HCONVLIST hConvList;
  CONVCONTEXT ConvCtxt;
  void* hwnd;
  void* hwndPartner;
};
using PCONVINFO = CONVINFO*;

// Clipboard formats.
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;

constexpr int CP_WINANSI = 1004;
constexpr int CP_WINUNICODE = 1200;

// Transaction classes and types.
constexpr UINT XCLASS_MASK = 0xFC00;
// The class bits tell how a callback's result is read: a yes or no, a data handle, an
// acknowledgement word, or not at all.
constexpr UINT XCLASS_BOOL = 0x1000;
constexpr UINT XCLASS_DATA = 0x2000;
constexpr UINT XCLASS_FLAGS = 0x4000;
constexpr UINT XCLASS_NOTIFICATION = 0x8000;
constexpr UINT XTYPF_NOBLOCK = 0x0002;
constexpr UINT XTYPF_NODATA = 0x0004;
constexpr UINT XTYPF_ACKREQ = 0x0008;

// A type is its number in bits 4 to 7 joined with class and flag bits: XTYP_ADVREQ is 0x0020 |
// 0x2000 | 0x0002 = 0x2022.
constexpr UINT XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
constexpr UINT XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
constexpr UINT XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
constexpr UINT XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
constexpr UINT XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;
constexpr UINT XTYP_MASK = 0x00F0;

// Acknowledgement flags of poke, execute and advise data.
constexpr UINT DDE_FACK = 0x8000;
// Read only when DDE_FACK is absent: then this bit gives DMLERR_BUSY, and an answer without it
// DMLERR_NOTPROCESSED.
constexpr UINT DDE_FBUSY = 0x4000;
constexpr UINT DDE_FNOTPROCESSED = 0x0000;

// DdeNameService commands.
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;
constexpr UINT DNS_FILTERON = 0x0004;
constexpr UINT DNS_FILTEROFF = 0x0008;

// DdeCreateDataHandle flags.
constexpr UINT HDATA_APPOWNED = 0x0001;

// DdeQueryConvInfo.
constexpr DWORD QID_SYNC = 0xFFFFFFFF;
constexpr UINT ST_CONNECTED = 0x0001;
constexpr UINT ST_ADVISE = 0x0002;
constexpr UINT ST_ISLOCAL = 0x0004;
constexpr UINT ST_BLOCKED = 0x0008;
constexpr UINT ST_CLIENT = 0x0010;
constexpr UINT ST_TERMINATED = 0x0020;
constexpr UINT ST_INLIST = 0x0040;
constexpr UINT ST_BLOCKNEXT = 0x0080;
constexpr UINT ST_ISSELF = 0x0100;
constexpr UINT XST_CONNECTED = 2;

constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

// Error codes.
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr UINT DMLERR_BUSY = 0x4001;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400a;
constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400b;
constexpr UINT DMLERR_POSTMSG_FAILED = 0x400c;
constexpr UINT DMLERR_REENTRANCY = 0x400d;
constexpr UINT DMLERR_SERVER_DIED = 0x400e;
constexpr UINT DMLERR_SYS_ERROR = 0x400f;
constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// *pidInst must be 0 to create an instance; another value is merely looked up and its callback
// stays as it was. A QCoreApplication must exist first.
UINT DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
BOOL DdeUninitialize(DWORD idInst);
// Reading the error also resets it to DMLERR_NO_ERROR.
UINT DdeGetLastError(DWORD idInst);

// String handles: one process-wide table, case-insensitive in Latin-1, as atoms are.
HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage);
// A null psz asks for the length without the terminator.
DWORD DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
// Adds a reference that needs its own DdeFreeStringHandle.
BOOL DdeKeepStringHandle(DWORD idInst, HSZ hsz);
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);

// A null service or topic is a wildcard, and the first server that accepts is taken.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC);
BOOL DdeDisconnect(HCONV hConv);
// Passing an existing list adds new conversations to it; null starts a new list.
HCONVLIST DdeConnectList(DWORD idInst, HSZ hszService, HSZ hszTopic, HCONVLIST hConvList, PCONVCONTEXT pCC);
HCONV DdeQueryNextServer(HCONVLIST hConvList, HCONV hConvPrev);
BOOL DdeDisconnectList(HCONVLIST hConvList);
// Returns the number of bytes copied, or 0 on failure.
UINT DdeQueryConvInfo(HCONV hConv, DWORD idTransaction, PCONVINFO pConvInfo);

// With cbData 0xFFFFFFFF, pData is a data handle instead of a buffer. The handle returned by a
// request belongs to the caller.
HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult);
BOOL DdePostAdvise(DWORD idInst, HSZ hszTopic, HSZ hszItem);

// The object holds cbOff zero bytes followed by the cb source bytes.
HDDEDATA DdeCreateDataHandle(DWORD idInst, LPBYTE pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt, UINT afCmd);
// The pointer leads into the stored bytes and ends with the handle.
LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize);
BOOL DdeUnaccessData(HDDEDATA hData);
DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
BOOL DdeFreeDataHandle(HDDEDATA hData);

// Registered clipboard formats (process-wide, from 0xC000); the standard ones have no name.
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);

// The bus name that carries a DDE service (exposed for tools and tests).
namespace ddeml {
// Wildcard connects find servers by this prefix, so names built elsewhere must begin with it too.
constexpr const char* kServicePrefix = "org.orlix.Dde.svc_";
constexpr const char* kObjectPath = "/org/orlix/dde";
std::string BusNameForService(const char* service);
}  // namespace ddeml
