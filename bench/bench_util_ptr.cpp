// Counted references beside std::shared_ptr: copying a reference (and
// dropping the copy) on one thread, and from several threads at once.
#include <benchmark/benchmark.h>

#include <memory>

#include "util/base/util_ptr.h"

namespace {

struct Plain : mrv_CUtilPtrBase {
  int value = 1;
};
struct Shared : mrv_CUtilThreadPtrBase {
  int value = 1;
};
struct Std {
  int value = 1;
};

void BM_PtrCopy(benchmark::State& state) {
  const mrv_CUtilPtr<Plain> p(new Plain);
  for (auto _ : state) {
    mrv_CUtilPtr<Plain> copy(p);
    benchmark::DoNotOptimize(copy.Get());
  }
}
BENCHMARK(BM_PtrCopy);

void BM_StdSharedPtrCopy(benchmark::State& state) {
  const auto p = std::make_shared<Std>();
  for (auto _ : state) {
    std::shared_ptr<Std> copy(p);
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(BM_StdSharedPtrCopy);

// One object shared by all threads of the run.
mrv_CUtilPtr<Shared> g_shared;
std::shared_ptr<Std> g_std;

void BM_ThreadPtrCopy(benchmark::State& state) {
  if (state.thread_index() == 0) g_shared = new Shared;
  for (auto _ : state) {
    mrv_CUtilPtr<Shared> copy(g_shared);
    benchmark::DoNotOptimize(copy.Get());
  }
  if (state.thread_index() == 0) g_shared = nullptr;
}
BENCHMARK(BM_ThreadPtrCopy)->Threads(1)->Threads(4)->UseRealTime();

void BM_StdSharedPtrCopyThreads(benchmark::State& state) {
  if (state.thread_index() == 0) g_std = std::make_shared<Std>();
  for (auto _ : state) {
    std::shared_ptr<Std> copy(g_std);
    benchmark::DoNotOptimize(copy.get());
  }
  if (state.thread_index() == 0) g_std.reset();
}
BENCHMARK(BM_StdSharedPtrCopyThreads)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
