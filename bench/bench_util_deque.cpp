// Identifier manager, and pointer deque beside std::deque<std::shared_ptr<T>>.
//
// Measured, as time per operation ("per_op"):
// - IdMgr reuse: one NewId taken from the free list and its DeleteId, two
//   operations per iteration, with 1000 other ids held.
// - IdMgr fill: a fresh manager hands out 65536 ids (growing its slots),
//   then takes them all back in a shuffled order; the order is made outside
//   the timed loop.
// - Deque: 4096 counted objects, created outside the timed loop and held
//   there for the whole run, are appended one by one and then taken from
//   the front one by one, two operations per object. Storing adds a
//   reference and taking out releases it; no object is created or deleted
//   while timed. Each container lives across iterations, so ours reuses its
//   ring, while std::deque frees and gets blocks as its ends move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "bench_payload.h"
#include "util/cont/util_deque.h"
#include "util/cont/util_idmgr.h"

namespace {

constexpr int c_fillCnt = 65536;
constexpr int c_objCnt = 4096;

void SetPerOp(benchmark::State& state, int64_t opsPerIteration) {
  state.counters["per_op"] =
      benchmark::Counter(static_cast<double>(state.iterations() * opsPerIteration),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IdMgrNewIdDeleteIdReuse(benchmark::State& state) {
  mrv_CUtilIdMgr mgr;
  for (int i = 0; i < 1000; ++i) mgr.NewId();
  for (auto _ : state) {
    const int id = mgr.NewId();
    benchmark::DoNotOptimize(id);
    mgr.DeleteId(id);
  }
  SetPerOp(state, 2);
}
BENCHMARK(BM_IdMgrNewIdDeleteIdReuse);

void BM_IdMgrFillAndRelease(benchmark::State& state) {
  std::vector<int> order(c_fillCnt);
  for (int i = 0; i < c_fillCnt; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  for (auto _ : state) {
    mrv_CUtilIdMgr mgr;
    for (int i = 0; i < c_fillCnt; ++i) benchmark::DoNotOptimize(mgr.NewId());
    for (int id : order) mgr.DeleteId(id);
    benchmark::DoNotOptimize(mgr.GetUsedCnt());
  }
  SetPerOp(state, 2 * int64_t{c_fillCnt});
}
BENCHMARK(BM_IdMgrFillAndRelease);

void BM_PtrDequeInsertBackExtractFront(benchmark::State& state) {
  std::vector<mrv_CUtilPtr<CountedPayload>> objs;
  for (int i = 0; i < c_objCnt; ++i) objs.emplace_back(new CountedPayload(i));
  mrv_CUtilPtrDequeBase deque;
  for (auto _ : state) {
    for (const auto& p : objs) deque.InsertBack(p.Get());
    for (int i = 0; i < c_objCnt; ++i) benchmark::DoNotOptimize(deque.ExtractFront().Get());
  }
  SetPerOp(state, 2 * int64_t{c_objCnt});
}
BENCHMARK(BM_PtrDequeInsertBackExtractFront);

void BM_StdDequeSharedPtrPushBackPopFront(benchmark::State& state) {
  std::vector<std::shared_ptr<Payload>> objs;
  for (int i = 0; i < c_objCnt; ++i) objs.push_back(std::make_shared<Payload>(Payload{i}));
  std::deque<std::shared_ptr<Payload>> deque;
  for (auto _ : state) {
    for (const auto& p : objs) deque.push_back(p);
    for (int i = 0; i < c_objCnt; ++i) {
      benchmark::DoNotOptimize(deque.front().get());
      deque.pop_front();
    }
  }
  SetPerOp(state, 2 * int64_t{c_objCnt});
}
BENCHMARK(BM_StdDequeSharedPtrPushBackPopFront);

}  // namespace
