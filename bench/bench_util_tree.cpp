// Sequence tree beside std::vector.
//
// Measured, per iteration: 100,000 insertions, each at a random position of
// the sequence built so far (the same positions for both). Ours allocates
// each node with new, finds the position with GetByIdx and inserts before
// it. The peer calls std::vector<int>::insert at the same index, growing by
// its own rule from empty. Taking either container down again is not an
// insertion and runs with the clock stopped, on both sides.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "util/cont/util_tree.h"

namespace {

constexpr int c_insertCnt = 100000;

using IntNode = mrv_CUtilTreeNode<int>;

const std::vector<int>& Positions() {
  static const std::vector<int> positions = [] {
    std::mt19937 rng(12345);
    std::vector<int> result;
    result.reserve(c_insertCnt);
    for (int i = 0; i < c_insertCnt; ++i)
      result.push_back(std::uniform_int_distribution<int>(0, i)(rng));
    return result;
  }();
  return positions;
}

void BM_TreeInsertAtRandomIdx(benchmark::State& state) {
  const std::vector<int>& positions = Positions();
  std::vector<IntNode*> nodes;
  nodes.reserve(c_insertCnt);
  for (auto _ : state) {
    auto tree = std::make_unique<mrv_CUtilTree<int>>();
    for (int i = 0; i < c_insertCnt; ++i) {
      IntNode* node = new IntNode(i);
      nodes.push_back(node);
      // Past the end GetByIdx gives null, which InsertBefore takes as the back.
      tree->InsertBefore(tree->GetByIdx(positions[static_cast<size_t>(i)]), node);
    }
    benchmark::DoNotOptimize(tree->GetRoot());
    state.PauseTiming();
    tree.reset();
    for (IntNode* node : nodes) delete node;
    nodes.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * c_insertCnt);
}
BENCHMARK(BM_TreeInsertAtRandomIdx)->Unit(benchmark::kMillisecond);

void BM_StdVectorInsertAtRandomIdx(benchmark::State& state) {
  const std::vector<int>& positions = Positions();
  for (auto _ : state) {
    auto values = std::make_unique<std::vector<int>>();
    for (int i = 0; i < c_insertCnt; ++i)
      values->insert(values->begin() + positions[static_cast<size_t>(i)], i);
    benchmark::DoNotOptimize(values->data());
    state.PauseTiming();
    values.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * c_insertCnt);
}
BENCHMARK(BM_StdVectorInsertAtRandomIdx)->Unit(benchmark::kMillisecond);

}  // namespace
