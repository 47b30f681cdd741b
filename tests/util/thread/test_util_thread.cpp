#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "support/alloc_counter.h"
#include "util/thread/util_thread.h"

namespace {

// Gives another thread the chance to do what it must not do. Only used before
// checking that something has not happened, which holds however long it takes.
void SleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

void WaitUntilAtLeast(const std::atomic<int>& value, int expected) {
  while (value.load() < expected) std::this_thread::yield();
}

// --- mrv_CUtilThread --------------------------------------------------------

class CountingThread : public mrv_CUtilThread {
 public:
  explicit CountingThread(std::atomic<int>* runs, int result = 0)
      : m_runs(runs), m_result(result) {}
  int ThreadMain() override {
    m_runs->fetch_add(1);
    return m_result;
  }

 private:
  std::atomic<int>* m_runs;
  int m_result;
};

class SlowThread : public mrv_CUtilThread {
 public:
  int ThreadMain() override {
    started.count_down();
    SleepBriefly();
    done = true;
    return 0;
  }
  std::latch started{1};
  bool done = false;  // plain: the sanitizer checks that ending orders it
};

TEST(UtilThread, BodyRunsOnceAfterResume) {
  std::atomic<int> runs{0};
  CountingThread thread(&runs);
  thread.ThreadCreate(0);
  thread.ThreadSuspend();
  thread.ThreadResume();
  SleepBriefly();
  EXPECT_EQ(runs.load(), 0);  // created held, and suspended once more
  thread.ThreadResume();
  thread.ThreadWaitFinished();
  EXPECT_EQ(runs.load(), 1);
  thread.ThreadDestroy();
  EXPECT_EQ(runs.load(), 1);
}

TEST(UtilThread, OperationsWithoutAThreadDoNothing) {
  std::atomic<int> runs{0};
  CountingThread thread(&runs);
  for (int round = 0; round < 2; ++round) {  // never created, then destroyed
    thread.ThreadWaitFinished();
    thread.ThreadKill();
    thread.ThreadSetPriority(2);
    thread.ThreadSuspend();
    thread.ThreadResume();
    thread.ThreadDestroy();
    thread.ThreadCreate(0);
    thread.ThreadResume();
    thread.ThreadWaitFinished();
    thread.ThreadDestroy();
  }
  EXPECT_EQ(runs.load(), 2);
}

TEST(UtilThread, CreateAgainReplacesTheThread) {
  std::atomic<int> runs{0};
  CountingThread thread(&runs);
  thread.ThreadCreate(0);
  thread.ThreadCreate(1);  // the first, never resumed, ends without its body
  thread.ThreadResume();
  thread.ThreadWaitFinished();
  EXPECT_EQ(runs.load(), 1);
  thread.ThreadCreate(0);  // after a finished body: a fresh run
  thread.ThreadResume();
  thread.ThreadWaitFinished();
  EXPECT_EQ(runs.load(), 2);
}

TEST(UtilThread, DestroyAndCreateWaitForARunningBody) {
  for (bool create : {false, true}) {
    SCOPED_TRACE(create ? "create" : "destroy");
    SlowThread thread;
    thread.ThreadCreate(0);
    thread.ThreadResume();
    thread.started.wait();
    if (create) {
      thread.ThreadCreate(0);  // the new one stays held; the destructor ends it
    } else {
      thread.ThreadDestroy();
    }
    EXPECT_TRUE(thread.done);
  }
}

TEST(UtilThread, KilledOrDestroyedBeforeResumeNeverRunsTheBody) {
  std::atomic<int> runs{0};
  {
    CountingThread thread(&runs);
    thread.ThreadCreate(0);
    thread.ThreadKill();
    thread.ThreadWaitFinished();
    thread.ThreadResume();
    thread.ThreadDestroy();
  }
  {
    CountingThread thread(&runs);
    thread.ThreadCreate(0);
  }  // the destructor does not hang on a held thread
  EXPECT_EQ(runs.load(), 0);
}

TEST(UtilThread, StaticEntriesPassTheBodyResult) {
  std::atomic<int> runs{0};
  CountingThread answer(&runs, 42);
  CountingThread negative(&runs, -1);
  EXPECT_EQ(mrv_CUtilThread::StaticThreadFunc(nullptr), 0u);
  EXPECT_EQ(mrv_CUtilThread::StaticThreadMain(nullptr), 0);
  EXPECT_EQ(mrv_CUtilThread::StaticThreadFunc(&answer), 42u);
  EXPECT_EQ(mrv_CUtilThread::StaticThreadMain(&answer), 42);
  EXPECT_EQ(mrv_CUtilThread::StaticThreadFunc(&negative), 0xFFFFFFFFu);
  EXPECT_EQ(mrv_CUtilThread::StaticThreadMain(&negative), -1);
  EXPECT_EQ(runs.load(), 4);
}

// --- mrv_CUtilMutex ---------------------------------------------------------

TEST(UtilMutex, OwnerLocksAgainAndOthersWaitForTheLastUnlock) {
  mrv_CUtilMutex mutex;
  std::atomic<int> entered{0};
  mutex.Lock();
  mutex.Lock();
  std::thread other([&] {
    mutex.Lock();
    entered = 1;
    mutex.Unlock();
  });
  SleepBriefly();
  EXPECT_EQ(entered.load(), 0);
  mutex.Unlock();
  SleepBriefly();
  EXPECT_EQ(entered.load(), 0);  // still held once
  mutex.Unlock();
  other.join();
  EXPECT_EQ(entered.load(), 1);
}

TEST(UtilMutex, NestedLockingSerializesThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  mrv_CUtilMutex mutex;
  int counter = 0;  // plain: the sanitizer sees any gap in the exclusion
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        mutex.Lock();
        mutex.Lock();
        ++counter;
        mutex.Unlock();
        ++counter;
        mutex.Unlock();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 2 * kThreads * kRounds);
}

