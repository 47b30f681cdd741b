#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "support/watchdog.h"
#include "util/base/util_msghandler.h"
#include "util/base/util_ptr.h"
#include "util/inet/util_inet_tcplisten.h"
#include "util/inet/util_inet_tcpstream.h"

// The loopback address 127.0.0.1, the only one the network tests use.
constexpr uint32_t c_testLoopback = 0x7F000001;

// Asks pred every millisecond until it holds, for at most ten seconds;
// whether it came to hold. Tests wait with it before calls that would
// block, so that a fault fails the test instead of hanging the suite.
template <class Pred>
bool WaitUntil(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A connection over the loopback address: a listener (info "listen") on a
// port the system picks, a client (info "client") connected to it and the
// server side accepted. Both sides report to handler; bufSize goes to both
// as the sizes of the socket buffers.
struct TcpPair {
  explicit TcpPair(mrv_CUtilMsgHandler* handler = nullptr, int bufSize = 0)
      : listen(new mrv_CUtilInetTcpListen(handler, "listen", "", 0, 0, {c_testLoopback, 0})),
        client(new mrv_CUtilInetTcpStream(handler, "client", "", bufSize, bufSize,
                                          listen->GetAddrPort(true))) {
    EXPECT_TRUE(WaitUntil([&] { return listen->IsAvail(); }));
    server = listen->Accept(bufSize, bufSize);
    EXPECT_TRUE(server);
  }

  mrv_CUtilPtr<mrv_CUtilInetTcpListen> listen;
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> client;
  mrv_CUtilPtr<mrv_CUtilInetTcpStream> server;
};
