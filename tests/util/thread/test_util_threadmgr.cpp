/*
 * Exercises a thread manager through the executors, mutexes and events it hands out. Jobs go to an
 * executor either as pooled, where adding waits for a place under the manager's limit, or as
 * immediate, which no limit holds back; WaitJobs then ends the batch. The job classes here record
 * what was done to them, and a job that blocks inside JobRun pins a worker, so thread and busy
 * counts can be predicted. Jobs belong to the tests, so each batch must be waited for, or its
 * executor released, before its jobs go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "support/watchdog.h"
#include "util/thread/util_threadmgr.h"

namespace {

// Spins without a time limit of its own, so the condition must be one that comes true and stays
// true. The predicate runs while other threads work and has to read atomics or values the manager
// may be asked for concurrently.
template <class Pred>
void WaitUntil(Pred pred) {
  while (!pred()) std::this_thread::yield();
}

// Counts the worker threads that ran a job and, through a thread-local
// destructor, those of them that have ended.
std::atomic<int> g_workersMarked{0};
// Both counters run on across tests, so a test takes a baseline first and compares differences.
std::atomic<int> g_workersEnded{0};

struct WorkerMark {
  WorkerMark() { g_workersMarked.fetch_add(1); }
  ~WorkerMark() { g_workersEnded.fetch_add(1); }
  void Touch() {}
};

// The mark is built the first time a given thread passes here and destroyed when that thread
// exits. A worker that runs ten jobs therefore counts once, and a worker that ran none is not
// counted.
void MarkWorker() {
  thread_local WorkerMark mark;
  mark.Touch();
}

class CountJob final : public mrv_CUtilThreadJob {
 public:
  void JobRun() override {
    MarkWorker();
    finished = true;
    // Raised last, so a thread that has seen runs at 1 also sees finished set.
    runs.fetch_add(1);
  }
  void JobAbort() override { aborts.fetch_add(1); }

  std::atomic<int> runs{0};
  std::atomic<int> aborts{0};
  bool finished = false;  // plain: WaitJobs must order it before its return
};

// Runs until released, by Release or, when asked, by JobAbort.
class BlockJob final : public mrv_CUtilThreadJob {
 public:
  explicit BlockJob(bool releaseOnAbort = false) : m_releaseOnAbort(releaseOnAbort) {}
  void JobRun() override {
    MarkWorker();
    started.fetch_add(1);
    // The semaphore keeps a permit released early, so a Release or JobAbort that comes before this
    // line is not lost: the job then passes straight through.
    m_go.acquire();
    // No atomic write follows in this job, so a reader depends on the manager's own
    // synchronization to see this value.
    finished = true;
  }
  void JobAbort() override {
    aborts.fetch_add(1);
    if (m_releaseOnAbort) Release();
  }
  void Release() { m_go.release(); }

  std::atomic<int> started{0};
  std::atomic<int> aborts{0};
  bool finished = false;

 private:
  bool m_releaseOnAbort;
  std::counting_semaphore<64> m_go{0};
};

mrv_CUtilPtr<mrv_CUtilThreadMgrStd> MakeMgr(int maxPooled) {
  return mrv_CUtilPtr<mrv_CUtilThreadMgrStd>(new mrv_CUtilThreadMgrStd(maxPooled, 0));
}

// WaitJobs can return while a worker is still on its way back to the manager, so tests that count
// or end idle workers wait here first. The two counts are read one after the other, not as one
// snapshot; the result only means something while nobody adds jobs.
void WaitIdle(mrv_CUtilThreadMgrStd* mgr) {
  WaitUntil([mgr] { return mgr->GetBusyPooled() + mgr->GetBusyNow() == 0; });
}

class UtilThreadMgr : public ::testing::Test {
  Watchdog m_watchdog;
};

// --- admission ----------------------------------------------------------------

struct AdmissionCase {
  int maxPooledArg;
  int limit;
};

class UtilThreadMgrAdmission : public ::testing::TestWithParam<AdmissionCase> {
  Watchdog m_watchdog;
};

// With a limit of 2, two held jobs fill the places and the third pooled add blocks, while an
// immediate job still gets a third worker. Releasing one held job lets the blocked add through,
// and its job takes an idle worker, so the thread count ends at 3.
TEST_P(UtilThreadMgrAdmission, PooledJobsWaitForARunningOneToEndImmediateOnesDoNot) {
  const AdmissionCase c = GetParam();
  auto mgr = MakeMgr(c.maxPooledArg);
  EXPECT_EQ(mgr->GetMaxPooled(), c.limit);
  auto exec = mgr->CreateExec();
  std::vector<std::unique_ptr<BlockJob>> held;
  for (int i = 0; i < c.limit; ++i) {
    held.push_back(std::make_unique<BlockJob>());
    exec->AddJobPooled(held.back().get());
  }
  for (auto& job : held) WaitUntil([&] { return job->started.load() == 1; });

  BlockJob extra;
  std::atomic<bool> extraAdded{false};
  // AddJobPooled blocks its caller while the places are taken, so the extra job needs a thread of
  // its own; on this one, the Release below could not be reached.
  std::thread client([&] {
    exec->AddJobPooled(&extra);
    extraAdded = true;
  });
  // A separate executor lets WaitJobs wait for the quick job alone. On the first one it would also
  // wait for the held jobs.
  auto nowExec = mgr->CreateExec();
  CountJob quick;
  nowExec->AddJobNow(&quick);
  nowExec->WaitJobs();
  EXPECT_EQ(quick.runs.load(), 1);
  // Whether the client has reached its wait yet cannot be seen; it must not
  // have got past it, at least.
  EXPECT_FALSE(extraAdded.load());
  EXPECT_EQ(extra.started.load(), 0);

  held[0]->Release();
  client.join();
  WaitUntil([&] { return extra.started.load() == 1; });
  extra.Release();
  for (size_t i = 1; i < held.size(); ++i) held[i]->Release();
  exec->WaitJobs();
  for (auto& job : held) EXPECT_TRUE(job->finished);
  EXPECT_TRUE(extra.finished);
  // One worker per held job and one for the immediate job; the extra job
  // found an idle one.
  EXPECT_EQ(mgr->GetThreadCnt(), c.limit + 1);
}

// Zero and negative arguments must both yield a limit of 10, while a positive one is taken as it
// is.
INSTANTIATE_TEST_SUITE_P(MaxPooled, UtilThreadMgrAdmission,
                         ::testing::Values(AdmissionCase{0, 10}, AdmissionCase{-3, 10},
                                           AdmissionCase{2, 2}));

TEST_F(UtilThreadMgr, ImmediateJobsAreNeverLimitedAndWorkersAreKept) {
  auto mgr = MakeMgr(1);
  auto exec = mgr->CreateExec();
  constexpr int c_jobs = 12;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    BlockJob pooled;
    exec->AddJobPooled(&pooled);
    std::vector<std::unique_ptr<BlockJob>> now;
    for (int i = 0; i < c_jobs; ++i) {
      now.push_back(std::make_unique<BlockJob>());
      exec->AddJobNow(now.back().get());
    }
    // All run at once, beside the pooled job that fills max pooled.
    for (auto& job : now) WaitUntil([&] { return job->started.load() == 1; });
    // 12 immediate jobs and one pooled job make 13 workers in both rounds. The count stays at 13
    // only because each round ends with WaitIdle; a worker still on its way back could not be
    // reused, and another would be started.
    EXPECT_EQ(mgr->GetThreadCnt(), c_jobs + 1);
    pooled.Release();
    for (auto& job : now) job->Release();
    exec->WaitJobs();
    // The second round reuses the idle workers.
    WaitIdle(mgr);
  }
}

// --- executors ----------------------------------------------------------------

TEST_F(UtilThreadMgr, EveryAddedJobRunsOnceAndWaitJobsEndsTheBatch) {
  auto mgr = MakeMgr(2);
  auto exec = mgr->CreateExec();
  for (int batch = 0; batch < 2; ++batch) {
    SCOPED_TRACE(batch);
    // These jobs die at the end of each pass, so the executor must not hold on to them once
    // WaitJobs has returned.
    CountJob jobs[3];
    exec->AddJobPooled(&jobs[0]);
    exec->AddJobNow(&jobs[1]);
    exec->AddJobPooled(&jobs[2]);
    exec->WaitJobs();
    for (CountJob& job : jobs) {
      EXPECT_TRUE(job.finished);
      EXPECT_EQ(job.runs.load(), 1);
    }
  }
  // Jobs added one by one, each after all earlier ones have finished: each
  // addition still finds its own job, never an earlier one again.
  CountJob late[4];
  for (CountJob& job : late) {
    exec->AddJobPooled(&job);
    // Waits on the job's own count instead of WaitJobs, which would end the batch and leave no
    // earlier jobs for the next addition to trip over.
    WaitUntil([&] { return job.runs.load() == 1; });
  }
  exec->WaitJobs();
  for (CountJob& job : late) EXPECT_EQ(job.runs.load(), 1);
}

TEST_F(UtilThreadMgr, ReleasingAnExecutorAbortsItsJobsWaitsAndPoolsIt) {
  auto mgr = MakeMgr(4);
  auto exec = mgr->CreateExec();
  // Kept only to compare addresses later, when the pool should hand out the same object again.
  mrv_CUtilThreadExec* const raw = exec.Get();
  CountJob done;
  BlockJob running[2];
  exec->AddJobNow(&done);
  WaitUntil([&] { return done.runs.load() == 1; });
  for (BlockJob& job : running) exec->AddJobPooled(&job);
  for (BlockJob& job : running) WaitUntil([&] { return job.started.load() == 1; });

  std::atomic<bool> released{false};
  // Reset blocks until the running jobs have ended, and they end only when this test releases
  // them, so it runs on another thread.
  std::thread releaser([&] {
    exec.Reset();
    released = true;
  });
  // Finished and running jobs alike are told, before the wait begins.
  WaitUntil([&] { return done.aborts.load() == 1; });
  for (BlockJob& job : running) WaitUntil([&] { return job.aborts.load() == 1; });
  running[0].Release();
  // One job is still blocked at this point, so the reset cannot have returned, whatever the
  // timing.
  EXPECT_FALSE(released.load());
  running[1].Release();
  releaser.join();
  for (BlockJob& job : running) EXPECT_TRUE(job.finished);
  EXPECT_EQ(done.aborts.load(), 1);

  auto again = mgr->CreateExec();
  EXPECT_EQ(again.Get(), raw);
  CountJob next;
  again->AddJobPooled(&next);
  again->WaitJobs();
  EXPECT_EQ(next.runs.load(), 1);
  EXPECT_EQ(next.aborts.load(), 0);  // the old batch is gone
}

TEST_F(UtilThreadMgr, ARestingExecutorIgnoresJobs) {
  auto mgr = MakeMgr(2);
  // The temporary pointer drops the only reference at the end of this statement. The raw pointer
  // stays usable because the manager's pool keeps the object.
  mrv_CUtilThreadExec* raw = mgr->CreateExec().Get();  // straight back to the pool
  CountJob job;
  raw->AddJobPooled(&job);
  raw->AddJobNow(&job);
  raw->WaitJobs();
  EXPECT_EQ(mgr->GetThreadCnt(), 0);
  EXPECT_EQ(job.runs.load(), 0);
}

TEST_F(UtilThreadMgr, ANullJobIsIgnored) {
  auto mgr = MakeMgr(2);
  auto exec = mgr->CreateExec();
  exec->AddJobPooled(nullptr);
  exec->AddJobNow(nullptr);
  exec->WaitJobs();  // would wait forever for a job that cannot finish
  EXPECT_EQ(mgr->GetThreadCnt(), 0);
}

// --- pooled objects -------------------------------------------------------------

TEST_F(UtilThreadMgr, ExecutorsMutexesAndEventsComeBackFromThePool) {
  auto mgr = MakeMgr(2);
  auto check = [&](auto create, const char* kind) {
    SCOPED_TRACE(kind);
    // Each object handed out holds one reference to the manager, so two raise the count by 2 and
    // their return brings it back to this value.
    const int mgrRefs = mgr->GetRefCnt();
    auto a = create();
    auto b = create();
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->GetRefCnt(), 1);
    EXPECT_EQ(mgr->GetRefCnt(), mgrRefs + 2);
    auto* first = a.Get();
    auto* second = b.Get();
    a.Reset();
    b.Reset();
    EXPECT_EQ(mgr->GetRefCnt(), mgrRefs);
    auto c = create();  // the last returned comes first
    auto d = create();
    EXPECT_EQ(c.Get(), second);
    EXPECT_EQ(d.Get(), first);
    EXPECT_EQ(c->GetRefCnt(), 1);
  };
  check([&] { return mgr->CreateExec(); }, "exec");
  check([&] { return mgr->CreateMutexA(); }, "mutex");
  check([&] { return mgr->CreateEventA(); }, "event");

  auto mutex = mgr->CreateMutexA();
  auto event = mgr->CreateEventA();
  mutex->Lock();
  // Signalled before the wait on the same thread: the signal stays pending, so Wait returns
  // instead of blocking forever.
  event->Signal();
  event->Wait(mutex);
  mutex->Unlock();
}

TEST_F(UtilThreadMgr, TheLastHandedOutObjectEndsTheManager) {
  // Each object returning to the pool drops the manager's last reference in
  // turn; the manager then deletes its pools, with the objects in them.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    auto mgr = MakeMgr(2);
    auto exec = mgr->CreateExec();
    auto mutex = mgr->CreateMutexA();
    auto event = mgr->CreateEventA();
    CountJob job;
    exec->AddJobNow(&job);
    // Also empties the batch. The job is destroyed before the executor at the end of the scope,
    // and releasing an executor that still has jobs would call JobAbort on them.
    exec->WaitJobs();
    mgr.Reset();
    // Kind 0 leaves the executor for last, kind 1 the mutex and kind 2 the event, so each type
    // gets its turn at dropping the manager's last reference.
    if (kind != 0) exec.Reset();
    if (kind != 1) mutex.Reset();
    if (kind != 2) event.Reset();
  }  // the last of them goes here
}

// --- compaction and destruction -------------------------------------------------

TEST_F(UtilThreadMgr, CompactifyEndsTheIdleWorkersOnly) {
  auto mgr = MakeMgr(4);
  auto exec = mgr->CreateExec();
  mgr->Compactify();  // nothing to end
  EXPECT_EQ(mgr->GetThreadCnt(), 0);

  BlockJob jobs[4];
  for (BlockJob& job : jobs) exec->AddJobNow(&job);
  for (BlockJob& job : jobs) WaitUntil([&] { return job.started.load() == 1; });
  ASSERT_EQ(mgr->GetThreadCnt(), 4);
  for (int i = 0; i < 3; ++i) jobs[i].Release();
  // Until the three released workers are counted as idle, Compactify could still take one for busy
  // and keep it.
  WaitUntil([&] { return mgr->GetBusyNow() == 1; });
  const int ended = g_workersEnded.load();
  mgr->Compactify();
  EXPECT_EQ(mgr->GetThreadCnt(), 1);
  // The thread-local marks are destroyed as a thread exits, so the exact count right after the
  // call shows that Compactify waited for the three threads.
  EXPECT_EQ(g_workersEnded.load(), ended + 3);  // joined, not merely told

  jobs[3].Release();
  exec->WaitJobs();
  WaitIdle(mgr);
  CountJob next;
  exec->AddJobPooled(&next);  // goes to the kept worker
  exec->WaitJobs();
  EXPECT_EQ(next.runs.load(), 1);
  EXPECT_EQ(mgr->GetThreadCnt(), 1);
  WaitIdle(mgr);
  mgr->Compactify();
  EXPECT_EQ(mgr->GetThreadCnt(), 0);
  EXPECT_EQ(g_workersEnded.load(), ended + 4);

  CountJob after;  // a new worker after a full compaction
  exec->AddJobNow(&after);
  exec->WaitJobs();
  EXPECT_EQ(after.runs.load(), 1);
}

TEST_F(UtilThreadMgr, DestructionWaitsForEveryWorker) {
  // The last references go right after WaitJobs, while workers may still be
  // on their way from the job back into the manager.
  for (int round = 0; round < 40; ++round) {
    const int markedBefore = g_workersMarked.load();
    const int endedBefore = g_workersEnded.load();
    {
      auto mgr = MakeMgr(2);
      auto exec = mgr->CreateExec();
      CountJob jobs[6];
      for (int i = 0; i < 6; ++i) {
        if (i % 2) {
          exec->AddJobNow(&jobs[i]);
        } else {
          exec->AddJobPooled(&jobs[i]);
        }
      }
      exec->WaitJobs();
    }
    // Keeps the next check from passing emptily, as 0 equal to 0, if no worker had been marked.
    ASSERT_GT(g_workersMarked.load(), markedBefore);
    ASSERT_EQ(g_workersEnded.load() - endedBefore, g_workersMarked.load() - markedBefore);
  }
}

// --- stress ---------------------------------------------------------------------

class UtilThreadMgrStress : public ::testing::Test {
  Watchdog m_watchdog;
};

// Tracks how many jobs of one kind run at once.
class ConcurrencyJob final : public mrv_CUtilThreadJob {
 public:
  // Must be called before the job is added, since JobRun reads both pointers without a lock. A job
  // without this call only counts its runs.
  void Track(std::atomic<int>* running, std::atomic<int>* peak) {
    m_running = running;
    m_peak = peak;
  }
  void JobRun() override {
    if (m_running != nullptr) {
      const int now = m_running->fetch_add(1) + 1;
      int peak = m_peak->load();
      // A failed exchange reloads peak, so the loop retries only while this job's number is still
      // higher. With now at 3 and a stored 1, another thread storing 2 causes a retry, while one
      // storing 3 ends the loop.
      while (now > peak && !m_peak->compare_exchange_weak(peak, now)) {
      }
    }
    runs.fetch_add(1);
    // Taken back inside JobRun, before the worker gives up its place, so the tracked number cannot
    // exceed the jobs really running.
    if (m_running != nullptr) m_running->fetch_sub(1);
  }
  void JobAbort() override {}

  std::atomic<int> runs{0};

 private:
  std::atomic<int>* m_running = nullptr;
  std::atomic<int>* m_peak = nullptr;
};

TEST_F(UtilThreadMgrStress, ManyExecutorsOnEightClients) {
  // Each batch has 40 pooled and 20 immediate jobs, which makes 5760 over all clients. The limit
  // of 3 belongs to the manager, so the eight clients and their executors share it.
  constexpr int c_clients = 8, c_batches = 12, c_jobs = 20, c_maxPooled = 3;
  auto mgr = MakeMgr(c_maxPooled);
  std::atomic<int> pooledRunning{0}, pooledPeak{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < c_clients; ++client) {
    clients.emplace_back([&, client] {
      // Two executors only ever take pooled jobs, one only immediate ones:
      // an executor's worker runs whichever of its jobs is next.
      mrv_CUtilPtr<mrv_CUtilThreadExec> execs[3] = {mgr->CreateExec(), mgr->CreateExec(),
                                                    mgr->CreateExec()};
      for (int batch = 0; batch < c_batches; ++batch) {
        std::vector<ConcurrencyJob> pooled(2 * c_jobs);
        for (ConcurrencyJob& job : pooled) job.Track(&pooledRunning, &pooledPeak);
        std::vector<ConcurrencyJob> now(c_jobs);
        for (int i = 0; i < c_jobs; ++i) {
          execs[0]->AddJobPooled(&pooled[2 * i]);
          execs[1]->AddJobPooled(&pooled[2 * i + 1]);
          execs[2]->AddJobNow(&now[i]);
        }
        for (auto& exec : execs) exec->WaitJobs();
        for (auto& job : pooled) wrong += job.runs.load() != 1;
        for (auto& job : now) wrong += job.runs.load() != 1;
        // Every few batches a fresh executor from the pool.
        if ((batch + client) % 4 == 0) execs[batch % 3] = mgr->CreateExec();
      }
    });
  }
  for (auto& thread : clients) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(pooledPeak.load(), c_maxPooled);
  EXPECT_GE(pooledPeak.load(), 1);
}

TEST_F(UtilThreadMgrStress, ImmediateJobsRunWhileMaxPooledJobsBlock) {
  constexpr int c_maxPooled = 2, c_waitingAdders = 3, c_clients = 4, c_batches = 25, c_jobs = 8;
  auto mgr = MakeMgr(c_maxPooled);
  auto pooledExec = mgr->CreateExec();
  BlockJob held[c_maxPooled];
  for (BlockJob& job : held) pooledExec->AddJobPooled(&job);
  for (BlockJob& job : held) WaitUntil([&] { return job.started.load() == 1; });

  CountJob waiting[c_waitingAdders];
  std::atomic<int> added{0};
  std::vector<std::thread> adders;
  for (CountJob& job : waiting) {
    // Capturing job by reference is sound although the loop moves on: it names an element of
    // waiting, which outlives the threads.
    adders.emplace_back([&] {
      pooledExec->AddJobPooled(&job);
      added.fetch_add(1);
    });
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < c_clients; ++client) {
    clients.emplace_back([&] {
      auto exec = mgr->CreateExec();
      for (int batch = 0; batch < c_batches; ++batch) {
        CountJob jobs[c_jobs];
        for (CountJob& job : jobs) exec->AddJobNow(&job);
        exec->WaitJobs();
        for (CountJob& job : jobs) wrong += job.runs.load() != 1;
      }
    });
  }
  for (auto& thread : clients) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // All 800 immediate jobs have finished by now, yet no adder has got past AddJobPooled, because
  // the two held jobs still fill the limit.
  EXPECT_EQ(added.load(), 0);
  for (CountJob& job : waiting) EXPECT_EQ(job.runs.load(), 0);

  for (BlockJob& job : held) job.Release();
  // Only after the join are all three jobs known to be in the executor; an earlier WaitJobs could
  // return without them.
  for (auto& thread : adders) thread.join();
  pooledExec->WaitJobs();
  for (CountJob& job : waiting) EXPECT_EQ(job.runs.load(), 1);
}

TEST_F(UtilThreadMgrStress, CompactifyRacesWithHandOvers) {
  constexpr int c_clients = 4, c_batches = 30, c_jobs = 8;
  auto mgr = MakeMgr(3);
  std::atomic<bool> clientsDone{false};
  std::atomic<int> compactions{0};
  // Ends idle workers while clients hand jobs over. A job given to a worker that is just ending
  // would not run, and its client would hang in WaitJobs.
  std::thread compactor([&] {
    // At least a few compactions, however fast the clients are.
    while (!clientsDone.load() || compactions.load() < 5) {
      mgr->Compactify();
      compactions.fetch_add(1);
    }
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < c_clients; ++client) {
    clients.emplace_back([&, client] {
      auto exec = mgr->CreateExec();
      for (int batch = 0; batch < c_batches; ++batch) {
        CountJob jobs[c_jobs];
        for (int i = 0; i < c_jobs; ++i) {
          if ((i + client) % 2) {
            exec->AddJobNow(&jobs[i]);
          } else {
            exec->AddJobPooled(&jobs[i]);
          }
        }
        exec->WaitJobs();
        for (CountJob& job : jobs) wrong += job.runs.load() != 1;
      }
    });
  }
  for (auto& thread : clients) thread.join();
  clientsDone = true;
  compactor.join();
  EXPECT_EQ(wrong.load(), 0);
  WaitIdle(mgr);
  mgr->Compactify();
  EXPECT_EQ(mgr->GetThreadCnt(), 0);
}

TEST_F(UtilThreadMgrStress, ExecutorsReleasedWithJobsStillRunning) {
  constexpr int c_clients = 4, c_rounds = 40;
  auto mgr = MakeMgr(2);
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < c_clients; ++client) {
    clients.emplace_back([&] {
      for (int round = 0; round < c_rounds; ++round) {
        // The abort is what lets the blocking jobs end.
        BlockJob blocking[3] = {BlockJob(true), BlockJob(true), BlockJob(true)};
        CountJob quick[2];
        {
          auto exec = mgr->CreateExec();
          // These have to be immediate. As pooled jobs, two would fill the limit of 2 and the
          // third add would block before the release whose abort lets them end.
          for (BlockJob& job : blocking) exec->AddJobNow(&job);
          for (CountJob& job : quick) exec->AddJobPooled(&job);
        }
        // The executor went out of scope first, so its release has already aborted and waited for
        // each job. The abort may come before a job has started; the stored permit still lets it
        // finish.
        for (BlockJob& job : blocking) wrong += !job.finished || job.aborts.load() != 1;
        for (CountJob& job : quick) wrong += !job.finished || job.aborts.load() != 1;
      }
    });
  }
  for (auto& thread : clients) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
