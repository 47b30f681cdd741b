#pragma once

#include "util/base/util_config.h"
#include "util/base/util_eye.h"
#include "util/base/util_ptr.h"
#include "util/cont/util_array.h"
#include "util/cont/util_list.h"
#include "util/thread/util_thread.h"

// The thread manager runs jobs on worker threads that it starts on demand and
// keeps for reuse, and recycles executors, mutexes and events. A client takes
// an executor from the manager, adds jobs to it and waits on it for all of
// them; each added job makes the manager hand the executor to one worker,
// which runs the executor's next job.
//
// Pooled jobs are admitted while fewer than max pooled of them run; an
// immediate job always starts at once, on a new worker if none is idle.
//
// Locks: an executor's mutex may be held when the manager's is taken, never
// the other way round. JobRun runs with no lock held, JobAbort with its
// executor's mutex held.

class mrv_CUtilThreadExec;
class mrv_CUtilThreadExecPooled;
class mrv_CUtilMutexPooled;
class mrv_CUtilEventPooled;
class mrv_CUtilThreadMgrStd;

class MRV_UTIL_API mrv_CUtilThreadJob {
 public:
  // Runs on a worker thread with no lock held.
  virtual void JobRun() = 0;
  // Runs with the executor's mutex held, so it must not call that executor.
  virtual void JobAbort() = 0;

 protected:
  ~mrv_CUtilThreadJob() = default;
};

class MRV_UTIL_API mrv_CUtilThreadMgr : public mrv_CUtilThreadPtrBase {
 public:
  virtual mrv_CUtilPtr<mrv_CUtilThreadExec> CreateExec() = 0;
  virtual mrv_CUtilPtr<mrv_CUtilMutexPtrBase> CreateMutexA() = 0;
  virtual mrv_CUtilPtr<mrv_CUtilEventPtrBase> CreateEventA() = 0;
  // Ends the idle workers and frees what the manager keeps for reuse, except
  // the objects it hands out.
  virtual void Compactify() = 0;
};

class MRV_UTIL_API mrv_CUtilThreadExec : public mrv_CUtilThreadPtrBase {
 public:
  // Both return once a worker has taken the job; it may still be running.
  // AddJobPooled blocks while max pooled pooled jobs run.
  virtual void AddJobPooled(mrv_CUtilThreadJob* job) = 0;
  virtual void AddJobNow(mrv_CUtilThreadJob* job) = 0;
  // JobAbort on every job listed since the last WaitJobs.
  virtual void AbortJobs() = 0;
  // Returns once every added job has finished, and ends the batch.
  virtual void WaitJobs() = 0;
};

// The executor the manager hands out. Its last release aborts and waits for
// its jobs, then returns it to the manager's pool (or deletes it when it has
// no manager). While it rests in the pool it ignores added jobs.
class MRV_UTIL_API mrv_CUtilThreadExecPooled : public mrv_CUtilThreadExec,
                                               public mrv_CUtilThreadJob {
 public:
  mrv_CUtilThreadExecPooled() = default;
  ~mrv_CUtilThreadExecPooled() override;

  void AddJobPooled(mrv_CUtilThreadJob* job) override;
  void AddJobNow(mrv_CUtilThreadJob* job) override;
  void AbortJobs() override;
  void WaitJobs() override;

  // A worker runs the next job not yet started.
  void JobRun() override;
  void JobAbort() override {}

 protected:
  void RefCntGotDownToZero() override;

 private:
  friend class mrv_CUtilThreadMgrStd;
  using CEntry = mrv_CUtilListNode<mrv_CUtilThreadJob*>;

  void AddJob(mrv_CUtilThreadJob* job, bool pooled);

  mrv_CUtilPtr<mrv_CUtilThreadMgrStd> m_mgr;
  mrv_CUtilMutex m_mutex;
  mrv_CUtilEvent m_doneEvent;
  mrv_CUtilList<mrv_CUtilThreadJob*> m_jobs;
  // The first entry whose job has not started, null once all have: adding
  // sets it when null, so a job added after the others have all started
  // still runs, and runs once.
  CEntry* m_cursor = nullptr;
  int m_pending = 0;  // added and not yet finished
};

// A mutex and an event that go back to their manager's pool when their last
// reference goes, and are deleted when they have no manager.
class MRV_UTIL_API mrv_CUtilMutexPooled : public mrv_CUtilMutexPtrBase {
 public:
  mrv_CUtilMutexPooled() = default;
  ~mrv_CUtilMutexPooled() override;

