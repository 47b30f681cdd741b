#include "util/thread/util_threadmgr.h"

#include <new>

#include "sys/sys_alloc.h"

namespace {

constexpr int c_defaultMaxPooled = 10;

}  // namespace

// --- the worker -------------------------------------------------------------

// Lives in the manager's worker array; only the manager's mutex (or its
// destructor, once no other thread touches the array) ever changes its count.
class mrv_CUtilThreadMgrStd::CWorker final : public mrv_CUtilThread, public mrv_CUtilPtrBase {
 public:
  explicit CWorker(mrv_CUtilThreadMgrStd* mgr) { m_mgr.Attach(mgr); }
  // The body uses this object until it returns; the base's destructor would
  // wait only after the members are gone.
  ~CWorker() override { ThreadWaitFinished(); }

  int ThreadMain() override {
    // The pointer was set before the thread was created and stays until the
    // manager's destructor has waited for this thread.
    mrv_CUtilThreadMgrStd* mgr = m_mgr.Get();
    if (mgr == nullptr) return 0;
    while (mrv_CUtilThreadJob* job = mgr->GetJobA(m_pooled)) {
      job->JobRun();
      mgr->FinishJob(m_pooled);
    }
    // Written before FinishThread takes the manager's mutex, read under it.
    m_finished = true;
    mgr->FinishThread();
    return 0;
  }

  bool IsFinished() const { return m_finished; }

 private:
  mrv_CUtilEyePtr<mrv_CUtilThreadMgrStd> m_mgr;
  bool m_pooled = false;
  bool m_finished = false;
};

// --- mrv_CUtilThreadExecPooled ----------------------------------------------

mrv_CUtilThreadExecPooled::~mrv_CUtilThreadExecPooled() {
  // Only an executor that never went back to a manager gets here; it has no
  // entries then, but a leftover one must not outlive its list.
  while (CEntry* entry = m_jobs.GetFirst()) {
    entry->~CEntry();
    mrv_SysDeleteFunc(entry);
  }
}

void mrv_CUtilThreadExecPooled::AddJobPooled(mrv_CUtilThreadJob* job) { AddJob(job, true); }
void mrv_CUtilThreadExecPooled::AddJobNow(mrv_CUtilThreadJob* job) { AddJob(job, false); }

void mrv_CUtilThreadExecPooled::AddJob(mrv_CUtilThreadJob* job, bool pooled) {
  mrv_CUtilThreadMgrStd* mgr = m_mgr.Get();
  // A null job could never finish, and WaitJobs would wait for it forever.
  if (mgr == nullptr || job == nullptr) return;
  m_mutex.Lock();
  ++m_pending;
  CEntry* entry = mgr->CreateJobNode();
  entry->m_value = job;
  m_jobs.InsertBack(entry);
  if (m_cursor == nullptr) m_cursor = entry;
  m_mutex.Unlock();
  if (pooled) {
    mgr->AcceptJobPooled(this);
  } else {
    mgr->AcceptJobNow(this);
  }
}

void mrv_CUtilThreadExecPooled::JobRun() {
  m_mutex.Lock();
  CEntry* entry = m_cursor;
  // Each hand-over follows one added entry, so there always is one.
  if (entry == nullptr || entry->m_value == nullptr) {
    m_mutex.Unlock();
    return;
  }
  m_cursor = entry->GetNext();
  mrv_CUtilThreadJob* job = entry->m_value;
  m_mutex.Unlock();
  job->JobRun();
  m_mutex.Lock();
  if (--m_pending < 1) m_doneEvent.Signal();
  // Once pending is 0 a waiter may release and reuse this executor: nothing
  // here touches it after the unlock.
  m_mutex.Unlock();
}

void mrv_CUtilThreadExecPooled::AbortJobs() {
  m_mutex.Lock();
  for (CEntry* entry = m_jobs.GetFirst(); entry != nullptr; entry = entry->GetNext()) {
    if (entry->m_value != nullptr) entry->m_value->JobAbort();
  }
  m_mutex.Unlock();
}

