// WinSNMP 1.1 calls on net-snmp, integrated into the Qt event loop.
//
// Ownership: every handle (session, entity, context, PDU, binding list) is the
// caller's until its free call; SnmpClose frees what the session still holds, and
// SnmpCleanup frees everything. Descriptors filled by SnmpStrToOid, SnmpGetVb and
// SnmpGetPduData point to storage that the caller owns until SnmpFreeDescriptor.
// All free calls accept zero handles and zeroed descriptors.
//
// Notifications: SnmpOpen(hwnd, msg) posts msg (wParam = lParam = 0) to hwnd for
// every reply and every trap that reaches the session; SnmpRecvMsg hands them out
// one at a time in arrival order. A request that times out delivers nothing.
//
// Settings, read at the first SnmpStartup (see README, "SNMP settings"):
//   ORLIX_SNMP_AGENT_PORT   UDP port of every agent (161)
//   ORLIX_SNMP_TRAP_PORT    UDP port of the shared trap listener (162)
//   ORLIX_SNMP_TRAP_ADDRESS IPv4 address the trap listener binds (0.0.0.0)
//   ORLIX_SNMP_TIMEOUT      milliseconds before a request is sent again (2000)
//   ORLIX_SNMP_RETRIES      resends before a request is given up (2)
#pragma once

#include "win32/types.h"

// ---- SMI types -------------------------------------------------------------
using smiINT = std::int32_t;
using smiINT32 = std::int32_t;
using smiUINT32 = std::uint32_t;
using smiBYTE = std::uint8_t;
using smiLPINT = smiINT*;
using smiLPINT32 = smiINT32*;
using smiLPUINT32 = smiUINT32*;
using smiLPBYTE = smiBYTE*;

struct smiOCTETS {
  smiUINT32 len;
  smiLPBYTE ptr;
};
using smiLPOCTETS = smiOCTETS*;
using smiLPCOCTETS = const smiOCTETS*;
using smiOPAQUE = smiOCTETS;
using smiLPOPAQUE = smiOPAQUE*;

struct smiOID {
  smiUINT32 len;
  smiLPUINT32 ptr;
};
using smiLPOID = smiOID*;
using smiLPCOID = const smiOID*;

struct smiCNTR64 {
  smiUINT32 hipart;
  smiUINT32 lopart;
};

struct smiVALUE {
  smiUINT32 syntax;
  union {
    smiINT sNumber;
    smiUINT32 uNumber;
    smiCNTR64 hNumber;
    smiOCTETS string;
    smiOID oid;
    smiBYTE empty;
  } value;
};
using smiLPVALUE = smiVALUE*;
using smiLPCVALUE = const smiVALUE*;

// ---- Handles ----------------------------------------------------------------
ORLIX_DECLARE_HANDLE(HSNMP_SESSION);
ORLIX_DECLARE_HANDLE(HSNMP_ENTITY);
ORLIX_DECLARE_HANDLE(HSNMP_CONTEXT);
ORLIX_DECLARE_HANDLE(HSNMP_PDU);
ORLIX_DECLARE_HANDLE(HSNMP_VBL);
using LPHSNMP_SESSION = HSNMP_SESSION*;
using LPHSNMP_ENTITY = HSNMP_ENTITY*;
using LPHSNMP_CONTEXT = HSNMP_CONTEXT*;
using LPHSNMP_PDU = HSNMP_PDU*;
using LPHSNMP_VBL = HSNMP_VBL*;

using SNMPAPI_STATUS = smiUINT32;

// ---- Constants --------------------------------------------------------------
constexpr SNMPAPI_STATUS SNMPAPI_FAILURE = 0;
constexpr SNMPAPI_STATUS SNMPAPI_SUCCESS = 1;

constexpr smiUINT32 SNMPAPI_OFF = 0;
constexpr smiUINT32 SNMPAPI_ON = 1;

// Translate modes.
constexpr smiUINT32 SNMPAPI_TRANSLATED = 0;
constexpr smiUINT32 SNMPAPI_UNTRANSLATED_V1 = 1;
constexpr smiUINT32 SNMPAPI_UNTRANSLATED_V2 = 2;

// Support levels reported by SnmpStartup.
constexpr smiUINT32 SNMPAPI_NO_SUPPORT = 0;
constexpr smiUINT32 SNMPAPI_V1_SUPPORT = 1;
constexpr smiUINT32 SNMPAPI_V2_SUPPORT = 2;
constexpr smiUINT32 SNMPAPI_M2M_SUPPORT = 3;

