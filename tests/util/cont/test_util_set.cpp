/*
 * Tests an ordered set of distinct values by running it beside a std::set model for int, float and
 * string values. Kit supplies random values of a type and the key the model stores for them, Model
 * predicts the result of each operation, and ExpectMatches compares a full walk of the set with
 * the model. The remaining tests fix single rules by hand: return values, NaN and zero handling,
 * operations of a set with itself, node allocation and shared strings. Where an AllocCounter is
 * used, the containers live in an inner block, so that they are destroyed before the live count is
 * read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "support/alloc_counter.h"
#include "util/base/util_str.h"
#include "util/cont/util_set.h"

namespace {

// The tree itself refuses copying while the set built on it allows it.
static_assert(!std::is_copy_constructible_v<mrv_CUtilOwnTree<int>>);
static_assert(std::is_copy_constructible_v<mrv_CUtilSet<int>>);

constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

// Per value type: random values from a small domain (so that they collide),
// and the key a std::set model keeps for them.
template <class T>
struct Kit;

template <>
struct Kit<int> {
  using Key = int;
  // Only 81 different values, so thousands of steps often meet one that is already there.
  static int Make(std::mt19937& rng) { return std::uniform_int_distribution<int>(-40, 40)(rng); }
  static Key KeyOf(int v) { return v; }
  static bool IsNan(int) { return false; }
};

// A NaN now and then, and both zeros, which are one value.
template <>
struct Kit<float> {
  using Key = float;
  // Of the 85 draws, 43 and 44 give NaN, 41 gives negative zero and 42 positive zero. The rest are
  // halves from -20 to 20, which float holds exactly.
  static float Make(std::mt19937& rng) {
    const int k = std::uniform_int_distribution<int>(-40, 44)(rng);
    if (k > 42) return c_nan;
    if (k > 40) return k == 41 ? -0.0f : 0.0f;
    return static_cast<float>(k) * 0.5f;
  }
  static Key KeyOf(float v) { return v; }
  static bool IsNan(float v) { return std::isnan(v); }
};

// Short texts, among them the empty one and a byte above 0x7F (which must
// sort as unsigned, as std::string does).
template <>
struct Kit<mrv_CUtilStr> {
  using Key = std::string;
  // Zero to three characters out of four make 85 possible texts, few enough to collide. None
  // contains a zero byte, so passing c_str() loses nothing.
  static mrv_CUtilStr Make(std::mt19937& rng) {
    static const char c_chars[] = {'a', 'b', 'z', '\xe9'};
    std::string text(std::uniform_int_distribution<size_t>(0, 3)(rng), 'a');
    for (char& c : text) c = c_chars[std::uniform_int_distribution<int>(0, 3)(rng)];
    return mrv_CUtilStr(text.c_str());
  }
  static Key KeyOf(const mrv_CUtilStr& v) { return std::string(v.GetChars(), v.GetLen()); }
  static bool IsNan(const mrv_CUtilStr&) { return false; }
};

// What a set should hold: the distinct keys, plus the NaNs stored, which
// walk first.
template <class T>
struct Model {
  using K = Kit<T>;
  // NaN must stay out of here: it is not ordered against other floats, which would break the
  // ordering std::set relies on. NaNs are only counted, in nans.
  std::set<typename K::Key> keys;
  int nans = 0;

  bool Has(const T& v) const { return !K::IsNan(v) && keys.count(K::KeyOf(v)) > 0; }
  // Returns whether the value was there before, as DefineAt does. A NaN is never found, so each
  // one adds to the count and gives false.
  bool Define(const T& v) {
    if (Has(v)) return true;
    if (K::IsNan(v)) {
      ++nans;
    } else {
      keys.insert(K::KeyOf(v));
    }
    return false;
  }
  // Deleting a NaN finds nothing and leaves the count alone; DeleteSet likewise touches only the
  // keys.
  bool Delete(const T& v) { return Has(v) && keys.erase(K::KeyOf(v)) > 0; }
  void DefineSet(const Model& other) {
    keys.insert(other.keys.begin(), other.keys.end());
    // Each NaN of the other set is stored anew, so sets with two and three NaNs give five.
    nans += other.nans;
  }
  void DeleteSet(const Model& other) {
    for (const auto& key : other.keys) keys.erase(key);
  }
};

template <class T>
void ExpectMatches(const mrv_CUtilSet<T>& set, const Model<T>& model) {
  using K = Kit<T>;
  // Fatal, so with a wrong count the walk below is skipped.
  ASSERT_EQ(set.GetCnt(), model.nans + static_cast<int>(model.keys.size()));
  EXPECT_EQ(set.IsEmpty(), set.GetCnt() == 0);
  std::vector<typename K::Key> walk;
  int nans = 0;
  const mrv_CUtilTreeNode<T>* prev = nullptr;
  for (auto* node = set.GetFirstNode(); node != nullptr; node = node->GetNext()) {
    // Checks the backward link of each node against the node just visited, which makes a second
    // walk from the end unnecessary.
    EXPECT_EQ(node->GetPrev(), prev);
    prev = node;
    if (K::IsNan(node->m_value)) {
      EXPECT_TRUE(walk.empty()) << "a NaN after a number";
      ++nans;
    } else {
      walk.push_back(K::KeyOf(node->m_value));
    }
  }
  // For an empty set prev is still null, so the last node must be null too.
  EXPECT_EQ(set.GetLastNode(), prev);
  EXPECT_EQ(nans, model.nans);
  EXPECT_EQ(walk, std::vector<typename K::Key>(model.keys.begin(), model.keys.end()));
}

template <class T>
class SetModelTest : public ::testing::Test {};
using SetTypes = ::testing::Types<int, float, mrv_CUtilStr>;
TYPED_TEST_SUITE(SetModelTest, SetTypes);

// Random operations against std::set, with copies, assignment, unions and
// differences of a second random set, and no block left behind.
TYPED_TEST(SetModelTest, MatchesStdSet) {
  using T = TypeParam;
  using K = Kit<T>;
  AllocCounter counter;
  {
    // The fixed seed makes a failing step come up again on the next run.
    std::mt19937 rng(20261222);
    mrv_CUtilSet<T> set;
    Model<T> model;
    for (int step = 0; step < 6000; ++step) {
      const T v = K::Make(rng);
      // Out of 100: 40 define, 25 look up, 27 delete, 5 combine with a second set, and one each
      // copies, assigns or may reset.
      const int op = std::uniform_int_distribution<int>(0, 99)(rng);
      if (op < 40) {
        ASSERT_EQ(set.DefineAt(v), model.Define(v));
      } else if (op < 65) {
        ASSERT_EQ(set.IsDefined(v), model.Has(v));
        ASSERT_EQ(set.SearchNode(v) != nullptr, model.Has(v));
      } else if (op < 92) {
        ASSERT_EQ(set.DeleteAt(v), model.Delete(v));
      } else if (op < 97) {
        mrv_CUtilSet<T> other;
        Model<T> otherModel;
        const int n = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int i = 0; i < n; ++i) {
          const T w = K::Make(rng);
          other.DefineAt(w);
          otherModel.Define(w);
        }
        // 92, 94 and 96 give a union, 93 and 95 a difference.
        if (op % 2 == 0) {
          set.DefineSet(other);
          model.DefineSet(otherModel);
        } else {
          set.DeleteSet(other);
          model.DeleteSet(otherModel);
        }
        // The second set must come out of the operation unchanged.
        ExpectMatches(other, otherModel);
      } else if (op < 98) {
        const mrv_CUtilSet<T> copy(set);
        ExpectMatches(copy, model);
      } else if (op < 99) {
        mrv_CUtilSet<T> assigned;
        for (int i = 0; i < 5; ++i) assigned.DefineAt(K::Make(rng));
        // The target already holds some values, which the assignment has to replace rather than
        // add to.
        assigned = set;
        ExpectMatches(assigned, model);
        set = assigned;
      } else if (step % 3 == 0) {
        // Reached in about one step of 300, which leaves the set time to fill up between resets.
        set.Reset();
        model = Model<T>();
      }
      if (step % 97 == 0) ExpectMatches(set, model);
      // Failures inside ExpectMatches do not leave this loop by themselves; stopping here names
      // the step.
      if (::testing::Test::HasFailure()) FAIL() << "step " << step;
    }
    ExpectMatches(set, model);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(SetTest, DefineAtReportsPresenceAndKeepsOrder) {
  mrv_CUtilSet<int> set;
  EXPECT_FALSE(set.DefineAt(3));
  EXPECT_TRUE(set.DefineAt(3));
  EXPECT_EQ(set.GetCnt(), 1);
  EXPECT_FALSE(set.DefineAt(5));
  EXPECT_FALSE(set.DefineAt(1));
  std::vector<int> walk;
  for (auto* node = set.GetFirstNode(); node != nullptr; node = node->GetNext())
    walk.push_back(node->m_value);
  EXPECT_EQ(walk, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(set.GetLastNode()->m_value, 5);
  // The base a node reports is the tree inside the set.
  EXPECT_EQ(&set.GetTree(), set.GetFirstNode()->GetBase());

  EXPECT_FALSE(set.DeleteAt(4));
  EXPECT_EQ(set.GetCnt(), 3);
  // The set holds 1, 3 and 5: the first value not below 4 is 5, and nothing reaches 6.
  EXPECT_EQ(set.LowerBound(4)->m_value, 5);
  EXPECT_EQ(set.LowerBound(6), nullptr);
}

// A union or difference with the set itself walks the set it changes.
TEST(SetTest, SetOperationsWithItself) {
  AllocCounter counter;
  {
    mrv_CUtilSet<float> set;
    for (float v : {2.0f, c_nan, 1.0f}) set.DefineAt(v);
    // Stays at three, although the union with a separate set would store the NaN again.
    set.DefineSet(set);
    EXPECT_EQ(set.GetCnt(), 3);
    // Empties the set, NaN included, although DeleteAt cannot find a NaN.
    set.DeleteSet(set);
    EXPECT_TRUE(set.IsEmpty());
  }
  EXPECT_EQ(counter.Live(), 0);
}

// NaN equals nothing, so each one is stored and none is found; the NaNs go
// first so that the numbers around them are still found.
TEST(SetTest, NanIsNeverFoundAndSortsFirst) {
  mrv_CUtilSet<float> set;
  for (float v : {1.0f, 2.0f, 3.0f}) set.DefineAt(v);
  // Returns false all 20 times, as no NaN equals an earlier one: 3 numbers and 20 NaNs make 23.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(set.DefineAt(c_nan));
  EXPECT_EQ(set.GetCnt(), 23);
  EXPECT_FALSE(set.IsDefined(c_nan));
  EXPECT_FALSE(set.DeleteAt(c_nan));
  for (float v : {1.0f, 2.0f, 3.0f}) EXPECT_TRUE(set.DefineAt(v)) << v;
  EXPECT_FALSE(set.DefineAt(0.5f));
  EXPECT_EQ(set.GetCnt(), 24);
  EXPECT_TRUE(std::isnan(set.GetFirstNode()->m_value));
  EXPECT_EQ(set.GetLastNode()->m_value, 3.0f);

  // The zeros are one value.
  EXPECT_FALSE(set.DefineAt(-0.0f));
  EXPECT_TRUE(set.DefineAt(0.0f));
  // Removes the node that was stored as negative zero, which brings the count back to 24.
  EXPECT_TRUE(set.DeleteAt(0.0f));
  EXPECT_FALSE(set.IsDefined(-0.0f));

  // A copy keeps the NaNs.
  const mrv_CUtilSet<float> copy(set);
  EXPECT_EQ(copy.GetCnt(), 24);
}

// Each value has its own node from the object hook; removing frees it.
TEST(SetTest, NodesComeFromTheObjectHooks) {
  AllocCounter counter;
  {
    mrv_CUtilSet<int> set;
    for (int i = 0; i < 10; ++i) set.DefineAt(i);
    // Ten values cost exactly ten allocations, so the set itself allocates nothing besides its
    // nodes.
    EXPECT_EQ(counter.Allocs(), 10);
    EXPECT_EQ(counter.LastSize(), sizeof(mrv_CUtilSet<int>::Node));
    set.DefineAt(4);
    // Defining a value that is present must not allocate, not even for a moment.
    EXPECT_EQ(counter.Allocs(), 10);
    set.DeleteAt(4);
    EXPECT_EQ(counter.Live(), 9);
    set.Reset();
    EXPECT_EQ(counter.Live(), 0);
    // The set is usable after Reset, and its destructor has a node to free.
    set.DefineAt(1);
  }
  EXPECT_EQ(counter.Live(), 0);
}

TEST(SetTest, RangeForAndAlgorithmsWalkInAscendingOrder) {
  mrv_CUtilSet<mrv_CUtilStr> set;
  const mrv_CUtilSet<mrv_CUtilStr>& c = set;
  EXPECT_EQ(c.begin(), c.end());
  for (const char* text : {"pear", "apple", "fig"}) set.DefineAt(text);
  std::vector<std::string> walk;
  for (const mrv_CUtilStr& value : c) walk.emplace_back(value.GetView());
  EXPECT_EQ(walk, (std::vector<std::string>{"apple", "fig", "pear"}));
  EXPECT_EQ(std::prev(c.end())->GetView(), "pear");
  // GetChars gives pointers, so this compares addresses and not texts.
  EXPECT_EQ(std::find(c.begin(), c.end(), mrv_CUtilStr("fig"))->GetChars(),
            set.SearchNode("fig")->m_value.GetChars());
  EXPECT_EQ(std::find(c.begin(), c.end(), mrv_CUtilStr("kiwi")), c.end());
}

// String values share their entries with the strings defined.
TEST(SetTest, StringsShareEntries) {
  AllocCounter counter;
  {
    const mrv_CUtilStr text("name");
    mrv_CUtilSet<mrv_CUtilStr> set;
    EXPECT_FALSE(set.DefineAt(text));
    EXPECT_TRUE(set.DefineAt(mrv_CUtilStr("name")));
    // The same characters as in text, so the node took a reference to its entry; defining the
    // equal temporary did not replace it.
    EXPECT_EQ(set.GetFirstNode()->m_value.GetChars(), text.GetChars());
    // One reference is held by text and one by the node.
    EXPECT_EQ(text.GetEntry()->m_refCnt, 2);
    // The empty string is a value like any other and sorts before the rest.
    EXPECT_FALSE(set.DefineAt(mrv_CUtilStr()));
    EXPECT_TRUE(set.GetFirstNode()->m_value.IsEmpty());
    EXPECT_TRUE(set.DeleteAt(mrv_CUtilStr("name")));
    // Deleting the node gives back its reference, and only text holds the entry.
    EXPECT_EQ(text.GetEntry()->m_refCnt, 1);
  }
  EXPECT_EQ(counter.Live(), 0);
}

}  // namespace
