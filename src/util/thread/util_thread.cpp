#include "util/thread/util_thread.h"

// --- mrv_CUtilThread ------------------------------------------------------

mrv_CUtilThread::~mrv_CUtilThread() { ThreadDestroy(); }

void mrv_CUtilThread::ThreadCreate(int priority) {
  ThreadDestroy();
  m_handle = mrv_SysThreadCreate(StaticThreadFunc, this, priority);
}

void mrv_CUtilThread::ThreadSetPriority(int priority) {
  if (m_handle) mrv_SysThreadSetPriority(m_handle, priority);
}

// The platform layer accepts a null handle, so these need no test here.
void mrv_CUtilThread::ThreadSuspend() { mrv_SysThreadSuspend(m_handle); }
void mrv_CUtilThread::ThreadResume() { mrv_SysThreadResume(m_handle); }

void mrv_CUtilThread::ThreadWaitFinished() {
  if (m_handle) mrv_SysThreadWaitFinished(m_handle);
}

void mrv_CUtilThread::ThreadKill() {
  if (m_handle) mrv_SysThreadKill(m_handle);
}

void mrv_CUtilThread::ThreadDestroy() {
  if (m_handle == nullptr) return;
  mrv_SysThreadHandle handle = m_handle;
  m_handle = nullptr;
  mrv_SysThreadDestroy(handle);
}

uint32_t mrv_CUtilThread::StaticThreadFunc(void* param) {
  return static_cast<uint32_t>(StaticThreadMain(param));
}

int mrv_CUtilThread::StaticThreadMain(void* param) {
  if (param == nullptr) return 0;
  return static_cast<mrv_CUtilThread*>(param)->ThreadMain();
}

// --- mrv_CUtilMutex -------------------------------------------------------

mrv_CUtilMutex::~mrv_CUtilMutex() = default;

void mrv_CUtilMutex::Lock() { m_mutex.lock(); }
void mrv_CUtilMutex::Unlock() { m_mutex.unlock(); }

// --- mrv_CUtilEvent -------------------------------------------------------

mrv_CUtilEvent::~mrv_CUtilEvent() = default;

void mrv_CUtilEvent::Signal() {
  // Notifying under the lock: a woken waiter may destroy the event as soon as
  // it returns, so nothing here may touch the event after the unlock.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pending = true;
  m_signalled.notify_one();
}

void mrv_CUtilEvent::Wait(mrv_CUtilMutex* mutex) {
  if (mutex == nullptr) return;
  mutex->Unlock();
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_signalled.wait(lock, [this] { return m_pending; });
    m_pending = false;
  }
  mutex->Lock();
}

// --- the shared forms -----------------------------------------------------

mrv_CUtilMutexPtrBase::~mrv_CUtilMutexPtrBase() = default;
mrv_CUtilEventPtrBase::~mrv_CUtilEventPtrBase() = default;