// --- mrv_CUtilEvent ---------------------------------------------------------

TEST(UtilEvent, WaitWithoutMutexReturnsAtOnceAndKeepsTheSignal) {
  mrv_CUtilEvent event;
  event.Wait(nullptr);  // not signalled: still returns
  event.Signal();
  event.Wait(nullptr);
  mrv_CUtilMutex mutex;
  mutex.Lock();
  event.Wait(&mutex);  // the signal is still pending
  mutex.Unlock();
}

// One waiter thread that counts how many Waits it got through.
class Waiter {
 public:
  Waiter(mrv_CUtilEvent& event, int waits)
      : m_thread([this, &event, waits] {
          m_mutex.Lock();
          for (int i = 0; i < waits; ++i) {
            event.Wait(&m_mutex);
            released.fetch_add(1);
          }
          m_mutex.Unlock();
        }) {}
  ~Waiter() { m_thread.join(); }
  std::atomic<int> released{0};

 private:
  mrv_CUtilMutex m_mutex;
  std::thread m_thread;
};

TEST(UtilEvent, EachSignalReleasesAtMostOneWait) {
  mrv_CUtilEvent event;
  {
    event.Signal();
    event.Signal();  // no waiter: both together count once
    Waiter waiter(event, 2);
    WaitUntilAtLeast(waiter.released, 1);
    SleepBriefly();
    EXPECT_EQ(waiter.released.load(), 1);
    event.Signal();
  }
  {
    std::vector<std::unique_ptr<Waiter>> waiters;
    for (int i = 0; i < 3; ++i) waiters.push_back(std::make_unique<Waiter>(event, 1));
    auto total = [&] {
      int sum = 0;
      for (auto& w : waiters) sum += w->released.load();
      return sum;
    };
    for (int signals = 1; signals <= 3; ++signals) {
      event.Signal();
      while (total() < signals) std::this_thread::yield();
      SleepBriefly();
      EXPECT_EQ(total(), signals);
    }
  }
}

TEST(UtilEvent, WaitLeavesTheMutexWhileWaitingAndTakesItBack) {
  mrv_CUtilMutex mutex;
  mrv_CUtilEvent event;
  bool ready = false;  // plain, guarded by mutex
  bool late = false;
  std::atomic<int> waiting{0};
  bool sawLate = false;
  std::thread waiter([&] {
    mutex.Lock();
    waiting = 1;
    while (!ready) event.Wait(&mutex);
    sawLate = late;
    mutex.Unlock();
  });
  WaitUntilAtLeast(waiting, 1);
  mutex.Lock();  // only possible while the waiter waits
  ready = true;
  event.Signal();
  SleepBriefly();
  late = true;  // the waiter cannot have returned: it needs the mutex
  mutex.Unlock();
  waiter.join();
  EXPECT_TRUE(sawLate);
}

// Producers and one consumer on a bounded queue, in the lock-test-wait
// pattern. A signal lost between a waiter's unlock and its wait would hang it.
class Channel {
 public:
  static constexpr size_t kCapacity = 4;

  void Put(int value) {
    m_mutex.Lock();
    while (m_items.size() == kCapacity) m_notFull.Wait(&m_mutex);
    m_items.push_back(value);
    // One signal wakes one producer: pass it on while there is room.
    if (m_items.size() < kCapacity) m_notFull.Signal();
    m_notEmpty.Signal();
    m_mutex.Unlock();
  }

