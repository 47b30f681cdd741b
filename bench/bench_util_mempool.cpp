// The standard memory pool beside the allocators a user would pick instead:
// glibc malloc/free, mimalloc and std::pmr::monotonic_buffer_resource; and
// the pool-backed array and string buffer beside their heap twins.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory_resource>
#include <vector>

#if defined(MRV_BENCH_HAVE_MIMALLOC)
#include <mimalloc.h>
#endif

#include "util/base/util_strbuf.h"
#include "util/cont/util_array.h"
#include "util/mempool/util_mempool_array.h"
#include "util/mempool/util_mempool_std.h"
#include "util/mempool/util_mempool_strbuf.h"

namespace {

// With sizes averaging about 136 bytes, one iteration asks for roughly 1.36 GB, all of it live at
// once before the release begins.
constexpr int c_allocCnt = 10000000;
// Passed to the pool and to the monotonic resource; the malloc and mi_malloc callbacks take a size
// only.
constexpr int c_align = 16;  // what malloc gives

// Sizes 16 .. 256 from a fixed sequence, the same on every side.
struct Sizes {
  // Every iteration builds a new Sizes, so the sequence restarts from this seed and each iteration
  // requests the same sizes.
  uint32_t x = 12345;
  int Next() {
    x = x * 1103515245u + 12345u;
    // The upper 16 bits of x are scaled to 0 .. 240 by a multiply and shift, without a division.
    // The first call gets 54236 from them: 54236 * 241 >> 16 is 199, so the size is 215. The
    // largest product, 65535 * 241, still fits in 32 bits.
    return 16 + static_cast<int>(((x >> 16) & 0xFFFF) * 241 >> 16);
  }
};

// Argument 0: allocation alone, the pieces not written (DoNotOptimize keeps
// every call). Argument 1: one byte of every piece written, as a user
// would, so that memory never touched costs its page faults.
inline void Touch(benchmark::State& state, void* piece) {
  benchmark::DoNotOptimize(piece);
  // Reads the benchmark's first argument, so each benchmark that calls Touch must be registered
  // with an Arg.
  if (state.range(0)) *static_cast<unsigned char*>(piece) = 1;
}

void BM_MemPoolStdAllocFrame(benchmark::State& state) {
  // Created once, outside the timed loop, so the cost of creating the pool is not measured.
  mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  for (auto _ : state) {
    Sizes sizes;
    pool->BeginFrm();
    for (int i = 0; i < c_allocCnt; ++i) Touch(state, pool->Alloc(sizes.Next(), c_align));
    // This one call stands where the malloc peers make a free call for every piece.
    pool->EndFrm();
  }
  state.SetItemsProcessed(state.iterations() * c_allocCnt);
}
BENCHMARK(BM_MemPoolStdAllocFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PmrMonotonicAllocRelease(benchmark::State& state) {
  for (auto _ : state) {
    Sizes sizes;
    // Lives inside the loop: each iteration starts with an empty resource, and its destructor
    // gives the blocks back within the measured time.
    std::pmr::monotonic_buffer_resource resource;
    for (int i = 0; i < c_allocCnt; ++i) {
      Touch(state, resource.allocate(sizes.Next(), c_align));
    }
  }
  state.SetItemsProcessed(state.iterations() * c_allocCnt);
}
BENCHMARK(BM_PmrMonotonicAllocRelease)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The callbacks are template parameters, so each lambda has its own type and can be inlined
// without a call through a pointer.
template <class Alloc, class Free>
void AllocAllFreeAll(benchmark::State& state, Alloc alloc, Free free) {
  // The pointer table is allocated and zeroed before timing starts, so the loop pays only for
  // storing into it and reading it back.
  std::vector<void*> pieces(c_allocCnt);
  for (auto _ : state) {
    Sizes sizes;
    for (int i = 0; i < c_allocCnt; ++i) {
      pieces[i] = alloc(sizes.Next());
      Touch(state, pieces[i]);
    }
    // Pieces are freed in the order they were allocated, oldest first, once all of them exist.
    for (int i = 0; i < c_allocCnt; ++i) free(pieces[i]);
  }
  state.SetItemsProcessed(state.iterations() * c_allocCnt);
}

void BM_GlibcMallocFree(benchmark::State& state) {
  AllocAllFreeAll(
      state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_GlibcMallocFree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if defined(MRV_BENCH_HAVE_MIMALLOC)
void BM_MimallocFree(benchmark::State& state) {
  AllocAllFreeAll(
      state, [](size_t n) { return mi_malloc(n); }, [](void* p) { mi_free(p); });
}
BENCHMARK(BM_MimallocFree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

constexpr int c_intCnt = 1000000;

void BM_MemPoolArrayInsertBack(benchmark::State& state) {
  mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  for (auto _ : state) {
    mrv_CUtilMemPoolFrm frm(pool);
    // Declared after frm and therefore destroyed before it, at the end of each iteration.
    mrv_CUtilMemPoolArray<int> array;
    for (int i = 0; i < c_intCnt; ++i) array.InsertBack(pool, i);
    benchmark::DoNotOptimize(array.GetPtrRaw());
  }
  state.SetItemsProcessed(state.iterations() * c_intCnt);
}
BENCHMARK(BM_MemPoolArrayInsertBack)->Unit(benchmark::kMillisecond);

void BM_ArrayInsertBack(benchmark::State& state) {
  for (auto _ : state) {
    mrv_CUtilArray<int> array;
    for (int i = 0; i < c_intCnt; ++i) array.InsertBack(i);
    benchmark::DoNotOptimize(&array.GetAtRaw(0));
  }
  state.SetItemsProcessed(state.iterations() * c_intCnt);
}
BENCHMARK(BM_ArrayInsertBack)->Unit(benchmark::kMillisecond);

constexpr int c_charCnt = 10000000;

void BM_MemPoolStrBufAppendChar(benchmark::State& state) {
  mrv_CUtilPtr<mrv_CUtilMemPool> pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
  for (auto _ : state) {
    mrv_CUtilMemPoolFrm frm(pool);
    mrv_CUtilMemPoolStrBuf buf;
    // The mask cycles through 'a' .. 'p'; i = 17 gives 'b'.
    for (int i = 0; i < c_charCnt; ++i) buf.AppendChar(pool, static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(buf.GetChars());
  }
  state.SetItemsProcessed(state.iterations() * c_charCnt);
}
BENCHMARK(BM_MemPoolStrBufAppendChar)->Unit(benchmark::kMillisecond);

void BM_StrBufAppendChar(benchmark::State& state) {
  for (auto _ : state) {
    // Starts empty in each iteration, so growth and the final destruction are both timed.
    mrv_CUtilStrBuf buf;
    for (int i = 0; i < c_charCnt; ++i) buf.AppendChar(static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(buf.GetChars());
  }
  state.SetItemsProcessed(state.iterations() * c_charCnt);
}
BENCHMARK(BM_StrBufAppendChar)->Unit(benchmark::kMillisecond);

}  // namespace
