#pragma once

// The two ways the snake benchmarks measure a load, for ours and the peers'
// alike. load() returns what owns the loaded document (a tree, a DOM, an
// object handle); a user pays for dropping that too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "bench_alloc_count.h"
#include "util/snake/util_snk.h"

// A check made before anything is timed: a benchmark that would compare
// unequal results stops the program.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::abort();
}

// The nodes of a snake tree, the unit of the per-node figures.
struct CNodeCnt {
  int64_t Fields = 0;
  int64_t Chunks = 0;
  int Depth = 0;  // of the deepest chunk, the root's being 0

  int64_t GetSum() const { return Fields + Chunks; }
  bool operator==(const CNodeCnt&) const = default;
};

inline void AddNodeCnt(const mrv_CUtilSnkChunk* chunk, int depth, CNodeCnt& cnt) {
  ++cnt.Chunks;
  if (depth > cnt.Depth) cnt.Depth = depth;
  for (int i = 0; i < chunk->FieldArray.GetCnt(); ++i) {
    const mrv_CUtilSnkField* field = chunk->FieldArray.FetchAtRaw(i);
    ++cnt.Fields;
    for (int k = 0; k < field->ChunkArray.GetCnt(); ++k) {
      AddNodeCnt(field->ChunkArray.FetchAtRaw(k), depth + 1, cnt);
    }
  }
}

inline CNodeCnt CountNodes(const mrv_CUtilSnkChunk* root) {
  CNodeCnt cnt;
  AddNodeCnt(root, 0, cnt);
  return cnt;
}

// Per iteration: load() and the destruction of its result, both timed.
// Throughput is per byte of input; items are nodes (chunks and fields, or
// whatever the side's document holds for them).
template <class Load>
void LoadTimed(benchmark::State& state, int64_t inputSize, int64_t nodeCnt, Load load) {
  for (auto _ : state) {
    auto loaded = load();
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(state.iterations() * inputSize);
  state.SetItemsProcessed(state.iterations() * nodeCnt);
}

// One load under the allocation counter (run it with Iterations(1); its
// time is not a figure). Counters: the input, the peak during the load and
// what the result keeps, in MB (10^6 bytes), then the peak and the kept
// bytes per input byte and per node, and the number of allocations. The
// result is dropped after the count.
template <class Load>
void CountLoad(benchmark::State& state, int64_t inputSize, int64_t nodeCnt, Load load) {
  for (auto _ : state) {
    alloc_count::CCounting counting;
    auto loaded = load();
    const alloc_count::CCount count = counting.Stop();
    benchmark::DoNotOptimize(loaded);
    const double input = static_cast<double>(inputSize);
    const double nodes = static_cast<double>(nodeCnt);
    const double peak = static_cast<double>(count.Peak);
    const double kept = static_cast<double>(count.Cur);
    state.counters["input_MB"] = input / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["peak_per_byte"] = peak / input;
    state.counters["kept_per_byte"] = kept / input;
    state.counters["peak_per_node"] = peak / nodes;
    state.counters["kept_per_node"] = kept / nodes;
    state.counters["allocs"] = static_cast<double>(count.Cnt);
  }
}

// The fastest of the repetitions (--benchmark_repetitions): on a shared
// machine the slow runs measure the neighbours, and ours and the peers'
// runs do not meet the same ones.
inline double MinOf(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// Registers func(state, scene) for both scenes of bench_snk_scene.h, as
// func/mesh and func/objects; the memory variant runs once.
#define SNK_SCENE_BENCHMARK(func)                                 \
  BENCHMARK_CAPTURE(func, mesh, snk_scene::EScene::Mesh)          \
      ->Unit(benchmark::kMillisecond)                             \
      ->ComputeStatistics("min", MinOf);                          \
  BENCHMARK_CAPTURE(func, objects, snk_scene::EScene::Objects)    \
      ->Unit(benchmark::kMillisecond)                             \
      ->ComputeStatistics("min", MinOf)
#define SNK_SCENE_MEMORY_BENCHMARK(func)                                 \
  BENCHMARK_CAPTURE(func, mesh, snk_scene::EScene::Mesh)->Iterations(1); \
  BENCHMARK_CAPTURE(func, objects, snk_scene::EScene::Objects)->Iterations(1)
