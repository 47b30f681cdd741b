#pragma once

#include <cstdint>
#include <utility>

#include "util/base/util_config.h"
#include "util/base/util_str.h"
#include "util/cont/util_iter.h"

// Intrusive balanced sequence trees: an AVL tree kept in the order the nodes
// were placed in (by neighbours, not by key). Subtree sizes give the node at
// an index and the index of a node in logarithmic time; a prev/next thread
// gives the neighbours in constant time. As with lists, the owner of a node
// embeds it, a node is in at most one tree (inserting it elsewhere moves it),
// a node destroyed while in a tree leaves it first, and a tree destroyed while
// holding nodes unlinks them all.

class mrv_CUtilTreeBase;

// A raw copy of the links would corrupt both trees, so nodes are not
// copyable.
class MRV_UTIL_API mrv_CUtilTreeBaseNode {
 public:
  mrv_CUtilTreeBaseNode() = default;
  mrv_CUtilTreeBaseNode(const mrv_CUtilTreeBaseNode&) = delete;
  mrv_CUtilTreeBaseNode& operator=(const mrv_CUtilTreeBaseNode&) = delete;
  ~mrv_CUtilTreeBaseNode() { Extract(); }

  mrv_CUtilTreeBaseNode* GetPrev() const { return m_prev; }
  mrv_CUtilTreeBaseNode* GetNext() const { return m_next; }
  mrv_CUtilTreeBaseNode* GetParent() const { return m_parent; }
  mrv_CUtilTreeBaseNode* GetLeft() const { return m_left; }
  mrv_CUtilTreeBaseNode* GetRight() const { return m_right; }
  mrv_CUtilTreeBase* GetBase() const { return m_tree; }
  // -1, 0 or +1: height of the right subtree minus that of the left.
  int GetBalance() const { return m_balance; }
  int GetCnt() const { return m_size; }
  int GetCntInt() const { return m_size; }
  bool IsInserted() const { return m_tree != nullptr; }
  // The index within its tree; -1 outside any tree.
  int CalcIdx() const;

  void Extract();
  // Leaves its own tree, then takes other's exact place if other is in a
  // tree; other ends up unlinked.
  void InsertExtract(mrv_CUtilTreeBaseNode* other);
  // Gives each child the tree of its parent and returns the subtree height
  // (0 outside any tree). The bounds are passed down, not tested.
  int Validate(const mrv_CUtilTreeBaseNode* lo, const mrv_CUtilTreeBaseNode* hi);

 private:
  friend class mrv_CUtilTreeBase;

  mrv_CUtilTreeBaseNode* m_prev = nullptr;
  mrv_CUtilTreeBaseNode* m_next = nullptr;
  mrv_CUtilTreeBaseNode* m_parent = nullptr;
  mrv_CUtilTreeBaseNode* m_left = nullptr;
  mrv_CUtilTreeBaseNode* m_right = nullptr;
  mrv_CUtilTreeBase* m_tree = nullptr;
  int32_t m_balance = 0;
  int32_t m_size = 0;
};

class MRV_UTIL_API mrv_CUtilTreeBase {
 public:
  mrv_CUtilTreeBase() = default;
  mrv_CUtilTreeBase(const mrv_CUtilTreeBase&) = delete;
  mrv_CUtilTreeBase& operator=(const mrv_CUtilTreeBase&) = delete;
  ~mrv_CUtilTreeBase() { ExtractAll(); }

  mrv_CUtilTreeBaseNode* GetFirst() const { return m_first; }
  mrv_CUtilTreeBaseNode* GetLast() const { return m_last; }
  mrv_CUtilTreeBaseNode* GetRoot() const { return m_root; }
  int GetCnt() const { return m_root != nullptr ? m_root->m_size : 0; }
  int GetCntInt() const { return GetCnt(); }
  bool IsEmpty() const { return m_root == nullptr; }
  // From a null node, the first (or last) node.
  mrv_CUtilTreeBaseNode* GetNext(const mrv_CUtilTreeBaseNode* node) const {
    return node != nullptr ? node->m_next : m_first;
  }
  mrv_CUtilTreeBaseNode* GetPrev(const mrv_CUtilTreeBaseNode* node) const {
    return node != nullptr ? node->m_prev : m_last;
  }

