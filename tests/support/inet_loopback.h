#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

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

// For the blocking calls that cannot be asked first (a Read that waits for
// bytes still on their way): a test that outlives its watchdog ends the
// test program rather than hang it.
class Watchdog {
 public:
  explicit Watchdog(int seconds = 60)
      : m_thread([this, seconds] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) return;
          std::fprintf(stderr, "%s: a network test hung\n",
                       testing::UnitTest::GetInstance()->current_test_info()->name());
          std::abort();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_cv.notify_one();
    m_thread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  std::thread m_thread;
};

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
