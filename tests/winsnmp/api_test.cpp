// The calls' own rules: descriptors, handles, errors and settings, without a peer.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

#include "helpers.h"
#include "internal.h"
#include "settings.h"

namespace {

// Each test runs between its own start-up and clean-up, so no started state passes from one test
// to the next.
class Api : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS); }
  void TearDown() override { SnmpCleanup(); }
};

// A plain TEST without the fixture, because it needs the state before any start-up. It must leave
// the start-up count at zero again.
TEST(ApiLifecycle, CallsBeforeStartupFailWithoutCrashing) {
  smiOID oid{};
  EXPECT_EQ(SnmpStrToOid("1.3.6", &oid), SNMPAPI_FAILURE);
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_NOT_INITIALIZED);
  CountingWindow w;
  EXPECT_EQ(SnmpOpen(w.hwnd, kNotify), nullptr);
  EXPECT_EQ(SnmpCleanup(), SNMPAPI_FAILURE);

  // The last two start at 9, a value that start-up must replace, so that a skipped output would
  // show in the check of retransmit.
  smiUINT32 major = 0, minor = 0, level = 0, translate = 9, retransmit = 9;
  ASSERT_EQ(SnmpStartup(&major, &minor, &level, &translate, &retransmit), SNMPAPI_SUCCESS);
  EXPECT_EQ(major, 1u);
  EXPECT_EQ(minor, 1u);
  EXPECT_EQ(retransmit, SNMPAPI_ON);
  EXPECT_EQ(SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1), SNMPAPI_SUCCESS);
  // A refused mode sets an error of its own, separate from the one for calls made before start-up.
  EXPECT_EQ(SnmpSetTranslateMode(7), SNMPAPI_FAILURE);
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_MODE_INVALID);
  // Start-up is counted: the session survives the inner clean-up.
  ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
  HSNMP_SESSION s = SnmpOpen(w.hwnd, kNotify);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SnmpCleanup(), SNMPAPI_SUCCESS);
  // Two start-ups and one clean-up leave a count of one, so the session is still there. The second
  // clean-up brings the count to zero and frees the session, although SnmpClose was never called.
  EXPECT_EQ(orlix::winsnmp::Counts().sessions, 1u);
  EXPECT_EQ(SnmpCleanup(), SNMPAPI_SUCCESS);
  EXPECT_EQ(orlix::winsnmp::Counts().sessions, 0u);
}

TEST_F(Api, OpenNeedsAWindow) {
  EXPECT_EQ(SnmpOpen(nullptr, kNotify), nullptr);
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_HWND_INVALID);
  // A handle that is not null but belongs to no window is refused as well.
  EXPECT_EQ(SnmpOpen(HandleFromNumber<HWND>(987654), kNotify), nullptr);
}

TEST_F(Api, OidTextRoundTripsAndBadTextIsRefused) {
  // A good text returns its number of parts, so "1.3.6" gives 3 and a leading dot adds nothing.
  // 4294967295 is the largest part that fits 32 bits; one more is refused.
  struct Case {
    const char* text;
    SNMPAPI_STATUS count;  // 0: refused
    const char* back;
  } cases[] = {
      {"1.3.6.1.4.1.1098.104.2.10.0", 11, "1.3.6.1.4.1.1098.104.2.10.0"},
      {".1.3.6", 3, "1.3.6"},
      {"0", 1, "0"},
      {"1.3.4294967295", 3, "1.3.4294967295"},
      {"1.3.4294967296", 0, nullptr},
      {"", 0, nullptr},
      {".", 0, nullptr},
      {"1..3", 0, nullptr},
      {"1.3.", 0, nullptr},
      {"1.3.x", 0, nullptr},
      {"1.3 .6", 0, nullptr},
      {"-1.3", 0, nullptr},
      {"iso.3.6", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with a false length and pointer, so the call must overwrite both even when it refuses
    // the text. If it did not, the free call below would be handed address 1.
    smiOID oid{99, reinterpret_cast<smiLPUINT32>(1)};
    EXPECT_EQ(SnmpStrToOid(c.text, &oid), c.count);
    if (c.count == 0) {
      EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_OID_INVALID);
      EXPECT_EQ(oid.len, 0u);  // a refused text leaves a zeroed descriptor, safe to free
      EXPECT_EQ(oid.ptr, nullptr);
    } else {
      char buf[100];
      // The length returned includes the terminating zero, so "1.3.6" gives 6.
      EXPECT_EQ(SnmpOidToStr(&oid, sizeof buf, buf), std::strlen(c.back) + 1);
      EXPECT_STREQ(buf, c.back);
    }
    EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid)), SNMPAPI_SUCCESS);
  }
  std::string tooLong = "1";
  // Makes 129 parts, one more than the 128 that SNMP allows in an object identifier.
  for (int i = 0; i < 128; ++i) tooLong += ".1";
  smiOID oid{};
  EXPECT_EQ(SnmpStrToOid(tooLong.c_str(), &oid), SNMPAPI_FAILURE);
}