void mrv_CUtilThreadExecPooled::WaitJobs() {
  m_mutex.Lock();
  while (m_pending > 0) m_doneEvent.Wait(&m_mutex);
  mrv_CUtilThreadMgrStd* mgr = m_mgr.Get();
  while (CEntry* entry = m_jobs.GetFirst()) {
    if (mgr != nullptr) {
      mgr->DestroyJobNode(entry);
    } else {
      entry->~CEntry();
      mrv_SysDeleteFunc(entry);
    }
  }
  m_cursor = nullptr;
  m_pending = 0;
  m_mutex.Unlock();
}

void mrv_CUtilThreadExecPooled::RefCntGotDownToZero() {
  AbortJobs();
  WaitJobs();
  if (mrv_CUtilThreadMgrStd* mgr = m_mgr.Get()) {
    mgr->DestroyExec(this);
  } else {
    delete this;
  }
}

// --- mrv_CUtilMutexPooled, mrv_CUtilEventPooled -----------------------------

mrv_CUtilMutexPooled::~mrv_CUtilMutexPooled() = default;

void mrv_CUtilMutexPooled::RefCntGotDownToZero() {
  if (mrv_CUtilThreadMgrStd* mgr = m_mgr.Get()) {
    mgr->DestroyMutex(this);
  } else {
    delete this;
  }
}

mrv_CUtilEventPooled::~mrv_CUtilEventPooled() = default;

void mrv_CUtilEventPooled::RefCntGotDownToZero() {
  if (mrv_CUtilThreadMgrStd* mgr = m_mgr.Get()) {
    mgr->DestroyEvent(this);
  } else {
    delete this;
  }
}

// --- mrv_CUtilThreadMgrStd: objects and pools -------------------------------

mrv_CUtilThreadMgrStd::mrv_CUtilThreadMgrStd(int maxPooled, int priority)
    : m_maxPooled(maxPooled > 0 ? maxPooled : c_defaultMaxPooled), m_priority(priority) {}

mrv_CUtilThreadMgrStd::~mrv_CUtilThreadMgrStd() {
  // The pooled objects have no manager any more, so releasing them deletes
  // them; that happens outside the mutex, since a resting executor's end
  // takes its own mutex, which is never taken under the manager's.
  mrv_CUtilArray<mrv_CUtilPtr<mrv_CUtilThreadExecPooled>> execs;
  mrv_CUtilArray<mrv_CUtilPtr<mrv_CUtilMutexPooled>> mutexes;
  mrv_CUtilArray<mrv_CUtilPtr<mrv_CUtilEventPooled>> events;
  m_mutex.Lock();
  execs = m_execPool;
  mutexes = m_mutexPool;
  events = m_eventPool;
  m_execPool.Reset();
  m_mutexPool.Reset();
  m_eventPool.Reset();
  DeleteFreeJobNodes();
  m_shutdown = true;
  m_offerEvent.Signal();  // each worker that sees shutdown passes it on
  m_mutex.Unlock();
  execs.Reset();
  mutexes.Reset();
  events.Reset();

  // A worker may still be between the end of its last job and its exit, in
  // FinishJob or GetJobA: the mutex and the events below must outlive it.
  for (int i = 0; i < m_workers.GetCnt(); ++i) m_workers.FetchAtRaw(i)->ThreadWaitFinished();
  m_workers.Reset();
}

int mrv_CUtilThreadMgrStd::GetThreadCnt() const {
  m_mutex.Lock();
  const int cnt = m_threadCnt;
  m_mutex.Unlock();
  return cnt;
}

int mrv_CUtilThreadMgrStd::GetBusyPooled() const {
  m_mutex.Lock();
  const int cnt = m_busyPooled;
  m_mutex.Unlock();
  return cnt;
}

int mrv_CUtilThreadMgrStd::GetBusyNow() const {
  m_mutex.Lock();
  const int cnt = m_busyNow;
  m_mutex.Unlock();
  return cnt;
}