 protected:
  void RefCntGotDownToZero() override;

 private:
  friend class mrv_CUtilThreadMgrStd;
  mrv_CUtilPtr<mrv_CUtilThreadMgrStd> m_mgr;
};

class MRV_UTIL_API mrv_CUtilEventPooled : public mrv_CUtilEventPtrBase {
 public:
  mrv_CUtilEventPooled() = default;
  ~mrv_CUtilEventPooled() override;

 protected:
  void RefCntGotDownToZero() override;

 private:
  friend class mrv_CUtilThreadMgrStd;
  mrv_CUtilPtr<mrv_CUtilThreadMgrStd> m_mgr;
};

// Every object the manager hands out holds a reference on it, so it lives
// until the last of them has gone; its destruction then ends the workers and
// returns only after every worker thread has ended.
class MRV_UTIL_API mrv_CUtilThreadMgrStd : public mrv_CUtilThreadMgr, public mrv_CUtilEyeBase {
 public:
  // maxPooled <= 0 means 10. The priority goes to every new worker thread.
  mrv_CUtilThreadMgrStd(int maxPooled, int priority);
  ~mrv_CUtilThreadMgrStd() override;

  mrv_CUtilPtr<mrv_CUtilThreadExec> CreateExec() override;
  mrv_CUtilPtr<mrv_CUtilMutexPtrBase> CreateMutexA() override;
  mrv_CUtilPtr<mrv_CUtilEventPtrBase> CreateEventA() override;
  void Compactify() override;

  int GetMaxPooled() const { return m_maxPooled; }
  int GetPriority() const { return m_priority; }
  // Snapshots: other threads may change them at once.
  int GetThreadCnt() const;
  int GetBusyPooled() const;
  int GetBusyNow() const;

 private:
  class CWorker;
  friend class mrv_CUtilThreadExecPooled;
  friend class mrv_CUtilMutexPooled;
  friend class mrv_CUtilEventPooled;
  using CEntry = mrv_CUtilListNode<mrv_CUtilThreadJob*>;

  void AcceptJobPooled(mrv_CUtilThreadJob* job);
  void AcceptJobNow(mrv_CUtilThreadJob* job);
  // The hand-over proper, with the gate open and the job admitted.
  void OfferJob(mrv_CUtilThreadJob* job, bool pooled);
  void WaitGateOpen();
  // Null when the worker is to end.
  mrv_CUtilThreadJob* GetJobA(bool& pooled);
  void FinishJob(bool pooled);
  void FinishThread();
  CEntry* CreateJobNode();
  void DestroyJobNode(CEntry* entry);
  void DeleteFreeJobNodes();
  void DestroyExec(mrv_CUtilThreadExecPooled* exec);
  void DestroyMutex(mrv_CUtilMutexPooled* mutex);
  void DestroyEvent(mrv_CUtilEventPooled* event);
  template <class T>
  mrv_CUtilPtr<T> TakeFromPool(mrv_CUtilArray<mrv_CUtilPtr<T>>& pool);
  template <class T>
  void ReturnToPool(mrv_CUtilArray<mrv_CUtilPtr<T>>& pool, T* object);

  mrv_CUtilArray<mrv_CUtilPtr<mrv_CUtilThreadExecPooled>> m_execPool;
  mrv_CUtilArray<mrv_CUtilPtr<mrv_CUtilMutexPooled>> m_mutexPool;
  mrv_CUtilArray<mrv_CUtilPtr<mrv_CUtilEventPooled>> m_eventPool;
  mrv_CUtilList<mrv_CUtilThreadJob*> m_entryFree;  // the last returned is taken first
  mrv_CUtilPtrArray<CWorker> m_workers;
  mrv_CUtilThreadJob* m_offeredJob = nullptr;
  bool m_offeredPooled = false;
  bool m_shutdown = false;
  bool m_compacting = false;
  bool m_gate = true;  // no hand-over or compaction under way
  mutable mrv_CUtilMutex m_mutex;
  mrv_CUtilEvent m_gateEvent;
  mrv_CUtilEvent m_offerEvent;
  mrv_CUtilEvent m_takenEvent;
  mrv_CUtilEvent m_pooledDoneEvent;
  int m_maxPooled;
  int m_threadCnt = 0;
  int m_busyPooled = 0;
  int m_busyNow = 0;
  int m_priority;
};