  void InsertFront(mrv_CUtilTreeBaseNode* node) { PrivInsertBetween(nullptr, m_first, node); }
  void InsertBack(mrv_CUtilTreeBaseNode* node) { PrivInsertBetween(m_last, nullptr, node); }
  // A pos outside this tree (or null) means the front.
  void InsertAfter(mrv_CUtilTreeBaseNode* pos, mrv_CUtilTreeBaseNode* node);
  // A pos outside this tree (or null) means the back.
  void InsertBefore(mrv_CUtilTreeBaseNode* pos, mrv_CUtilTreeBaseNode* node);

  // Null outside 0 .. count - 1.
  mrv_CUtilTreeBaseNode* GetByIdx(int i) const;
  // The count for a null node, -1 for a node of another tree (or none).
  int CalcIdx(const mrv_CUtilTreeBaseNode* node) const;

  // Unlinks every node without rebalancing.
  void ExtractAll();
  void Validate();

 private:
  friend class mrv_CUtilTreeBaseNode;

  void PrivInsertBetween(mrv_CUtilTreeBaseNode* prev, mrv_CUtilTreeBaseNode* next,
                         mrv_CUtilTreeBaseNode* node);
  // node is in this tree.
  void PrivExtract(mrv_CUtilTreeBaseNode* node);
  // other is in this tree.
  void PrivInsertExtract(mrv_CUtilTreeBaseNode* node, mrv_CUtilTreeBaseNode* other);
  mrv_CUtilTreeBaseNode* PrivRotateLeft(mrv_CUtilTreeBaseNode* node);
  mrv_CUtilTreeBaseNode* PrivRotateRight(mrv_CUtilTreeBaseNode* node);
  mrv_CUtilTreeBaseNode* PrivOverweightLeft(mrv_CUtilTreeBaseNode* node);
  mrv_CUtilTreeBaseNode* PrivOverweightRight(mrv_CUtilTreeBaseNode* node);
  using Link = mrv_CUtilTreeBaseNode* mrv_CUtilTreeBaseNode::*;
  mrv_CUtilTreeBaseNode* PrivRotate(mrv_CUtilTreeBaseNode* node, Link rise, Link sink);
  mrv_CUtilTreeBaseNode* PrivOverweight(mrv_CUtilTreeBaseNode* node, Link heavy, Link light,
                                        int sign);
  // Every link null, no tree, balance and size 0.
  static void PrivReset(mrv_CUtilTreeBaseNode* node);
  // Also sets the new child's parent.
  void PrivChangeChild(mrv_CUtilTreeBaseNode* parent, mrv_CUtilTreeBaseNode* old,
                       mrv_CUtilTreeBaseNode* nw);

  mrv_CUtilTreeBaseNode* m_first = nullptr;
  mrv_CUtilTreeBaseNode* m_last = nullptr;
  mrv_CUtilTreeBaseNode* m_root = nullptr;
};

template <class T>
class mrv_CUtilTree;

// A node with a value. The value is a member, so it is released before the
// base leaves the tree.
template <class T>
class mrv_CUtilTreeNode : public mrv_CUtilTreeBaseNode {
 public:
  using Self = mrv_CUtilTreeNode;

  mrv_CUtilTreeNode() : m_value() {}
  explicit mrv_CUtilTreeNode(const T& value) : m_value(value) {}
  explicit mrv_CUtilTreeNode(T&& value) : m_value(std::move(value)) {}

