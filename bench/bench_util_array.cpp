// Pointer array beside std::vector<std::shared_ptr<T>>.
//
// Measured, per iteration: creating 1 million counted objects one by one
// (new for ours, std::make_shared for the peer, each the cheapest way to make
// a counted object of its kind), appending each to an empty array that grows
// by its own rule, then destroying the array, which releases and deletes
// every object. Both objects carry the same payload.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_payload.h"
#include "util/cont/util_array.h"

namespace {

constexpr int c_objCnt = 1000000;

void BM_PtrArrayInsertBackRelease(benchmark::State& state) {
  for (auto _ : state) {
    mrv_CUtilPtrArray<CountedPayload> array;
    for (int i = 0; i < c_objCnt; ++i) array.InsertBack(new CountedPayload(i));
    benchmark::DoNotOptimize(array.FetchAtRaw(c_objCnt - 1));
  }
  state.SetItemsProcessed(state.iterations() * c_objCnt);
}
BENCHMARK(BM_PtrArrayInsertBackRelease)->Unit(benchmark::kMillisecond);

void BM_StdVectorSharedPtrPushBackRelease(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::shared_ptr<Payload>> array;
    for (int i = 0; i < c_objCnt; ++i) array.push_back(std::make_shared<Payload>(Payload{i}));
    benchmark::DoNotOptimize(array.back().get());
  }
  state.SetItemsProcessed(state.iterations() * c_objCnt);
}
BENCHMARK(BM_StdVectorSharedPtrPushBackRelease)->Unit(benchmark::kMillisecond);

}  // namespace
