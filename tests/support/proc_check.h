#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The open descriptors of this process, each with what it refers to.
std::map<int, std::string> OpenFds();
// The direct children of this process, running or ended and not reaped,
// without those in old.
std::vector<int> ChildPids(const std::vector<int>& old = {});
// Waits, bounded, until this process has no children but those in old. Any
// others still there after that are killed and reaped, so that a failing test
// leaves none behind; the result is then false.
bool AwaitNoChildren(const std::vector<int>& old = {});

// Checks at the end of its scope that the descriptors are those of its start
// and that no child process of its own time is left (none running, no
// zombie).
class ProcessLeakCheck {
 public:
  ProcessLeakCheck() : m_fds(OpenFds()), m_children(ChildPids()) {}
  ~ProcessLeakCheck();
  ProcessLeakCheck(const ProcessLeakCheck&) = delete;
  ProcessLeakCheck& operator=(const ProcessLeakCheck&) = delete;

  const std::map<int, std::string>& FdsAtStart() const { return m_fds; }
  const std::vector<int>& ChildrenAtStart() const { return m_children; }

 private:
  std::map<int, std::string> m_fds;
  std::vector<int> m_children;
};

// Kills the children of this process that its scope started when the scope
// has not ended within the bound, so that a call blocked on a child returns and the test fails
// instead of hanging the suite.
class ChildWatchdog {
 public:
  ChildWatchdog();
  ~ChildWatchdog();
  ChildWatchdog(const ChildWatchdog&) = delete;
  ChildWatchdog& operator=(const ChildWatchdog&) = delete;

  bool Fired() const { return m_fired; }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  const std::vector<int> m_old;
  bool m_done = false;
  std::atomic<bool> m_fired{false};
  std::thread m_thread;
};