  Self* GetPrev() const { return static_cast<Self*>(mrv_CUtilTreeBaseNode::GetPrev()); }
  Self* GetNext() const { return static_cast<Self*>(mrv_CUtilTreeBaseNode::GetNext()); }
  Self* GetParent() const { return static_cast<Self*>(mrv_CUtilTreeBaseNode::GetParent()); }
  Self* GetLeft() const { return static_cast<Self*>(mrv_CUtilTreeBaseNode::GetLeft()); }
  Self* GetRight() const { return static_cast<Self*>(mrv_CUtilTreeBaseNode::GetRight()); }
  mrv_CUtilTree<T>* GetBase() const {
    return static_cast<mrv_CUtilTree<T>*>(mrv_CUtilTreeBaseNode::GetBase());
  }
  void InsertExtract(Self* other) { mrv_CUtilTreeBaseNode::InsertExtract(other); }
  T& GetValue() { return m_value; }
  const T& GetValue() const { return m_value; }

  T m_value;
};

template <class T>
class mrv_CUtilTree : public mrv_CUtilTreeBase {
 public:
  using Node = mrv_CUtilTreeNode<T>;

  // The nodes' values in sequence order.
  mrv_detail::NodeIter<mrv_CUtilTree, T> begin() { return {this, GetFirst()}; }
  mrv_detail::NodeIter<mrv_CUtilTree, T> end() { return {this, nullptr}; }
  mrv_detail::NodeIter<mrv_CUtilTree, const T> begin() const { return {this, GetFirst()}; }
  mrv_detail::NodeIter<mrv_CUtilTree, const T> end() const { return {this, nullptr}; }
  mrv_detail::NodeIter<mrv_CUtilTree, const T> cbegin() const { return begin(); }
  mrv_detail::NodeIter<mrv_CUtilTree, const T> cend() const { return end(); }

  Node* GetFirst() const { return static_cast<Node*>(mrv_CUtilTreeBase::GetFirst()); }
  Node* GetLast() const { return static_cast<Node*>(mrv_CUtilTreeBase::GetLast()); }
  Node* GetRoot() const { return static_cast<Node*>(mrv_CUtilTreeBase::GetRoot()); }
  Node* GetNext(const Node* node) const {
    return static_cast<Node*>(mrv_CUtilTreeBase::GetNext(node));
  }
  Node* GetPrev(const Node* node) const {
    return static_cast<Node*>(mrv_CUtilTreeBase::GetPrev(node));
  }
  void InsertFront(Node* node) { mrv_CUtilTreeBase::InsertFront(node); }
  void InsertBack(Node* node) { mrv_CUtilTreeBase::InsertBack(node); }
  void InsertAfter(Node* pos, Node* node) { mrv_CUtilTreeBase::InsertAfter(pos, node); }
  void InsertBefore(Node* pos, Node* node) { mrv_CUtilTreeBase::InsertBefore(pos, node); }
  Node* GetByIdx(int i) const { return static_cast<Node*>(mrv_CUtilTreeBase::GetByIdx(i)); }
  int CalcIdx(const Node* node) const { return mrv_CUtilTreeBase::CalcIdx(node); }
};

// Sequence equality and comparison. The same tree is equal to itself. Where
// one sequence is a proper prefix of the other, the longer one is the
// smaller.
MRV_UTIL_API bool mrv_UtilTreeIsEqual(const mrv_CUtilTree<int>& a, const mrv_CUtilTree<int>& b);
MRV_UTIL_API bool mrv_UtilTreeIsEqual(const mrv_CUtilTree<float>& a, const mrv_CUtilTree<float>& b);
MRV_UTIL_API bool mrv_UtilTreeIsEqual(const mrv_CUtilTree<mrv_CUtilStr>& a,
                                      const mrv_CUtilTree<mrv_CUtilStr>& b);
MRV_UTIL_API int mrv_UtilTreeCompare(const mrv_CUtilTree<int>& a, const mrv_CUtilTree<int>& b);
MRV_UTIL_API int mrv_UtilTreeCompare(const mrv_CUtilTree<float>& a, const mrv_CUtilTree<float>& b);
MRV_UTIL_API int mrv_UtilTreeCompare(const mrv_CUtilTree<mrv_CUtilStr>& a,
                                     const mrv_CUtilTree<mrv_CUtilStr>& b);
