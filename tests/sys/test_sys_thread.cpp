/*
 * Drives a thread wrapper through its life: a thread is created held, runs its body once enough
 * resumes have been given, is waited for, and is destroyed. The bodies record what happened in a
 * struct passed as their parameter, which the test reads after a wait or destroy has ordered the
 * two threads. Latches place a body at a known point where a test must act on it while it runs.
 * The last case lets a body destroy its own handle and watches the delete hook to learn when that
 * is over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "sys/sys_alloc.h"
#include "sys/sys_thread.h"

namespace {

// Gives another thread the chance to do what it must not do. Only used before
// checking that something has not happened, which holds however long it takes.
void SleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

struct Body {
  std::atomic<int> runs{0};
  void* seenParam = nullptr;
  bool done = false;  // plain: the sanitizer checks that ending orders it
};

// Body for tests that only need to know whether and how often it ran. The flag is set last, so a
// waiter released too early can find it still false.
uint32_t CountRun(void* param) {
  auto* body = static_cast<Body*>(param);
  body->seenParam = param;
  body->runs.fetch_add(1);
  body->done = true;
  return 7;
}

// Lets a test meet the body halfway: started opens once the body is running, and proceed keeps it
// there until the test counts it down.
struct BlockingBody : Body {
  std::latch started{1};
  std::latch proceed{1};
};

uint32_t BlockingRun(void* param) {
  // The void pointer must have been made from a BlockingBody, not from its Body base, since
  // static_cast restores just the type that went in.
  auto* body = static_cast<BlockingBody*>(param);
  body->runs.fetch_add(1);
  body->started.count_down();
  body->proceed.wait();
  body->done = true;
  return 0;
}

// Never waits on proceed, so Destroy can be called while it runs without anyone having to release
// it; the sleep leaves time for a Destroy that does not wait to return early.
uint32_t SlowRun(void* param) {
  auto* body = static_cast<BlockingBody*>(param);
  body->started.count_down();
  SleepBriefly();
  body->done = true;
  return 0;
}

TEST(SysThread, NullHandleAndNullEntryDoNothing) {
  EXPECT_EQ(mrv_SysThreadCreate(nullptr, nullptr, 0), nullptr);
  mrv_SysThreadResume(nullptr);
  mrv_SysThreadSuspend(nullptr);
  mrv_SysThreadWaitFinished(nullptr);
  mrv_SysThreadKill(nullptr);
  mrv_SysThreadSetPriority(nullptr, 3);
  EXPECT_EQ(mrv_SysThreadGetPriority(nullptr), 0);
  mrv_SysThreadDestroy(nullptr);
}

TEST(SysThread, BodyStartsOnlyAfterResumeAndGetsItsParam) {
  Body body;
  mrv_SysThreadHandle thread = mrv_SysThreadCreate(CountRun, &body, 0);
  ASSERT_NE(thread, nullptr);
  SleepBriefly();
  EXPECT_EQ(body.runs.load(), 0);
  mrv_SysThreadResume(thread);
  mrv_SysThreadWaitFinished(thread);
  EXPECT_EQ(body.runs.load(), 1);
  EXPECT_EQ(body.seenParam, &body);
  EXPECT_TRUE(body.done);
  mrv_SysThreadResume(thread);  // an ended thread stays ended
  mrv_SysThreadDestroy(thread);
  EXPECT_EQ(body.runs.load(), 1);
}

TEST(SysThread, EverySuspendNeedsItsResumeBeforeTheBodyStarts) {
  Body body;
  mrv_SysThreadHandle thread = mrv_SysThreadCreate(CountRun, &body, 0);
  // Creation already holds the thread once, so these two calls bring the holds to three and the
  // two resumes below leave one.
  mrv_SysThreadSuspend(thread);
  mrv_SysThreadSuspend(thread);
  mrv_SysThreadResume(thread);
  mrv_SysThreadResume(thread);
  SleepBriefly();
  EXPECT_EQ(body.runs.load(), 0);  // one suspend of the three still holds it
  mrv_SysThreadResume(thread);
  mrv_SysThreadWaitFinished(thread);
  EXPECT_EQ(body.runs.load(), 1);
  mrv_SysThreadDestroy(thread);
}

TEST(SysThread, HeldThreadEndsWithoutItsBody) {
  struct Case {
    const char* name;
    int suspends;
    bool kill;  // else Destroy alone ends it
  };
  for (const Case& c : {Case{"kill", 0, true}, Case{"kill suspended", 2, true},
                        Case{"destroy", 0, false}, Case{"destroy suspended", 2, false}}) {
    SCOPED_TRACE(c.name);
    Body body;
    mrv_SysThreadHandle thread = mrv_SysThreadCreate(CountRun, &body, 0);
    for (int i = 0; i < c.suspends; ++i) mrv_SysThreadSuspend(thread);
    if (c.kill) {
      mrv_SysThreadKill(thread);
      mrv_SysThreadWaitFinished(thread);  // ended, although never resumed
      // One resume for each suspend plus one for creation, so 3 when suspends is 2. That would
      // start a live thread, but a killed one must still not run its body.
      for (int i = 0; i <= c.suspends; ++i) mrv_SysThreadResume(thread);
    }
    mrv_SysThreadDestroy(thread);
    EXPECT_EQ(body.runs.load(), 0);
  }
}

TEST(SysThread, SuspendAndKillDoNotStopARunningBody) {
  BlockingBody body;
  mrv_SysThreadHandle thread = mrv_SysThreadCreate(BlockingRun, &body, 0);
  mrv_SysThreadResume(thread);
  // Without this wait the suspend or kill could reach the thread before its body began and end it
  // there, as in the held cases above.
  body.started.wait();
  mrv_SysThreadSuspend(thread);
  mrv_SysThreadKill(thread);
  // Must come before the wait below, which would otherwise never return because the body is
  // blocked on this latch.
  body.proceed.count_down();
  mrv_SysThreadWaitFinished(thread);
  EXPECT_TRUE(body.done);
  EXPECT_EQ(body.runs.load(), 1);
  mrv_SysThreadDestroy(thread);
}

TEST(SysThread, DestroyWaitsForARunningBody) {
  BlockingBody body;
  mrv_SysThreadHandle thread = mrv_SysThreadCreate(SlowRun, &body, 0);
  mrv_SysThreadResume(thread);
  body.started.wait();
  mrv_SysThreadDestroy(thread);
  EXPECT_TRUE(body.done);
}

TEST(SysThread, WaitFinishedHoldsEveryWaiterUntilTheBodyReturned) {
  Body body;
  mrv_SysThreadHandle thread = mrv_SysThreadCreate(CountRun, &body, 0);
  std::atomic<int> returned{0};
  std::atomic<int> sawDone{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      mrv_SysThreadWaitFinished(thread);
      if (body.done) sawDone.fetch_add(1);
      returned.fetch_add(1);
    });
  }
  SleepBriefly();
  EXPECT_EQ(returned.load(), 0);  // a held thread has not finished
  mrv_SysThreadResume(thread);
  // All waiters are joined before the counts are read and before the handle they wait on is
  // destroyed.
  for (std::thread& w : waiters) w.join();
  EXPECT_EQ(sawDone.load(), 4);
  mrv_SysThreadDestroy(thread);
}

TEST(SysThread, PriorityIsStoredWithoutEffect) {
  Body body;
  mrv_SysThreadHandle thread = mrv_SysThreadCreate(CountRun, &body, 5);
  EXPECT_EQ(mrv_SysThreadGetPriority(thread), 5);
  // A negative, far-off value comes back unchanged, so no clamping takes place.
  mrv_SysThreadSetPriority(thread, -1000);
  EXPECT_EQ(mrv_SysThreadGetPriority(thread), -1000);
  mrv_SysThreadResume(thread);
  mrv_SysThreadWaitFinished(thread);
  EXPECT_EQ(body.runs.load(), 1);
  mrv_SysThreadDestroy(thread);
}

// The record of a thread that destroyed its own handle is freed by the thread
// as it ends; this hook tells when.
std::atomic<int> g_deletes{0};
mrv_SysFreeHook g_realDelete = nullptr;
// Counts after the real delete has returned, so a test that sees the count knows the block is
// already gone.
void CountingDelete(void* block) {
  g_realDelete(block);
  g_deletes.fetch_add(1);
}

struct SelfBody {
  mrv_SysThreadHandle handle = nullptr;
  bool waited = false;
};

uint32_t DestroySelf(void* param) {
  auto* self = static_cast<SelfBody*>(param);
  mrv_SysThreadWaitFinished(self->handle);  // cannot wait for itself: returns
  mrv_SysThreadKill(self->handle);          // running: no effect
  self->waited = true;
  mrv_SysThreadDestroy(self->handle);
  return 0;
}

TEST(SysThread, BodyMayWaitForAndDestroyItsOwnHandle) {
  g_realDelete = mrv_SysDeleteFunc;
  g_deletes = 0;
  // The hook is in place before the thread exists and is put back only after the count has moved,
  // so the thread's own delete goes through it.
  mrv_SysDeleteFunc = CountingDelete;
  SelfBody self;
  self.handle = mrv_SysThreadCreate(DestroySelf, &self, 0);
  ASSERT_NE(self.handle, nullptr);
  // The body reads self.handle, so it may start only after the assignment above; creating the
  // thread held guarantees that order.
  mrv_SysThreadResume(self.handle);
  while (g_deletes.load() == 0) std::this_thread::yield();
  mrv_SysDeleteFunc = g_realDelete;
  EXPECT_TRUE(self.waited);
  EXPECT_EQ(g_deletes.load(), 1);
}

}  // namespace