  int Take() {
    m_mutex.Lock();
    while (m_items.empty()) m_notEmpty.Wait(&m_mutex);
    int value = m_items.front();
    m_items.pop_front();
    m_notFull.Signal();
    m_mutex.Unlock();
    return value;
  }

 private:
  mrv_CUtilMutex m_mutex;
  mrv_CUtilEvent m_notEmpty;
  mrv_CUtilEvent m_notFull;
  std::deque<int> m_items;
};

class Producer : public mrv_CUtilThread {
 public:
  Producer(Channel* channel, int first, int count)
      : m_channel(channel), m_first(first), m_count(count) {}
  int ThreadMain() override {
    for (int i = 0; i < m_count; ++i) m_channel->Put(m_first + i);
    return 0;
  }

 private:
  Channel* m_channel;
  int m_first, m_count;
};

TEST(UtilEvent, ProducersAndConsumerPassEveryItemInOrder) {
  constexpr int kProducers = 3;
  constexpr int kItems = 20000;
  Channel channel;
  std::vector<std::unique_ptr<Producer>> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.push_back(std::make_unique<Producer>(&channel, p * kItems, kItems));
    producers.back()->ThreadCreate(0);
    producers.back()->ThreadResume();
  }
  std::vector<int> next(kProducers);
  bool inOrder = true;
  for (int i = 0; i < kProducers * kItems; ++i) {
    int value = channel.Take();
    int p = value / kItems;
    inOrder = inOrder && value % kItems == next[p]++;
  }
  for (auto& producer : producers) producer->ThreadWaitFinished();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(next, std::vector<int>(kProducers, kItems));
}

// --- the shared forms -------------------------------------------------------

TEST(UtilThreadPtrBase, SharedMutexAndEventLiveAsLongAsTheirReferences) {
  AllocCounter counter;
  {
    auto* rawMutex = new mrv_CUtilMutexPtrBase;
    EXPECT_EQ(rawMutex->GetRefCnt(), 0);
    mrv_CUtilPtr<mrv_CUtilMutexPtrBase> mutex(rawMutex);
    mrv_CUtilPtr<mrv_CUtilEventPtrBase> event(new mrv_CUtilEventPtrBase);
    // Held through the second base, whose last release must free the whole.
    mrv_CUtilPtr<mrv_CUtilThreadPtrBase> asCounted(event);
    EXPECT_EQ(counter.Live(), 2);
    EXPECT_EQ(event->GetRefCnt(), 2);
    event.Reset();
    EXPECT_EQ(asCounted->GetRefCnt(), 1);

    mutex->Lock();
    auto* liveEvent = static_cast<mrv_CUtilEventPtrBase*>(asCounted.Get());
    liveEvent->Signal();
    liveEvent->Wait(mutex);
    mutex->Unlock();
  }
  EXPECT_EQ(counter.Live(), 0);
}

// A shared mutex that records how it ended instead of just being deleted.
class EndWatched : public mrv_CUtilMutexPtrBase {
 public:
  struct Ending {
    std::atomic<int> calls{0};
    int countAtEnd = -1;
    int usesAtEnd = -1;
  };
  explicit EndWatched(Ending* ending) : m_ending(ending) {}
  int uses = 0;  // guarded by the object's own lock

 protected:
  void RefCntGotDownToZero() override {
    m_ending->calls.fetch_add(1);
    m_ending->countAtEnd = GetRefCnt();
    m_ending->usesAtEnd = uses;  // every thread's last use comes before this
    delete this;
  }

 private:
  Ending* m_ending;
};

TEST(UtilThreadPtrBase, CountStaysExactUnderConcurrentCopies) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 100000;  // 4 count changes each: 3.2 million in all
  constexpr int kUseEvery = 1000;
  EndWatched::Ending ending;
  std::atomic<int> tooLow{0};
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  {
    mrv_CUtilPtr<EndWatched> creator(new EndWatched(&ending));
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, mine = creator]() mutable {
        start.arrive_and_wait();
        mrv_CUtilPtr<EndWatched> scratch;
        for (int i = 0; i < kRounds; ++i) {
          mrv_CUtilPtr<EndWatched> copy(mine);
          scratch = copy;
          if (copy->GetRefCnt() < 3) tooLow.fetch_add(1);  // mine, copy, scratch
          if (i % kUseEvery == 0) {
            copy->Lock();
            ++copy->uses;
            copy->Unlock();
          }
          scratch.Reset();
        }
        mine.Reset();
      });
    }
  }  // the creator lets go while the threads still work
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(tooLow.load(), 0);
  EXPECT_EQ(ending.calls.load(), 1);
  EXPECT_EQ(ending.countAtEnd, 0);
  EXPECT_EQ(ending.usesAtEnd, kThreads * (kRounds / kUseEvery));
}

}  // namespace
