#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "sys/sys_thread.h"
#include "util/base/util_config.h"
#include "util/base/util_ptr.h"

// A thread running the virtual body ThreadMain. ThreadCreate makes the thread
// held; ThreadResume starts the body. What Suspend, Kill and Destroy can do to
// a thread is the platform layer's (sys/sys_thread.h): in short, they act only
// on a thread whose body has not started, and ThreadDestroy (and therefore the
// destructor) returns only after the thread has ended, waiting for a running
// body. The object must outlive the body; since the derived part is gone by
// the time this destructor runs, owners call ThreadWaitFinished (or
// ThreadDestroy) first whenever the body may still run.
class MRV_UTIL_API mrv_CUtilThread {
 public:
  mrv_CUtilThread() = default;
  virtual ~mrv_CUtilThread();
  mrv_CUtilThread(const mrv_CUtilThread&) = delete;
  mrv_CUtilThread& operator=(const mrv_CUtilThread&) = delete;

  virtual int ThreadMain() = 0;

  // Destroys an existing thread first (waiting for it as ThreadDestroy does),
  // then creates a held one running this object's body.
  void ThreadCreate(int priority);
  void ThreadSetPriority(int priority);
  void ThreadSuspend();
  void ThreadResume();
  void ThreadWaitFinished();
  void ThreadKill();
  void ThreadDestroy();

  // Entries for the platform layer: param is a mrv_CUtilThread*; null gives 0.
  static uint32_t StaticThreadFunc(void* param);
  static int StaticThreadMain(void* param);

 private:
  mrv_SysThreadHandle m_handle = nullptr;
};

// A recursive lock: the owning thread may lock again, and each Lock needs its
// Unlock.
class MRV_UTIL_API mrv_CUtilMutex {
 public:
  mrv_CUtilMutex() = default;
  virtual ~mrv_CUtilMutex();
  mrv_CUtilMutex(const mrv_CUtilMutex&) = delete;
  mrv_CUtilMutex& operator=(const mrv_CUtilMutex&) = delete;

  void Lock();
  void Unlock();

 private:
  std::recursive_mutex m_mutex;
};

// An auto-reset event that keeps one pending signal. Signal with no waiter is
// remembered until one Wait consumes it; a second Signal before that adds
// nothing; one Signal releases at most one waiter. Used with a mutex like a
// condition variable: lock, test the condition, Wait while it does not hold,
// act, unlock; the other side changes the condition under the same mutex and
// Signals. The pending signal keeps a Signal that falls between the waiter's
// unlock and its wait.
class MRV_UTIL_API mrv_CUtilEvent {
 public:
  mrv_CUtilEvent() = default;
  virtual ~mrv_CUtilEvent();
  mrv_CUtilEvent(const mrv_CUtilEvent&) = delete;
  mrv_CUtilEvent& operator=(const mrv_CUtilEvent&) = delete;

  void Signal();
  // With a null mutex: returns at once and leaves the event as it is.
  // Otherwise mutex is held exactly once by the caller: unlocks it, waits for
  // a signal without time limit, and locks it again before returning.
  void Wait(mrv_CUtilMutex* mutex);

 private:
  std::mutex m_mutex;
  std::condition_variable m_signalled;
  bool m_pending = false;
};

// The mutex and the event as objects shared between threads, held through
// mrv_CUtilPtr and deleted when their last reference goes.
class MRV_UTIL_API mrv_CUtilMutexPtrBase : public mrv_CUtilMutex, public mrv_CUtilThreadPtrBase {
 public:
  mrv_CUtilMutexPtrBase() = default;
  ~mrv_CUtilMutexPtrBase() override;
};

class MRV_UTIL_API mrv_CUtilEventPtrBase : public mrv_CUtilEvent, public mrv_CUtilThreadPtrBase {
 public:
  mrv_CUtilEventPtrBase() = default;
  ~mrv_CUtilEventPtrBase() override;
};
