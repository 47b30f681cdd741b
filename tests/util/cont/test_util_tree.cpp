/*
 * Exercises an intrusive, ordered AVL tree whose nodes belong to the caller, comparing it with a
 * plain vector of node pointers that holds the expected sequence. Structural changes are made both
 * to the tree and to the vector; CheckTree then compares thread, shape, counts and indices, while
 * CheckUnlinked covers nodes that should be in no tree. TreeModel drives this at random over two
 * trees sharing one pool of nodes, and the smaller tests pin single rules such as null positions,
 * moves between trees and destruction order. The last tests cover iteration and the comparison of
 * whole trees, with Seq building a tree from a list of values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/base/util_str.h"
#include "util/cont/util_tree.h"

namespace {

using IntTree = mrv_CUtilTree<int>;
using IntNode = mrv_CUtilTreeNode<int>;
using BaseNode = mrv_CUtilTreeBaseNode;
using Model = std::vector<IntNode*>;

// Parents, neighbours and the tree refer to a node by its address, so a copy could not stand in
// for the node it was made from.
static_assert(!std::is_copy_constructible_v<mrv_CUtilTreeBaseNode>);
static_assert(!std::is_copy_assignable_v<mrv_CUtilTreeBaseNode>);
static_assert(!std::is_copy_constructible_v<IntNode>);
static_assert(!std::is_copy_constructible_v<IntTree>);
static_assert(!std::is_copy_assignable_v<IntTree>);

// Checks the subtree at node against the tree structure rules and appends
// its in-order walk; returns its height.
int CheckSubtree(const mrv_CUtilTreeBase& tree, const BaseNode* node, const BaseNode* parent,
                 std::vector<const BaseNode*>& walk) {
  // An empty subtree has height 0, so a leaf gets height 1 and balance 0.
  if (node == nullptr) return 0;
  EXPECT_EQ(node->GetParent(), parent);
  // Each node must name its tree, not just the root; a node moved from another tree would show a
  // stale base here.
  EXPECT_EQ(node->GetBase(), &tree);
  // These are EXPECT checks because gtest's ASSERT macros can only be used in functions returning
  // void, and this one returns the height.
  const int left = CheckSubtree(tree, node->GetLeft(), node, walk);
  walk.push_back(node);
  const int right = CheckSubtree(tree, node->GetRight(), node, walk);
  // The sign is right minus left: a node with only a right leaf has balance 0 - 1 turned round,
  // that is 1 - 0 = 1.
  EXPECT_EQ(node->GetBalance(), right - left);
  EXPECT_LE(std::abs(right - left), 1);
  // A node's count covers its whole subtree including itself, which is what makes lookup by index
  // possible without walking the thread.
  const int leftCnt = node->GetLeft() ? node->GetLeft()->GetCnt() : 0;
  const int rightCnt = node->GetRight() ? node->GetRight()->GetCnt() : 0;
  EXPECT_EQ(node->GetCnt(), 1 + leftCnt + rightCnt);
  EXPECT_EQ(node->GetCntInt(), node->GetCnt());
  return 1 + std::max(left, right);
}

// Everything a tree promises, against the sequence it should hold.
void CheckTree(IntTree& tree, const Model& model) {
  const int n = static_cast<int>(model.size());
  // A failing ASSERT leaves only this function, not the calling test. Checking the count first
  // keeps the later loops from running on a tree of the wrong size.
  ASSERT_EQ(tree.GetCnt(), n);
  ASSERT_EQ(tree.GetCntInt(), n);
  ASSERT_EQ(tree.IsEmpty(), n == 0);
  ASSERT_EQ(tree.GetFirst(), n ? model.front() : nullptr);
  ASSERT_EQ(tree.GetLast(), n ? model.back() : nullptr);
  if (n == 0) {
    ASSERT_EQ(tree.GetRoot(), nullptr);
  }

  // Threading both ways.
  IntNode* node = tree.GetNext(nullptr);
  // A null argument starts the walk: GetNext(nullptr) is the first node and GetPrev(nullptr) the
  // last. On an empty tree both are null, so neither loop runs.
  for (int i = 0; i < n; ++i, node = tree.GetNext(node)) ASSERT_EQ(node, model[i]) << i;
  ASSERT_EQ(node, nullptr);
  node = tree.GetPrev(nullptr);
  for (int i = n - 1; i >= 0; --i, node = node->GetPrev()) ASSERT_EQ(node, model[i]) << i;
  ASSERT_EQ(node, nullptr);

  // Shape: the in-order walk is the thread, and the height stays AVL-bounded.
  std::vector<const BaseNode*> walk;
  const int height = CheckSubtree(tree, tree.GetRoot(), nullptr, walk);
  ASSERT_EQ(walk, std::vector<const BaseNode*>(model.begin(), model.end()));
  // The AVL height bound with a little slack: for n = 1000 it is about 14.35, so at most 14
  // levels; for n = 0 it is 1.44, which admits height 0.
  ASSERT_LE(height, 1.44 * std::log2(n + 2.0));
  if (tree.GetRoot()) {
    // Validate on the root returns the height it computes itself, so it is held against the
    // independent result of CheckSubtree.
    ASSERT_EQ(tree.GetRoot()->Validate(nullptr, nullptr), height);
  }

  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(tree.GetByIdx(i), model[i]) << i;
    ASSERT_EQ(tree.CalcIdx(model[i]), i) << i;
    ASSERT_EQ(model[i]->CalcIdx(), i) << i;
  }
  // Indices outside 0 to n - 1 give null, and null in turn has index n, the place past the end.
  // InsertBefore(GetByIdx(n), node) therefore appends.
  ASSERT_EQ(tree.GetByIdx(-1), nullptr);
  ASSERT_EQ(tree.GetByIdx(n), nullptr);
  ASSERT_EQ(tree.CalcIdx(nullptr), n);
}

// The state of a node in no tree. Its count is 0, whereas a linked leaf counts 1 for itself.
void CheckUnlinked(const BaseNode& node) {
  EXPECT_FALSE(node.IsInserted());
  EXPECT_EQ(node.GetBase(), nullptr);
  EXPECT_EQ(node.GetPrev(), nullptr);
  EXPECT_EQ(node.GetNext(), nullptr);
  EXPECT_EQ(node.GetParent(), nullptr);
  EXPECT_EQ(node.GetLeft(), nullptr);
  EXPECT_EQ(node.GetRight(), nullptr);
  EXPECT_EQ(node.GetBalance(), 0);
  EXPECT_EQ(node.GetCnt(), 0);
}

// Two trees, a pool of nodes, and the sequences each tree should hold. Every
// operation is applied to the trees and, by its described effect, to the
// models.
class TreeModel {
 public:
  // Each node's value is its index in the pool; the values play no part in the ordering, which
  // comes from the insert positions alone.
  TreeModel(int poolSize, unsigned seed) : m_rng(seed) {
    for (int i = 0; i < poolSize; ++i) m_pool.push_back(std::make_unique<IntNode>(i));
  }

  // Tree, node and position are drawn before the operation is chosen, even if it ignores them.
  // node and pos may be the same, and either may be unlinked or sit in the other tree.
  void Step() {
    const int t = Pick(2);
    IntTree& tree = m_trees[t];
    IntNode* node = RandomNode();
    IntNode* pos = RandomPos();
    switch (Pick(10)) {
      case 0:
        tree.InsertFront(node);
        InsertBetween(t, nullptr, First(t), node);
        break;
      case 1:
        tree.InsertBack(node);
        InsertBetween(t, Last(t), nullptr, node);
        break;
      case 2:
      case 3:
        // A position counts only if it is in this very tree. Null, an unlinked node or one from
        // the other tree makes InsertAfter mean the front, and InsertBefore below the back.
        if (pos && Find(pos) == t) {
          InsertBetween(t, pos, Next(t, pos), node);
        } else {
          InsertBetween(t, nullptr, First(t), node);
        }
        tree.InsertAfter(pos, node);
        break;
      case 4:
      case 5:
        if (pos && Find(pos) == t) {
          InsertBetween(t, Prev(t, pos), pos, node);
        } else {
          InsertBetween(t, Last(t), nullptr, node);
        }
        tree.InsertBefore(pos, node);
        break;
      case 6:
      case 7:
        // The node is drawn from the whole pool, so it may be in either tree or in none;
        // extracting an unlinked node changes nothing.
        node->Extract();
        Remove(node);
        break;
      case 8: {
        IntNode* other = RandomNode();
        const int where = Find(other);
        // node takes the exact place of other, which ends up unlinked. If other was in no tree, or
        // is node itself, node merely leaves its tree.
        node->InsertExtract(other);
        // Removal comes before Locate because erasing shifts the vector: a slot looked up earlier
        // could then hold a different node.
        Remove(node);
        if (other != node && where >= 0) *Locate(other) = node;
        break;
      }
      case 9:
        if (Pick(8) == 0) {
          // Destroyed while linked: must leave its tree first.
          const size_t i = static_cast<size_t>(Pick(static_cast<int>(m_pool.size())));
          // The models must drop the raw pointer while the old node still exists; the replacement
          // starts out unlinked under the same index.
          Remove(m_pool[i].get());
          m_pool[i] = std::make_unique<IntNode>(static_cast<int>(i));
        } else if (Pick(16) == 0) {
          tree.ExtractAll();
          // The nodes are checked before the model is cleared, since the model is the list of
          // those that were just released.
          for (IntNode* n : m_models[t]) CheckUnlinked(*n);
          m_models[t].clear();
        }
        break;
    }
  }

  // Nodes found in neither model must be fully unlinked, which catches links left behind by an
  // extraction or a move.
  void Check() {
    for (int t = 0; t < 2; ++t) CheckTree(m_trees[t], m_models[t]);
    std::set<const IntNode*> linked;
    for (const Model& m : m_models) linked.insert(m.begin(), m.end());
    for (auto& node : m_pool)
      if (!linked.count(node.get())) CheckUnlinked(*node);
  }

 private:
  // Uniform in 0 to n - 1, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
  IntNode* RandomNode() { return m_pool[static_cast<size_t>(Pick(int(m_pool.size())))].get(); }
  // Null, unlinked, or in either tree.
  IntNode* RandomPos() { return Pick(12) == 0 ? nullptr : RandomNode(); }

  // Gives the index of the model holding the node, or -1. A node is in at most one model, because
  // InsertBetween removes it from both first.
  int Find(IntNode* node) const {
    for (int t = 0; t < 2; ++t)
      if (std::find(m_models[t].begin(), m_models[t].end(), node) != m_models[t].end()) return t;
    return -1;
  }
  // The node must be in one of the models. The returned slot is valid only until that vector next
  // changes.
  IntNode** Locate(IntNode* node) {
    const int t = Find(node);
    return &*std::find(m_models[t].begin(), m_models[t].end(), node);
  }
  void Remove(IntNode* node) {
    for (Model& m : m_models) m.erase(std::remove(m.begin(), m.end(), node), m.end());
  }
  IntNode* First(int t) const { return m_models[t].empty() ? nullptr : m_models[t].front(); }
  IntNode* Last(int t) const { return m_models[t].empty() ? nullptr : m_models[t].back(); }
  // pos must be in model t, as the callers check with Find first; the same holds for Prev.
  IntNode* Next(int t, IntNode* pos) const {
    auto it = std::find(m_models[t].begin(), m_models[t].end(), pos) + 1;
    return it == m_models[t].end() ? nullptr : *it;
  }
  IntNode* Prev(int t, IntNode* pos) const {
    auto it = std::find(m_models[t].begin(), m_models[t].end(), pos);
    return it == m_models[t].begin() ? nullptr : *(it - 1);
  }
  // Nothing when node is one of the bounds; otherwise it moves between them.
  void InsertBetween(int t, IntNode* prev, IntNode* next, IntNode* node) {
    // With a, b, c, inserting b after a gives prev = a and next = b, so the order already fits.
    // Returning here also keeps Remove from taking out the bound that the search below relies on.
    if (node == prev || node == next) return;
    Remove(node);
    Model& m = m_models[t];
    // Looked up after Remove, which may have shifted the elements. Only prev sets the place, null
    // meaning the front; next serves the test above alone.
    auto at = prev ? std::find(m.begin(), m.end(), prev) + 1 : m.begin();
    m.insert(at, node);
  }

  std::mt19937 m_rng;
  std::vector<std::unique_ptr<IntNode>> m_pool;
  // Destroyed before the pool, so the nodes outlive their trees here.
  IntTree m_trees[2];
  Model m_models[2];
};

TEST(UtilTree, RandomOperationsMatchModel) {
  struct Run {
    int pool;
    int steps;
    int checkEvery;
  };
  // Small pools keep the trees near empty, where ends and roots change constantly, and can afford
  // a check after each step. The pool of 1000 is checked every 300 steps, since one check visits
  // all its nodes.
  const Run runs[] = {{3, 3000, 1}, {12, 6000, 1}, {60, 8000, 1}, {1000, 15000, 300}};
  for (const Run& run : runs) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "pool " << run.pool << " seed " << seed);
      TreeModel model(run.pool, seed);
      for (int i = 1; i <= run.steps; ++i) {
        model.Step();
        if (i % run.checkEvery == 0) {
          model.Check();
          // A failed ASSERT in CheckTree returns only from there, so the test has to stop itself;
          // the trace above names the pool and seed.
          if (testing::Test::HasFatalFailure()) return;
        }
      }
      model.Check();
    }
  }
}

// Many nodes in one tree, built by every kind of position and then taken
// apart from random places, so deep rebalancing on both paths is exercised.
TEST(UtilTree, GrowAndShrinkLarge) {
  std::mt19937 rng(7);
  IntTree tree;
  std::vector<std::unique_ptr<IntNode>> nodes;
  Model model;
  for (int i = 0; i < 5000; ++i) {
    nodes.push_back(std::make_unique<IntNode>(i));
    IntNode* node = nodes.back().get();
    // The range includes i, the current count: GetByIdx(i) is then null and InsertBefore appends.
    const int at = std::uniform_int_distribution<int>(0, i)(rng);
    tree.InsertBefore(tree.GetByIdx(at), node);
    model.insert(model.begin() + at, node);
  }
  CheckTree(tree, model);
  while (!model.empty()) {
    const int at = std::uniform_int_distribution<int>(0, int(model.size()) - 1)(rng);
    tree.GetByIdx(at)->Extract();
    model.erase(model.begin() + at);
    if (model.size() % 250 == 0) CheckTree(tree, model);
  }
  CheckTree(tree, model);
}

TEST(UtilTree, BackInsertionsStayShallow) {
  IntTree tree;
  std::vector<std::unique_ptr<IntNode>> nodes;
  Model model;
  // Without rebalancing, this input would give a chain 1000 levels deep; the bound in CheckTree
  // allows 14.
  for (int i = 1; i <= 1000; ++i) {
    nodes.push_back(std::make_unique<IntNode>(i));
    tree.InsertBack(nodes.back().get());
    model.push_back(nodes.back().get());
  }
  CheckTree(tree, model);
  int expected = 1;
  for (IntNode* n = tree.GetFirst(); n; n = n->GetNext()) EXPECT_EQ(n->m_value, expected++);
}

TEST(UtilTree, NullPositionsAndNoOps) {
  // Declared before the nodes, the tree is destroyed after them, so the nodes leave it from their
  // own destructors. TreeModel covers the opposite order.
  IntTree tree;
  IntNode a(1), b(2), c(3);
  tree.InsertBack(&a);
  tree.InsertAfter(nullptr, &b);   // front
  tree.InsertBefore(nullptr, &c);  // back
  CheckTree(tree, {&b, &a, &c});
  // Each of these calls asks for the order that already holds, or passes no node, and must leave
  // the sequence as it is.
  tree.InsertAfter(&a, &a);
  tree.InsertAfter(&b, &a);   // already right after b
  tree.InsertBefore(&c, &a);  // already right before c
  tree.InsertFront(&b);
  tree.InsertBack(&c);
  tree.InsertBack(nullptr);
  CheckTree(tree, {&b, &a, &c});
  // Node calls outside any tree.
  IntNode d(4);
  EXPECT_EQ(d.CalcIdx(), -1);
  // An unlinked node has index -1, unlike null, which has the index past the end.
  EXPECT_EQ(tree.CalcIdx(&d), -1);
  EXPECT_EQ(d.Validate(nullptr, nullptr), 0);
  d.Extract();
  d.InsertExtract(nullptr);
  d.InsertExtract(&d);
  CheckUnlinked(d);
}

TEST(UtilTree, PositionInAnotherTreeMeansTheEnds) {
  IntTree one, two;
  IntNode a(1), b(2), x(3), y(4);
  one.InsertBack(&a);
  one.InsertBack(&b);
  two.InsertBack(&x);
  // x is in the other tree, so it gives no position here: y goes to the front, and with
  // InsertBefore below it moves to the back.
  one.InsertAfter(&x, &y);
  CheckTree(one, {&y, &a, &b});
  one.InsertBefore(&x, &y);
  CheckTree(one, {&a, &b, &y});
  CheckTree(two, {&x});
}

TEST(UtilTree, InsertingMovesBetweenTrees) {
  IntTree one, two;
  IntNode a(1), b(2), c(3);
  one.InsertBack(&a);
  one.InsertBack(&b);
  one.InsertBack(&c);
  // There is no Extract beforehand: inserting a linked node takes it out of its old tree first.
  two.InsertBack(&b);
  CheckTree(one, {&a, &c});
  CheckTree(two, {&b});
  EXPECT_EQ(b.GetBase(), &two);
}

TEST(UtilTree, RemovingRootOfThree) {
  IntTree tree;
  IntNode a(1), b(2), c(3);
  tree.InsertBack(&a);
  tree.InsertBack(&b);
  tree.InsertBack(&c);
  // The third insertion leans the tree two levels to the right and rotates b to the top. The
  // removal below thus hits a root with two children.
  ASSERT_EQ(tree.GetRoot(), &b);
  b.Extract();
  CheckTree(tree, {&a, &c});
  CheckUnlinked(b);
}

TEST(UtilTree, InsertExtractTakesExactPlace) {
  IntTree one, two;
  std::vector<std::unique_ptr<IntNode>> nodes;
  Model model;
  for (int i = 0; i < 7; ++i) {
    nodes.push_back(std::make_unique<IntNode>(i));
    one.InsertBack(nodes.back().get());
    model.push_back(nodes.back().get());
  }
  IntNode outsider(99);
  two.InsertBack(&outsider);
  IntNode* root = one.GetRoot();
  // The children are noted beforehand because root loses its links in the exchange. Finding them
  // under outsider shows that the node was swapped in place, without reshaping the tree.
  const BaseNode* left = root->GetLeft();
  const BaseNode* right = root->GetRight();
  outsider.InsertExtract(root);
  EXPECT_EQ(one.GetRoot(), &outsider);
  EXPECT_EQ(outsider.GetLeft(), left);
  EXPECT_EQ(outsider.GetRight(), right);
  *std::find(model.begin(), model.end(), root) = &outsider;
  CheckTree(one, model);
  CheckTree(two, {});
  CheckUnlinked(*root);
  // Neighbours in the same tree.
  IntNode* second = model[1];
  // The first node leaves its own place and takes that of its successor, so the sequence shrinks
  // by one: 0, 1, 2 becomes 0, 2.
  model[0]->InsertExtract(second);
  model.erase(model.begin() + 1);
  CheckTree(one, model);
  CheckUnlinked(*second);
  // An unlinked target: the node just leaves.
  IntNode loose(5);
  model[0]->InsertExtract(&loose);
  model.erase(model.begin());
  CheckTree(one, model);
}

TEST(UtilTree, LifetimeLeavesEverythingConsistent) {
  auto tree = std::make_unique<IntTree>();
  std::vector<std::unique_ptr<IntNode>> nodes;
  Model model;
  for (int i = 0; i < 20; ++i) {
    nodes.push_back(std::make_unique<IntNode>(i));
    tree->InsertBack(nodes.back().get());
    model.push_back(nodes.back().get());
  }
  // The root and a leaf go away while linked.
  IntNode* root = tree->GetRoot();
  // The pointer leaves the model before its node is destroyed; the destructor then has to unlink a
  // node that has children and rebalance.
  model.erase(std::find(model.begin(), model.end(), root));
  for (auto& n : nodes)
    if (n.get() == root) n.reset();
  model.erase(model.begin());
  nodes.front().reset();
  CheckTree(*tree, model);
  // The tree goes first: every node is free and later destroys touch nothing.
  tree.reset();
  for (auto& n : nodes)
    if (n) CheckUnlinked(*n);
  // These destructors run after the tree is gone, so they depend on the tree having cleared each
  // node's base.
  nodes.clear();
}

TEST(UtilTree, ValidateKeepsAValidTree) {
  IntTree tree;
  std::vector<std::unique_ptr<IntNode>> nodes;
  Model model;
  for (int i = 0; i < 50; ++i) {
    nodes.push_back(std::make_unique<IntNode>(i));
    tree.InsertFront(nodes.back().get());
    model.insert(model.begin(), nodes.back().get());
  }
  // Validate must accept a correct tree, and an empty one, without altering it; the full check
  // afterwards confirms that.
  tree.Validate();
  CheckTree(tree, model);
  IntTree empty;
  empty.Validate();
  CheckTree(empty, {});
}

template <class T>
struct Seq {
  explicit Seq(std::initializer_list<T> values) {
    for (const T& v : values) {
      nodes.push_back(std::make_unique<mrv_CUtilTreeNode<T>>(v));
      tree.InsertBack(nodes.back().get());
    }
  }
  // Declared before the tree, so the nodes are destroyed after it and find themselves already
  // unlinked.
  std::vector<std::unique_ptr<mrv_CUtilTreeNode<T>>> nodes;
  mrv_CUtilTree<T> tree;
};

// The walk follows the sequence, not the values; the end steps back to the
// last node.
TEST(UtilTree, RangeForAndAlgorithmsWalkTheSequence) {
  static_assert(std::bidirectional_iterator<decltype(std::declval<const IntTree&>().begin())>);
  const IntTree empty;
  EXPECT_EQ(empty.begin(), empty.end());
  Seq<int> s({5, 1, 4});
  // Moving the third node to the front turns 5, 1, 4 into 4, 5, 1; adding 1 to each gives the 5,
  // 6, 2 expected below, with sum 13.
  s.tree.InsertFront(s.nodes[2].get());
  for (int& v : s.tree) v += 1;
  const IntTree& c = s.tree;
  EXPECT_EQ(std::vector<int>(c.begin(), c.end()), (std::vector<int>{5, 6, 2}));
  EXPECT_EQ(*std::prev(c.cend()), 2);
  EXPECT_EQ(*std::max_element(c.begin(), c.end()), 6);
  EXPECT_EQ(std::accumulate(c.begin(), c.end(), 0), 13);
}

TEST(UtilTree, CompareAndEqualInts) {
  struct Case {
    std::initializer_list<int> a, b;
    int cmp;
  };
  // The first differing element decides: {2} against {1, 9} gives 1 whatever the lengths. If one
  // sequence is a prefix of the other, the shorter one is the greater, the reverse of the usual
  // lexicographic order: {1, 2} against {1, 2, 3} gives 1.
  const Case cases[] = {
      {{}, {}, 0},
      {{1, 2}, {1, 2, 3}, 1},
      {{1, 2, 3}, {1, 2}, -1},
      {{1, 3}, {1, 2, 3}, 1},
      {{1, 2}, {1, 3}, -1},
      {{5}, {5}, 0},
      {{}, {1}, 1},
      {{2}, {1, 9}, 1},
  };
  for (const Case& c : cases) {
    Seq<int> a(c.a), b(c.b);
    EXPECT_EQ(mrv_UtilTreeCompare(a.tree, b.tree), c.cmp);
    EXPECT_EQ(mrv_UtilTreeIsEqual(a.tree, b.tree), c.cmp == 0 && c.a.size() == c.b.size());
    EXPECT_EQ(mrv_UtilTreeCompare(a.tree, a.tree), 0);
    EXPECT_TRUE(mrv_UtilTreeIsEqual(a.tree, a.tree));
  }
}

TEST(UtilTree, CompareAndEqualFloatsAndStrings) {
  Seq<float> f1({1.5f, 2.0f}), f2({1.5f, 2.0f}), f3({1.5f, 2.5f});
  EXPECT_TRUE(mrv_UtilTreeIsEqual(f1.tree, f2.tree));
  EXPECT_FALSE(mrv_UtilTreeIsEqual(f1.tree, f3.tree));
  EXPECT_EQ(mrv_UtilTreeCompare(f1.tree, f3.tree), -1);
  EXPECT_EQ(mrv_UtilTreeCompare(f3.tree, f1.tree), 1);

  Seq<mrv_CUtilStr> s1({mrv_CUtilStr("ab"), mrv_CUtilStr("c")});
  Seq<mrv_CUtilStr> s2({mrv_CUtilStr("ab"), mrv_CUtilStr("c")});
  Seq<mrv_CUtilStr> s3({mrv_CUtilStr("ab"), mrv_CUtilStr("d")});
  Seq<mrv_CUtilStr> s4({mrv_CUtilStr("ab"), mrv_CUtilStr("c"), mrv_CUtilStr("a")});
  EXPECT_TRUE(mrv_UtilTreeIsEqual(s1.tree, s2.tree));
  EXPECT_FALSE(mrv_UtilTreeIsEqual(s1.tree, s3.tree));
  EXPECT_FALSE(mrv_UtilTreeIsEqual(s1.tree, s4.tree));
  EXPECT_EQ(mrv_UtilTreeCompare(s1.tree, s3.tree), -1);
  // s1 is a prefix of s4, so it compares as greater here too; the text of the extra element does
  // not matter.
  EXPECT_EQ(mrv_UtilTreeCompare(s1.tree, s4.tree), 1);
  EXPECT_EQ(mrv_UtilTreeCompare(s1.tree, s2.tree), 0);
}

}  // namespace
