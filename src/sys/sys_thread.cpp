/*
 * Holds each new thread at a gate in its own record: Run waits on a condition variable until the
 * suspend count reaches zero or a kill arrives, then runs the entry or skips it. The record's
 * mutex guards the phase, the killed flag, the count and the priority. Destroy gives up the
 * handle's share of the record, so it must be the last call on a handle.
 */
#include "sys/sys_thread.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "sys/sys_alloc.h"

// One record per thread, shared by the handle and the thread itself: each
// holds one of the two owners, and whichever lets go last frees the record.
// That lets a body destroy its own handle and still finish on a live record.
struct mrv_SSysThread {
  enum class Phase { kHeld, kRunning, kEnded };

  mrv_SSysThread(mrv_SysThreadEntry e, void* p, int prio) : entry(e), param(p), priority(prio) {}

  std::mutex mutex;
  std::condition_variable changed;  // phase, killed or suspendCount changed
  const mrv_SysThreadEntry entry;
  void* const param;
  int priority;
  int suspendCount = 1;
  bool killed = false;
  Phase phase = Phase::kHeld;
  std::atomic<int> owners{2};
  std::thread thread;
};

namespace {

using Phase = mrv_SSysThread::Phase;

void Release(mrv_SSysThread* t) {
  // acq_rel: the last owner sees everything the other one did to the record.
  if (t->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    t->~mrv_SSysThread();
    mrv_SysDeleteFunc(t);
  }
}

// Needs no lock: Create assigns the std::thread before it returns the handle, and a body starts
// only after a Resume through that handle.
bool IsSelf(const mrv_SSysThread* t) { return t->thread.get_id() == std::this_thread::get_id(); }

void Run(mrv_SSysThread* t) {
  bool runBody;
  {
    std::unique_lock<std::mutex> lock(t->mutex);
    t->changed.wait(lock, [t] { return t->killed || t->suspendCount == 0; });
    // Kill wins over Resume: if the count reached 0 but the thread has not woken yet, a kill still
    // skips the body.
    runBody = !t->killed;
    t->phase = runBody ? Phase::kRunning : Phase::kEnded;
    if (!runBody) t->changed.notify_all();
  }
  if (runBody) {
    // Runs without the mutex, so the body may use its own handle.
    t->entry(t->param);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->phase = Phase::kEnded;
    t->changed.notify_all();
  }
  // Comes after the lock's scope, because the mutex lies in the record this may free.
  Release(t);
}

}  // namespace

mrv_SysThreadHandle mrv_SysThreadCreate(mrv_SysThreadEntry entry, void* param, int priority) {
  if (entry == nullptr) return nullptr;
  void* block = mrv_SysNewFunc(sizeof(mrv_SSysThread));
  auto* t = new (block) mrv_SSysThread(entry, param, priority);
  try {
    t->thread = std::thread(Run, t);
  } catch (const std::system_error&) {
    // No thread started, so the second owner never existed; Release would only lower the count to
    // 1 and leak the record.
    t->~mrv_SSysThread();
    mrv_SysDeleteFunc(block);
    return nullptr;
  }
  return t;
}

void mrv_SysThreadResume(mrv_SysThreadHandle thread) {
  if (thread == nullptr) return;
  std::lock_guard<std::mutex> lock(thread->mutex);
  if (thread->phase != Phase::kHeld || thread->suspendCount == 0) return;
  if (--thread->suspendCount == 0) thread->changed.notify_all();
}

void mrv_SysThreadSuspend(mrv_SysThreadHandle thread) {
  if (thread == nullptr) return;
  std::lock_guard<std::mutex> lock(thread->mutex);
  // A Suspend that arrives after the count hit 0 but before the thread wakes raises it to 1 and
  // holds the thread again.
  if (thread->phase == Phase::kHeld && !thread->killed && thread->suspendCount < INT_MAX) {
    ++thread->suspendCount;
  }
}

void mrv_SysThreadWaitFinished(mrv_SysThreadHandle thread) {
  if (thread == nullptr || IsSelf(thread)) return;
  std::unique_lock<std::mutex> lock(thread->mutex);
  thread->changed.wait(lock, [thread] { return thread->phase == Phase::kEnded; });
}

void mrv_SysThreadKill(mrv_SysThreadHandle thread) {
  if (thread == nullptr) return;
  std::lock_guard<std::mutex> lock(thread->mutex);
  if (thread->phase == Phase::kHeld) {
    thread->killed = true;
    thread->changed.notify_all();
  }
}

void mrv_SysThreadDestroy(mrv_SysThreadHandle thread) {
  if (thread == nullptr) return;
  mrv_SysThreadKill(thread);  // a held thread ends without its body
  if (IsSelf(thread)) {
    // A thread cannot join itself, and destroying a std::thread that is still joinable would
    // terminate the process.
    thread->thread.detach();
  } else {
    thread->thread.join();
  }
  Release(thread);
}

void mrv_SysThreadSetPriority(mrv_SysThreadHandle thread, int priority) {
  if (thread == nullptr) return;
  std::lock_guard<std::mutex> lock(thread->mutex);
  thread->priority = priority;
}

int mrv_SysThreadGetPriority(mrv_SysThreadHandle thread) {
  if (thread == nullptr) return 0;
  std::lock_guard<std::mutex> lock(thread->mutex);
  return thread->priority;
}