// Syntax codes.
constexpr smiUINT32 SNMP_SYNTAX_INT = 0x02;
constexpr smiUINT32 SNMP_SYNTAX_INT32 = SNMP_SYNTAX_INT;
constexpr smiUINT32 SNMP_SYNTAX_BITS = 0x03;
constexpr smiUINT32 SNMP_SYNTAX_OCTETS = 0x04;
constexpr smiUINT32 SNMP_SYNTAX_NULL = 0x05;
constexpr smiUINT32 SNMP_SYNTAX_OID = 0x06;
constexpr smiUINT32 SNMP_SYNTAX_IPADDR = 0x40;
constexpr smiUINT32 SNMP_SYNTAX_CNTR32 = 0x41;
constexpr smiUINT32 SNMP_SYNTAX_GAUGE32 = 0x42;
constexpr smiUINT32 SNMP_SYNTAX_TIMETICKS = 0x43;
constexpr smiUINT32 SNMP_SYNTAX_OPAQUE = 0x44;
constexpr smiUINT32 SNMP_SYNTAX_NSAPADDR = 0x45;
constexpr smiUINT32 SNMP_SYNTAX_CNTR64 = 0x46;
constexpr smiUINT32 SNMP_SYNTAX_UINT32 = 0x47;
constexpr smiUINT32 SNMP_SYNTAX_NOSUCHOBJECT = 0x80;
constexpr smiUINT32 SNMP_SYNTAX_NOSUCHINSTANCE = 0x81;
constexpr smiUINT32 SNMP_SYNTAX_ENDOFMIBVIEW = 0x82;

// PDU types.
constexpr smiINT SNMP_PDU_GET = 0xA0;
constexpr smiINT SNMP_PDU_GETNEXT = 0xA1;
constexpr smiINT SNMP_PDU_RESPONSE = 0xA2;
constexpr smiINT SNMP_PDU_SET = 0xA3;
constexpr smiINT SNMP_PDU_V1TRAP = 0xA4;
constexpr smiINT SNMP_PDU_GETBULK = 0xA5;
constexpr smiINT SNMP_PDU_INFORM = 0xA6;
constexpr smiINT SNMP_PDU_TRAP = 0xA7;

// Error status of a PDU.
constexpr smiINT SNMP_ERROR_NOERROR = 0;
constexpr smiINT SNMP_ERROR_TOOBIG = 1;
constexpr smiINT SNMP_ERROR_NOSUCHNAME = 2;
constexpr smiINT SNMP_ERROR_BADVALUE = 3;
constexpr smiINT SNMP_ERROR_READONLY = 4;
constexpr smiINT SNMP_ERROR_GENERR = 5;
constexpr smiINT SNMP_ERROR_NOACCESS = 6;
constexpr smiINT SNMP_ERROR_WRONGTYPE = 7;
constexpr smiINT SNMP_ERROR_WRONGLENGTH = 8;
constexpr smiINT SNMP_ERROR_WRONGENCODING = 9;
constexpr smiINT SNMP_ERROR_WRONGVALUE = 10;
constexpr smiINT SNMP_ERROR_NOCREATION = 11;
constexpr smiINT SNMP_ERROR_INCONSISTENTVALUE = 12;
constexpr smiINT SNMP_ERROR_RESOURCEUNAVAILABLE = 13;
constexpr smiINT SNMP_ERROR_COMMITFAILED = 14;
constexpr smiINT SNMP_ERROR_UNDOFAILED = 15;
constexpr smiINT SNMP_ERROR_AUTHORIZATIONERROR = 16;
constexpr smiINT SNMP_ERROR_NOTWRITABLE = 17;
constexpr smiINT SNMP_ERROR_INCONSISTENTNAME = 18;

// Error codes of SnmpGetLastError.
constexpr SNMPAPI_STATUS SNMPAPI_ALLOC_ERROR = 2;
constexpr SNMPAPI_STATUS SNMPAPI_CONTEXT_INVALID = 3;
constexpr SNMPAPI_STATUS SNMPAPI_CONTEXT_UNKNOWN = 4;
constexpr SNMPAPI_STATUS SNMPAPI_ENTITY_INVALID = 5;
constexpr SNMPAPI_STATUS SNMPAPI_ENTITY_UNKNOWN = 6;
constexpr SNMPAPI_STATUS SNMPAPI_INDEX_INVALID = 7;
constexpr SNMPAPI_STATUS SNMPAPI_NOOP = 8;
constexpr SNMPAPI_STATUS SNMPAPI_OID_INVALID = 9;
constexpr SNMPAPI_STATUS SNMPAPI_OPERATION_INVALID = 10;
constexpr SNMPAPI_STATUS SNMPAPI_OUTPUT_TRUNCATED = 11;
constexpr SNMPAPI_STATUS SNMPAPI_PDU_INVALID = 12;
constexpr SNMPAPI_STATUS SNMPAPI_SESSION_INVALID = 13;
constexpr SNMPAPI_STATUS SNMPAPI_SYNTAX_INVALID = 14;
constexpr SNMPAPI_STATUS SNMPAPI_VBL_INVALID = 15;
constexpr SNMPAPI_STATUS SNMPAPI_MODE_INVALID = 16;
constexpr SNMPAPI_STATUS SNMPAPI_SIZE_INVALID = 17;
constexpr SNMPAPI_STATUS SNMPAPI_NOT_INITIALIZED = 18;
constexpr SNMPAPI_STATUS SNMPAPI_MESSAGE_INVALID = 19;
constexpr SNMPAPI_STATUS SNMPAPI_HWND_INVALID = 20;
constexpr SNMPAPI_STATUS SNMPAPI_OTHER_ERROR = 99;
constexpr SNMPAPI_STATUS SNMPAPI_TL_NOT_INITIALIZED = 100;
constexpr SNMPAPI_STATUS SNMPAPI_TL_NOT_SUPPORTED = 101;
constexpr SNMPAPI_STATUS SNMPAPI_TL_NOT_AVAILABLE = 102;
constexpr SNMPAPI_STATUS SNMPAPI_TL_RESOURCE_ERROR = 103;
constexpr SNMPAPI_STATUS SNMPAPI_TL_UNDELIVERABLE = 104;
constexpr SNMPAPI_STATUS SNMPAPI_TL_SRC_INVALID = 105;
constexpr SNMPAPI_STATUS SNMPAPI_TL_INVALID_PARAM = 106;
constexpr SNMPAPI_STATUS SNMPAPI_TL_IN_USE = 107;
constexpr SNMPAPI_STATUS SNMPAPI_TL_TIMEOUT = 108;
constexpr SNMPAPI_STATUS SNMPAPI_TL_PDU_TOO_BIG = 109;
constexpr SNMPAPI_STATUS SNMPAPI_TL_OTHER = 199;

