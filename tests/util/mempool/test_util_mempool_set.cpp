/*
 * Checks the set whose nodes come from a memory pool. ExpectTwins plays a list of steps on it and
 * on the heap set, compares the answer and the count after each step, and at the end uses Walk to
 * compare values and order as text. Further tests measure the pool bytes that nodes take, and run
 * the operations on whole sets, also with a set as its own argument. The fixture keeps a frame
 * open around the test body, so nodes can be taken freely.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "util/base/util_str.h"
#include "util/cont/util_set.h"
#include "util/mempool/util_mempool_set.h"
#include "util/mempool/util_mempool_std.h"

namespace {

class MemPoolSetTest : public ::testing::Test {
 protected:
  MemPoolSetTest() { m_pool->BeginFrm(); }
  ~MemPoolSetTest() override { m_pool->EndFrm(); }

  // Counts the bytes asked for without alignment gaps, so a difference of two readings gives exact
  // node sizes.
  int64_t Used() const {
    return static_cast<mrv_CUtilMemPoolStd*>(m_pool.Get())->GetState().GetUsed();
  }

  mrv_CUtilPtr<mrv_CUtilMemPool> m_pool = mrv_CUtilMemPoolStdCreator::CreatePrimalMemPool();
};

// Follows the node links from the first node, so the result shows the order as well as the values.
// Turning values into text lets sets with different value types be compared.
template <class Set, class F>
auto Walk(const Set& set, F text) {
  std::vector<std::string> values;
  for (auto* node = set.GetFirstNode(); node != nullptr; node = node->GetNext())
    values.push_back(text(node->m_value));
  return values;
}

// NaN is unequal to itself, so comparing it as a number would fail even when both sets hold it.
// Negative zero prints with its sign, so the text also shows which of the two zeros a set kept.
std::string TextOf(float v) { return std::isnan(v) ? "nan" : std::to_string(v); }
std::string TextOf(int v) { return std::to_string(v); }
std::string TextOf(const mrv_CUtilStr& v) { return v.GetChars(); }
std::string TextOf(const mrv_CUtilCoStr& v) { return v.GetChars(); }

// The same definitions and deletions on the heap set and the pool set: the
// same answers, the same values in the same order.
template <class Heap, class Pool, class Value>
void ExpectTwins(mrv_CUtilMemPool* pool, const std::vector<std::pair<char, Value>>& steps) {
  Heap heap;
  Pool ours;
  // '+' defines the value, '-' deletes it, and any other character, written '?' below, asks
  // whether it is there.
  for (const auto& [op, v] : steps) {
    switch (op) {
      case '+':
        // DefineAt answers whether the value was there already: false for a new one, true for a
        // repeat.
        EXPECT_EQ(ours.DefineAt(pool, v), heap.DefineAt(v)) << TextOf(v);
        break;
      case '-':
        EXPECT_EQ(ours.DeleteAt(v), heap.DeleteAt(v)) << TextOf(v);
        break;
      default:
        EXPECT_EQ(ours.IsDefined(v), heap.IsDefined(v)) << TextOf(v);
    }
    EXPECT_EQ(ours.GetCnt(), heap.GetCnt());
  }
  auto text = [](const auto& v) { return TextOf(v); };
  EXPECT_EQ(Walk(ours, text), Walk(heap, text));
}

TEST_F(MemPoolSetTest, BehavesAsTheHeapSet) {
  // Repeats one definition and one deletion, and asks for values that are absent. What remains at
  // the end is -100, 0, 5 and 100.
  ExpectTwins<mrv_CUtilSet<int>, mrv_CUtilMemPoolSet<int>, int>(m_pool, {{'+', 5},
                                                                         {'+', -3},
                                                                         {'+', 9},
                                                                         {'+', 5},
                                                                         {'?', 9},
                                                                         {'-', 9},
                                                                         {'-', 9},
                                                                         {'?', 9},
                                                                         {'+', 0},
                                                                         {'+', 100},
                                                                         {'+', -100},
                                                                         {'-', -3},
                                                                         {'?', 2}});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN and the two zeros are the hard cases for ordering: NaN is neither less than nor greater
  // than another value, and -0.0f equals 0.0f. The pool set must place, find and delete them as
  // the heap set does.
  ExpectTwins<mrv_CUtilSet<float>, mrv_CUtilMemPoolSet<float>, float>(m_pool, {{'+', 1.5f},
                                                                               {'+', nan},
                                                                               {'+', -0.0f},
                                                                               {'+', 0.0f},
                                                                               {'+', nan},
                                                                               {'?', nan},
                                                                               {'-', nan},
                                                                               {'+', -2.0f},
                                                                               {'?', 0.0f},
                                                                               {'-', -0.0f},
                                                                               {'+', 1e30f}});

  // Texts: the heap set of strings, the pool set of plain pointers.
  const char* texts[] = {"b", "a", "", "\xC3\xA9", "ab", "b", "B", nullptr, "\x7F"};
  // The non-ASCII bytes next to "\x7F" show whether both sets order characters above 127 alike.
  // The null comes after "", so it counts as a repeat.
  mrv_CUtilSet<mrv_CUtilStr> heap;
  mrv_CUtilMemPoolSet<mrv_CUtilCoStr> ours;
  for (const char* t : texts) {
    EXPECT_EQ(ours.DefineAt(m_pool, t), heap.DefineAt(mrv_CUtilStr(t))) << (t ? t : "null");
  }
  EXPECT_TRUE(ours.IsDefined(nullptr));  // null is ""
  EXPECT_EQ(ours.DeleteAt("ab"), heap.DeleteAt("ab"));
  auto text = [](const auto& v) { return TextOf(v); };
  EXPECT_EQ(Walk(ours, text), Walk(heap, text));
}

TEST_F(MemPoolSetTest, NodesComeFromThePoolAndStayThere) {
  mrv_CUtilMemPoolSet<int> set;
  m_pool->Alloc(1, 1);  // nodes hold pointers: aligned for them regardless
  // Read after the odd piece, so that the difference below covers the node alone.
  const int64_t before = Used();
  EXPECT_FALSE(set.DefineAt(m_pool, 7));
  const int64_t node = Used() - before;
  EXPECT_EQ(node, static_cast<int64_t>(sizeof(mrv_CUtilMemPoolSet<int>::Node)));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(set.GetFirstNode()) % alignof(void*), 0u);
  EXPECT_TRUE(set.DefineAt(m_pool, 7));
  // Defining a value again takes no second node.
  EXPECT_EQ(Used() - before, node);
  EXPECT_TRUE(set.DeleteAt(7));
  EXPECT_EQ(set.GetCnt(), 0);
  // Deleting unlinks the node but gives no bytes back to the pool.
  EXPECT_EQ(Used() - before, node);
}

TEST_F(MemPoolSetTest, SetOperationsAlsoWithTheSetItself) {
  mrv_CUtilMemPoolSet<int> a, b;
  for (int v : {1, 3, 5}) a.DefineAt(m_pool, v);
  for (int v : {3, 4}) b.DefineAt(m_pool, v);
  auto text = [](int v) { return TextOf(v); };
  using Texts = std::vector<std::string>;

  // The 3 is in both sets and must not appear twice; only the 4 is new, and it is placed in order.
  a.DefineSet(m_pool, b);
  EXPECT_EQ(Walk(a, text), (Texts{"1", "3", "4", "5"}));
  a.DeleteSet(b);
  EXPECT_EQ(Walk(a, text), (Texts{"1", "5"}));
  b.Assign(m_pool, a);
  EXPECT_EQ(Walk(b, text), (Texts{"1", "5"}));
  // Assign makes nodes of its own, so later changes to one set do not reach the other.
  EXPECT_NE(b.GetFirstNode(), a.GetFirstNode());

  // The set is read while it is the target. Its values are all present already, so nothing may
  // change.
  a.DefineSet(m_pool, a);
  a.Assign(m_pool, a);  // keeps its values
  EXPECT_EQ(Walk(a, text), (Texts{"1", "5"}));
  // Deletes the nodes of the very set it is reading, so the walk must not depend on a node already
  // removed.
  a.DeleteSet(a);
  EXPECT_TRUE(a.IsEmpty());
  b.Reset();
  EXPECT_TRUE(b.IsEmpty());
  // Reset needs no pool: the set drops its root, and a count of zero alone would not show that.
  EXPECT_EQ(b.GetTree().GetRoot(), nullptr);
}

}  // namespace
