/*
 * Inspects the process's descriptors and children through /proc, so that tests can detect leaks
 * and escape blocked calls. The leak check compares snapshots taken at both ends of a scope,
 * waiting first for children to go. The watchdog runs a thread that sleeps until its scope ends or
 * the bound passes, and then kills the children started since. Both leave alone the children that
 * were there before them.
 */
#include "support/proc_check.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr auto c_pollStep = std::chrono::milliseconds(10);
// With the 10 ms step this waits at least 10 seconds, plus the time the scans take.
constexpr int c_pollRounds = 1000;
constexpr auto c_watchdogBound = std::chrono::seconds(30);

std::string LinkOf(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

// The parent's pid from /proc/<pid>/stat; the name before it may hold
// blanks and parentheses, so the fields are counted from its last ')'. Any
// process of the machine may end while it is read: the read then fails
// (ESRCH), which getline takes as the end, where an iterator would throw.
int ParentOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat;
  std::getline(in, stat, '\0');
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // From "42 (a) b) S 7" the part after the last ')' is " S 7", so state reads "S" and ppid 7. If
  // the fields are missing, the result is not a valid parent pid.
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  int ppid = -1;
  fields >> state >> ppid;
  return ppid;
}

}  // namespace

std::map<int, std::string> OpenFds() {
  std::map<int, std::string> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  for (const dirent* ent = readdir(dir); ent != nullptr; ent = readdir(dir)) {
    if (ent->d_name[0] == '.') continue;
    const int fd = std::atoi(ent->d_name);
    // Reading the directory opens a descriptor of its own, which would otherwise show up in every
    // snapshot.
    if (fd != dirfd(dir)) fds[fd] = LinkOf(std::string("/proc/self/fd/") + ent->d_name);
  }
  closedir(dir);
  return fds;
}

std::vector<int> ChildPids(const std::vector<int>& old) {
  std::vector<int> pids;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return pids;
  const int self = getpid();
  for (const dirent* ent = readdir(dir); ent != nullptr; ent = readdir(dir)) {
    if (ent->d_name[0] < '1' || ent->d_name[0] > '9') continue;
    const int pid = std::atoi(ent->d_name);
    if (ParentOf(ent->d_name) == self && std::find(old.begin(), old.end(), pid) == old.end()) {
      pids.push_back(pid);
    }
  }
  closedir(dir);
  return pids;
}

bool AwaitNoChildren(const std::vector<int>& old) {
  for (int round = 0; round < c_pollRounds; ++round) {
    if (ChildPids(old).empty()) return true;
    std::this_thread::sleep_for(c_pollStep);
  }
  // Scans afresh, since children may have ended since the last round. waitpid after the kill
  // removes the zombie, which would still count as a child.
  for (const int pid : ChildPids(old)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return false;
}

ProcessLeakCheck::~ProcessLeakCheck() {
  EXPECT_TRUE(AwaitNoChildren(m_children)) << "child processes were left behind";
  EXPECT_EQ(OpenFds(), m_fds) << "descriptors were left open or closed";
}

ChildWatchdog::ChildWatchdog()
    : m_old(ChildPids()), m_thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is tested under the mutex, so a scope that ends before the thread starts
        // waiting is still noticed.
        if (m_changed.wait_for(lock, c_watchdogBound, [this] { return m_done; })) return;
        m_fired = true;
        // Only kills and does not reap, leaving the exit status to whoever is waiting for the
        // child.
        for (const int pid : ChildPids(m_old)) kill(pid, SIGKILL);
      }) {}

ChildWatchdog::~ChildWatchdog() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
  }
  m_changed.notify_all();
  // Joining before m_fired is read makes its value final, and the thread uses members that must
  // still exist.
  m_thread.join();
  EXPECT_FALSE(m_fired) << "a call blocked on a child until its children were killed";
}