// ---- Calls --------------------------------------------------------------------
// Each failing call returns SNMPAPI_FAILURE (or a zero handle) and sets the error
// that SnmpGetLastError reports: per session where a session is known, else the
// layer's own (SnmpGetLastError(NULL)).

// Start-up is counted: the layer stays up until as many SnmpCleanup calls.
// Any of the out pointers may be NULL.
SNMPAPI_STATUS SnmpStartup(smiLPUINT32 nMajorVersion, smiLPUINT32 nMinorVersion, smiLPUINT32 nLevel,
                           smiLPUINT32 nTranslateMode, smiLPUINT32 nRetransmitMode);
SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 nTranslateMode);
SNMPAPI_STATUS SnmpCleanup();

HSNMP_SESSION SnmpOpen(HWND hWnd, UINT wMsg);
SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session);
SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session);

// Entities are dotted IPv4 text ("192.0.2.7"); names are not resolved.
HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, LPCSTR string);
SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity);
// A context is an SNMPv1 community: the octets as given, no terminating zero.
HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, smiLPCOCTETS string);
SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context);

// Trap registration of a session: traps whose sender is src (NULL: any agent) and
// whose community is context (NULL: any) reach the session. dst and notification
// are accepted and not used for matching. state SNMPAPI_ON adds, SNMPAPI_OFF removes.
SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY src, HSNMP_ENTITY dst, HSNMP_CONTEXT context,
                            smiLPCOID notification, smiUINT32 state);

// Returns the number of sub-identifiers, SNMPAPI_FAILURE on bad text.
SNMPAPI_STATUS SnmpStrToOid(LPCSTR string, smiLPOID dstOID);
// Writes at most size bytes with the terminating zero; returns the length written
// including it, or SNMPAPI_FAILURE (SNMPAPI_OUTPUT_TRUNCATED) when it does not fit.
SNMPAPI_STATUS SnmpOidToStr(smiLPCOID srcOID, smiUINT32 size, LPSTR string);
// syntax says what the descriptor is: SNMP_SYNTAX_OID for an smiOID (cast to
// smiLPOPAQUE), an octet syntax for an smiOCTETS; other syntaxes own nothing.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOPAQUE descriptor);

// name NULL makes an empty list; value NULL binds NULL.
HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, smiLPCOID name, smiLPCVALUE value);
SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl);  // 0 with SNMPAPI_VBL_INVALID for a bad handle
// index counts from 1; name and value become the caller's descriptors.
SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPOID name, smiLPVALUE value);
SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl);

HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT PDU_type, smiINT32 request_id, smiINT error_status,
                        smiINT error_index, HSNMP_VBL varbindlist);
// Any out pointer may be NULL; *varbindlist becomes a new list handle of the caller.
SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU PDU, smiLPINT PDU_type, smiLPINT32 request_id, smiLPINT error_status,
                              smiLPINT error_index, LPHSNMP_VBL varbindlist);
SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU PDU);

// Sends a Get, GetNext or Set (SNMPv1) to dstEntity at the agent port. srcEntity
// may be NULL. The request's own id stays in the reply seen by SnmpGetPduData.
SNMPAPI_STATUS SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY dstEntity,
                           HSNMP_CONTEXT context, HSNMP_PDU PDU);
// Takes the oldest waiting message of the session; each out handle is a new handle
// of the caller (any out pointer may be NULL). SNMPAPI_NOOP when none is waiting.
SNMPAPI_STATUS SnmpRecvMsg(HSNMP_SESSION session, LPHSNMP_ENTITY srcEntity, LPHSNMP_ENTITY dstEntity,
                           LPHSNMP_CONTEXT context, LPHSNMP_PDU PDU);