TEST_F(Api, OidToStrWritesNothingWhenTheBufferIsShort) {
  smiOID oid{};
  ASSERT_EQ(SnmpStrToOid("1.3.6.1.4.1", &oid), 6u);
  // The text has 11 characters and needs 12 bytes with its terminator, so this buffer is one byte
  // short.
  char buf[11];
  // Zeroed first, so that any text written in spite of the failure would show in buf[0].
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(SnmpOidToStr(&oid, 11, buf), SNMPAPI_FAILURE);
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_OUTPUT_TRUNCATED);
  EXPECT_EQ(buf[0], '\0');
  char exact[12];
  EXPECT_EQ(SnmpOidToStr(&oid, 12, exact), 12u);
  EXPECT_STREQ(exact, "1.3.6.1.4.1");
  smiOID empty{};
  // An identifier without parts has no text form and is an error, not an empty string.
  EXPECT_EQ(SnmpOidToStr(&empty, sizeof exact, exact), SNMPAPI_FAILURE);
  SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid));
}

TEST_F(Api, FreeCallsAcceptZeroHandlesAndZeroedDescriptors) {
  EXPECT_EQ(SnmpFreeEntity(nullptr), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpFreeContext(nullptr), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpFreePdu(nullptr), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpFreeVbl(nullptr), SNMPAPI_SUCCESS);
  smiOID oid{};
  smiVALUE value{};
  EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&oid)), SNMPAPI_SUCCESS);
  // Covers syntaxes that own storage and ones that do not; a zeroed descriptor has nothing to
  // release in either case.
  for (smiUINT32 syntax : {SNMP_SYNTAX_NULL, SNMP_SYNTAX_INT, SNMP_SYNTAX_OCTETS, SNMP_SYNTAX_IPADDR,
                           SNMP_SYNTAX_CNTR64, SNMP_SYNTAX_OID})
    EXPECT_EQ(SnmpFreeDescriptor(syntax, reinterpret_cast<smiLPOPAQUE>(&value.value.string)), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, nullptr), SNMPAPI_SUCCESS);
  // A handle freed twice, or never made, is an error, not a crash.
  CountingWindow w;
  HSNMP_SESSION s = SnmpOpen(w.hwnd, kNotify);
  HSNMP_ENTITY e = SnmpStrToEntity(s, "127.0.0.2");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(SnmpFreeEntity(e), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpFreeEntity(e), SNMPAPI_FAILURE);
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_ENTITY_INVALID);
  // A number that was never handed out is refused like one already freed.
  EXPECT_EQ(SnmpFreeVbl(HandleFromNumber<HSNMP_VBL>(424242)), SNMPAPI_FAILURE);
  EXPECT_EQ(SnmpClose(s), SNMPAPI_SUCCESS);
  EXPECT_EQ(SnmpClose(s), SNMPAPI_FAILURE);
}