// The caller holds the manager's mutex.
template <class T>
mrv_CUtilPtr<T> mrv_CUtilThreadMgrStd::TakeFromPool(mrv_CUtilArray<mrv_CUtilPtr<T>>& pool) {
  mrv_CUtilPtr<T> object = pool.IsEmpty() ? mrv_UtilNewPtr<T>() : pool.ExtractBack();
  object->m_mgr = this;
  return object;
}

mrv_CUtilPtr<mrv_CUtilThreadExec> mrv_CUtilThreadMgrStd::CreateExec() {
  m_mutex.Lock();
  mrv_CUtilPtr<mrv_CUtilThreadExecPooled> exec = TakeFromPool(m_execPool);
  m_mutex.Unlock();
  return exec;
}

mrv_CUtilPtr<mrv_CUtilMutexPtrBase> mrv_CUtilThreadMgrStd::CreateMutexA() {
  m_mutex.Lock();
  mrv_CUtilPtr<mrv_CUtilMutexPooled> mutex = TakeFromPool(m_mutexPool);
  m_mutex.Unlock();
  return mutex;
}

mrv_CUtilPtr<mrv_CUtilEventPtrBase> mrv_CUtilThreadMgrStd::CreateEventA() {
  m_mutex.Lock();
  mrv_CUtilPtr<mrv_CUtilEventPooled> event = TakeFromPool(m_eventPool);
  m_mutex.Unlock();
  return event;
}

// The object's reference on the manager goes only after the mutex has been
// left: it may be the last one, and the manager would end under its own lock.
template <class T>
void mrv_CUtilThreadMgrStd::ReturnToPool(mrv_CUtilArray<mrv_CUtilPtr<T>>& pool, T* object) {
  if (object == nullptr) return;
  m_mutex.Lock();
  pool.InsertBack(mrv_CUtilPtr<T>(object));
  mrv_CUtilThreadMgrStd* held = object->m_mgr.Bypass();
  m_mutex.Unlock();
  RefReleaseOf(held);
}

void mrv_CUtilThreadMgrStd::DestroyExec(mrv_CUtilThreadExecPooled* exec) {
  ReturnToPool(m_execPool, exec);
}

void mrv_CUtilThreadMgrStd::DestroyMutex(mrv_CUtilMutexPooled* mutex) {
  ReturnToPool(m_mutexPool, mutex);
}

void mrv_CUtilThreadMgrStd::DestroyEvent(mrv_CUtilEventPooled* event) {
  ReturnToPool(m_eventPool, event);
}

mrv_CUtilThreadMgrStd::CEntry* mrv_CUtilThreadMgrStd::CreateJobNode() {
  m_mutex.Lock();
  CEntry* entry = m_entryFree.GetLast();
  if (entry != nullptr) {
    entry->Extract();
  } else {
    entry = new (mrv_SysNewFunc(sizeof(CEntry))) CEntry(nullptr);
  }
  m_mutex.Unlock();
  return entry;
}

void mrv_CUtilThreadMgrStd::DestroyJobNode(CEntry* entry) {
  if (entry == nullptr) return;
  m_mutex.Lock();
  entry->m_value = nullptr;
  m_entryFree.InsertBack(entry);
  m_mutex.Unlock();
}

void mrv_CUtilThreadMgrStd::DeleteFreeJobNodes() {
  while (CEntry* entry = m_entryFree.GetLast()) {
    entry->~CEntry();  // leaves the list
    mrv_SysDeleteFunc(entry);
  }
}

// --- mrv_CUtilThreadMgrStd: hand-over ---------------------------------------

void mrv_CUtilThreadMgrStd::WaitGateOpen() {
  while (!m_gate) m_gateEvent.Wait(&m_mutex);
}

