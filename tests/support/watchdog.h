#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Turns a hang into a failure: a test still running when its watchdog's
// time is up ends the test program, naming the test, rather than hang the
// suite. It never decides a result otherwise. For the blocking calls that
// cannot be asked first (a Read that waits for bytes still on their way, a
// wait on another thread).
class Watchdog {
 public:
  explicit Watchdog(int seconds = 60)
      : m_name(testing::UnitTest::GetInstance()->current_test_info()->name()),
        m_thread([this, seconds] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) return;
          std::fprintf(stderr, "%s: still running after %d s, probably hung\n", m_name.c_str(),
                       seconds);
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
  std::string m_name;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_done = false;
  std::thread m_thread;
};