TEST_F(Api, AFreedHandleStaysInvalidWhenItsStorageIsReusedAndKindsDoNotMix) {
  CountingWindow w;
  HSNMP_SESSION s = SnmpOpen(w.hwnd, kNotify);
  HSNMP_ENTITY first = SnmpStrToEntity(s, "127.0.0.2");
  ASSERT_EQ(SnmpFreeEntity(first), SNMPAPI_SUCCESS);
  HSNMP_ENTITY second = SnmpStrToEntity(s, "127.0.0.3");  // takes the freed one's place
  ASSERT_NE(second, nullptr);
  // The numbers must differ even if the storage is the same; otherwise the stale handle would free
  // the second entity in the next check.
  EXPECT_NE(second, first);
  EXPECT_EQ(SnmpFreeEntity(first), SNMPAPI_FAILURE);

  // The length counts just the six letters, as octet strings carry no terminator.
  smiOCTETS community{6, reinterpret_cast<smiLPBYTE>(const_cast<char*>("public"))};
  HSNMP_CONTEXT context = SnmpStrToContext(s, &community);
  HSNMP_VBL vbl = SnmpCreateVbl(s, nullptr, nullptr);
  HSNMP_PDU pdu = SnmpCreatePdu(s, SNMP_PDU_GET, 1, 0, 0, vbl);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(pdu, nullptr);
  // A handle of one kind is no handle of another, nor is a session's.
  const std::uintptr_t numbers[] = {NumberFromHandle(second), NumberFromHandle(context), NumberFromHandle(vbl),
                                    NumberFromHandle(pdu), NumberFromHandle(s)};
  // Offers every handle to the calls of the kinds it does not belong to. For lists SnmpCountVbl is
  // used, which gives 0 for a handle that is not a list.
  for (std::uintptr_t n : numbers) {
    if (n != NumberFromHandle(second)) {
      EXPECT_EQ(SnmpFreeEntity(HandleFromNumber<HSNMP_ENTITY>(n)), SNMPAPI_FAILURE);
    }
    if (n != NumberFromHandle(context)) {
      EXPECT_EQ(SnmpFreeContext(HandleFromNumber<HSNMP_CONTEXT>(n)), SNMPAPI_FAILURE);
    }
    if (n != NumberFromHandle(vbl)) {
      EXPECT_EQ(SnmpCountVbl(HandleFromNumber<HSNMP_VBL>(n)), 0u);
    }
    if (n != NumberFromHandle(pdu)) {
      EXPECT_EQ(SnmpFreePdu(HandleFromNumber<HSNMP_PDU>(n)), SNMPAPI_FAILURE);
    }
  }
  // The outputs may be null here because the handle, an entity, is refused.
  EXPECT_EQ(SnmpGetPduData(HandleFromNumber<HSNMP_PDU>(NumberFromHandle(second)), nullptr, nullptr, nullptr, nullptr,
                           nullptr),
            SNMPAPI_FAILURE);
  // One object of each kind must be left: the wrong calls freed none of them, and the copy of the
  // list inside the PDU is not counted as a list.
  auto c = orlix::winsnmp::Counts();
  EXPECT_EQ(c.entities, 1u);
  EXPECT_EQ(c.contexts, 1u);
  EXPECT_EQ(c.vbls, 1u);
  EXPECT_EQ(c.pdus, 1u);
  SnmpClose(s);
  c = orlix::winsnmp::Counts();
  // Closing the session frees its entity, context, list and PDU in one go, so the old PDU handle
  // fails afterwards.
  EXPECT_EQ(c.entities + c.contexts + c.vbls + c.pdus, 0u);
  EXPECT_EQ(SnmpFreePdu(pdu), SNMPAPI_FAILURE);
}

TEST_F(Api, EntitiesAreDottedIPv4Only) {
  CountingWindow w;
  HSNMP_SESSION s = SnmpOpen(w.hwnd, kNotify);
  for (const char* good : {"127.0.0.2", "10.1.2.3", "0.0.0.0"}) {
    HSNMP_ENTITY e = SnmpStrToEntity(s, good);
    EXPECT_NE(e, nullptr) << good;
    SnmpFreeEntity(e);
  }
  // There is no name lookup, no port suffix, no IPv6 and no trimming of blanks, and all four
  // numbers must be given and stay within 255.
  for (const char* bad : {"localhost", "1.2.3", "256.1.1.1", "127.0.0.1:161", "", " 127.0.0.1", "::1"}) {
    EXPECT_EQ(SnmpStrToEntity(s, bad), nullptr) << bad;
    EXPECT_EQ(SnmpGetLastError(s), SNMPAPI_ENTITY_UNKNOWN) << bad;
  }
  EXPECT_EQ(SnmpStrToEntity(s, nullptr), nullptr);
  SnmpClose(s);
}

