#pragma once

#include "util/base/util_config.h"
#include "util/base/util_str.h"
#include "util/cont/util_tree.h"
#include "util/mempool/util_mempool.h"

// The pool twin of mrv_CUtilSet<T>: unique values, ascending, in a sequence
// tree whose nodes come from the pool passed to each call that adds, and
// are never freed. Instantiated for int, float (ordered as mrv_CUtilSet
// orders them, NaN included) and mrv_CUtilCoStr (texts compared as unsigned
// bytes, null as ""; the set does not keep the texts alive).
//
// The destructor and Reset unlink the nodes, so the set must go before the
// frame its nodes were allocated in ends.
template <class T>
class mrv_CUtilMemPoolSet {
 public:
  using Node = mrv_CUtilTreeNode<T>;

  mrv_CUtilMemPoolSet() = default;
  mrv_CUtilMemPoolSet(const mrv_CUtilMemPoolSet&) = delete;
  mrv_CUtilMemPoolSet& operator=(const mrv_CUtilMemPoolSet&) = delete;
  ~mrv_CUtilMemPoolSet() = default;

  int GetCnt() const { return m_tree.GetCnt(); }
  int GetCntInt() const { return m_tree.GetCnt(); }
  bool IsEmpty() const { return m_tree.IsEmpty(); }
  Node* GetFirstNode() const { return m_tree.GetFirst(); }
  Node* GetLastNode() const { return m_tree.GetLast(); }
  const mrv_CUtilTree<T>& GetTree() const { return m_tree; }

  // True when v was there already; otherwise a node from the pool holds it.
  bool DefineAt(mrv_CUtilMemPool* pool, const T& v);
  // Union; with the set itself, nothing changes.
  void DefineSet(mrv_CUtilMemPool* pool, const mrv_CUtilMemPoolSet& other);
  bool IsDefined(const T& v) const { return SearchNode(v) != nullptr; }
  // True when v was there; its node is unlinked, its memory stays in the pool.
  bool DeleteAt(const T& v);
  // Difference; with the set itself, the set ends empty.
  void DeleteSet(const mrv_CUtilMemPoolSet& other);
  // The other's values in new nodes; with the set itself, nothing changes.
  void Assign(mrv_CUtilMemPool* pool, const mrv_CUtilMemPoolSet& other);
  void Reset() { m_tree.ExtractAll(); }

  // The first node whose value is not less than v, or null.
  Node* LowerBound(const T& v) const;
  // The node holding v, or null.
  Node* SearchNode(const T& v) const;

 private:
  Node* NewNode(mrv_CUtilMemPool* pool, const T& v);

  mrv_CUtilTree<T> m_tree;
};

extern template class MRV_UTIL_API mrv_CUtilMemPoolSet<int>;
extern template class MRV_UTIL_API mrv_CUtilMemPoolSet<float>;
extern template class MRV_UTIL_API mrv_CUtilMemPoolSet<mrv_CUtilCoStr>;
