/*
 * Exercises mrv_CUtilInetTcpListen over loopback: binding, naming, accepting, closing and failing
 * to bind. Listeners mostly start on port 0, so the system picks a free port, which the tests read
 * back with GetAddrPort and hand to clients or to a second listener. The report list of a
 * ScopedCapture shows whether a call stayed silent or reported an error.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/capture_eval.h"
#include "support/inet_loopback.h"
#include "util/inet/util_inet_tcplisten.h"

namespace {

std::string Str(const mrv_CUtilStr& str) { return str.GetChars(); }

mrv_CUtilPtr<mrv_CUtilInetTcpListen> Listen(mrv_CUtilMsgHandler* handler, const char* name,
                                            uint16_t port = 0) {
  return new mrv_CUtilInetTcpListen(handler, "ctx", name, 0, 0, {c_testLoopback, port});
}

TEST(UtilInetTcpListen, OnPortZeroItIsNamedAfterThePortBound) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen = Listen(capture.Handler(), "");
  const mrv_CUtilInetAddrPort bound = listen->GetAddrPort(false);
  EXPECT_EQ(bound.Addr, c_testLoopback);
  EXPECT_NE(bound.Port, 0);
  EXPECT_EQ(Str(listen->GetName()), "127.0.0.1:" + std::to_string(bound.Port));
  EXPECT_EQ(Str(listen->GetAddrPortStr(false)), Str(listen->GetName()));
  EXPECT_EQ(Str(Listen(capture.Handler(), "mine")->GetName()), "mine");
  EXPECT_TRUE(capture.Reports().empty());
}

TEST(UtilInetTcpListen, AcceptsWaitingConnections) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen = Listen(capture.Handler(), "");
  EXPECT_FALSE(listen->IsAvail());
  const mrv_CUtilPtr<mrv_CUtilInetTcpStream> client =
      new mrv_CUtilInetTcpStream(nullptr, "", "", 0, 0, listen->GetAddrPort(true));
  // The client can finish connecting before the listener shows the connection, so this is polled
  // and not read once.
  ASSERT_TRUE(WaitUntil([&] { return listen->IsAvail(); }));
  const mrv_CUtilPtr<mrv_CUtilInetTcpStream> server = listen->Accept(0, 0);
  ASSERT_TRUE(server);
  EXPECT_TRUE(server->IsValid());
  EXPECT_EQ(server->GetPeerAddrPort(false), client->GetLocalAddrPort(false));
  // Nobody gave the accepted stream a handler or info: it takes both from the listener.
  EXPECT_EQ(server->GetMsgHandler().Get(), capture.Handler());
  EXPECT_EQ(Str(server->GetInfo()), "ctx");
  EXPECT_FALSE(listen->IsAvail());
  EXPECT_TRUE(capture.Reports().empty());
}

TEST(UtilInetTcpListen, AClosedListenerHasNothingToGive) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen = Listen(capture.Handler(), "");
  const mrv_CUtilPtr<mrv_CUtilInetTcpStream> client =
      new mrv_CUtilInetTcpStream(nullptr, "", "", 0, 0, listen->GetAddrPort(true));
  ASSERT_TRUE(WaitUntil([&] { return listen->IsAvail(); }));
  listen->Close();
  EXPECT_FALSE(listen->IsValid());
  EXPECT_FALSE(listen->IsAvail());
  // The connection was already waiting, yet after Close it can't be had: Accept returns a null
  // pointer, without a report.
  EXPECT_FALSE(listen->Accept(0, 0));
  EXPECT_EQ(listen->GetAddrPort(false), mrv_CUtilInetAddrPort());
  EXPECT_TRUE(capture.Reports().empty());
}

TEST(UtilInetTcpListen, APortInUseIsASocketError) {
  ScopedCapture capture;
  const mrv_CUtilPtr<mrv_CUtilInetTcpListen> first = Listen(capture.Handler(), "");
  const uint16_t port = first->GetAddrPort(true).Port;
  // first lives to the end of the test, so its port stays taken for this attempt and the last one.
  const mrv_CUtilPtr<mrv_CUtilInetTcpListen> second = Listen(capture.Handler(), "", port);
  EXPECT_FALSE(second->IsValid());
  EXPECT_FALSE(second->IsAvail());
  ASSERT_EQ(capture.Reports().size(), 1u);
  // The errno ends the message code: on Linux EADDRINUSE is 98, which gives "socket_working.98".
  const std::string code = std::to_string(EADDRINUSE);
  EXPECT_EQ(capture.Reports()[0].Code(), "util/inet/util_inet_tcplisten.socket_working." + code);
  EXPECT_EQ(capture.Reports()[0].Text(), "ctx: TCP listen \"127.0.0.1:" + std::to_string(port) +
                                             "\": Socket error " + code + ": " +
                                             std::strerror(EADDRINUSE));
  // Without a handler the same failure leaves the constructor as an exception, not as an invalid
  // object.
  EXPECT_THROW(Listen(nullptr, "", port), mrv_CUtilMsg);
}

}  // namespace