TEST_F(Api, BindingsAndPdusHoldTheirOwnCopies) {
  CountingWindow w;
  HSNMP_SESSION s = SnmpOpen(w.hwnd, kNotify);
  smiOID name{};
  ASSERT_EQ(SnmpStrToOid("1.3.6.1.2.1.1.5.0", &name), 9u);
  char text[] = "abc";
  smiVALUE v{};
  v.syntax = SNMP_SYNTAX_OCTETS;
  v.value.string = {3, reinterpret_cast<smiLPBYTE>(text)};
  HSNMP_VBL vbl = SnmpCreateVbl(s, &name, &v);
  ASSERT_NE(vbl, nullptr);
  EXPECT_EQ(SnmpCountVbl(vbl), 1u);
  HSNMP_PDU pdu = SnmpCreatePdu(s, SNMP_PDU_SET, 1, 0, 0, vbl);
  ASSERT_NE(pdu, nullptr);
  // The caller's storage and list may go at once.
  text[0] = 'X';
  SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&name));
  SnmpFreeVbl(vbl);

  // Status and index start at -1, so the 0 expected in status must have been written by the call.
  smiINT type = 0, status = -1, index = -1;
  smiINT32 id = 0;
  HSNMP_VBL out = nullptr;
  ASSERT_EQ(SnmpGetPduData(pdu, &type, &id, &status, &index, &out), SNMPAPI_SUCCESS);
  SnmpFreePdu(pdu);  // the list handed out outlives its PDU
  EXPECT_EQ(type, SNMP_PDU_SET);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(status, 0);
  smiOID gotName{};
  smiVALUE got{};
  // Bindings are numbered from 1.
  ASSERT_EQ(SnmpGetVb(out, 1, &gotName, &got), SNMPAPI_SUCCESS);
  EXPECT_EQ(OidValueText(gotName), "1.3.6.1.2.1.1.5.0");
  ASSERT_EQ(got.syntax, SNMP_SYNTAX_OCTETS);
  // Still "abc" although the caller's buffer now begins with X, which shows that the value was
  // copied when the list was made.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got.value.string.ptr), got.value.string.len), "abc");
  // SnmpGetVb hands out copies that belong to the caller, so the value and the name each have to
  // be freed.
  SnmpFreeDescriptor(got.syntax, reinterpret_cast<smiLPOPAQUE>(&got.value.string));
  SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&gotName));
  EXPECT_EQ(got.value.string.ptr, nullptr);  // freed descriptors are zeroed

  // With one binding, index 0 lies below the range and 2 above it.
  for (smiUINT32 bad : {0u, 2u}) {
    EXPECT_EQ(SnmpGetVb(out, bad, &gotName, &got), SNMPAPI_FAILURE);
    EXPECT_EQ(SnmpGetLastError(s), SNMPAPI_INDEX_INVALID);
    EXPECT_EQ(gotName.ptr, nullptr);
  }
  SnmpFreeVbl(out);
  // A count of 0 alone does not tell an empty list from an invalid handle; the last error does.
  EXPECT_EQ(SnmpCountVbl(out), 0u);
  EXPECT_EQ(SnmpGetLastError(nullptr), SNMPAPI_VBL_INVALID);

  // A value of unknown syntax, and a PDU type outside SNMP's, are refused.
  v.syntax = 0x33;
  // Without a name the value is not looked at, so a list can still be made. This one is left for
  // SnmpClose to free.
  EXPECT_EQ(SnmpCreateVbl(s, nullptr, nullptr) != nullptr, true);
  ASSERT_EQ(SnmpStrToOid("1.3.6", &name), 3u);
  EXPECT_EQ(SnmpCreateVbl(s, &name, &v), nullptr);
  EXPECT_EQ(SnmpGetLastError(s), SNMPAPI_SYNTAX_INVALID);
  EXPECT_EQ(SnmpCreatePdu(s, 0x30, 1, 0, 0, nullptr), nullptr);
  EXPECT_EQ(SnmpGetLastError(s), SNMPAPI_PDU_INVALID);
  SnmpFreeDescriptor(SNMP_SYNTAX_OID, reinterpret_cast<smiLPOPAQUE>(&name));
  // Closing the session frees what it still holds.
  SnmpClose(s);
  // Only the session was closed, yet the list left open above is gone as well.
  auto c = orlix::winsnmp::Counts();
  EXPECT_EQ(c.vbls, 0u);
  EXPECT_EQ(c.pdus, 0u);
  EXPECT_EQ(c.entities, 0u);
}

// Needs no start-up, since ReadSettings takes its values straight from the environment on each
// call.
TEST(ApiSettings, BadValuesFallBackToDefaults) {
  setenv("ORLIX_SNMP_TIMEOUT", "750", 1);
  setenv("ORLIX_SNMP_RETRIES", "11", 1);
  setenv("ORLIX_SNMP_AGENT_PORT", "16100", 1);
  setenv("ORLIX_SNMP_TRAP_PORT", "70000", 1);
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "localhost", 1);
  auto s = orlix::winsnmp::ReadSettings();
  // Each setting is judged on its own: 750 and 16100 are kept although 11 retries, port 70000 and
  // a host name are replaced by 2, 162 and 0.
  EXPECT_EQ(s.timeoutMs, 750);
  EXPECT_EQ(s.retries, 2);
  EXPECT_EQ(s.agentPort, 16100);
  EXPECT_EQ(s.trapPort, 162);
  EXPECT_EQ(s.trapAddress, 0u);
  // Digits followed by other text are refused as a whole and not read as 12.
  setenv("ORLIX_SNMP_TIMEOUT", "12x", 1);
  setenv("ORLIX_SNMP_AGENT_PORT", "", 1);
  setenv("ORLIX_SNMP_TRAP_ADDRESS", "127.0.0.1", 1);
  s = orlix::winsnmp::ReadSettings();
  EXPECT_EQ(s.timeoutMs, 2000);
  EXPECT_EQ(s.agentPort, 161);
  // The address is held in network byte order, hence htonl around 127.0.0.1.
  EXPECT_EQ(s.trapAddress, htonl(0x7f000001));
  // Removes the variables from the process, so that later tests get the defaults.
  for (const char* n : {"ORLIX_SNMP_TIMEOUT", "ORLIX_SNMP_RETRIES", "ORLIX_SNMP_AGENT_PORT", "ORLIX_SNMP_TRAP_PORT",
                        "ORLIX_SNMP_TRAP_ADDRESS"})
    unsetenv(n);
}

}  // namespace
