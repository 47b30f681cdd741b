/*
 * Keeps unique values in ascending order in a tree whose nodes are placed in pool memory.
 * LowerBound is the one search: SearchNode and DefineAt each add a single equality test to it, and
 * DeleteAt goes through SearchNode. Union and difference walk the other set and apply the
 * single-value calls, while Assign appends without searching.
 */
#include "util/mempool/util_mempool_set.h"

#include <new>

#include "util/base/util_strdetail.h"
#include "util/cont/util_setorder.h"
#include "util/mempool/util_mempool_array.h"

// Texts byte by byte, unsigned, as mrv_CUtilStr compares them.
template <>
struct mrv_detail::SetOrder<mrv_CUtilCoStr> {
  // Less and Equal rest on the same StrCompare, so a text that is neither less nor greater is
  // equal, as the searches below expect.
  static bool Less(const mrv_CUtilCoStr& a, const mrv_CUtilCoStr& b) {
    return StrCompare(a.GetChars(), b.GetChars()) < 0;
  }
  static bool Equal(const mrv_CUtilCoStr& a, const mrv_CUtilCoStr& b) {
    return StrCompare(a.GetChars(), b.GetChars()) == 0;
  }
};

using mrv_detail::SetOrder;

template <class T>
typename mrv_CUtilMemPoolSet<T>::Node* mrv_CUtilMemPoolSet<T>::NewNode(mrv_CUtilMemPool* pool,
                                                                       const T& v) {
  // Nodes hold pointers: aligned for them, not just to 4.
  return ::new (mrv_detail::MemPoolAllocOf<Node>(pool, 1)) Node(v);
}

template <class T>
typename mrv_CUtilMemPoolSet<T>::Node* mrv_CUtilMemPoolSet<T>::LowerBound(const T& v) const {
  // With 5 at the root over 2 and 9, looking for 4 notes 5, goes left, finds 2 too small and
  // returns 5; looking for 10 returns null.
  Node* found = nullptr;
  for (Node* node = m_tree.GetRoot(); node != nullptr;) {
    if (SetOrder<T>::Less(node->m_value, v)) {
      node = node->GetRight();
    } else {
      found = node;
      node = node->GetLeft();
    }
  }
  return found;
}

template <class T>
typename mrv_CUtilMemPoolSet<T>::Node* mrv_CUtilMemPoolSet<T>::SearchNode(const T& v) const {
  Node* node = LowerBound(v);
  return node != nullptr && SetOrder<T>::Equal(node->m_value, v) ? node : nullptr;
}

template <class T>
bool mrv_CUtilMemPoolSet<T>::DefineAt(mrv_CUtilMemPool* pool, const T& v) {
  Node* pos = LowerBound(v);
  if (pos != nullptr && SetOrder<T>::Equal(pos->m_value, v)) return true;
  // The node is made only now, so a duplicate costs no pool memory. A null pos means that no value
  // held is greater than v, so its place is at the end.
  m_tree.InsertBefore(pos, NewNode(pool, v));
  return false;
}

template <class T>
void mrv_CUtilMemPoolSet<T>::DefineSet(mrv_CUtilMemPool* pool, const mrv_CUtilMemPoolSet& other) {
  // Every value is there already, except NaNs, which equal nothing.
  if (&other == this) return;
  for (Node* node = other.GetFirstNode(); node != nullptr; node = node->GetNext())
    DefineAt(pool, node->m_value);
}

template <class T>
bool mrv_CUtilMemPoolSet<T>::DeleteAt(const T& v) {
  Node* node = SearchNode(v);
  if (node == nullptr) return false;
  node->Extract();
  return true;
}

template <class T>
void mrv_CUtilMemPoolSet<T>::DeleteSet(const mrv_CUtilMemPoolSet& other) {
  // An unlinked node has no next one: walking the set itself would stop.
  if (&other == this) return Reset();
  for (Node* node = other.GetFirstNode(); node != nullptr; node = node->GetNext())
    DeleteAt(node->m_value);
}

template <class T>
void mrv_CUtilMemPoolSet<T>::Assign(mrv_CUtilMemPool* pool, const mrv_CUtilMemPoolSet& other) {
  // Unlinking first would leave nothing to copy.
  if (&other == this) return;
  // The old nodes are only unlinked, so repeated assignments keep taking new pool memory.
  Reset();
  // Already in order: no searching.
  for (Node* node = other.GetFirstNode(); node != nullptr; node = node->GetNext())
    m_tree.InsertBack(NewNode(pool, node->m_value));
}

// The member bodies are visible only here, so another value type needs its own line here and a
// SetOrder that fits it.
template class mrv_CUtilMemPoolSet<int>;
template class mrv_CUtilMemPoolSet<float>;
template class mrv_CUtilMemPoolSet<mrv_CUtilCoStr>;