void mrv_CUtilThreadMgrStd::AcceptJobPooled(mrv_CUtilThreadJob* job) {
  m_mutex.Lock();
  while (m_busyPooled >= m_maxPooled || !m_gate) {
    if (m_busyPooled >= m_maxPooled) {
      while (m_busyPooled >= m_maxPooled) m_pooledDoneEvent.Wait(&m_mutex);
      // The event keeps one signal however many pooled jobs ended before a
      // waiter woke: with room for more than this job, wake the next waiter.
      if (m_busyPooled < m_maxPooled - 1) m_pooledDoneEvent.Signal();
    }
    WaitGateOpen();
    if (m_busyPooled >= m_maxPooled) {
      // Consumed the gate's signal without using the open gate: pass it on.
      m_gateEvent.Signal();
      continue;
    }
    break;
  }
  OfferJob(job, true);
  m_mutex.Unlock();
}

void mrv_CUtilThreadMgrStd::AcceptJobNow(mrv_CUtilThreadJob* job) {
  m_mutex.Lock();
  WaitGateOpen();
  OfferJob(job, false);
  m_mutex.Unlock();
}

void mrv_CUtilThreadMgrStd::OfferJob(mrv_CUtilThreadJob* job, bool pooled) {
  m_gate = false;
  if (m_busyPooled + m_busyNow >= m_threadCnt) {
    // No idle worker. The worker gets its first chance at the mutex, and with
    // it at the offer, only once this thread waits below.
    CWorker* worker = new CWorker(this);
    m_workers.InsertBack(worker);
    worker->ThreadCreate(m_priority);
    worker->ThreadResume();
    ++m_threadCnt;
  }
  m_offeredJob = job;
  m_offeredPooled = pooled;
  m_offerEvent.Signal();
  while (m_offeredJob != nullptr) m_takenEvent.Wait(&m_mutex);
  m_gate = true;
  m_gateEvent.Signal();
}

mrv_CUtilThreadJob* mrv_CUtilThreadMgrStd::GetJobA(bool& pooled) {
  m_mutex.Lock();
  while (m_offeredJob == nullptr && !m_shutdown && !m_compacting) m_offerEvent.Wait(&m_mutex);
  mrv_CUtilThreadJob* job = nullptr;
  if (m_shutdown) {
    m_offerEvent.Signal();  // one signal wakes one worker: wake the next
  } else if (!m_compacting) {
    job = m_offeredJob;
    pooled = m_offeredPooled;
    m_offeredJob = nullptr;
    ++(pooled ? m_busyPooled : m_busyNow);
    m_takenEvent.Signal();
  }
  m_mutex.Unlock();
  return job;
}

void mrv_CUtilThreadMgrStd::FinishJob(bool pooled) {
  m_mutex.Lock();
  if (pooled) {
    --m_busyPooled;
    m_pooledDoneEvent.Signal();
  } else {
    --m_busyNow;
  }
  m_mutex.Unlock();
}

void mrv_CUtilThreadMgrStd::FinishThread() {
  m_mutex.Lock();
  --m_threadCnt;
  m_takenEvent.Signal();
  m_mutex.Unlock();
}

// --- mrv_CUtilThreadMgrStd: compaction --------------------------------------

void mrv_CUtilThreadMgrStd::Compactify() {
  m_mutex.Lock();
  WaitGateOpen();
  m_gate = false;
  m_compacting = true;
  // Each idle worker ends; one that only now comes back from a job sees the
  // flag without a signal, so the count decides, not the signals.
  while (m_busyPooled + m_busyNow < m_threadCnt) {
    m_offerEvent.Signal();
    m_takenEvent.Wait(&m_mutex);
  }
  m_compacting = false;
  // Every finished worker has passed FinishThread, so releasing it only
  // waits for its thread to return.
  int kept = 0;
  for (int i = 0; i < m_workers.GetCnt(); ++i) {
    CWorker* worker = m_workers.FetchAtRaw(i);
    if (worker->IsFinished()) continue;
    if (kept != i) m_workers.SetAtRaw(kept, worker);
    ++kept;
  }
  m_workers.SetCnt(kept);
  DeleteFreeJobNodes();
  m_gate = true;
  m_gateEvent.Signal();
  m_mutex.Unlock();
}
