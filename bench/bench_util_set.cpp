// Sorted set beside std::set, string pool beside std::unordered_set.
//
// Measured, per iteration:
// - DefineAt of 1 million random ints into a new set, against std::set
//   insert of the same values. Taking the sets down runs with the clock
//   stopped, on both sides.
// - IsDefined of 1 million random ints (half of them present) in a set of 1
//   million, against std::set::find.
// - Find of 1 million names drawn from 10,000 distinct texts in a new pool
//   (so the first sight of each text adds it), against insert into a new
//   std::unordered_set<std::string>, which likewise finds or adds. Both
//   sides are handed the same 10,000 key strings over and over; the pool
//   adopts a key's entry on first sight (as it is meant to), which spares
//   only the last comparison of a lookup, not the descent.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "util/base/util_str.h"
#include "util/cont/util_set.h"
#include "util/cont/util_strpool.h"

namespace {

constexpr int c_valueCnt = 1000000;
constexpr int c_textCnt = 10000;
constexpr int c_findCnt = 1000000;

const std::vector<int>& Values() {
  static const std::vector<int> values = [] {
    std::mt19937 rng(4711);
    std::vector<int> result(c_valueCnt);
    for (int& v : result) v = static_cast<int>(rng());
    return result;
  }();
  return values;
}

// Half values of the set, half most likely missing.
const std::vector<int>& Probes() {
  static const std::vector<int> probes = [] {
    std::mt19937 rng(815);
    const std::vector<int>& values = Values();
    std::vector<int> result(c_valueCnt);
    for (int& v : result)
      v = (rng() & 1) != 0 ? values[rng() % values.size()] : static_cast<int>(rng());
    return result;
  }();
  return probes;
}

void BM_SetDefineAt(benchmark::State& state) {
  const std::vector<int>& values = Values();
  for (auto _ : state) {
    auto set = std::make_unique<mrv_CUtilSet<int>>();
    for (int v : values) benchmark::DoNotOptimize(set->DefineAt(v));
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * c_valueCnt);
}
BENCHMARK(BM_SetDefineAt)->Unit(benchmark::kMillisecond);

void BM_StdSetInsert(benchmark::State& state) {
  const std::vector<int>& values = Values();
  for (auto _ : state) {
    auto set = std::make_unique<std::set<int>>();
    for (int v : values) benchmark::DoNotOptimize(set->insert(v).second);
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * c_valueCnt);
}
BENCHMARK(BM_StdSetInsert)->Unit(benchmark::kMillisecond);

void BM_SetIsDefined(benchmark::State& state) {
  mrv_CUtilSet<int> set;
  for (int v : Values()) set.DefineAt(v);
  const std::vector<int>& probes = Probes();
  for (auto _ : state) {
    int found = 0;
    for (int v : probes) found += set.IsDefined(v) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * c_valueCnt);
}
BENCHMARK(BM_SetIsDefined)->Unit(benchmark::kMillisecond);

void BM_StdSetFind(benchmark::State& state) {
  std::set<int> set(Values().begin(), Values().end());
  const std::vector<int>& probes = Probes();
  for (auto _ : state) {
    int found = 0;
    for (int v : probes) found += set.find(v) != set.end() ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * c_valueCnt);
}
BENCHMARK(BM_StdSetFind)->Unit(benchmark::kMillisecond);

// Distinct identifier-like names of 4 to 16 characters.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937 rng(99);
    std::unordered_set<std::string> seen;
    std::vector<std::string> result;
    while (result.size() < c_textCnt) {
      std::string text(4 + rng() % 13, 'a');
      for (char& c : text) c = "abcdefghijklmnopqrstuvwxyz_"[rng() % 27];
      if (seen.insert(text).second) result.push_back(text);
    }
    return result;
  }();
  return texts;
}

const std::vector<int>& Draws() {
  static const std::vector<int> draws = [] {
    std::mt19937 rng(123);
    std::vector<int> result(c_findCnt);
    for (int& i : result) i = static_cast<int>(rng() % c_textCnt);
    return result;
  }();
  return draws;
}

void BM_StrPoolFind(benchmark::State& state) {
  std::vector<mrv_CUtilStr> keys;
  for (const std::string& text : Texts()) keys.emplace_back(text.c_str());
  const std::vector<int>& draws = Draws();
  for (auto _ : state) {
    auto pool = std::make_unique<mrv_CUtilStrPool>();
    for (int i : draws) benchmark::DoNotOptimize(pool->Find(keys[static_cast<size_t>(i)]));
    state.PauseTiming();
    pool.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * c_findCnt);
}
BENCHMARK(BM_StrPoolFind)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedSetInsert(benchmark::State& state) {
  const std::vector<std::string>& keys = Texts();
  const std::vector<int>& draws = Draws();
  for (auto _ : state) {
    auto pool = std::make_unique<std::unordered_set<std::string>>();
    for (int i : draws)
      benchmark::DoNotOptimize(pool->insert(keys[static_cast<size_t>(i)]).first->data());
    state.PauseTiming();
    pool.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * c_findCnt);
}
BENCHMARK(BM_StdUnorderedSetInsert)->Unit(benchmark::kMillisecond);

}  // namespace
