#pragma once

#include "util/base/util_config.h"
#include "util/base/util_str.h"
#include "util/cont/util_tree.h"

// A sequence tree that owns its nodes: it allocates them with mrv_SysNewFunc
// and frees them with mrv_SysDeleteFunc. It knows no order of its own; the
// set on top of it keeps one.
template <class T>
class mrv_CUtilOwnTree : public mrv_CUtilTree<T> {
 public:
  using Node = mrv_CUtilTreeNode<T>;

  mrv_CUtilOwnTree() = default;
  mrv_CUtilOwnTree(const mrv_CUtilOwnTree&) = delete;
  mrv_CUtilOwnTree& operator=(const mrv_CUtilOwnTree&) = delete;
  ~mrv_CUtilOwnTree() { DeleteAll(); }

  // A new node holding value, placed before pos (at the back for a null pos).
  Node* NewBefore(Node* pos, const T& value);
  Node* NewBack(const T& value) { return NewBefore(nullptr, value); }
  // node belongs to this tree.
  void DeleteNode(Node* node);
  void DeleteAll();
};

// Ordered set of unique values in a sequence tree, ascending. Instantiated
// for int, float and mrv_CUtilStr (ordered by Compare).
//
// float: NaN equals nothing, so every NaN defined is stored anew and none is
// ever found (IsDefined and DeleteAt of NaN are false). Stored NaNs sit before
// all numbers, newest first; ordering them below every number keeps the
// numbers' lookups sound however many NaNs are stored. -0 and +0 are equal.
template <class T>
class mrv_CUtilSet {
 public:
  using Node = mrv_CUtilTreeNode<T>;

  mrv_CUtilSet() = default;
  mrv_CUtilSet(const mrv_CUtilSet& other);
  mrv_CUtilSet& operator=(const mrv_CUtilSet& other);
  ~mrv_CUtilSet() = default;

  int GetCnt() const { return m_tree.GetCnt(); }
  int GetCntInt() const { return m_tree.GetCnt(); }
  bool IsEmpty() const { return m_tree.IsEmpty(); }
  // Walk the values in ascending order with GetNext / GetPrev.
  Node* GetFirstNode() const { return m_tree.GetFirst(); }
  Node* GetLastNode() const { return m_tree.GetLast(); }
  const mrv_CUtilOwnTree<T>& GetTree() const { return m_tree; }
  // The values in ascending order; read-only, as they keep the order.
  mrv_detail::NodeIter<mrv_CUtilTree<T>, const T> begin() const { return m_tree.begin(); }
  mrv_detail::NodeIter<mrv_CUtilTree<T>, const T> end() const { return m_tree.end(); }

  // True when v was there already (nothing changes); otherwise adds v.
  bool DefineAt(const T& v);
  bool IsDefined(const T& v) const { return SearchNode(v) != nullptr; }
  // True when v was there and is now removed.
  bool DeleteAt(const T& v);
  // Union; with the set itself, nothing changes.
  void DefineSet(const mrv_CUtilSet& other);
  // Difference; with the set itself, the set ends empty.
  void DeleteSet(const mrv_CUtilSet& other);
  void Reset() { m_tree.DeleteAll(); }

  // The first node whose value is not less than v, or null.
  Node* LowerBound(const T& v) const;
  // The node holding v, or null.
  Node* SearchNode(const T& v) const;
  // The node holding v, added when missing; wasDefined tells which.
  Node* DefineNode(const T& v, bool& wasDefined);

 private:
  mrv_CUtilOwnTree<T> m_tree;
};

extern template class MRV_UTIL_API mrv_CUtilOwnTree<int>;
extern template class MRV_UTIL_API mrv_CUtilOwnTree<float>;
extern template class MRV_UTIL_API mrv_CUtilOwnTree<mrv_CUtilStr>;
extern template class MRV_UTIL_API mrv_CUtilSet<int>;
extern template class MRV_UTIL_API mrv_CUtilSet<float>;
extern template class MRV_UTIL_API mrv_CUtilSet<mrv_CUtilStr>;
