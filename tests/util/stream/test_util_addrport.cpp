/*
 * Checks the conversion between text and internet addresses, ports and address:port pairs, and the
 * lookup of host names. Failing calls return zero and leave a report in the capture, or throw when
 * the handler is null. Since zero is also a valid result, the tests look at the reports as well as
 * at the value. The pair parser joins the address and port steps, so its table expects their
 * codes. Some tests depend on the machine: its resolver, its address list and its system error
 * texts.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/capture_eval.h"
#include "support/inet_loopback.h"
#include "sys/sys_alloc.h"
#include "sys/sys_inet.h"
#include "util/stream/util_addrport.h"

namespace {

using Util = mrv_CUtilInetAddrPortUtil;

constexpr char c_codeAdr[] = "util/stream/util_addrport.syntax_adr";
constexpr char c_codePort[] = "util/stream/util_adddrport.syntax_port";
constexpr char c_codePair[] = "util/stream/util_addrport.syntax_addrport";
// The failure code of a name under the reserved domain "invalid".
int NoNameCode() {
  // The failure number is asked from the system at run time because it differs between platforms.
  // The address is a required output and is ignored.
  uint32_t addr = 0;
  return mrv_SysInetResolve(addr, "x.invalid");
}
// Built once with the other statics, so the lookup happens outside the tests that compare with
// this code.
const std::string c_codeNoName =
    "util/stream/util_addrport.gethostbyname." + std::to_string(NoNameCode());

// Copies the characters into a std::string, so that comparisons go by content and not by pointer.
std::string Str(const mrv_CUtilStr& str) { return str.GetChars(); }

TEST(UtilAddrPort, TextForms) {
  // The first part of the text is the highest byte: C0 A8 00 01 reads as 192, 168, 0, 1.
  EXPECT_EQ(Str(Util::StrOfAddr(0xC0A80001)), "192.168.0.1");
  EXPECT_EQ(Str(Util::StrOfAddr(0xFFFFFFFF)), "255.255.255.255");
  EXPECT_EQ(Str(Util::StrOfAddr(0)), "0.0.0.0");
  EXPECT_EQ(Str(Util::StrOfPort(65535)), "65535");
  EXPECT_EQ(Str(Util::StrOfAddrPort({0x7F000001, 80})), "127.0.0.1:80");
  // A colon is enough to count as a pair, even with nothing after it.
  EXPECT_TRUE(Util::IsAddrPort("a:"));
  EXPECT_FALSE(Util::IsAddrPort("a"));
}

TEST(UtilAddrPort, OrderIsAddressThenPort) {
  using AP = mrv_CUtilInetAddrPort;
  // The larger port 5 must not outweigh the smaller address.
  EXPECT_LT(AP(1, 5), AP(2, 0));
  EXPECT_LT(AP(2, 0), AP(2, 1));
  // Unsigned: the top bit does not make an address small.
  EXPECT_LT(AP(1, 0), AP(0x80000000, 0));
  EXPECT_LE(AP(2, 1), AP(2, 1));
  EXPECT_GT(AP(3, 0), AP(2, 9));
  EXPECT_EQ(AP(2, 1), AP(2, 1));
  EXPECT_NE(AP(2, 1), AP(2, 2));
  EXPECT_EQ(AP(), AP(0, 0));
}

TEST(UtilAddrPort, ParseAddr) {
  struct Case {
    const char* text;
    uint32_t addr;
    bool ok;
  };
  // A leading 0 makes a part octal, so "010" is 8 and the second row ends in 08. Empty text means
  // address 0 and is no error, while a missing, surplus or out-of-range part is one, and so is a
  // trailing space.
  const Case cases[] = {
      {"192.168.0.1", 0xC0A80001, true},
      {"0x7f.0.0.010", 0x7F000008, true},  // hexadecimal and octal parts
      {"", 0, true},
      {"0.0.0.0", 0, true},
      {"10.0.0.256", 0, false},
      {"10.0.0", 0, false},
      {"10.0.0.1.2", 0, false},
      {"10.-1.0.1", 0, false},
      {"10..0.1", 0, false},
      {"10.0.0.1 ", 0, false},
      {"a.b.c.d", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedCapture capture;
    EXPECT_EQ(Util::ParseAddr(capture.Handler(), "ctx", c.text), c.addr);
    ASSERT_EQ(capture.Reports().size(), c.ok ? 0u : 1u);
    if (c.ok) continue;
    EXPECT_EQ(capture.Reports()[0].Code(), c_codeAdr);
    EXPECT_EQ(capture.Reports()[0].Text(),
              std::string("ctx: Syntax error in internet address \"") + c.text + "\".");
  }
}

// Ports are not checked against their range here; DetermineAddrPort does.
TEST(UtilAddrPort, ParsePort) {
  ScopedCapture capture;
  EXPECT_EQ(Util::ParsePort(capture.Handler(), "", "4000"), 4000);
  // The value comes back uncut, so the result type must hold more than 16 bits.
  EXPECT_EQ(Util::ParsePort(capture.Handler(), "", "70000"), 70000);
  EXPECT_EQ(Util::ParsePort(capture.Handler(), "", ""), 0);
  // Checked before the failing call, so that the single report counted below belongs to "abc".
  EXPECT_TRUE(capture.Reports().empty());
  EXPECT_EQ(Util::ParsePort(capture.Handler(), "ctx", "abc"), 0);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codePort);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Syntax error in internet port \"abc\".");
}

// A text that starts with a digit is an address: the name below is never
// looked up, so the failure is a syntax error and not a resolve error.
TEST(UtilAddrPort, DetermineAddrParsesDigitsAndResolvesNames) {
  ScopedCapture capture;
  // Relies on the machine's resolver mapping localhost to the IPv4 loopback address.
  EXPECT_EQ(Util::DetermineAddr(capture.Handler(), "", "localhost"), c_testLoopback);
  EXPECT_EQ(Util::DetermineAddr(capture.Handler(), "", "127.0.0.2"), 0x7F000002u);
  EXPECT_EQ(Util::DetermineAddr(capture.Handler(), "", ""), 0u);
  EXPECT_TRUE(capture.Reports().empty());
  EXPECT_EQ(Util::DetermineAddr(capture.Handler(), "", "1host.invalid"), 0u);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeAdr);
}

TEST(UtilAddrPort, DetermineAddrPort) {
  using AP = mrv_CUtilInetAddrPort;
  struct Case {
    const char* text;
    AP result;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"localhost:4000", AP(c_testLoopback, 4000), {}},
      {"10.0.0.1:65535", AP(0x0A000001, 65535), {}},
      {":80", AP(0, 80), {}},
      {"127.0.0.1:", AP(c_testLoopback, 0), {}},
      {"", AP(), {}},
      {"server", AP(), {c_codePair}},
      {"server.invalid:4000", AP(), {c_codeNoName}},
      {"10.0.0:80", AP(), {c_codeAdr}},
      {"127.0.0.1:http", AP(), {c_codePort}},
      // Cut to 16 bits these would name ports 4464 and 65535.
      {"127.0.0.1:70000", AP(), {c_codePort}},
      {"127.0.0.1:-1", AP(), {c_codePort}},
      // Both halves are reported.
      {"10.0.0:x", AP(), {c_codeAdr, c_codePort}},
      // The first ":" splits.
      {"127.0.0.1:80:1", AP(), {c_codePort}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedCapture capture;
    EXPECT_EQ(Util::DetermineAddrPort(capture.Handler(), "ctx", c.text), c.result);
    // Comparing whole lists checks the number and the order of the reports too: the address half
    // comes before the port half.
    std::vector<std::string> codes;
    for (const CaptureEval::Report& r : capture.Reports()) codes.push_back(r.Code());
    EXPECT_EQ(codes, c.codes);
  }
}

TEST(UtilAddrPort, ResolveFailureNamesTheHostAndTheSystemsReason) {
  ScopedCapture capture;
  EXPECT_EQ(Util::Resolve(capture.Handler(), "ctx", "nowhere.invalid"), 0u);
  ASSERT_EQ(capture.Reports().size(), 1u);
  const CaptureEval::Report& r = capture.Reports()[0];
  EXPECT_EQ(r.Code(), c_codeNoName);
  EXPECT_EQ(r.Info(1), "nowhere.invalid");
  // The system's text is allocated for the caller, who must release it with
  // mrv_SysDeleteArrayFunc, as done below. The error number in the expected message is taken from
  // the report's own parameter 2.
  char* reason = mrv_SysInetAllocErrorText(NoNameCode());
  EXPECT_EQ(r.Text(), "ctx: Cannot resolve host name \"nowhere.invalid\". Socket error " +
                          r.Info(2) + ": " + reason);
  mrv_SysDeleteArrayFunc(reason);
}

TEST(UtilAddrPort, WithoutAHandlerFailuresAreThrown) {
  try {
    // The text has no colon, so it fails on syntax and needs no name lookup.
    Util::DetermineAddrPort(nullptr, "ctx", "server");
    ADD_FAILURE() << "no throw";
  } catch (const mrv_CUtilMsg& msg) {
    EXPECT_EQ(Str(msg.Code), c_codePair);
    EXPECT_EQ(Str(msg.CalcStdText()),
              "ctx: Syntax error in internet port address pair \"server\".");
  }
  EXPECT_THROW(Util::ParsePort(nullptr, "", "x"), mrv_CUtilMsg);
  EXPECT_THROW(Util::Resolve(nullptr, "", "a.invalid"), mrv_CUtilMsg);
}

TEST(UtilAddrPort, HostAddressesAndTheLocalHost) {
  ScopedCapture capture;
  mrv_CUtilArray<unsigned int> addrs;
  // Filled with 50 entries beforehand to show that the call replaces the content and does not
  // append. The upper check assumes a machine with fewer than 50 addresses.
  addrs.SetCnt(50);
  Util::GetHostAddrArray(capture.Handler(), "", addrs);
  EXPECT_TRUE(capture.Reports().empty());
  ASSERT_GT(addrs.GetCnt(), 0);
  EXPECT_LT(addrs.GetCnt(), 50);
  // The top byte of an address is its first part, so this expects a 127.x.x.x loopback entry at
  // the end. The local host is the first entry, which is the same one if the machine has no other
  // address.
  EXPECT_EQ(addrs[addrs.GetCnt() - 1] >> 24, 127u);
  EXPECT_EQ(Util::GetLocalHost(), addrs[0]);
}

TEST(UtilAddrPort, HostIpMessage) {
  ScopedCapture capture;
  // The error number is passed in directly, so the message can be checked without making a real
  // query fail.
  Util::HandleHostIpError(capture.Handler(), "ctx", ENOMEM);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(),
            "util/stream/util_addrport.gethostip." + std::to_string(ENOMEM));
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: Cannot get host IP. Socket error " +
                                             std::to_string(ENOMEM) + ": " + std::strerror(ENOMEM));
}

}  // namespace
