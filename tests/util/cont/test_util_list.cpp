/*
 * Tests a doubly linked list whose nodes are owned by the caller and know which list they are in.
 * ListModel applies random operations to two real lists and to two std::list models of node
 * pointers, and its Check compares them after each step. CheckList walks a list in both directions
 * and CheckUnlinked looks at a node outside any list; the hand-written tests use the same two
 * helpers. The models hold raw pointers, so a node has to leave its model before it is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <memory>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/cont/util_list.h"

namespace {

using IntList = mrv_CUtilList<int>;
using IntNode = mrv_CUtilListNode<int>;
using Model = std::list<IntNode*>;

static_assert(!std::is_copy_constructible_v<mrv_CUtilListBaseNode>);
static_assert(!std::is_copy_assignable_v<mrv_CUtilListBaseNode>);
static_assert(!std::is_copy_constructible_v<IntList>);
static_assert(!std::is_copy_assignable_v<IntList>);
// A copy takes the source's place, so a const source is refused.
static_assert(!std::is_constructible_v<IntNode, const IntNode&>);
static_assert(!std::is_assignable_v<IntNode&, const IntNode&>);
static_assert(std::is_constructible_v<IntNode, IntNode&>);
static_assert(std::is_assignable_v<IntNode&, IntNode&>);

// Walks by GetNext and by GetPrev, so that a wrong link in just one direction shows. Both walks
// stop at one node more than the model has: with three nodes expected, a loop in the links ends at
// four and fails the comparison instead of hanging.
void CheckList(const IntList& list, const Model& model) {
  const int n = static_cast<int>(model.size());
  ASSERT_EQ(list.GetCnt(), n);
  ASSERT_EQ(list.GetCntInt(), n);
  ASSERT_EQ(list.IsEmpty(), n == 0);
  std::vector<IntNode*> forward, backward;
  for (IntNode* node = list.GetFirst(); node && forward.size() <= model.size();
       node = node->GetNext())
    forward.push_back(node);
  for (IntNode* node = list.GetLast(); node && backward.size() <= model.size();
       node = node->GetPrev())
    backward.push_back(node);
  std::reverse(backward.begin(), backward.end());
  const std::vector<IntNode*> expected(model.begin(), model.end());
  ASSERT_EQ(forward, expected);
  ASSERT_EQ(backward, expected);
  for (IntNode* node : model) {
    ASSERT_EQ(node->GetBase(), &list);
    ASSERT_TRUE(node->IsInserted());
    ASSERT_TRUE(list.Contains(node));
  }
}

// The checks are not fatal, so a caller goes on to its next node after a failure.
void CheckUnlinked(const IntNode& node) {
  EXPECT_FALSE(node.IsInserted());
  EXPECT_EQ(node.GetBase(), nullptr);
  EXPECT_EQ(node.GetPrev(), nullptr);
  EXPECT_EQ(node.GetNext(), nullptr);
}

// Two lists and a pool of nodes beside two std::list models.
class ListModel {
 public:
  // Nodes start unlinked, with their index as value. Each has its own allocation, so the vector
  // can grow without changing the addresses that lists and models hold.
  ListModel(int poolSize, unsigned seed) : m_rng(seed) {
    for (int i = 0; i < poolSize; ++i) m_pool.push_back(std::make_unique<IntNode>(i));
  }

  // Picks a list, a node and a position, then one of ten operations, and applies the outcome to
  // model and list alike. pos is null about once in ten; it may also be the node itself, or lie in
  // the other list or in none.
  void Step() {
    const int t = Pick(2);
    IntList& list = m_lists[t];
    IntNode* node = RandomNode();
    IntNode* pos = Pick(10) == 0 ? nullptr : RandomNode();
    switch (Pick(10)) {
      case 0:
        if (node != First(t)) MoveTo(t, m_models[t].begin(), node);
        list.InsertFront(node);
        break;
      case 1:
        if (node != Last(t)) MoveTo(t, m_models[t].end(), node);
        list.InsertBack(node);
        break;
      case 2:
      case 3: {
        // Into pos's list, whichever that is.
        const int pt = Find(pos);
        if (pos == nullptr) {
          if (node != First(t)) MoveTo(t, m_models[t].begin(), node);
        } else if (pt >= 0 && node != pos && Next(pt, pos) != node) {
          // With node gone first, the place after pos is found in what remains: in 1, 2, 3,
          // putting 3 after 1 leaves 1, 2 and then gives 1, 3, 2. An unlinked pos, or pos equal to
          // node, changes nothing.
          Remove(node);
          MoveTo(pt, std::next(Locate(pt, pos)), node);
        }
        list.InsertAfter(pos, node);
        break;
      }
      case 4:
      case 5: {
        const int pt = Find(pos);
        if (pos == nullptr) {
          if (node != Last(t)) MoveTo(t, m_models[t].end(), node);
        } else if (pt >= 0 && node != pos && Prev(pt, pos) != node) {
          // The mirror case: in 1, 2, 3, putting 1 before 3 leaves 2, 3 and then gives 2, 1, 3.
          Remove(node);
          MoveTo(pt, Locate(pt, pos), node);
        }
        list.InsertBefore(pos, node);
        break;
      }
      case 6:
        Remove(node);
        node->Extract();
        break;
      case 7: {
        IntNode* other = RandomNode();
        // Must come before the search for other. If both are the same node it is now in no model,
        // and the expected result is an unlinked node; the same holds if other was unlinked.
        Remove(node);
        const int ot = Find(other);
        // Overwriting the entry gives node the place of other and drops other in one go: in 1, 2,
        // 3, node 1 replacing 3 gives 2, 1.
        if (other != node && ot >= 0) *Locate(ot, other) = node;
        node->InsertExtract(other);
        break;
      }
      case 8:
        if (Pick(6) == 0) {
          const int from = Pick(2);
          list.MoveAllFrom(m_lists[from]);
          // The model still names the nodes that list t held before the call; they must all be
          // unlinked now, even when the list was moved onto itself.
          for (IntNode* n : m_models[t]) CheckUnlinked(*n);
          if (from == t) {
            m_models[t].clear();
          } else {
            m_models[t] = std::move(m_models[from]);
            // A moved-from std::list is only guaranteed to be valid, not empty, so it is cleared
            // explicitly.
            m_models[from].clear();
          }
        }
        break;
      case 9:
        if (Pick(6) == 0) {
          const size_t i = static_cast<size_t>(Pick(static_cast<int>(m_pool.size())));
          Remove(m_pool[i].get());
          // The assignment destroys the old node, which may still be linked; the list has to lose
          // it without being told. The model dropped its pointer just before.
          m_pool[i] = std::make_unique<IntNode>(static_cast<int>(i));
        } else if (Pick(12) == 0) {
          list.ExtractAll();
          for (IntNode* n : m_models[t]) CheckUnlinked(*n);
          m_models[t].clear();
        }
        break;
    }
  }

  void Check() {
    for (int t = 0; t < 2; ++t) CheckList(m_lists[t], m_models[t]);
    for (auto& node : m_pool)
      if (Find(node.get()) < 0) CheckUnlinked(*node);
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
  IntNode* RandomNode() { return m_pool[static_cast<size_t>(Pick(int(m_pool.size())))].get(); }
  int Find(IntNode* node) const {
    for (int t = 0; t < 2; ++t)
      if (std::find(m_models[t].begin(), m_models[t].end(), node) != m_models[t].end()) return t;
    return -1;
  }
  // Gives end() for a node that is not in model t, so callers that dereference or advance the
  // result first make sure that it is there.
  Model::iterator Locate(int t, IntNode* node) {
    return std::find(m_models[t].begin(), m_models[t].end(), node);
  }
  void Remove(IntNode* node) {
    for (Model& m : m_models) m.remove(node);
  }
  // Removes node, then puts it before at (at stays valid: it is not node's).
  void MoveTo(int t, Model::iterator at, IntNode* node) {
    // Removing node would invalidate an iterator to it, so step past it first.
    if (at != m_models[t].end() && *at == node) ++at;
    Remove(node);
    m_models[t].insert(at, node);
  }
  IntNode* First(int t) const { return m_models[t].empty() ? nullptr : m_models[t].front(); }
  IntNode* Last(int t) const { return m_models[t].empty() ? nullptr : m_models[t].back(); }
  IntNode* Next(int t, IntNode* pos) {
    auto it = std::next(Locate(t, pos));
    return it == m_models[t].end() ? nullptr : *it;
  }
  IntNode* Prev(int t, IntNode* pos) {
    auto it = Locate(t, pos);
    return it == m_models[t].begin() ? nullptr : *std::prev(it);
  }

  std::mt19937 m_rng;
  // Declared before m_lists, so the lists are destroyed first, while their nodes still exist.
  std::vector<std::unique_ptr<IntNode>> m_pool;
  IntList m_lists[2];
  Model m_models[2];
};

TEST(UtilList, RandomOperationsMatchModel) {
  struct Run {
    int pool;
    int steps;
  };
  // With only two nodes, node and pos are the same about half the time; the larger pools build
  // longer lists.
  const Run runs[] = {{2, 2000}, {8, 5000}, {50, 8000}};
  for (const Run& run : runs) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "pool " << run.pool << " seed " << seed);
      ListModel model(run.pool, seed);
      for (int i = 0; i < run.steps; ++i) {
        model.Step();
        model.Check();
        // A failed ASSERT in CheckList leaves only that function, so the run has to be stopped
        // here.
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(UtilList, NoOpsAndNullPositions) {
  IntList list;
  IntNode a(1), b(2), c(3), loose(4);
  list.InsertBack(&a);
  list.InsertAfter(nullptr, &b);   // front
  list.InsertBefore(nullptr, &c);  // back
  CheckList(list, {&b, &a, &c});
  // From here each call either asks for a place the node already has or passes a null node, so the
  // order b, a, c must stay.
  list.InsertAfter(&a, &a);
  list.InsertAfter(&b, &a);
  list.InsertBefore(&c, &a);
  list.InsertFront(&b);
  list.InsertBack(&c);
  list.InsertBack(nullptr);
  list.InsertAfter(&a, nullptr);
  // An unlinked position offers no place.
  list.InsertAfter(&loose, &a);
  list.InsertBefore(&loose, &a);
  CheckList(list, {&b, &a, &c});
  CheckUnlinked(loose);
  EXPECT_FALSE(list.Contains(nullptr));
  EXPECT_FALSE(list.Contains(&loose));
}

TEST(UtilList, InsertAfterUsesTheListOfThePosition) {
  IntList one, two;
  IntNode a(1), b(2), x(3);
  one.InsertBack(&a);
  two.InsertBack(&b);
  // Called on one, but b is linked in two, and that decides where x goes.
  one.InsertAfter(&b, &x);
  CheckList(one, {&a});
  CheckList(two, {&b, &x});
}

TEST(UtilList, MoveAllFromKeepsOrderAndEmptiesSource) {
  IntList one, two;
  IntNode a(1), b(2), c(3), d(4);
  one.InsertBack(&a);
  two.InsertBack(&b);
  two.InsertBack(&c);
  two.InsertBack(&d);
  one.MoveAllFrom(two);
  CheckList(one, {&b, &c, &d});
  CheckList(two, {});
  CheckUnlinked(a);
  // Moving a list onto itself empties it rather than keeping its nodes.
  one.MoveAllFrom(one);
  CheckList(one, {});
  CheckUnlinked(b);
}

TEST(UtilList, CopyTakesThePlaceOfTheSource) {
  IntList list;
  IntNode a(1), b(2), c(3);
  list.InsertBack(&a);
  list.InsertBack(&b);
  list.InsertBack(&c);
  IntNode copy(b);
  EXPECT_EQ(copy.m_value, 2);
  CheckList(list, {&a, &copy, &c});
  CheckUnlinked(b);
  // Assignment from a linked node in the same list, then from an unlinked one.
  IntNode late(9);
  list.InsertFront(&late);
  // late gives up its place at the front and takes that of c, so late, a, copy, c becomes a, copy,
  // late.
  late = c;
  EXPECT_EQ(late.m_value, 3);
  CheckList(list, {&a, &copy, &late});
  // b has been unlinked since it was copied, so late takes its value and, having no place to take
  // over, leaves the list.
  late = b;
  EXPECT_EQ(late.m_value, 2);
  CheckList(list, {&a, &copy});
  CheckUnlinked(late);
  IntNode& alias = late;
  late = alias;
  CheckUnlinked(late);
}

// The walk is over the nodes' values; the end steps back to the last node.
TEST(UtilList, RangeForAndAlgorithmsWalkTheValues) {
  static_assert(std::bidirectional_iterator<decltype(std::declval<const IntList&>().begin())>);
  IntList list;
  const IntList& c = list;
  EXPECT_EQ(c.begin(), c.end());
  IntNode a(1), b(2), d(3);
  for (IntNode* node : {&a, &b, &d}) list.InsertBack(node);
  for (int& v : list) v *= 2;
  EXPECT_EQ(std::vector<int>(c.begin(), c.end()), (std::vector<int>{2, 4, 6}));
  // Reverse iterators step back before they read, so this starts by decrementing the end iterator.
  EXPECT_EQ(std::vector<int>(std::make_reverse_iterator(c.cend()),
                             std::make_reverse_iterator(c.cbegin())),
            (std::vector<int>{6, 4, 2}));
  // Equal addresses show that the iterator refers to the value inside the node, not to a copy.
  EXPECT_EQ(&*std::find(list.begin(), list.end(), 4), &b.m_value);
  EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), 12);
}

TEST(UtilList, LifetimeLeavesEverythingConsistent) {
  auto list = std::make_unique<IntList>();
  std::vector<std::unique_ptr<IntNode>> nodes;
  Model model;
  for (int i = 0; i < 5; ++i) {
    nodes.push_back(std::make_unique<IntNode>(i));
    list->InsertBack(nodes.back().get());
    model.push_back(nodes.back().get());
  }
  // First, middle and last go away while linked.
  for (size_t i : {size_t{0}, size_t{2}, size_t{4}}) {
    // Done before the reset, so that the model holds no pointer to a destroyed node when CheckList
    // reads it.
    model.remove(nodes[i].get());
    nodes[i].reset();
    CheckList(*list, model);
  }
  // The list goes first here, with nodes 1 and 3 still linked; it must unlink them.
  list.reset();
  for (auto& n : nodes)
    if (n) CheckUnlinked(*n);
  // These destructors run after the list is gone, so they must not reach back into it.
  nodes.clear();
}

}  // namespace
