/*
 * Exercises mrv_CUtilInetUdp over loopback: naming, blocking and polling calls, moving, and
 * errors. Sockets mostly bind port 0, and the tests read the port chosen with GetAddrPort to
 * address datagrams or to bind the port again. The report list of a ScopedCapture shows which
 * calls stay silent, and counting it after each step ties a report to the call that made it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/capture_eval.h"
#include "support/inet_loopback.h"
#include "util/inet/util_inet_udp.h"

namespace {

constexpr char c_codeWorking[] = "util/inet/util_inet_udp.socket_working.";

std::string Str(const mrv_CUtilStr& str) { return str.GetChars(); }

const unsigned char* Bytes(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}

mrv_CUtilPtr<mrv_CUtilInetUdp> Udp(mrv_CUtilMsgHandler* handler, const char* info = "",
                                   const char* name = "", uint16_t port = 0) {
  return new mrv_CUtilInetUdp(handler, info, name, 0, 0, {c_testLoopback, port});
}

// Polls for the next datagram, for a bounded time; its text.
std::string PollText(mrv_CUtilInetUdp* udp, mrv_CUtilInetAddrPort& from) {
  unsigned char buf[64];
  int received = 0;
  // An idle poll returns true with received at 0, so success alone doesn't mean that a datagram
  // came; the count must be above 0 too.
  EXPECT_TRUE(
      WaitUntil([&] { return udp->RecvMsgPoll(from, received, sizeof buf, buf) && received > 0; }));
  return std::string(reinterpret_cast<char*>(buf), received);
}

TEST(UtilInetUdp, OnPortZeroNameAndInfoAreThePortBound) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetUdp> udp = Udp(capture.Handler());
  const mrv_CUtilInetAddrPort bound = udp->GetAddrPort(false);
  EXPECT_NE(bound.Port, 0);
  EXPECT_EQ(Str(udp->GetName()), "127.0.0.1:" + std::to_string(bound.Port));
  // The info shows as the head of a message: one of a datagram too long.
  static const std::vector<unsigned char> tooLong(65508);
  // An IPv4 datagram carries at most 65535 - 20 - 8 = 65507 bytes after the IP and UDP headers, so
  // 65508 is the smallest size that must fail.
  EXPECT_FALSE(udp->SendMsgBlk(bound, static_cast<int>(tooLong.size()), tooLong.data()));
  ASSERT_EQ(capture.Reports().size(), 1u);
  // The info was given as empty, so the name of the bound port stands in for it.
  EXPECT_EQ(capture.Reports()[0].Info(0), Str(udp->GetName()));

  const mrv_CUtilPtr<mrv_CUtilInetUdp> named = Udp(capture.Handler(), "where", "what");
  EXPECT_EQ(Str(named->GetName()), "what");
  named->SetName("other");
  EXPECT_EQ(Str(named->GetName()), "other");
  EXPECT_EQ(named->GetMaxMsgSize(), 65507);
}

TEST(UtilInetUdp, DatagramsBothWays) {
  Watchdog watchdog;
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetUdp> a = Udp(capture.Handler());
  const mrv_CUtilPtr<mrv_CUtilInetUdp> b = Udp(capture.Handler());
  // Nothing waiting: the poll returns at once with nothing.
  unsigned char buf[64];
  int received = -1;
  // Both outputs start with values the test doesn't expect, so the checks show that an idle poll
  // resets them.
  mrv_CUtilInetAddrPort from(1, 1);
  EXPECT_TRUE(b->RecvMsgPoll(from, received, sizeof buf, buf));
  EXPECT_EQ(received, 0);
  EXPECT_EQ(from, mrv_CUtilInetAddrPort());

  EXPECT_TRUE(a->SendMsgBlk(b->GetAddrPort(false), 4, Bytes("ping")));
  EXPECT_TRUE(b->RecvMsgBlk(from, received, sizeof buf, buf));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), received), "ping");
  EXPECT_EQ(from, a->GetAddrPort(false));

  // The reply goes to the address RecvMsgBlk stored in from, which shows that it can be used as a
  // destination directly.
  EXPECT_TRUE(b->SendMsgPoll(from, 5, Bytes("pong!")));
  EXPECT_EQ(PollText(a, from), "pong!");
  EXPECT_EQ(from, b->GetAddrPort(false));
  EXPECT_TRUE(capture.Reports().empty());
}

TEST(UtilInetUdp, MovingTakesTheSocketAlong) {
  ScopedCapture capture;
  mrv_CUtilInetUdp source(capture.Handler(), "ctx", "src", 0, 0, {c_testLoopback, 0});
  const mrv_CUtilInetAddrPort bound = source.GetAddrPort(true);
  mrv_CUtilInetUdp moved(std::move(source));
  EXPECT_EQ(moved.GetAddrPort(false), bound);
  EXPECT_EQ(Str(moved.GetName()), "src");

  // The argument true keeps a failed query quiet, and false reports it. Both return the empty
  // address, but only the second call adds a report.
  EXPECT_EQ(source.GetAddrPort(true), mrv_CUtilInetAddrPort());
  EXPECT_TRUE(capture.Reports().empty());
  EXPECT_EQ(source.GetAddrPort(false), mrv_CUtilInetAddrPort());
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeWorking + std::to_string(EBADF));
  // The object moved from keeps its handler, info and name: the report still reaches the capture
  // and reads "ctx" and "src".
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: UDP \"src\": Socket error " + std::to_string(EBADF) +
                                             ": " + std::strerror(EBADF));

  // Assignment closes the target's own socket first.
  mrv_CUtilInetUdp target(capture.Handler(), "", "", 0, 0, {c_testLoopback, 0});
  const mrv_CUtilInetAddrPort targetBound = target.GetAddrPort(true);
  target = std::move(moved);
  EXPECT_EQ(target.GetAddrPort(false), bound);
  // Binding this port again works only because the assignment closed the socket that held it;
  // otherwise a report of EADDRINUSE would raise the count.
  mrv_CUtilInetUdp rebound(capture.Handler(), "", "", 0, 0, targetBound);
  EXPECT_EQ(rebound.GetAddrPort(false), targetBound);
  EXPECT_EQ(capture.Reports().size(), 1u);
}

// The error leaves the socket open.
TEST(UtilInetUdp, AfterAReceiveErrorItStillSends) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetUdp> a = Udp(capture.Handler());
  const mrv_CUtilPtr<mrv_CUtilInetUdp> b = Udp(capture.Handler(), "ctx", "b");
  ASSERT_TRUE(a->SendMsgBlk(b->GetAddrPort(false), 8, Bytes("too long")));
  unsigned char buf[4];
  int received = 0;
  mrv_CUtilInetAddrPort from;
  // The loop waits for false, the receive error. Until the datagram arrives the poll returns true
  // with nothing received.
  ASSERT_TRUE(WaitUntil([&] { return !b->RecvMsgPoll(from, received, sizeof buf, buf); }));
  // Eight bytes meet a buffer of four: the first four are delivered, although the call fails with
  // EMSGSIZE.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), received), "too ");
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeWorking + std::to_string(EMSGSIZE));

  EXPECT_TRUE(b->SendMsgBlk(a->GetAddrPort(false), 2, Bytes("ok")));
  EXPECT_EQ(PollText(a, from), "ok");
  EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST(UtilInetUdp, APortInUseIsReportedAndThrownWithoutAHandler) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetUdp> first = Udp(capture.Handler());
  const uint16_t port = first->GetAddrPort(true).Port;
  const mrv_CUtilPtr<mrv_CUtilInetUdp> second = Udp(capture.Handler(), "ctx", "", port);
  ASSERT_EQ(capture.Reports().size(), 1u);
  EXPECT_EQ(capture.Reports()[0].Code(), c_codeWorking + std::to_string(EADDRINUSE));
  EXPECT_EQ(second->GetMaxMsgSize(), 0);
  // GetMaxMsgSize has no socket to ask, so it returns 0 and adds a report of its own to the one
  // from the constructor.
  EXPECT_EQ(capture.Reports().size(), 2u);
  EXPECT_THROW(Udp(nullptr, "", "", port), mrv_CUtilMsg);
}

}  // namespace
